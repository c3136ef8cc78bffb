// Arbitrary bytes as a Word, Excel or PowerPoint file (the first byte picks which): reading must end in
// Markdown or a PdfException, never in a crash, a hang or unbounded memory.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/creation/office_reader.h"
#include "engine/pdf_exception.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const char* const names[] = {"fuzz.docx", "fuzz.xlsx", "fuzz.pptx"};
    try {
        vantle::pdfengine::OfficeReader::ToMarkdown(std::span(data + 1, size - 1), names[data[0] % 3]);
    } catch (const vantle::pdfengine::PdfException&) {
    }
    return 0;
}
