#include <cstdio>

#include "app/program.h"

namespace vantle::pdfvantle {

int Program::RunDesktop(int, char**) {
    std::fputs("folvary: the desktop application is not part of this build yet.\n", stderr);
    return 2;
}

}  // namespace vantle::pdfvantle
