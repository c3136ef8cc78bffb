// The product's application class: the platform's desktop application with the PDF module.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/pdf_module.h"
#include "ui/shell/vantle_application.h"

namespace vantle::pdfvantle {

class App : public VantleApplication {
    Q_OBJECT

public:
    using VantleApplication::VantleApplication;

protected:
    std::shared_ptr<IProductModule> CreateModule() override { return std::make_shared<PdfModule>(); }
};

// The files named on the command line that exist, in command-line order and made absolute against the
// working folder; the reader opens them after its restored session.
class StartupArguments {
public:
    static const std::vector<std::string>& Files();
    static void SetFiles(std::vector<std::string> files);
    // The arguments (without the program's name) that name existing files, as absolute paths; folders do
    // not count, duplicates stay.
    static std::vector<std::string> ExistingFiles(int argc, char** argv);
};

}  // namespace vantle::pdfvantle
