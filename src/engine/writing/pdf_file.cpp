/*
 * Reads a PDF from its end: the constructor finds the last startxref, follows the chain of
 * cross-reference sections into one table, and opens the encryption if the trailer names one.
 * After that, objects are read on demand: Get looks a number up in the table, parses the object at
 * its file offset or out of its object stream, and caches it. Resolve, Dict, Decode and
 * PageReferences build on Get. Since reading one object can start the read of another, the reader
 * keeps the set of numbers being read and running byte totals, which stop files that loop or
 * overlap.
 */
#include "engine/writing/pdf_file.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>

#include "common/errors.h"
#include "engine/pdf_exception.h"
#include "engine/writing/pdf_filters.h"
#include "engine/writing/pdf_parser.h"

namespace vantle::pdfengine {

namespace {

// Hostile-input limits.
constexpr std::size_t kMaxInflatedBytes = std::size_t{256} << 20;  // per decoded stream, by default
constexpr std::size_t kMaxXrefEntries = 8'388'608;                 // object numbers in the table
constexpr int kMaxReadNesting = 32;  // objects read while reading another (lengths, object streams)

std::span<const std::uint8_t> Span(const PdfBytes& bytes) {
    return {bytes.data(), bytes.size()};
}

// A token for a message: binary garbage can make tokens long.
std::string ShortText(const std::string& token) {
    // The cut comes before the conversion: in Latin-1 one byte is one character, so no UTF-8
    // sequence can be split.
    return token.size() <= 32 ? Latin1ToUtf8(token) : Latin1ToUtf8(token.substr(0, 32)) + "...";
}

template <class T>
T ParseInteger(const std::string& token, bool allowSign) {
    std::string_view text = token;
    bool negative = false;
    if (allowSign && !text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    T value{};
    // With the sign taken off, the rest must be digits alone, so an empty text, a lone "-" and
    // "--5" are refused.
    bool ok =
        !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (ok) {
        // Parse with the sign attached so that the most negative value fits.
        std::string signedText;
        // A minus is put back but a plus is not, because from_chars does not accept a leading "+":
        // "+7" is parsed as "7".
        if (negative) signedText.push_back('-');
        signedText.append(text);
        auto result = std::from_chars(signedText.data(), signedText.data() + signedText.size(), value);
        ok = result.ec == std::errc() && result.ptr == signedText.data() + signedText.size();
    }
    if (!ok) throw FormatException("The text '" + ShortText(token) + "' is not a valid integer.");
    return value;
}

// The number after `number`; the highest number a file may use has none, and stays.
std::int32_t NumberAfter(std::int32_t number) {
    return number == std::numeric_limits<std::int32_t>::max() ? number : number + 1;
}

// Keeps the low 32 bits instead of failing on large values: 4294967297 becomes 1, and 2147483648
// becomes -2147483648.
std::int32_t ToInt32(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

bool IsNamed(const PdfDictionary& dictionary, std::string_view key, std::string_view name) {
    auto value = dictionary.NameOf(key);
    return value && *value == name;
}

}  // namespace

PdfFile::PdfFile(std::shared_ptr<const PdfBytes> data, const std::optional<std::string>& password)
    : _data(data ? std::move(data) : std::make_shared<const PdfBytes>()),
      _maxInflatedBytes(kMaxInflatedBytes) {
    // The order matters: the chain fills the table that Dict needs to find the encryption
    // dictionary, and the trailer gives the reference to that dictionary and the ID.
    _startXref = FindStartXref();
    _trailer = ReadXrefChain(_startXref);
    if (auto encrypt = _trailer->Get("Encrypt")) {
        // Remembered so that ReadIndirectAt leaves this object's own strings as they are: they are
        // the input for opening the encryption and are not encrypted themselves.
        if (auto reference = As<PdfReference>(encrypt)) _encryptNumber = reference->Number;
        auto dictionary = Dict(encrypt);
        if (!dictionary) throw InvalidDataException("The encryption dictionary is missing.");
        const auto resolve = [this](const PdfObjectPtr& object) { return Resolve(object); };
        if (password) {
            _security = PdfEncryption::Open(*dictionary, _trailer->Get("ID"), *password, resolve);
        } else {
            // Without a password the file is read as every reader opens it: with the empty user password.
            try {
                _security = PdfEncryption::Open(*dictionary, _trailer->Get("ID"), std::string(), resolve);
            } catch (const PdfException& refused) {
                // Just the refusal for a missing password gets the new message; an unsupported
                // handler or a damaged dictionary passes through unchanged.
                if (refused.Error() != PdfError::PasswordRequired) throw;
                throw PdfException(PdfError::PasswordRequired,
                                   "This document is protected: its password is needed to change it.");
            }
        }
        // Whatever was read up to here was read without _security, so its strings and streams are
        // still encrypted. Emptying the three caches makes later reads parse and decrypt those
        // objects afresh.
        _cache.clear();
        _objectStreams.clear();
        _byPosition.clear();
    }
    // Without a Size entry the next free number is derived from the table: entries up to 41 give
    // 42, and an empty table gives 1.
    if (auto size = As<PdfNumber>(_trailer->Get("Size")))
        _size = ToInt32(size->Integer());
    else
        _size = _xref.empty() ? 1 : NumberAfter(HighestNumber());
    _usesXrefStream = IsXrefStreamAt(_startXref);
}

std::int64_t PdfFile::FindStartXref() const {
    const auto& data = *_data;
    // Only the last 2048 bytes are searched, and from the back, so that in a file with appended
    // updates the newest startxref is found. In a file of 5000 bytes the search covers offsets
    // 2952 to 4999.
    std::size_t from = data.size() > 2048 ? data.size() - 2048 : 0;
    std::string_view tail(reinterpret_cast<const char*>(data.data()) + from, data.size() - from);
    auto at = tail.rfind("startxref");
    if (at == std::string_view::npos)
        throw InvalidDataException("The file has no cross-reference table (it may be damaged).");
    // The keyword is 9 characters long, and `at` counts from the start of the tail, so `from` has
    // to be added to get a file offset.
    PdfParser parser(Span(data), static_cast<std::int64_t>(from + at + 9));
    std::string token = parser.Token();
    std::uint64_t value = 0;
    bool ok = !token.empty() &&
              std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (ok) {
        auto result = std::from_chars(token.data(), token.data() + token.size(), value);
        // The value is parsed as unsigned and held to the signed maximum, so a huge number is
        // refused here and does not turn into a negative offset.
        ok = result.ec == std::errc() && result.ptr == token.data() + token.size() &&
             value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    }
    if (!ok) throw FormatException("The text '" + ShortText(token) + "' is not a valid integer.");
    return static_cast<std::int64_t>(value);
}

// A table begins with the keyword "xref" and a cross-reference stream with its object number, so
// one byte tells them apart. An offset outside the file gives false.
bool PdfFile::IsXrefStreamAt(std::int64_t offset) const {
    return offset >= 0 && offset < static_cast<std::int64_t>(_data->size()) &&
           (*_data)[static_cast<std::size_t>(offset)] != 'x';
}

// Goes from the newest section to the oldest through Prev. Record keeps the first entry it sees
// for a number, so this order is what makes newer entries win. The walk ends without an error at a
// missing Prev, an offset outside the file, an offset seen before or the section limit; the
// dictionary of the newest section is returned as the trailer.
std::shared_ptr<PdfDictionary> PdfFile::ReadXrefChain(std::int64_t offset) {
    std::unordered_set<std::int64_t> visited;
    std::shared_ptr<PdfDictionary> first;
    while (offset >= 0 && offset < static_cast<std::int64_t>(_data->size()) &&
           visited.insert(offset).second && visited.size() < 10000) {
        std::shared_ptr<PdfDictionary> section;
        if (IsXrefStreamAt(offset)) {
            section = ReadXrefStream(offset);
        } else {
            section = ReadXrefTable(offset);
            if (auto hybrid = As<PdfNumber>(section->Get("XRefStm"))) {
                // Writers of hybrid files mark as free in the table the objects that only the stream places
                // in object streams: the stream's entries stand for those, and the free entries give way.
                const auto tableFree = std::move(_tableFree);
                // _tableFree holds just the numbers that this table was the first to record, so
                // erasing them cannot remove what a newer section said.
                for (const auto& entry : tableFree) _xref.erase(entry.first);
                ReadXrefStream(hybrid->Integer());
                // Free entries the stream did not replace go back in, or an older section could
                // bring a deleted object back to life. If the table frees 5 and 6 and the stream
                // places 5, then 5 keeps the stream's location and 6 is free again.
                for (const auto& [number, location] : tableFree) Record(number, location);
            }
        }
        if (!first) first = section;
        auto prev = As<PdfNumber>(section->Get("Prev"));
        if (!prev) break;
        offset = prev->Integer();
    }
    if (!first) throw InvalidDataException("The file has no trailer.");
    return first;
}

void PdfFile::Record(std::int64_t number, const Location& location) {
    if (number < 0 || number > std::numeric_limits<std::int32_t>::max()) return;
    auto key = static_cast<std::int32_t>(number);
    // The first entry recorded for a number stays. This test comes before the size limit, so
    // repeated numbers do not count towards it.
    if (_xref.contains(key)) return;
    if (_xref.size() >= kMaxXrefEntries)
        throw InvalidDataException("The cross-reference table lists more objects than the program reads.");
    _xref.emplace(key, location);
}

std::shared_ptr<PdfDictionary> PdfFile::ReadXrefTable(std::int64_t offset) {
    PdfParser parser(Span(*_data), offset);
    parser.Expect("xref");
    // The list must describe this table alone, because ReadXrefChain uses it right after the call
    // to settle a hybrid section.
    _tableFree.clear();
    while (parser.PeekToken() != "trailer") {
        auto start = ParseInteger<std::int32_t>(parser.Token(), true);
        auto count = ParseInteger<std::int32_t>(parser.Token(), true);
        // The counter has 64 bits, so start + i cannot overflow: 2147483647 + 1 becomes a number
        // that Record drops. A negative count reads no entries.
        for (std::int64_t i = 0; i < count; ++i) {
            auto entryOffset = ParseInteger<std::int64_t>(parser.Token(), true);
            auto generation = ParseInteger<std::int32_t>(parser.Token(), true);
            std::string kind = parser.Token();
            if (kind == "n")
                Record(start + i, Location{entryOffset, -1, 0, generation});
            else if (kind == "f") {
                const std::int64_t number = start + i;
                const bool inRange = number >= 0 && number <= std::numeric_limits<std::int32_t>::max();
                // This has to be asked before Record runs, since afterwards the number would be in
                // the table either way and the list would stay empty.
                if (inRange && !_xref.contains(static_cast<std::int32_t>(number)))
                    _tableFree.emplace_back(static_cast<std::int32_t>(number),
                                            Location{-1, -1, 0, generation});
                Record(number, Location{-1, -1, 0, generation});
            }
        }
    }
    parser.Token();  // "trailer"
    auto trailer = As<PdfDictionary>(parser.Read(0));
    if (!trailer) throw InvalidDataException("Invalid trailer.");
    return trailer;
}

std::shared_ptr<PdfDictionary> PdfFile::ReadXrefStream(std::int64_t offset) {
    static const char kInvalid[] = "Invalid cross-reference stream.";
    auto stream = As<PdfStream>(ReadIndirectAt(offset));
    if (!stream) throw InvalidDataException(kInvalid);
    const auto& dictionary = *stream->Dictionary;
    auto w = As<PdfArray>(dictionary.Get("W"));
    auto size = As<PdfNumber>(dictionary.Get("Size"));
    if (!w || !size) throw InvalidDataException(kInvalid);
    // Only the first three fields mean anything; further ones only widen the row. They are not walked per
    // row: a long W array would otherwise multiply the work of every row.
    int widths[3] = {0, 0, 0};
    std::int64_t rowWidth = 0;
    for (std::size_t k = 0; k < w->Items.size(); ++k) {
        auto number = As<PdfNumber>(w->Items[k]);
        // Wider fields than 8 bytes cannot hold an offset we could use; a row of no bytes at all would let a
        // few bytes of dictionary describe billions of objects.
        if (!number || number->Integer() < 0 || number->Integer() > 8) throw InvalidDataException(kInvalid);
        // W [1 2 1] gives the widths 1, 2 and 1 and a row of 4 bytes.
        if (k < 3) widths[k] = static_cast<int>(number->Integer());
        rowWidth += number->Integer();
    }
    if (rowWidth == 0) throw InvalidDataException(kInvalid);
    std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
    if (auto index = As<PdfArray>(dictionary.Get("Index"))) {
        std::vector<std::int64_t> values;
        for (const auto& item : index->Items) {
            auto number = As<PdfNumber>(item);
            if (!number) throw InvalidDataException(kInvalid);
            values.push_back(number->Integer());
        }
        // Index [0 3 10 2] gives the pairs (0, 3) and (10, 2): rows 0 to 2 describe objects 0 to
        // 2, rows 3 and 4 describe objects 10 and 11. A last value without a partner is ignored.
        for (std::size_t i = 0; i + 1 < values.size(); i += 2) pairs.emplace_back(values[i], values[i + 1]);
    } else {
        pairs.emplace_back(0, size->Integer());
    }
    PdfBytes data = Decode(*stream);
    std::uint64_t row = 0;
    // Rounds down, so an incomplete row at the end of the data is not read.
    auto rows = data.size() / static_cast<std::uint64_t>(rowWidth);
    for (auto [first, count] : pairs) {
        // Numbers outside 0..2^31-1 are never recorded; their rows are still counted.
        if (first < 0 || first > std::numeric_limits<std::int32_t>::max())
            first = -1 - (std::int64_t{1} << 40);
        // `row` runs on across the pairs while `i` starts again with each. A start replaced above
        // lies so far below zero that first + i stays negative, and Record drops the number.
        for (std::int64_t i = 0; i < count; ++i, ++row) {
            // Size or Index may promise more rows than the data holds; the rows that are there
            // count, and the rest is ignored without an error.
            if (row >= rows) return stream->Dictionary;
            const std::uint8_t* p = data.data() + row * static_cast<std::uint64_t>(rowWidth);
            // A field of width 0 keeps its default, so rows without a type field are read as type
            // 1, an object at a file offset.
            std::int64_t fields[3] = {1, 0, 0};
            for (int k = 0; k < 3; ++k) {
                std::uint64_t value = 0;
                // The bytes are in big-endian order: 01 0A gives 1 * 256 + 10 = 266.
                for (int b = 0; b < widths[k]; ++b) value = (value << 8) | *p++;
                if (widths[k] > 0) fields[k] = static_cast<std::int64_t>(value);
            }
            // For type 1 the other fields are offset and generation. For type 2 they are the
            // number of the holding object stream and the index in it, and the generation is 0.
            // Other types are recorded as free, which also hides older entries for the number.
            if (fields[0] == 1)
                Record(first + i, Location{fields[1], -1, 0, ToInt32(fields[2])});
            else if (fields[0] == 2)
                Record(first + i, Location{-1, ToInt32(fields[1]), ToInt32(fields[2]), 0});
            else
                Record(first + i, Location{-1, -1, 0, ToInt32(fields[2])});
        }
    }
    return stream->Dictionary;
}

// Reads "number generation obj" at the offset and, when the keyword "stream" follows a dictionary,
// the stream's bytes too. The number and generation in this header, not those in the table, go
// into the decryption.
PdfObjectPtr PdfFile::ReadIndirectAt(std::int64_t offset) {
    const auto& data = *_data;
    PdfParser parser(Span(data), offset);
    std::int32_t number = 0, generation = 0;
    PdfObjectPtr object;
    try {
        number = ParseInteger<std::int32_t>(parser.Token(), true);
        generation = ParseInteger<std::int32_t>(parser.Token(), true);
        parser.Expect("obj");
        object = parser.Read(0);
    } catch (const VantleException&) {
        // A failed parse is counted as well, since nothing is cached for it and the same bytes may
        // be parsed again.
        CountParsed(parser.Position - offset);
        throw;
    }
    CountParsed(parser.Position - offset);
    bool decrypt = _security && number != _encryptNumber;
    if (decrypt) {
        auto dictionary = As<PdfDictionary>(object);
        // The strings of a cross-reference stream's dictionary are not encrypted, so they stay as
        // read; its data is left alone further down for the same reason.
        if (!(dictionary && IsNamed(*dictionary, "Type", "XRef")))
            object = DecryptStrings(object, number, generation);
    }
    auto dictionary = As<PdfDictionary>(object);
    if (!dictionary) return object;
    parser.SkipWhite();
    if (parser.PeekToken() != "stream") return object;
    parser.Token();
    // The data starts after the line end that follows the keyword: CR LF, LF alone or CR alone is
    // skipped, one of each at most.
    if (parser.Position < static_cast<std::int64_t>(data.size()) && data[parser.Position] == '\r')
        ++parser.Position;
    if (parser.Position < static_cast<std::int64_t>(data.size()) && data[parser.Position] == '\n')
        ++parser.Position;
    std::int64_t start = parser.Position;
    std::int64_t length = -1;
    // Length may be a reference, so this can read another object through Get. While the chain is
    // still being read that object may not be in the table yet; the length then stays -1 and the
    // search below takes over.
    if (auto lengthValue = As<PdfNumber>(Resolve(dictionary->Get("Length")))) length = lengthValue->Integer();
    // The length is believed only if it fits the file and "endstream" follows. If data starts at
    // 500, Length says 100 and the keyword is found at 620 with no line end before it, the length
    // becomes 120. Comparing with size - start avoids an overflowing sum.
    if (!(length >= 0 && length <= static_cast<std::int64_t>(data.size()) - start &&
          IsEndStream(start + length)))
        length = FindEndStream(start) - start;
    std::span<const std::uint8_t> bytes(data.data() + start, static_cast<std::size_t>(length));
    // Entries that point into one another's streams could make a small file copy its bytes many
    // times over. The total is therefore limited to four times the file size plus 64 MiB, which is
    // 68 MiB for a file of 1 MiB.
    _streamBytesRead += bytes.size();
    if (_streamBytesRead > 4 * data.size() + (std::size_t{64} << 20))
        throw InvalidDataException("The file's streams overlap one another, so it cannot be read.");
    PdfBytes content = decrypt && !IsNamed(*dictionary, "Type", "XRef")
                           ? _security->Decrypt(_security->StreamCipher(), bytes, number, generation)
                           : PdfBytes(bytes.begin(), bytes.end());
    return std::make_shared<PdfStream>(dictionary, std::move(content));
}

// Returns a copy with its strings decrypted, at whatever depth they lie inside arrays and
// dictionaries. The containers are built anew, while numbers, names and references are shared with
// the source.
PdfObjectPtr PdfFile::DecryptStrings(const PdfObjectPtr& object, std::int32_t number,
                                     std::int32_t generation) const {
    switch (object->Kind()) {
        case PdfKind::String: {
            const auto& string = static_cast<const PdfString&>(*object);
            return std::make_shared<PdfString>(
                _security->Decrypt(_security->StringCipher(), string.Bytes, number, generation), string.Hex);
        }
        case PdfKind::Array: {
            auto array = std::make_shared<PdfArray>();
            for (const auto& item : static_cast<const PdfArray&>(*object).Items)
                array->Items.push_back(DecryptStrings(item, number, generation));
            return array;
        }
        case PdfKind::Dictionary: {
            // A dictionary with both ByteRange and Contents counts as a signature even without a
            // Type. Its other strings are still decrypted; just Contents is passed on as it is.
            const auto& source = static_cast<const PdfDictionary&>(*object);
            // A signature value is never encrypted.
            bool signature = IsNamed(source, "Type", "Sig") || IsNamed(source, "Type", "DocTimeStamp") ||
                             (source.Has("ByteRange") && source.Has("Contents"));
            auto dictionary = std::make_shared<PdfDictionary>();
            for (const auto& [key, value] : source.Entries)
                dictionary->Entries.emplace_back(
                    key, signature && key == "Contents" ? value : DecryptStrings(value, number, generation));
            return dictionary;
        }
        default:
            return object;
    }
}

// Line ends and spaces before the keyword are accepted in any number. The position must not be
// negative, which the caller checks first.
bool PdfFile::IsEndStream(std::int64_t position) const {
    const auto& data = *_data;
    auto at = static_cast<std::size_t>(position);
    while (at < data.size() && (data[at] == '\n' || data[at] == '\r' || data[at] == ' ')) ++at;
    return at + 9 <= data.size() && std::memcmp(data.data() + at, "endstream", 9) == 0;
}

std::int64_t PdfFile::FindEndStream(std::int64_t start) {
    const auto& data = *_data;
    // The file is scanned once, on first use, and the positions come out in ascending order, as
    // the binary search below requires. Without the list, each stream with a bad Length would cost
    // a new scan.
    if (!_endStreams) {
        static const std::string_view kKeyword = "endstream";
        _endStreams.emplace();
        for (auto it = data.begin();
             (it = std::search(it, data.end(), kKeyword.begin(), kKeyword.end())) != data.end(); ++it)
            _endStreams->push_back(static_cast<std::int64_t>(it - data.begin()));
    }
    auto next = std::lower_bound(_endStreams->begin(), _endStreams->end(), start);
    if (next == _endStreams->end()) throw InvalidDataException("A stream has no end.");
    // Line ends right before the keyword are taken as separators and cut off. The bound at `start`
    // lets an empty stream come out with length 0.
    auto end = *next;
    while (end > start && (data[end - 1] == '\r' || data[end - 1] == '\n')) --end;
    return end;
}

std::shared_ptr<PdfReference> PdfFile::Root() const {
    auto root = As<PdfReference>(_trailer->Get("Root"));
    if (!root) throw InvalidDataException("The file has no document catalog.");
    return root;
}

PdfObjectPtr PdfFile::Get(std::int32_t number) {
    if (auto cached = _cache.find(number); cached != _cache.end()) return cached->second;
    auto location = _xref.find(number);
    // This null is not cached, so a number looked up while the chain is still being read can be
    // found once a later section records it.
    if (location == _xref.end()) return PdfNull::Instance;
    // Reading an object can read others (a stream's Length, the object stream holding it); a file whose
    // objects send those reads in a circle, or ever deeper, is refused.
    if (_reading.contains(number))
        throw InvalidDataException("Object " + std::to_string(number) +
                                   " refers to itself while it is read.");
    // With 32 objects already being read, the next nested one is refused, which keeps the
    // recursion, and with it the call stack, bounded.
    if (static_cast<int>(_reading.size()) >= kMaxReadNesting)
        throw InvalidDataException("The file's objects refer to each other too deeply.");
    _reading.insert(number);
    PdfObjectPtr object;
    try {
        const Location where = location->second;
        if (where.Offset >= 0) {
            // Keyed by place, with -1 standing for the file itself, so two numbers with the same
            // offset get the same object. PdfFieldTree and PageReferences rely on this when they
            // tell nodes apart by address. If the read throws, the slot stays empty and a later
            // call tries again.
            auto& slot = _byPosition[{-1, where.Offset}];
            if (!slot) slot = ReadIndirectAt(where.Offset);
            object = slot;
        } else if (where.Stream >= 0) {
            object = ReadFromObjectStream(where.Stream, number);
        } else {
            object = PdfNull::Instance;
        }
    } catch (...) {
        // The number must leave the set on failure too, or the next attempt to read it would be
        // reported as a loop.
        _reading.erase(number);
        throw;
    }
    _reading.erase(number);
    _cache[number] = object;
    return object;
}

// Fetches one object out of an object stream. The stream's header is parsed once and kept, and the
// object is looked up by its number there, so the index from the cross-reference entry plays no
// part.
PdfObjectPtr PdfFile::ReadFromObjectStream(std::int32_t streamNumber, std::int32_t number) {
    auto cached = _objectStreams.find(streamNumber);
    if (cached == _objectStreams.end()) {
        // Going through Get puts the holding stream among the objects being read, so an object
        // stream that is listed as lying inside itself is refused.
        auto stream = As<PdfStream>(Get(streamNumber));
        if (!stream) return PdfNull::Instance;
        auto n = As<PdfNumber>(stream->Dictionary->Get("N"));
        auto first = As<PdfNumber>(stream->Dictionary->Get("First"));
        if (!n || !first || n->Integer() < 0 || first->Integer() < 0)
            throw InvalidDataException("An object stream has no valid N or First entry.");
        ObjectStream entry;
        entry.data = std::make_shared<const PdfBytes>(Decode(*stream));
        // Objects in here are parsed from the decoded data, which can be larger than the file, so
        // its size raises the limit in CountParsed.
        _objectStreamBytes += entry.data->size();
        entry.first = first->Integer();
        PdfParser parser(Span(*entry.data), 0);
        // The header is a list of number and offset pairs, with offsets relative to First: with
        // First 20, "11 0 12 35" places object 11 at 20 and object 12 at 55. If N promises more
        // pairs than there are, the first token that is no integer ends the loop with an
        // exception.
        for (std::int64_t i = 0; i < n->Integer(); ++i) {
            entry.numbers.push_back(ParseInteger<std::int32_t>(parser.Token(), true));
            entry.offsets.push_back(ParseInteger<std::int32_t>(parser.Token(), true));
            // emplace keeps the first pair when a number is listed twice.
            entry.firstIndex.emplace(entry.numbers.back(), entry.numbers.size() - 1);
        }
        // Stored only after the whole header was read, so a damaged one leaves no half-filled
        // entry behind.
        cached = _objectStreams.emplace(streamNumber, std::move(entry)).first;
    }
    const auto& entry = cached->second;
    auto at = entry.firstIndex.find(number);
    if (at == entry.firstIndex.end()) return PdfNull::Instance;
    // A First beyond the data reads as the end of the data (and fails there), without overflowing.
    std::int64_t position = entry.first > static_cast<std::int64_t>(entry.data->size())
                                ? static_cast<std::int64_t>(entry.data->size())
                                : entry.first + entry.offsets[at->second];
    auto& slot = _byPosition[{streamNumber, position}];
    if (!slot) {
        PdfParser parser(Span(*entry.data), position);
        try {
            // No strings are decrypted here: the object stream was decrypted as a whole when Get
            // read it.
            slot = parser.Read(0);
        } catch (const VantleException&) {
            CountParsed(parser.Position - position);
            throw;
        }
        CountParsed(parser.Position - position);
    }
    return slot;
}

// Adds up the bytes parsed as objects and refuses the file once they pass four times the file and
// object stream data plus 64 MiB. A parse that did not advance adds nothing.
void PdfFile::CountParsed(std::int64_t bytes) {
    if (bytes > 0) _objectBytesParsed += static_cast<std::size_t>(bytes);
    if (_objectBytesParsed > 4 * (_data->size() + _objectStreamBytes) + (std::size_t{64} << 20))
        throw InvalidDataException("The file's objects overlap one another, so it cannot be read.");
}

// Follows references by number alone; the generation in them is not compared. After 32 steps it
// gives up and returns what it has, possibly still a reference, which callers then treat as a
// value of the wrong type.
PdfObjectPtr PdfFile::Resolve(PdfObjectPtr object) {
    for (int step = 0; step < 32; ++step) {
        auto reference = As<PdfReference>(object);
        if (!reference) break;
        object = Get(reference->Number);
    }
    return object;
}

// A stream yields its dictionary, so callers need not know which of the two a reference leads to.
// Null means that the object is neither.
std::shared_ptr<PdfDictionary> PdfFile::Dict(PdfObjectPtr object) {
    object = Resolve(std::move(object));
    if (auto dictionary = As<PdfDictionary>(object)) return dictionary;
    if (auto stream = As<PdfStream>(object)) return stream->Dictionary;
    return nullptr;
}

PdfBytes PdfFile::Decode(const PdfStream& stream) {
    std::vector<std::string> filters;
    auto filter = Resolve(stream.Dictionary->Get("Filter"));
    if (auto name = As<PdfName>(filter)) {
        filters.push_back(name->Value);
    } else if (auto array = As<PdfArray>(filter)) {
        for (const auto& item : array->Items) {
            auto itemName = As<PdfName>(Resolve(item));
            // An entry that is not a name still takes its place, so the filters after it keep
            // matching their parameters by index.
            filters.push_back(itemName ? itemName->Value : std::string());
        }
    }
    std::vector<std::shared_ptr<PdfDictionary>> parameters;
    auto parms = Resolve(stream.Dictionary->Get("DecodeParms"));
    if (auto dictionary = As<PdfDictionary>(parms)) {
        parameters.push_back(dictionary);
    } else if (auto array = As<PdfArray>(parms)) {
        for (const auto& item : array->Items) parameters.push_back(As<PdfDictionary>(Resolve(item)));
    }
    if (filters.empty()) return stream.Data;
    PdfBytes data = stream.Data;
    std::size_t budget = _maxInflatedBytes;
    for (std::size_t i = 0; i < filters.size(); ++i) {
        if (filters[i] != "FlateDecode" && filters[i] != "Fl")
            throw InvalidDataException("The " + filters[i] + " filter is not supported for this step.");
        data = Inflate(data, budget, _maxInflatedBytes);
        if (i < parameters.size() && parameters[i]) {
            const auto parameter = [&](std::string_view key, std::int64_t fallback) {
                auto number = As<PdfNumber>(Resolve(parameters[i]->Get(key)));
                return number ? number->Integer() : fallback;
            };
            const std::int64_t predictor = parameter("Predictor", 1);
            // From 10 upwards the PNG predictors are handled alike, because each row of the data
            // starts with a byte naming its own filter. Predictor 2 is TIFF's, and other values
            // leave the data as it is.
            if (predictor > 9) {
                data = UnpredictPng(data, parameter("Columns", 1));
            } else if (predictor == 2) {
                data = UnpredictTiff(std::move(data), parameter("Colors", 1),
                                     parameter("BitsPerComponent", 8), parameter("Columns", 1));
            }
        }
    }
    return data;
}

std::vector<std::shared_ptr<PdfReference>> PdfFile::PageReferences() {
    auto catalog = Dict(Root());
    if (!catalog) throw InvalidDataException("The document catalog is missing.");
    std::vector<std::shared_ptr<PdfReference>> pages;
    // A page listed twice is counted twice, as PDFium counts it, so that page indexes agree between the two
    // layers. Each intermediate node is walked once, by number and by the object read: a tree that lists the
    // same node again and again (under one number or many) would otherwise be walked once per listing, which
    // a few hundred bytes can make take forever.
    std::unordered_set<std::int32_t> visited;
    std::unordered_set<const PdfDictionary*> visitedNodes;
    struct Frame {
        PdfObjectPtr node;
        int depth;
    };
    std::vector<Frame> stack{{catalog->Get("Pages"), 0}};
    while (!stack.empty()) {
        Frame frame = std::move(stack.back());
        stack.pop_back();
        auto reference = As<PdfReference>(frame.node);
        // Page tree nodes must be references: one written directly into Kids is skipped, as is
        // whatever lies more than 64 levels down.
        if (frame.depth > 64 || !reference) continue;
        auto node = Dict(reference);
        if (!node) continue;
        // A node without a usable Type still counts as a page if it has a MediaBox and no Kids.
        const bool leaf = IsNamed(*node, "Type", "Page") || (!node->Has("Kids") && node->Has("MediaBox"));
        if (leaf) {
            pages.push_back(reference);
            continue;
        }
        // This comes after the leaf test, so that it stops repeated intermediate nodes but lets
        // repeated pages through.
        if (!visited.insert(reference->Number).second || !visitedNodes.insert(node.get()).second) continue;
        // Pushed in reverse because the stack hands out the last one first: Kids [A B C] goes on
        // as C, B, A and comes off in page order.
        if (auto kids = As<PdfArray>(Resolve(node->Get("Kids"))))
            for (auto it = kids->Items.rbegin(); it != kids->Items.rend(); ++it)
                stack.push_back({*it, frame.depth + 1});
    }
    return pages;
}

std::vector<std::int32_t> PdfFile::ObjectsWrittenAfter(std::int64_t offset) const {
    std::vector<std::int32_t> numbers;
    for (const auto& [number, location] : _xref) {
        if (location.Offset >= 0) {
            if (location.Offset >= offset) numbers.push_back(number);
        } else if (location.Stream >= 0) {
            // An object in an object stream has no offset of its own, so it counts as written
            // where its holder was. Free entries are left out.
            auto holder = _xref.find(location.Stream);
            if (holder != _xref.end() && holder->second.Offset >= offset) numbers.push_back(number);
        }
    }
    return numbers;
}

// Gives 0 both for a number that is not in the table and for an object held in an object stream.
std::int32_t PdfFile::GenerationOf(std::int32_t number) const {
    auto location = _xref.find(number);
    return location == _xref.end() ? 0 : location->second.Generation;
}

std::int32_t PdfFile::HighestNumber() const {
    // Free entries count as well; an empty table gives -1.
    std::int32_t highest = -1;
    for (const auto& entry : _xref) highest = std::max(highest, entry.first);
    return highest;
}

std::optional<PdfFile::Location> PdfFile::LocationOf(std::int32_t number) const {
    auto location = _xref.find(number);
    // Nothing is returned only for a number that no section lists. A free one returns a location
    // whose Offset and Stream are both -1.
    if (location == _xref.end()) return std::nullopt;
    return location->second;
}

}  // namespace vantle::pdfengine
