// Arbitrary bytes as a PDF file: open, render, text, search, outline, information, geometry and an
// incremental save must end in a value or a PdfException, never in a crash, a hang or a leak.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/pdf_document.h"

using vantle::pdfengine::PdfDocument;
using vantle::pdfengine::PdfException;

namespace {

const std::string& ScratchFile() {
    static const std::string path = [] {
        const char* folder = ::getenv("TMPDIR");
        std::string name = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                           "/folvary-fuzz-document-" + std::to_string(::getpid()) + ".pdf";
        return name;
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        std::ofstream file(ScratchFile(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        auto document = PdfDocument::Open(ScratchFile());
        document->GetInfo();
        document->GetPageSizes();
        document->GetOutline();
        const int pages = std::min(document->PageCount(), 3);
        for (int page = 0; page < pages; ++page) {
            try {
                document->RenderBgra(page, 48, 64, page);
                document->GetPageText(page);
                document->GetPageCharacters(page);
                document->GetPageGeometry(page);
            } catch (const PdfException&) {
            }
        }
        document->Search("e", false);
        std::ostringstream saved;
        document->Save(saved, false, true);
    } catch (const PdfException&) {
    }
    ::unlink(ScratchFile().c_str());
    return 0;
}
