/*
 * Mends the last object of an appended section in two phases. The first finds and parses that
 * object without touching the string, and returns as soon as anything does not fit. The second
 * edits from the back to the front, so that an insertion never shifts a position still to be used.
 * Positions here are indexes into the section, while "startxref" and cross-reference entries hold
 * file offsets; sectionOffset converts between the two.
 */
#include "engine/writing/appended_section_repair.h"

#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "engine/writing/pdf_object.h"
#include "engine/writing/pdf_parser.h"

namespace vantle::pdfengine {

namespace {

// Accepts digits only, so a sign or a decimal point gives nothing. The limit of 15 digits keeps
// the value below 10^15, which cannot overflow 64 bits.
std::optional<std::uint64_t> ReadUnsigned(const std::string& token) {
    if (token.empty() || token.size() > 15) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : token) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

// The non-negative integers of an array, or nothing when it holds anything else.
std::optional<std::vector<std::uint64_t>> Integers(const PdfObjectPtr& object) {
    auto array = As<PdfArray>(object);
    if (!array) return std::nullopt;
    std::vector<std::uint64_t> values;
    for (const auto& item : array->Items) {
        auto number = As<PdfNumber>(item);
        if (!number || !ReadUnsigned(number->Text)) return std::nullopt;
        values.push_back(*ReadUnsigned(number->Text));
    }
    return values;
}

}  // namespace

void RepairAppendedSection(std::string& section, std::uint64_t sectionOffset) {
    // This view points into the string's own buffer, so it may be used only before the first
    // insertion, which can reallocate it.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(section.data()),
                                              section.size());
    const std::size_t startxref = section.rfind("startxref");
    if (startxref == std::string::npos) return;
    const std::size_t endstream = section.rfind("endstream", startxref);
    if (endstream == std::string::npos) return;
    const std::size_t afterStream = endstream + std::strlen("endstream");
    // An "endobj" between the stream and "startxref" means the object is already closed. This also
    // makes a second run on a mended section do nothing. When none is found, npos is larger than
    // any position and the repair goes on.
    if (section.find("endobj", afterStream) < startxref) return;

    // The object is found where "startxref" says it starts, not by searching: its dictionary carries entries
    // of the original trailer, whose strings may hold any text.
    std::size_t objectStart = 0;
    std::uint64_t objectNumber = 0;
    std::size_t dictionaryStart = 0;
    std::size_t dictionaryEnd = 0;
    std::size_t dataStart = 0;
    std::shared_ptr<PdfDictionary> dictionary;
    try {
        PdfParser tail(bytes, static_cast<std::int64_t>(startxref + std::strlen("startxref")));
        const auto start = ReadUnsigned(tail.Token());
        // The lower bound is tested before the subtraction, which would otherwise wrap around.
        // With sectionOffset 1000 and a start of 1200, the object begins at index 200.
        if (!start || *start < sectionOffset || *start - sectionOffset >= endstream) return;
        objectStart = static_cast<std::size_t>(*start - sectionOffset);
        PdfParser parser(bytes, static_cast<std::int64_t>(objectStart));
        const auto number = ReadUnsigned(parser.Token());
        if (!number || parser.Token() != "0") return;
        objectNumber = *number;
        parser.Expect("obj");
        parser.SkipWhite();
        dictionaryStart = static_cast<std::size_t>(parser.Position);
        dictionary = As<PdfDictionary>(parser.Read());
        dictionaryEnd = static_cast<std::size_t>(parser.Position);
        parser.SkipWhite();
        if (!dictionary || parser.Token() != "stream") return;
        dataStart = static_cast<std::size_t>(parser.Position);
    } catch (const VantleException&) {
        return;
    }
    if (dictionaryEnd > endstream) return;
    // The data begins after the line end that follows "stream", either CR LF or a single LF.
    // Counting it as data would shift the place where the new entry goes.
    if (section.compare(dataStart, 2, "\r\n") == 0) {
        dataStart += 2;
    } else if (dataStart < section.size() && section[dataStart] == '\n') {
        dataStart += 1;
    }
    // Only a cross-reference stream: its dictionary has the field widths and the size.
    const auto widths = Integers(dictionary->Get("W"));
    if (!widths || !As<PdfNumber>(dictionary->Get("Size"))) return;

    // From the back, so that the positions found above stay valid.
    section.insert(afterStream, "\r\nendobj");

    // The stream's own entry, when its data is stored unfiltered with the widths and index it names.
    const auto index = Integers(dictionary->Get("Index"));
    const auto lengthNumber = As<PdfNumber>(dictionary->Get("Length"));
    const auto length = lengthNumber ? ReadUnsigned(lengthNumber->Text) : std::nullopt;
    const std::uint64_t objectOffset = sectionOffset + objectStart;
    // An entry can be appended only to raw data with three fields, and only if the offset fits its
    // field: a width of 2 holds offsets below 65536. Width 8 is tested apart because shifting a
    // 64-bit value by 64 is undefined. When this is false, the other two repairs are still made.
    const bool canList = !dictionary->Has("Filter") && widths->size() == 3 && (*widths)[1] >= 1 &&
                         (*widths)[1] <= 8 && (*widths)[0] <= 8 && (*widths)[2] <= 8 &&
                         ((*widths)[1] == 8 || objectOffset < (std::uint64_t{1} << (8 * (*widths)[1]))) &&
                         index && !index->empty() && index->size() % 2 == 0 && length &&
                         dataStart + *length <= endstream;
    auto repaired = dictionary->Copy();
    if (!dictionary->NameOf("Type")) {
        // First, where readers look for it.
        repaired->Entries.insert(repaired->Entries.begin(), {"Type", std::make_shared<PdfName>("XRef")});
    }
    if (canList) {
        std::string entry;
        // Writes the value big-endian in exactly `width` bytes: 70000 in 4 bytes becomes 00 01 11
        // 70. A width of 0 writes nothing.
        const auto appendField = [&entry](std::uint64_t value, std::uint64_t width) {
            for (std::uint64_t i = width; i > 0; --i)
                entry.push_back(static_cast<char>((value >> (8 * (i - 1))) & 0xFF));
        };
        // Type 1 marks an object in use at a file offset; the last field is its generation, 0.
        appendField(1, (*widths)[0]);
        appendField(objectOffset, (*widths)[1]);
        appendField(0, (*widths)[2]);
        // The entry goes right behind the existing data, and Length grows with it: widths 1, 4 and
        // 2 turn a Length of 70 into 77.
        section.insert(dataStart + *length, entry);
        repaired->Set("Length", std::make_shared<PdfNumber>(static_cast<double>(*length + entry.size())));
        auto ownIndex = std::make_shared<PdfArray>(As<PdfArray>(dictionary->Get("Index"))->Items);
        // Index holds pairs of first number and count. The new pair comes last because its entry
        // is last in the data: [0 5] for object 12 becomes [0 5 12 1].
        ownIndex->Items.push_back(std::make_shared<PdfNumber>(std::to_string(objectNumber)));
        ownIndex->Items.push_back(std::make_shared<PdfNumber>(std::string("1")));
        repaired->Set("Index", ownIndex);
    }
    PdfBytes text;
    repaired->Write(text);
    section.replace(dictionaryStart, dictionaryEnd - dictionaryStart, BytesToString(text));
}

}  // namespace vantle::pdfengine
