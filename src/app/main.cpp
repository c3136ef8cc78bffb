/*
 * Passes the command line to Program::Main and returns its result.
 */
#include "app/program.h"

int main(int argc, char** argv) {
    return vantle::pdfvantle::Program::Main(argc, argv);
}
