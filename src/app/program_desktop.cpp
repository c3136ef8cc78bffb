#include <QtQml/qqmlextensionplugin.h>

#include <QFont>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "app/app.h"
#include "app/program.h"
#include "core/app_paths.h"
#include "core/diagnostics/startup_timeline.h"
#include "core/platform/single_instance.h"
#include "ui/shell/vantle_context.h"
#include "ui/shell/vantle_rendering.h"

Q_IMPORT_QML_PLUGIN(Vantle_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Vantle_StylePlugin)
Q_IMPORT_QML_PLUGIN(Vantle_UIPlugin)

namespace vantle::pdfvantle {
namespace {

std::vector<std::string>& FileList() {
    static std::vector<std::string> files;
    return files;
}

}  // namespace

const std::vector<std::string>& StartupArguments::Files() {
    return FileList();
}

void StartupArguments::SetFiles(std::vector<std::string> files) {
    FileList() = std::move(files);
}

std::vector<std::string> StartupArguments::ExistingFiles(int argc, char** argv) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        if (!std::filesystem::is_regular_file(argv[i], error)) continue;
        // Absolute, as a hand-off delivers them: a relative path in the recent files or the session would
        // name another file (or none) once the program starts from another folder.
        const std::filesystem::path absolute = std::filesystem::absolute(argv[i], error);
        files.push_back((error ? std::filesystem::path(argv[i]) : absolute.lexically_normal()).string());
    }
    return files;
}

int Program::RunDesktop(int argc, char** argv) {
    StartupTimeline::Mark("main");
    StartupArguments::SetFiles(StartupArguments::ExistingFiles(argc, argv));

    const AppPaths paths(PdfModule::ProductId, VantleApplication::DataRootOverride());
    // Another instance took the files: this start is done.
    if (!SingleInstance::Start(PdfModule::ProductId, paths.Root(), StartupArguments::Files())) return 0;

    PdfModule::PrestartWorker();
    // Linux keeps Qt's default renderer either way; the choice is kept for the settings page.
    VantleRendering::Decide(PdfModule::ProductId);

    App app(argc, argv);
    QGuiApplication::setFont(QFont(QStringLiteral("Inter")));
    try {
        app.Run();
    } catch (const StartupException& failure) {
        return ReportStartupFailure(failure, "Folvary", std::cerr);
    }
    return 0;
}

}  // namespace vantle::pdfvantle
