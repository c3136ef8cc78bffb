#include <cstdio>
#include <exception>

#include "app/program.h"
#include "engine/worker/pdf_worker_host.h"

namespace vantle::pdfvantle {

int Program::RunWorker() {
    // Nothing of Qt, no services, folders or log: the worker is the engine and its pipe. A failure that ends
    // the worker is reported on standard error (the main process sees only the closed pipe) and gives a
    // non-zero exit status instead of an abort.
    try {
        return pdfengine::PdfWorkerHost::RunOnStandardStreams();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "folvary: the PDF worker stopped: %s\n", failure.what());
    } catch (...) {
        std::fputs("folvary: the PDF worker stopped after an unknown failure.\n", stderr);
    }
    return 1;
}

}  // namespace vantle::pdfvantle
