// RawPdfText: what a file's bytes hold, read without following a single reference (see engine_fixtures.h).
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>

#include "engine/engine_fixtures.h"
#include "engine/writing/pdf_encryption.h"
#include "engine/writing/pdf_file.h"

namespace vantle::pdfengine::testing {

namespace {

// NUL counts as white space here, as PDF syntax has it, so binary zeros separate tokens for every
// scan below.
bool IsWhite(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// White space is included, so a false result means the character continues the current name,
// number or keyword.
bool IsDelimiter(char c) {
    return IsWhite(c) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// An object header "n g obj" whose keyword starts at `at`: its number and generation and where it begins.
struct Header {
    // Offset of the first digit of the object number; End is where the object's body starts.
    std::size_t Begin = 0;
    std::size_t End = 0;  // just after "obj"
    int Number = 0;
    int Generation = 0;
};

// Reads backwards from the keyword, since a search for "obj" finds the end of the header first. In
// "12 0 obj" with `at` 5, it steps over a blank, takes 0 as the generation, steps over the next
// blank and takes 12, leaving Begin at 0 and End at 8.
std::optional<Header> HeaderAt(const std::string& data, std::size_t at) {
    // Rejects longer words such as "object". A keyword that ends the data passes.
    if (at + 3 < data.size() && !IsDelimiter(data[at + 3])) return std::nullopt;
    std::size_t i = at;
    // Returns how many characters it passed, because a count of zero rules the header out. That is
    // what keeps the "obj" inside "endobj" from matching.
    const auto skipWhite = [&] {
        std::size_t n = 0;
        while (i > 0 && IsWhite(data[i - 1])) --i, ++n;
        return n;
    };
    // Fails on no digits or more than ten. A ten-digit number too large for int leaves the value
    // at 0, as from_chars doesn't write on overflow.
    const auto readDigits = [&](int& value) {
        const std::size_t end = i;
        while (i > 0 && IsDigit(data[i - 1])) --i;
        if (i == end || end - i > 10) return false;
        std::from_chars(data.data() + i, data.data() + end, value);
        return true;
    };
    Header header;
    if (skipWhite() == 0 || !readDigits(header.Generation) || skipWhite() == 0 || !readDigits(header.Number))
        return std::nullopt;
    // The object number must start a token, so "x12 0 obj" and "1.12 0 obj" are no headers.
    if (i > 0 && !IsDelimiter(data[i - 1])) return std::nullopt;
    header.Begin = i;
    header.End = at + 3;
    return header;
}

// Tries each "obj" from `from` onwards and moves on by one character after a miss, so text that
// merely contains the letters is passed over.
std::optional<Header> NextHeader(const std::string& data, std::size_t from) {
    for (std::size_t at = data.find("obj", from); at != std::string::npos; at = data.find("obj", at + 1)) {
        if (auto header = HeaderAt(data, at)) return header;
    }
    return std::nullopt;
}

// The value that follows /key in dictionary text: a name, an integer or an array's inside, as text.
std::string ValueOf(const std::string& dictionary, const std::string& key) {
    // A plain text search with no notion of nesting: the first /key counts, even inside an inner
    // dictionary. An absent key gives an empty string.
    for (std::size_t at = dictionary.find("/" + key); at != std::string::npos;
         at = dictionary.find("/" + key, at + 1)) {
        std::size_t i = at + key.size() + 1;
        // The match must be the whole name; a search for /Length passes over /Length1.
        if (i < dictionary.size() && !IsDelimiter(dictionary[i])) continue;
        while (i < dictionary.size() && IsWhite(dictionary[i])) ++i;
        if (i >= dictionary.size()) return {};
        // An array ends at the first closing bracket, or runs to the end of the text if there is
        // none.
        if (dictionary[i] == '[') {
            const std::size_t end = dictionary.find(']', i);
            return dictionary.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
        }
        // Starts one character on, so the slash of a name doesn't end the token at once. The slash
        // stays in the result, where Names looks for it. Of a reference such as "12 0 R" only "12"
        // comes back.
        std::size_t end = i + 1;
        while (end < dictionary.size() && !IsDelimiter(dictionary[end])) ++end;
        return dictionary.substr(i, end - i);
    }
    return {};
}

// Takes both a single name and the inside of an array, so "/Fl" and "/A85 /Fl" give one and two
// entries, in order and without slashes.
std::vector<std::string> Names(const std::string& text) {
    std::vector<std::string> names;
    for (std::size_t at = text.find('/'); at != std::string::npos; at = text.find('/', at + 1)) {
        std::size_t end = at + 1;
        while (end < text.size() && !IsDelimiter(text[end])) ++end;
        names.push_back(text.substr(at + 1, end - at - 1));
    }
    return names;
}

// from_chars leaves the number alone when nothing parses, so a missing key and a value that isn't
// a number both give `otherwise`.
int IntegerOf(const std::string& dictionary, const std::string& key, int otherwise) {
    const std::string value = ValueOf(dictionary, key);
    int number = otherwise;
    if (!value.empty()) std::from_chars(value.data(), value.data() + value.size(), number);
    return number;
}

// Returns the output of the first window setting that yields any bytes, and nullopt when neither
// does, which includes a valid stream that inflates to nothing.
std::optional<std::string> Inflate(const std::string& data) {
    for (const int window : {15 + 32, -15}) {  // zlib or gzip first, then raw deflate
        z_stream z{};
        if (inflateInit2(&z, window) != Z_OK) return std::nullopt;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        z.avail_in = static_cast<uInt>(data.size());
        std::string out;
        char buffer[16384];
        int status = Z_OK;
        // All input is handed over at once, so only the output buffer is renewed. The loop ends at
        // the end of the stream, on damage, or with Z_BUF_ERROR when cut input runs out.
        while (status == Z_OK) {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            status = inflate(&z, Z_NO_FLUSH);
            out.append(buffer, sizeof buffer - z.avail_out);
            // Stops a small stream from swelling without bound: past 256 MiB the output so far is
            // kept and the rest dropped.
            if (out.size() > (std::size_t{256} << 20)) break;
        }
        inflateEnd(&z);
        // Damaged or cut data still gives what inflated before the damage.
        if (!out.empty()) return out;
    }
    return std::nullopt;
}

// Serves both the ASCIIHex filter and hex strings in Strings. Characters that aren't hex digits
// are skipped, and '>' ends the data.
std::string AsciiHex(const std::string& data) {
    std::string out;
    // The first digit of a pair waiting for its second; -1 means none is waiting.
    int high = -1;
    for (char c : data) {
        if (c == '>') break;
        int v = IsDigit(c)               ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<char>(high * 16 + v));
            high = -1;
        }
    }
    // An odd last digit counts as if a 0 followed, so "7" gives the byte 0x70.
    if (high >= 0) out.push_back(static_cast<char>(high * 16));
    return out;
}

std::string Ascii85(const std::string& data) {
    std::string out;
    std::uint32_t group = 0;
    int count = 0;
    for (std::size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '~') break;
        if (IsWhite(c)) continue;
        // 'z' stands for four zero bytes, but only between groups; inside one it falls to the
        // range check below and is skipped.
        if (c == 'z' && count == 0) {
            out.append(4, '\0');
            continue;
        }
        if (c < '!' || c > 'u') continue;
        group = group * 85 + static_cast<std::uint32_t>(c - '!');
        if (++count == 5) {
            for (int k = 3; k >= 0; --k) out.push_back(static_cast<char>((group >> (8 * k)) & 0xFF));
            group = 0;
            count = 0;
        }
    }
    // A last group of n characters gives n - 1 bytes after padding with the highest digit, 84.
    // "5l" has digits 20 and 75, pads to 1090685999, and its top byte is 65, 'A'. A single
    // leftover character gives nothing.
    if (count > 1) {
        for (int k = count; k < 5; ++k) group = group * 85 + 84;
        for (int k = 3; k > 3 - (count - 1); --k) out.push_back(static_cast<char>((group >> (8 * k)) & 0xFF));
    }
    return out;
}

// A length byte below 128 copies that many plus one bytes; one above 128 repeats the next byte 257
// - length times, so 254 gives three copies. 128 ends the data, and a copy cut short by the end of
// the input keeps what is there.
std::string RunLength(const std::string& data) {
    std::string out;
    for (std::size_t i = 0; i < data.size();) {
        const int length = static_cast<unsigned char>(data[i++]);
        if (length == 128) break;
        if (length < 128) {
            out.append(data, i, static_cast<std::size_t>(length) + 1);
            i += static_cast<std::size_t>(length) + 1;
        } else if (i < data.size()) {
            out.append(static_cast<std::size_t>(257 - length), data[i++]);
        }
    }
    return out;
}

std::string UnpredictPng(const std::string& data, int columns, int colors, int bits) {
    // Distance in bytes to the same sample of the pixel on the left, at least 1 so that samples
    // under a byte wide look at the previous byte.
    const std::size_t pixel = std::max<std::size_t>(1, static_cast<std::size_t>(colors * bits + 7) / 8);
    const std::size_t row = (static_cast<std::size_t>(columns) * colors * bits + 7) / 8;
    std::string out;
    std::string previous(row, '\0');
    // Each row is preceded by its filter type byte. With 4 columns of one 8-bit color, records are
    // 5 bytes long; an incomplete last record is dropped.
    for (std::size_t at = 0; at + 1 + row <= data.size(); at += row + 1) {
        const int type = static_cast<unsigned char>(data[at]);
        std::string current = data.substr(at + 1, row);
        for (std::size_t i = 0; i < row; ++i) {
            // `current` is undone in place from left to right, so the left neighbour is already
            // the final value, which the filters require.
            const int left = i >= pixel ? static_cast<unsigned char>(current[i - pixel]) : 0;
            const int up = static_cast<unsigned char>(previous[i]);
            const int corner = i >= pixel ? static_cast<unsigned char>(previous[i - pixel]) : 0;
            int add = 0;
            if (type == 1) add = left;
            if (type == 2) add = up;
            if (type == 3) add = (left + up) / 2;
            if (type == 4) {
                // The Paeth choice: the neighbour closest to left + up - corner, with ties going
                // to left, then up. For left 10, up 20 and corner 15 the estimate is 15, so corner
                // is taken.
                const int p = left + up - corner;
                const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - corner);
                add = pa <= pb && pa <= pc ? left : pb <= pc ? up : corner;
            }
            // The sum wraps modulo 256, as the cast keeps only the low byte.
            current[i] = static_cast<char>(static_cast<unsigned char>(current[i]) + add);
        }
        out += current;
        previous = current;
    }
    return out;
}

// The stream's data with every filter undone that carries text; filters of pictures stop the chain.
std::string Decode(const std::string& dictionary, std::string data) {
    std::vector<std::string> filters = Names(ValueOf(dictionary, "Filter"));
    // Filters are undone in the order listed, each working on the output of the one before.
    for (const std::string& filter : filters) {
        if (filter == "FlateDecode" || filter == "Fl") {
            auto inflated = Inflate(data);
            // Data that won't inflate is returned as it stands at this step, and the later filters
            // are not tried.
            if (!inflated) return data;
            data = std::move(*inflated);
            // The parameters usually sit in a nested dictionary; ValueOf finds them there because
            // it ignores nesting.
            const int predictor = IntegerOf(dictionary, "Predictor", 1);
            if (predictor >= 10)
                data = UnpredictPng(data, IntegerOf(dictionary, "Columns", 1),
                                    IntegerOf(dictionary, "Colors", 1),
                                    IntegerOf(dictionary, "BitsPerComponent", 8));
        } else if (filter == "ASCIIHexDecode" || filter == "AHx") {
            data = AsciiHex(data);
        } else if (filter == "ASCII85Decode" || filter == "A85") {
            data = Ascii85(data);
        } else if (filter == "RunLengthDecode" || filter == "RL") {
            data = RunLength(data);
        } else {
            return data;  // pictures (DCT, JPX, JBIG2, fax) and Crypt hold no text to search
        }
    }
    return data;
}

// The strings of a piece of PDF syntax, each as its bytes; the strings of one array follow joined, as a TJ
// array shows them.
std::vector<std::string> Strings(const std::string& text) {
    std::vector<std::string> strings;
    std::string joined;
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '[') {
            ++depth;
            joined.clear();
        } else if (c == ']') {
            if (!joined.empty()) strings.push_back(joined);
            joined.clear();
            // A stray closing bracket must not push the depth below zero, or the next array's
            // strings would not be joined.
            depth = std::max(0, depth - 1);
        } else if (c == '%') {
            while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
        } else if (c == '(') {
            std::string value;
            // Balanced parentheses belong to the string and are kept; only the one that brings
            // this to zero ends it. An unclosed string runs to the end of the text and is still
            // added.
            int nesting = 1;
            for (++i; i < text.size(); ++i) {
                char d = text[i];
                if (d == '\\' && i + 1 < text.size()) {
                    const char e = text[++i];
                    if (e >= '0' && e <= '7') {
                        int code = 0;
                        int digits = 0;
                        // At most three octal digits: \101 gives 65, 'A', and a fourth digit is
                        // ordinary text.
                        while (digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7') {
                            code = code * 8 + (text[i++] - '0');
                            ++digits;
                        }
                        // The digit loop stops one past the last digit, and the for loop's own
                        // step would skip that character.
                        --i;
                        value.push_back(static_cast<char>(code));
                    } else if (e == 'n') {
                        value.push_back('\n');
                    } else if (e == 'r') {
                        value.push_back('\r');
                    } else if (e == 't') {
                        value.push_back('\t');
                    } else if (e == 'b') {
                        value.push_back('\b');
                    } else if (e == 'f') {
                        value.push_back('\f');
                    } else if (e == '\r' || e == '\n') {
                        // A backslash before a line end continues the string and adds nothing; CR
                        // LF counts as one line end.
                        if (e == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
                    } else {
                        // For other characters the backslash is dropped, which covers escaped
                        // parentheses and the backslash itself.
                        value.push_back(e);
                    }
                    continue;
                }
                if (d == '(') ++nesting;
                if (d == ')' && --nesting == 0) break;
                value.push_back(d);
            }
            strings.push_back(value);
            if (depth > 0) joined += value;
        } else if (c == '<' && i + 1 < text.size() && text[i + 1] == '<') {
            // Skips the second '<' of a dictionary opening, which would otherwise be read as the
            // start of a hex string.
            ++i;
        } else if (c == '<') {
            const std::size_t end = text.find('>', i);
            if (end == std::string::npos) break;
            std::string value = AsciiHex(text.substr(i + 1, end - i - 1));
            strings.push_back(value);
            if (depth > 0) joined += value;
            i = end;
        }
    }
    return strings;
}

// UTF-16 text (with its byte-order mark) as UTF-8; anything else unchanged.
std::optional<std::string> FromUtf16(const std::string& bytes) {
    if (bytes.size() < 2) return std::nullopt;
    const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
    const bool big = b0 == 0xFE && b1 == 0xFF;
    if (!big && !(b0 == 0xFF && b1 == 0xFE)) return std::nullopt;
    std::string out;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto hi = static_cast<unsigned char>(bytes[big ? i : i + 1]);
        const auto lo = static_cast<unsigned char>(bytes[big ? i + 1 : i]);
        const unsigned code = (hi << 8) | lo;
        if (code < 0x80) {
            out.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (code >> 6)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            // Three bytes from 0x800 up: 0x20AC becomes E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (code >> 12)));
            out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return out;
}

std::string AsString(const PdfBytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

// Builds the searchable pieces: the file as it is, then for each object found by its header the
// body or dictionary, its strings, and the decoded stream.
RawPdfText::RawPdfText(std::string bytes, const std::optional<std::string>& password) {
    std::shared_ptr<PdfEncryption> security;
    // The file is opened through PdfFile only to get at the decryption; objects are still found by
    // scanning the bytes.
    if (bytes.find("/Encrypt") != std::string::npos) {
        PdfFile file(PdfBytes(bytes.begin(), bytes.end()), password);
        security = file.Security();
    }
    // `encrypted` says whether strings in the text are still enciphered one by one. The object's
    // number and generation are passed along because decryption takes them.
    const auto add = [&](const std::string& label, const std::string& text, bool encrypted, int number,
                         int generation) {
        pieces_.push_back({label, text});
        for (std::string value : Strings(text)) {
            if (encrypted && security) {
                const PdfBytes raw(value.begin(), value.end());
                value = AsString(security->DecryptString(raw, number, generation));
            }
            pieces_.push_back({label + ", string", value});
            // Comes after decryption, since the byte-order mark can't be seen in enciphered bytes.
            if (auto utf8 = FromUtf16(value)) pieces_.push_back({label + ", text string", *utf8});
        }
    };
    pieces_.push_back({"whole file", bytes});

    std::size_t at = 0;
    while (auto header = NextHeader(bytes, at)) {
        // Counts headers, not distinct numbers, so an object rewritten by a later update counts
        // again. Objects packed in object streams have no header and are searched only as stream
        // text.
        ++objects_;
        const std::string label =
            "object " + std::to_string(header->Number) + " " + std::to_string(header->Generation);
        std::size_t end = bytes.find("endobj", header->End);
        // A missing "endobj" lets the object run to the end of the file.
        if (end == std::string::npos) end = bytes.size();
        std::size_t keyword = bytes.find("stream", header->End);
        // The keyword must come before this object's "endobj", or it belongs to a later object,
        // and must not be the tail of "endstream".
        const bool isStream = keyword != std::string::npos && keyword < end &&
                              (keyword < 3 || bytes.compare(keyword - 3, 3, "end") != 0);
        if (!isStream) {
            add(label, bytes.substr(header->End, end - header->End), true, header->Number,
                header->Generation);
            // Resuming on "endobj" is fine, because HeaderAt turns down the "obj" in it.
            at = end;
            continue;
        }
        const std::string dictionary = bytes.substr(header->End, keyword - header->End);
        add(label, dictionary, true, header->Number, header->Generation);
        std::size_t start = keyword + 6;
        if (start < bytes.size() && bytes[start] == '\r') ++start;
        if (start < bytes.size() && bytes[start] == '\n') ++start;
        // The stated length when it is a direct number that ends at "endstream"; else the next "endstream".
        std::size_t stop = std::string::npos;
        const std::string length = ValueOf(dictionary, "Length");
        std::size_t stated = 0;
        const auto parsed = std::from_chars(length.data(), length.data() + length.size(), stated);
        if (parsed.ec == std::errc() &&
            ValueOf(dictionary, "Length").find_first_not_of("0123456789") == std::string::npos &&
            start + stated <= bytes.size()) {
            std::size_t after = start + stated;
            while (after < bytes.size() && IsWhite(bytes[after])) ++after;
            // This check also weeds out an indirect length: for "12 0 R" ValueOf gives 12, which
            // is dropped unless "endstream" happens to follow there.
            if (bytes.compare(after, 9, "endstream") == 0) stop = start + stated;
        }
        // The min turns a failed search into the end of the file. Found this way, the data keeps
        // any line end before the keyword.
        if (stop == std::string::npos) stop = std::min(bytes.find("endstream", start), bytes.size());
        std::string data = bytes.substr(start, stop - start);
        if (security && ValueOf(dictionary, "Type") != "XRef")
            data = AsString(security->DecryptStream(PdfBytes(data.begin(), data.end()), header->Number,
                                                    header->Generation));
        // Filters are undone after decryption, because PDF enciphers the filtered bytes. Strings
        // inside a stream have no encryption of their own, hence false.
        add(label + ", stream", Decode(dictionary, data), false, header->Number, header->Generation);
        // Going on behind "endstream" keeps bytes in the data that look like a header from being
        // taken for an object.
        const std::size_t endstream = bytes.find("endstream", stop);
        at = endstream == std::string::npos ? bytes.size() : endstream + 9;
    }
}

// Gives the labels in file order. One text may appear under several, such as the whole file, an
// object and its string; it must lie within a single piece, and an empty text matches every piece.
std::vector<std::string> RawPdfText::Where(std::string_view text) const {
    std::vector<std::string> where;
    for (const Piece& piece : pieces_) {
        if (piece.Text.find(text) != std::string::npos) where.push_back(piece.Label);
    }
    return where;
}

}  // namespace vantle::pdfengine::testing
