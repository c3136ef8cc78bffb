/*
 * Builds the surroundings each reader test runs in and takes them down again. SetUp creates the
 * context over the temporary folder, then the texts, dialogs and shell that depend on it, and last
 * the client for the worker. TearDown goes the other way, since the shell holds a plain pointer to
 * the context. Readers hold that pointer too, so a test ends its reader before it returns. The
 * helpers between them make input files, wait for the reader's asynchronous calls and read back
 * notifications, paths and database rows.
 */
#include "app/reader/reader_test_fixture.h"

#include "ui/support/qml_test.h"

#include "app/app.h"
#include "core/async.h"
#include "engine/engine_fixtures.h"
#include "localization/localizer.h"
#include "support/run_tool.h"

namespace vantle::pdfvantle::testing {

namespace {
// The reader's dialogs are built with the program's controls style (their number boxes come with it), as the
// program chooses it before its first window.
struct ProgramStyle : vantle::testing::QmlTest {
    using QmlTest::UseProgramStyle;
};
}  // namespace

void ReaderFixture::SetUp() {
    ProgramStyle::UseProgramStyle();
    // The file list is static and outlives a test, so it is emptied here and in TearDown; files
    // left in it would otherwise carry over into the next reader's start-up.
    StartupArguments::SetFiles({});
    context_ = VantleContext::Create(module_, dir_.Path().string());
    LoadProductTexts();
    context_->SetDialogs(dialogs_);
    shell_ = std::make_unique<ShellViewModel>(context_.get());
    // The starter keeps a pointer to processes_, which is declared before worker_ and is therefore
    // destroyed after it.
    worker_ = PdfWorkerClient::Create(processes_.Starter());
}

void ReaderFixture::TearDown() {
    StartupArguments::SetFiles({});
    // The null checks let a setup that stopped halfway be taken down as well.
    if (worker_) WaitFor(DisposeAsync(worker_));
    shell_.reset();
    if (context_) context_->Dispose();
    context_.reset();
}

std::unique_ptr<ReaderPageViewModel> ReaderFixture::StartReader() {
    auto reader = std::make_unique<ReaderPageViewModel>(context_.get(), worker_, false);
    // The check is not fatal: after a timeout the test is marked as failed but still receives the
    // reader.
    EXPECT_TRUE(WaitUntil([&] { return reader->IsStartupDone(); }));
    return reader;
}

void ReaderFixture::EndReader(std::unique_ptr<ReaderPageViewModel>& reader) {
    // Closing must have finished before the object goes, and afterwards the caller's pointer is
    // null.
    WaitFor(reader->CloseWindowAsync());
    reader.reset();
}

std::filesystem::path ReaderFixture::Copy(const std::string& fixture, const std::string& name) {
    const std::filesystem::path target = dir_ / "files" / name;
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(pdfengine::testing::ThirdPartyFixture(fixture), target,
                               std::filesystem::copy_options::overwrite_existing);
    return target;
}

std::filesystem::path ReaderFixture::Protected(const std::string& name, const std::string& password,
                                               const std::vector<std::string>& restrictions) {
    const std::filesystem::path plain = Manual("plain-" + name);
    const std::filesystem::path target = dir_ / "files" / name;
    // The owner password differs from the user one: for "x" it is "owner-x". The restrictions have
    // to stand before the "--" that ends qpdf's encryption options. The unprotected copy stays in
    // the folder as "plain-" and the name.
    std::vector<std::string> arguments{"qpdf", "--encrypt", password, "owner-" + password, "256"};
    arguments.insert(arguments.end(), restrictions.begin(), restrictions.end());
    arguments.insert(arguments.end(), {"--", plain.string(), target.string()});
    vantle::testing::RunToolChecked(arguments);
    return target;
}

PdfTabViewModel* ReaderFixture::Open(ReaderPageViewModel& reader, const std::filesystem::path& path,
                                     bool interactive) {
    return WaitFor(reader.OpenPathAsync(QString::fromStdString(path.string()), std::nullopt, interactive));
}

bool ReaderFixture::OpenFiles(ReaderPageViewModel& reader, const std::vector<std::filesystem::path>& paths) {
    QStringList files;
    for (const auto& path : paths) files.append(QString::fromStdString(path.string()));
    return WaitFor(reader.OpenFilesAsync(files));
}

std::vector<NotificationItem*> ReaderFixture::Notifications(NotificationSeverity severity) {
    std::vector<NotificationItem*> items;
    QObjectListModel* all = shell_->Notifications();
    // The list holds the newest first.
    for (int i = all->Count() - 1; i >= 0; --i) {
        auto* item = all->At<NotificationItem>(i);
        if (item->Severity() == severity) items.push_back(item);
    }
    return items;
}

std::string ReaderFixture::Sql(const std::string& query) {
    // The tool is a separate process, so it sees only what the program has committed.
    return vantle::testing::RunToolChecked({"sqlite3", context_->Paths().DatabaseFile().string(), query});
}

std::vector<QString> ReaderFixture::Paths(const ReaderPageViewModel& reader) {
    std::vector<QString> paths;
    for (QObject* item : reader.Documents()->Items())
        paths.push_back(static_cast<PdfTabViewModel*>(item)->Path());
    return paths;
}

}  // namespace vantle::pdfvantle::testing
