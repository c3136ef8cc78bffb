/*
 * Decides whether a PDF is usable by opening it with the engine and counting its pages, and turns
 * a missing or wrong count into an exception. Bytes in memory are first saved to a file in a
 * temporary folder and then take the same path as a file. The checked write fills a work file,
 * compares it with the source and renames it last, so a failed check leaves the output path
 * untouched.
 */
#include "engine/worker/pdf_output_check.h"

#include <fstream>
#include <system_error>

#include "common/atomic_write.h"
#include "common/errors.h"
#include "common/private_temp_folder.h"
#include "engine/pdf_document.h"

namespace vantle::pdfengine {

namespace {

constexpr const char* kLostPages =
    "The operation was stopped: its result does not open with the pages of the original document.";

}  // namespace

std::optional<std::int32_t> PdfOutputCheck::PagesOf(const std::filesystem::path& path,
                                                    const std::optional<std::string>& password) {
    try {
        auto document = PdfDocument::Open(path, password);
        const std::int32_t pages = document->PageCount();
        document->Dispose();
        return pages;
    } catch (const PdfException&) {
        return std::nullopt;
    }
}

void PdfOutputCheck::Expect(const std::filesystem::path& path, const std::optional<std::string>& password,
                            std::optional<std::int32_t> expected) {
    const auto pages = PagesOf(path, password);
    // A source that does not open gives no expected count, and then one page is enough. With 5
    // expected, both 4 and 6 throw.
    if (!pages || (expected ? *pages != *expected : *pages < 1))
        throw PdfException(PdfError::Unknown, kLostPages);
}

void PdfOutputCheck::Expect(std::span<const std::uint8_t> pdf, const std::optional<std::string>& password,
                            std::optional<std::int32_t> expected) {
    PrivateTempFolder work("vantle-check");
    const auto path = work / "result.pdf";
    {
        // The inner braces close the stream before Expect opens the same path.
        std::ofstream stream(path, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(pdf.data()), static_cast<std::streamsize>(pdf.size()));
        stream.flush();
        if (!stream) throw IOException("The work file could not be written.");
    }
    Expect(path, password, expected);
}

void PdfOutputCheck::WriteChecked(const std::filesystem::path& source,
                                  const std::optional<std::string>& password,
                                  const std::filesystem::path& output,
                                  const std::optional<std::string>& outputPassword,
                                  const std::function<void(const std::filesystem::path& work)>& write) {
    const std::filesystem::path work = AtomicWorkPathFor(output);
    // Declared before write runs, so a partly written file is removed too. After the rename the
    // work path is gone and remove finds nothing.
    struct Remove {
        const std::filesystem::path& Path;
        ~Remove() {
            std::error_code ignored;
            std::filesystem::remove(Path, ignored);
        }
    } remove{work};
    write(work);
    Expect(work, outputPassword, PagesOf(source, password));
    std::filesystem::rename(work, output);
}

}  // namespace vantle::pdfengine
