// Protection, password removal, compression and page pictures from the reader, through the real worker and
// the real dialog models answered by the scripted dialog service; outputs checked with qpdf.
#include <gtest/gtest.h>

#include <QQuickStyle>
#include <atomic>
#include <filesystem>
#include <set>

#include "app/reader/reader_test_fixture.h"
#include "app/security/compress_view_model.h"
#include "app/security/export_images_view_model.h"
#include "app/security/protect_view_model.h"
#include "core/async.h"
#include "engine/worker/pdf_worker_host.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "ui/themes/icon_tones.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using pdfengine::PdfWorkerHost;
using vantle::testing::ReadFile;
using vantle::testing::RunTool;
using vantle::testing::RunToolChecked;
using vantle::testing::WriteFile;

// The scripted dialog service takes its answers as QString, so paths built with std::filesystem go
// through here first.
QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Each test fills in the answers on dialogs_ before it runs a command, because the command reads
// them while it is running. Answers stay set until they are replaced, so a later step in the same
// test has to overwrite fileToSave, passwords or dialogScript when it needs another answer.
class ReaderProtectTest : public ReaderFixture {
protected:
    // Null when no notification of that severity exists. Tests that cannot be sure of one assert
    // on the pointer before they read its title.
    NotificationItem* Last(NotificationSeverity severity) {
        const auto items = Notifications(severity);
        return items.empty() ? nullptr : items.back();
    }
    // Names only, and only the top level of the temp folder. A set gives two snapshots the same
    // order, whatever order the directory iterator delivers, so they can be compared directly.
    std::set<std::string> TempFiles() {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(context_->Temp().Root()))
            names.insert(entry.path().filename().string());
        return names;
    }
    // Waits for the command to finish, so its files and notifications can be checked on the next
    // line. The command must really be an AsyncCommand, since the static_cast does not check it. A
    // failed ASSERT here leaves only this helper; the calling test goes on.
    static void Run(Command* command) {
        ASSERT_NE(command, nullptr);
        ASSERT_TRUE(command->CanExecute({}));
        WaitFor(static_cast<AsyncCommand*>(command)->ExecuteAsync());
    }
    // The protect dialog answered with both passwords, printing and copying forbidden.
    void ScriptProtect() {
        dialogs_->dialogScript = [](QObject* object) -> QCoro::Task<> {
            auto* model = qobject_cast<ProtectViewModel*>(object);
            // A dialog with another model is left unanswered instead of being dereferenced as
            // null.
            if (model == nullptr) co_return;
            model->SetOpenPassword(QStringLiteral("open1"));
            model->SetOpenConfirm(QStringLiteral("open1"));
            model->SetPermissionsPassword(QStringLiteral("perm1"));
            model->SetPermissionsConfirm(QStringLiteral("perm1"));
            // Index 2 is the choice that forbids printing altogether: qpdf later reports both high
            // and low resolution printing as not allowed.
            model->SetPrintIndex(2);
            model->SetAllowCopy(false);
            model->ProtectCommand()->Execute({});
            co_return;
        };
    }
};

TEST_F(ReaderProtectTest, ProtectedCopyHasBothPasswordsAndItsLimitsAndLosesThemAgain) {
    auto reader = StartReader();
    ASSERT_NE(Open(*reader, Manual("report.pdf")), nullptr);
    ScriptProtect();
    const fs::path protectedFile = dir_ / "out" / "report-protected.pdf";
    // The out folder is made beforehand, so that the destination chosen below lies in an existing
    // directory.
    fs::create_directories(protectedFile.parent_path());
    dialogs_->fileToSave = Q(protectedFile);
    Run(reader->ProtectDocumentCommand());
    EXPECT_EQ(dialogs_->lastSuggestedName, QStringLiteral("report-protected.pdf"));
    EXPECT_EQ(Last(NotificationSeverity::Success)->Title(),
              QStringLiteral("Protected copy saved: report-protected.pdf"));
    // Reading with perm1 shows two things at once: the password is accepted, and qpdf recognises
    // it as the owner password and not the open one.
    const std::string shown =
        RunToolChecked({"qpdf", "--show-encryption", "--password=perm1", protectedFile.string()});
    // The script limited printing and copying only, so annotations must still be allowed. R = 6
    // together with AESv3 means 256-bit AES encryption. On a miss the whole qpdf output is printed
    // with the expected line.
    for (const char* line :
         {"R = 6", "Supplied password is owner password", "print high resolution: not allowed",
          "print low resolution: not allowed", "extract for any purpose: not allowed",
          "modify annotations: allowed", "file encryption method: AESv3"})
        EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
    // RunTool is used instead of RunToolChecked because a failing exit code is the expected result
    // here.
    EXPECT_NE(RunTool({"qpdf", "--check", protectedFile.string()}).exitCode,
              0);  // the open password is needed

    // Opened with its open password, copying forbidden: the permissions password is asked.
    dialogs_->passwords = {QStringLiteral("open1")};
    PdfTabViewModel* tab = Open(*reader, protectedFile);
    ASSERT_NE(tab, nullptr);
    // The precondition for the rest: only a tab opened with limited rights makes the removal ask
    // for the permissions password.
    ASSERT_FALSE(tab->Info().CanCopy);
    // The answer is swapped after opening, so that the next prompt gets perm1. Clearing the
    // recorded messages drops the prompt from opening, and the count of 1 below then belongs to
    // the removal alone.
    dialogs_->passwords = {QStringLiteral("perm1")};
    dialogs_->passwordMessages.clear();
    const fs::path plainFile = dir_ / "out" / "report-unprotected.pdf";
    dialogs_->fileToSave = Q(plainFile);
    Run(reader->RemoveProtectionCommand());
    // Must be an ASSERT, since element 0 is read next.
    ASSERT_EQ(dialogs_->passwordMessages.size(), 1);
    EXPECT_EQ(
        dialogs_->passwordMessages[0],
        QStringLiteral(
            "report-protected.pdf limits changes. Enter its permissions password to remove the protection."));
    // The suggestion is built from the name of the open file, so report-protected.pdf gives
    // report-protected-unprotected.pdf. The notice below names the file actually chosen,
    // report-unprotected.pdf.
    EXPECT_EQ(dialogs_->lastSuggestedName, QStringLiteral("report-protected-unprotected.pdf"));
    EXPECT_EQ(Last(NotificationSeverity::Success)->Title(),
              QStringLiteral("Copy without password saved: report-unprotected.pdf"));
    EXPECT_NE(RunTool({"qpdf", "--show-encryption", plainFile.string()}).output.find("File is not encrypted"),
              std::string::npos);
    // The counterpart of the failed check above: without a password qpdf now reads the file
    // through.
    RunToolChecked({"qpdf", "--check", plainFile.string()});
    EndReader(reader);
}

TEST_F(ReaderProtectTest, RemovingAPasswordAsksOnlyWhenTheRightsAreLimited) {
    auto reader = StartReader();
    // Taken before any document is opened, so files that come with the later openings also count
    // as new when the folder is compared at the end.
    const std::set<std::string> tempBefore = TempFiles();
    // Not encrypted: told so, nothing asked.
    ASSERT_NE(Open(*reader, Manual("plain.pdf")), nullptr);
    Run(reader->RemoveProtectionCommand());
    NotificationItem* info = Last(NotificationSeverity::Info);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->Title(), QStringLiteral("Not protected"));
    EXPECT_EQ(info->Message(), QStringLiteral("This document has no password."));
    EXPECT_EQ(dialogs_->savePickers, 0);

    // An open password with every right: no second prompt.
    dialogs_->passwords = {QStringLiteral("user")};
    ASSERT_NE(Open(*reader, Protected("open.pdf", "user")), nullptr);
    // Opening the file has already recorded a password prompt. It is cleared so that an empty list
    // proves the removal asked nothing.
    dialogs_->passwordMessages.clear();
    const fs::path opened = dir_ / "out" / "open-unprotected.pdf";
    fs::create_directories(opened.parent_path());
    dialogs_->fileToSave = Q(opened);
    Run(reader->RemoveProtectionCommand());
    EXPECT_TRUE(dialogs_->passwordMessages.isEmpty());
    EXPECT_NE(RunTool({"qpdf", "--show-encryption", opened.string()}).output.find("File is not encrypted"),
              std::string::npos);

    // Copying forbidden: an empty answer ends quietly, a wrong one fails with the engine's message and leaves
    // the existing destination and the temp folder as they were.
    dialogs_->passwords = {QStringLiteral("user")};
    ASSERT_NE(Open(*reader, Protected("limited.pdf", "user", {"--extract=n"})), nullptr);
    // The counters run on through the whole test, and the removal above already opened a save
    // picker. The quiet ending is therefore measured against the values at this point, not against
    // zero.
    const int pickers = dialogs_->savePickers;
    const std::size_t notices = Notifications(NotificationSeverity::Error).size() +
                                Notifications(NotificationSeverity::Success).size();
    dialogs_->passwords = {QStringLiteral("")};
    Run(reader->RemoveProtectionCommand());
    // With an empty answer the command stops before it asks for a destination.
    EXPECT_EQ(dialogs_->savePickers, pickers);
    EXPECT_EQ(Notifications(NotificationSeverity::Error).size() +
                  Notifications(NotificationSeverity::Success).size(),
              notices);

    const fs::path existing = dir_ / "out" / "existing.pdf";
    // Recognisable text that is not a PDF: had the failed removal touched the destination, reading
    // it back would show it.
    WriteFile(existing, "earlier content");
    dialogs_->fileToSave = Q(existing);
    dialogs_->passwords = {QStringLiteral("wrong")};
    Run(reader->RemoveProtectionCommand());
    NotificationItem* error = Last(NotificationSeverity::Error);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->Title(), QStringLiteral("That did not work"));
    EXPECT_FALSE(error->Message().isEmpty());
    EXPECT_EQ(ReadFile(existing), "earlier content");
    std::set<std::string> tempAfter = TempFiles();
    // The documents opened since the first snapshot may have left entries of their own, so the
    // folder is not expected to be equal. Only a new name ending in .pdf counts as a leftover.
    for (const auto& name : tempAfter) {
        if (tempBefore.count(name) == 0) {
            EXPECT_NE(fs::path(name).extension(), ".pdf") << name;
        }
    }
    // A failed removal must also release the busy state, or the reader would stay blocked after
    // the error.
    EXPECT_FALSE(reader->IsBusy());
    EndReader(reader);
}

TEST_F(ReaderProtectTest, CompressionTrialsLeaveNoFileAndTheSavedOneCarriesItsResult) {
    auto reader = StartReader();
    ASSERT_NE(Open(*reader, Manual("report.pdf")), nullptr);
    const std::set<std::string> tempBefore = TempFiles();

    // A trial, then the dialog closed without saving.
    QString trial;
    // The script writes into a local of the test by reference. That works because Run returns only
    // after the command has finished, and the script is replaced before the next run.
    dialogs_->dialogScript = [&trial](QObject* object) -> QCoro::Task<> {
        auto* model = qobject_cast<CompressViewModel*>(object);
        if (model == nullptr) co_return;
        // The trial has to be awaited, as the result path is read straight after it.
        co_await model->Try();
        trial = model->ResultPath();
    };
    Run(reader->CompressCommand());
    // Guards the next check: an empty path does not exist either, so without this a trial that
    // never ran would pass.
    ASSERT_FALSE(trial.isEmpty());
    EXPECT_FALSE(fs::exists(trial.toStdString()));
    // The first snapshot was taken with the document already open, so here the two sets must match
    // exactly.
    EXPECT_EQ(TempFiles(), tempBefore);
    EXPECT_EQ(dialogs_->savePickers, 0);

    // A trial saved: its result text is the notice's.
    QString resultText;
    dialogs_->dialogScript = [&resultText](QObject* object) -> QCoro::Task<> {
        auto* model = qobject_cast<CompressViewModel*>(object);
        if (model == nullptr) co_return;
        co_await model->Try();
        // Kept before saving, to be compared with the message of the notice once the dialog is
        // gone.
        resultText = model->ResultText();
        model->SaveCommand()->Execute({});
    };
    const fs::path target = dir_ / "out" / "report-compressed.pdf";
    fs::create_directories(target.parent_path());
    dialogs_->fileToSave = Q(target);
    Run(reader->CompressCommand());
    EXPECT_EQ(dialogs_->lastSuggestedName, QStringLiteral("report-compressed.pdf"));
    NotificationItem* saved = Last(NotificationSeverity::Success);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->Title(), QStringLiteral("Compressed copy saved: report-compressed.pdf"));
    // Two empty strings would be equal, so the text is first shown to have content.
    EXPECT_FALSE(resultText.isEmpty());
    EXPECT_EQ(saved->Message(), resultText);
    RunToolChecked({"qpdf", "--check", target.string()});
    EXPECT_EQ(TempFiles(), tempBefore);
    EndReader(reader);
}

TEST_F(ReaderProtectTest, AWorkerKilledDuringATrialReachesTheDialogAsAnEngineFailure) {
    // Stays false while the document opens and is set by the script just before the trial, so the
    // worker is still alive for everything that leads up to it.
    auto armed = std::make_shared<std::atomic<bool>>(false);
    WorkerProcesses workers;
    auto client = PdfWorkerClient::Create(KillingStarter(workers, armed, PdfWorkerHost::OpCompress));
    {
        // Built by hand instead of with StartReader because it needs the client with the killing
        // starter. The inner block destroys the reader before the client is disposed of below.
        ReaderPageViewModel reader(context_.get(), client, true);
        ASSERT_NE(Open(reader, Manual("report.pdf")), nullptr);
        const std::set<std::string> tempBefore = TempFiles();
        QString problem;
        // Starts as true, the opposite of what is expected, so a script that never reached its end
        // makes the test fail.
        bool hadResult = true;
        dialogs_->dialogScript = [&](QObject* object) -> QCoro::Task<> {
            auto* model = qobject_cast<CompressViewModel*>(object);
            if (model == nullptr) co_return;
            armed->store(true);
            co_await model->Try();
            problem = model->Problem();
            hadResult = model->HasResult();
        };
        WaitFor(reader.Compress());
        EXPECT_EQ(problem, QString::fromUtf8(pdfengine::PdfWorkerException::Stopped.data()));
        EXPECT_FALSE(hadResult);
        EXPECT_EQ(TempFiles(), tempBefore);
        // The failure is shown in the dialog through Problem, and must not appear a second time as
        // an error notification.
        EXPECT_TRUE(Notifications(NotificationSeverity::Error).empty());
        WaitFor(reader.CloseWindowAsync());
    }
    WaitFor(DisposeAsync(client));
}

TEST_F(ReaderProtectTest, PagePicturesOfTwoPagesAreNamedFromTheFile) {
    auto reader = StartReader();
    ASSERT_NE(Open(*reader, Manual("Plan A.pdf")), nullptr);
    dialogs_->dialogScript = [](QObject* object) -> QCoro::Task<> {
        auto* model = qobject_cast<ExportImagesViewModel*>(object);
        if (model == nullptr) co_return;
        // Scope index 2 makes the range text count: "2-3" covers two pages, hence the two files
        // and the "Images saved: 2" below.
        model->SetScopeIndex(2);
        model->SetRangeText(QStringLiteral("2-3"));
        model->ExportCommand()->Execute({});
        co_return;
    };
    const fs::path folder = dir_ / "pictures";
    fs::create_directories(folder);
    dialogs_->folderToChoose = Q(folder);
    Run(reader->ExportImagesCommand());
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 2u);
    // rfind with position 0 looks only at the start of the name, so this is a prefix test. The
    // rest of the name is left open, and the order of the directory entries does not matter.
    for (const std::string& name : names) EXPECT_EQ(name.rfind("Plan A", 0), 0u) << name;
    NotificationItem* saved = Last(NotificationSeverity::Success);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->Title(), QStringLiteral("Images saved: 2"));
    EXPECT_FALSE(reader->IsBusy());
    EndReader(reader);
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
