#pragma once

namespace vantle::pdfvantle {

// The process entry. One executable is both the desktop application and the PDF worker; the choice is made
// before anything else starts, so a worker never creates Qt, folders or a log.
class Program {
public:
    static int Main(int argc, char** argv);

private:
    // Serves the worker protocol on the standard streams until the input ends or a quit request arrives.
    static int RunWorker();
    // The desktop start: start-up files, single instance, rendering choice, then the application's lifetime.
    static int RunDesktop(int argc, char** argv);
};

}  // namespace vantle::pdfvantle
