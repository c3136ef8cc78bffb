// Writes pictures of pages and other engine outputs to files.
#pragma once

#include <filesystem>
#include <functional>

#include "common/byte_stream.h"

namespace vantle::pdfengine {

class PdfImageExport {
public:
    using Writer = std::function<void(OutputStream& stream)>;

    // Runs the writer on a fresh hidden work file in the path's folder and moves the result over the path,
    // replacing a file that is there. On any failure the work file is deleted, the path is untouched and the
    // failure propagates. The folder must exist.
    static void WriteAtomic(const std::filesystem::path& path, const Writer& writer);
};

}  // namespace vantle::pdfengine
