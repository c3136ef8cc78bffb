/*
 * Hands the export's writer to the shared atomic file helper, adding nothing itself.
 */
#include "common/atomic_write.h"
#include "engine/conversion/pdf_image_export.h"

namespace vantle::pdfengine {

void PdfImageExport::WriteAtomic(const std::filesystem::path& path, const Writer& writer) {
    WriteFileAtomically(path, writer, true);
}

}  // namespace vantle::pdfengine
