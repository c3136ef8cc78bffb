// Arbitrary bytes as a Word, Excel or PowerPoint file: reading must end in Markdown of at most the reader's
// cap or a PdfException, never in a crash, a hang or unbounded memory. The first byte picks the kind and
// whether the rest is the whole archive or the XML of the part that carries the content (the document, the
// worksheet or the slide), packed here into an archive with the parts that lead to it, so that the XML walks
// are reached without a valid checksum. A packed workbook names its worksheet from eight sheets and comes
// with shared strings whose first one is a mebibyte long: a few cells that name it reach the cap.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/creation/office_reader.h"
#include "engine/pdf_exception.h"

namespace {

void Append(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A ZIP archive of stored (uncompressed) entries.
std::string Zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string out;
    std::string directory;
    for (const auto& [name, data] : entries) {
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        const auto offset = static_cast<std::uint32_t>(out.size());
        out += "PK\x03\x04";
        Append(out, 20, 2), Append(out, 0, 2), Append(out, 0, 2), Append(out, 0, 4);
        Append(out, crc, 4), Append(out, static_cast<std::uint32_t>(data.size()), 4);
        Append(out, static_cast<std::uint32_t>(data.size()), 4);
        Append(out, static_cast<std::uint32_t>(name.size()), 2), Append(out, 0, 2);
        out += name + data;
        directory += "PK\x01\x02";
        Append(directory, 20, 2), Append(directory, 20, 2), Append(directory, 0, 2), Append(directory, 0, 2);
        Append(directory, 0, 4), Append(directory, crc, 4);
        Append(directory, static_cast<std::uint32_t>(data.size()), 4);
        Append(directory, static_cast<std::uint32_t>(data.size()), 4);
        Append(directory, static_cast<std::uint32_t>(name.size()), 2);
        Append(directory, 0, 2), Append(directory, 0, 2), Append(directory, 0, 2), Append(directory, 0, 2);
        Append(directory, 0, 4), Append(directory, offset, 4);
        directory += name;
    }
    const auto start = static_cast<std::uint32_t>(out.size());
    out += directory;
    out += "PK\x05\x06";
    Append(out, 0, 2), Append(out, 0, 2);
    Append(out, static_cast<std::uint32_t>(entries.size()), 2),
        Append(out, static_cast<std::uint32_t>(entries.size()), 2);
    Append(out, static_cast<std::uint32_t>(directory.size()), 4), Append(out, start, 4), Append(out, 0, 2);
    return out;
}

constexpr const char* Rels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Target=\"part.xml\"/></Relationships>";

const std::string& SharedStrings() {
    static const std::string xml =
        "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><si><t>" +
        std::string(std::size_t{1} << 20, 'x') + "</t></si><si><t>short</t></si></sst>";
    return xml;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const names[] = {"fuzz.docx", "fuzz.xlsx", "fuzz.pptx"};
    const int kind = data[0] % 3;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string archive;
    if (data[0] % 2 == 0) {
        archive = rest;
    } else if (kind == 0) {
        archive = Zip({{"word/document.xml", rest}});
    } else if (kind == 1) {
        std::string sheets;
        for (int i = 0; i < 8; ++i) sheets += "<sheet name=\"S\" r:id=\"rId1\"/>";
        archive = Zip({{"xl/workbook.xml",
                        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                        "<sheets>" +
                            sheets + "</sheets></workbook>"},
                       {"xl/_rels/workbook.xml.rels", Rels},
                       {"xl/sharedStrings.xml", SharedStrings()},
                       {"xl/part.xml", rest}});
    } else {
        archive = Zip({{"ppt/presentation.xml",
                        "<presentation xmlns=\"http://schemas.openxmlformats.org/presentationml/2006/main\" "
                        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                        "<sldIdLst><sldId r:id=\"rId1\"/></sldIdLst></presentation>"},
                       {"ppt/_rels/presentation.xml.rels", Rels},
                       {"ppt/part.xml", rest}});
    }
    try {
        const std::string text = vantle::pdfengine::OfficeReader::ToMarkdown(
            std::span(reinterpret_cast<const std::uint8_t*>(archive.data()), archive.size()), names[kind]);
        if (text.size() > vantle::pdfengine::OfficeReader::MaxTextBytes) {
            std::fprintf(stderr, "The reader gave %zu bytes of text, more than its cap.\n", text.size());
            std::abort();
        }
    } catch (const vantle::pdfengine::PdfException&) {
    }
    return 0;
}
