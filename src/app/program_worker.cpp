#include <cstdio>

#include "app/program.h"

namespace vantle::pdfvantle {

int Program::RunWorker() {
    std::fputs("folvary: the PDF worker is not part of this build yet.\n", stderr);
    return 2;
}

}  // namespace vantle::pdfvantle
