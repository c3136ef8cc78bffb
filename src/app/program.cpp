#include "app/program.h"

#include <cstring>

namespace vantle::pdfvantle {

int Program::Main(int argc, char** argv) {
    // Ordinal and case-sensitive, and only as the last argument: anywhere else the text is just a file name
    // that does not exist.
    if (argc > 1 && std::strcmp(argv[argc - 1], "--pdf-worker") == 0) return RunWorker();
    return RunDesktop(argc, argv);
}

}  // namespace vantle::pdfvantle
