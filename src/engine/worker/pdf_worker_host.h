// The worker side of the worker protocol: the loop that runs in `folvary --pdf-worker`. It owns every
// document the main process opens, under small integer ids, and serves one request at a time in arrival
// order.
//
// A request is read whole before anything in it is looked up or done, and its reply is written only after the
// work has succeeded, so a failure that is answered leaves both ends in step and the next request is served.
// What cannot be answered ends the worker: the input ending or failing inside a request, a malformed text
// length, a full reply that could not be written, memory exhaustion. A request refused while it is still
// being read (a count over its limit, an unknown kind, an unreadable mark) is answered and then ends the
// worker too, since the rest of that request is still in the pipe and would be read as requests.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "common/byte_stream.h"
#include "engine/pdf_page_text.h"
#include "engine/worker/pdf_worker_wire.h"

namespace vantle::pdfengine {

class PdfWorkerHost {
public:
    static constexpr std::string_view Argument = "--pdf-worker";

    static constexpr std::uint8_t OpOpen = 1;
    static constexpr std::uint8_t OpRender = 2;
    static constexpr std::uint8_t OpText = 3;
    static constexpr std::uint8_t OpSearch = 4;
    static constexpr std::uint8_t OpClose = 5;
    static constexpr std::uint8_t OpOutline = 6;
    static constexpr std::uint8_t OpPageText = 7;
    static constexpr std::uint8_t OpCompose = 8;
    static constexpr std::uint8_t OpCreate = 9;
    static constexpr std::uint8_t OpMarks = 10;
    static constexpr std::uint8_t OpGeometry = 11;
    static constexpr std::uint8_t OpFields = 12;
    static constexpr std::uint8_t OpProtect = 13;
    static constexpr std::uint8_t OpUnprotect = 14;
    static constexpr std::uint8_t OpCompress = 15;
    static constexpr std::uint8_t OpExportImages = 16;
    static constexpr std::uint8_t OpTool = 17;
    static constexpr std::uint8_t OpExitAbruptly = 99;

    static constexpr std::uint8_t StatusOk = PdfWireWriter::StatusOk;
    static constexpr std::uint8_t StatusError = PdfWireWriter::StatusError;

    // The most sources of one compose request.
    static constexpr std::int32_t MaxComposeSources = 100000;
    // The most page indices of one picture export; more are clamped to this many.
    static constexpr std::int32_t MaxExportPages = 100000;

    // Serves requests until the input ends between two requests or opcode 99 arrives, then closes every
    // document, flushes and returns 0. A failure that cannot be answered leaves after the same clean-up; a
    // request refused while being read is answered first. Null streams are an ArgumentNullException.
    static int Run(InputStream* input, OutputStream* output);

    // Run on the process's standard streams. Replies go to a private duplicate of descriptor 1, and
    // descriptor 1 is pointed at standard error first, so nothing a library prints can enter a reply.
    static int RunOnStandardStreams();

    // An outline list: item count, then per item its title, page index and children, depth first.
    static void WriteOutline(PdfWireWriter& writer, const std::vector<PdfOutlineItem>& items);
};

}  // namespace vantle::pdfengine
