/*
 * Prepares and takes down what the shell tests run on: the texts in the current localizer, a
 * context over a temporary folder, and the shell itself. SetUp creates the context but no shell,
 * since Shell() builds it on first use and a test can change settings or module contents until
 * then. TearDown works in the opposite direction, from waiting jobs through the shell to the
 * context.
 */
#include "ui/shell/shell_model_support.h"

#include "localization/string_table.h"

namespace vantle::testing {

void AddShellTexts() {
    static const char* english = R"({
  "shell.workspace": "WORKSPACE",
  "shell.section.collapse": "Collapse {0}",
  "shell.section.expand": "Expand {0}",
  "nav.workspace": "Workspace",
  "nav.tools": "Tools",
  "status.ready": "Ready",
  "jobs.failed.title": "Job failed: {0}",
  "jobs.completed.title": "Job completed",
  "drop.unsupported.title": "Unsupported files",
  "drop.unsupported.message": "No page can open these files.",
  "page.settings": "Settings",
  "page.about": "About",
  "page.welcome": "Welcome",
  "page.reader": "Reader",
  "page.organize": "Organize",
  "product.tagline": "",
  "cmd.palette": "Show command palette",
  "cmd.sidebar": "Toggle sidebar",
  "cmd.fullscreen": "Toggle full screen",
  "cmd.notifications": "Show notifications",
  "cmd.jobs": "Go to Jobs",
  "cmd.settings": "Go to Settings",
  "cmd.about": "Go to About",
  "cmd.cancelAllJobs": "Cancel all jobs",
  "cmd.openLogs": "Open log folder",
  "cmd.exportDiagnostics": "Export diagnostic report…",
  "cmd.exit": "Exit"
})";
    // Just these five titles have a French text; the palette tests search two of them.
    static const char* french = R"({
  "cmd.palette": "Afficher la palette de commandes",
  "cmd.settings": "Aller aux Paramètres",
  "cmd.about": "Aller à À propos",
  "cmd.exit": "Quitter",
  "cmd.jobs": "Aller aux tâches"
})";
    const StringTable tables[] = {StringTable::Parse("en", english), StringTable::Parse("fr", french)};
    Localizer::Current()->AddTables(tables);
}

void ShellFixture::SetUp() {
    context_ = VantleContext::Create(module_, dir_.Path().string());
    AddShellTexts();
    Localizer::Current()->SetCulture("en");
}

void ShellFixture::TearDown() {
    // Handlers may still be waiting for the test, so they are let go before the context is
    // disposed.
    module_->progress->ReleaseAll();
    module_->step->AllowAll();
    // The shell holds a plain pointer to the context and has to be destroyed first.
    shell_.reset();
    // GoogleTest also calls TearDown after SetUp has thrown, and context_ is then still null.
    if (context_) context_->Dispose();
    context_.reset();
    Localizer::Current()->SetCulture("en");
}

void ShellFixture::ChangeSettings(const std::function<void(AppSettings&)>& change) {
    // Save takes a whole settings object, so the change starts from the current one to keep the
    // other values.
    AppSettings settings = context_->Settings().Current();
    change(settings);
    context_->Settings().Save(settings);
    // The shell is not there yet; the context's own follow-ups are posted: let them run.
    QCoreApplication::processEvents();
}

ShellViewModel& ShellFixture::Shell() {
    if (!shell_) shell_ = std::make_unique<ShellViewModel>(context_.get(), timers_);
    return *shell_;
}

std::filesystem::path ShellFixture::LogFile() const {
    return dir_ / "folvary-test" / "logs" / "folvary-test.log";
}

}  // namespace vantle::testing
