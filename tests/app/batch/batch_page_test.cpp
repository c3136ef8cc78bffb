// The batch page's model over a real data root: the real job queue and job store (read back with sqlite3), the
// real batch handler and worker program, the workflow and watch files (checked with python3's JSON tool) and
// the real folder watcher. Pickers and the name prompt answer through a scripted dialog service.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/batch/batch_page.h"
#include "app/batch/batch_test_support.h"
#include "app/batch/pdf_batch_secrets.h"
#include "app/ocr/ocr_language_option.h"
#include "app/pdf_module.h"
#include "app/reader/reader_test_support.h"
#include "core/async.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "ui/shell/fake_dialog_service.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;

// The fake service, with a scripted answer to the name prompt.
class PromptingDialogs : public vantle::testing::FakeDialogService {
public:
    // Stays in force until a test changes it, so several prompts in a row get the same answer;
    // unset, the prompt returns no value.
    std::optional<QString> promptAnswer;
    // The initial text of the latest prompt, kept so that a test can check which name the page
    // proposed.
    QString promptInitial;
    QCoro::Task<std::optional<QString>> PromptAsync(QString, QString, QString initial) override {
        promptInitial = initial;
        co_return promptAnswer;
    }
};

// Each test gets its own temporary folder with the data root in "root" and its documents beside
// it. Calling Close and then Open stands for a program restart: the objects are new, but the
// database and the JSON files stay on disk.
class BatchPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The worker starter is static state of PdfModule, so the old one is kept for TearDown,
        // and the new one is set before Open, ahead of any job a test can start.
        before_ = PdfModule::WorkerStarter();
        PdfModule::SetWorkerStarter(pdfengine::PdfWorkerClient::ProcessStarter(FOLVARY_PROGRAM));
        Open();
    }
    void TearDown() override {
        // Close waits for running jobs, which may still need the worker program, so the starter is
        // put back only afterwards.
        Close();
        PdfModule::SetWorkerStarter(before_);
    }
    // A program start over the data root: context, shell and page.
    void Open() {
        context_ = VantleContext::Create(std::make_shared<PdfModule>(), (dir_ / "root").string());
        LoadProductTexts();
        // The scripted service is in the context before the shell and the page are built, and the
        // shared pointer lets tests change its answers later.
        dialogs_ = std::make_shared<PromptingDialogs>();
        context_->SetDialogs(dialogs_);
        shell_ = std::make_unique<ShellViewModel>(context_.get());
        page_ = std::make_unique<BatchPageViewModel>(context_.get());
    }
    // Takes the program down in dependency order: the shell and the page hold a raw pointer to the
    // context, so both go before it. Jobs get up to three minutes to finish while the context is
    // still alive. A second call does nothing, because each step accepts a null pointer.
    void Close() {
        page_.reset();
        if (context_) {
            WaitUntil([&] {
                const auto jobs = context_->Jobs().Snapshot();
                // With no jobs at all this is true at once, so a test that starts none does not
                // wait.
                return std::all_of(jobs.begin(), jobs.end(), [](const JobSnapshot& s) { return s.IsFinished(); });
            }, 180000);
        }
        shell_.reset();
        if (context_) context_->Dispose();
        context_.reset();
    }
    // Writes a text PDF of the given page count under the temporary folder, making parent folders
    // as needed, so "in/sub/d.pdf" works without preparation.
    fs::path Pdf(const std::string& relative, int pages = 1) {
        const fs::path path = dir_ / relative;
        fs::create_directories(path.parent_path());
        return WriteTextPdf(path, pages);
    }
    // Asks the sqlite3 program, a separate process, so the answer shows what has reached the
    // database file and not what the queue holds in memory. The text ends with the newline that
    // sqlite3 prints after a row.
    std::string Sql(const std::string& query) {
        return vantle::testing::RunToolChecked({"sqlite3", context_->Paths().DatabaseFile().string(), query});
    }
    // The names in list order, so comparing them checks the order as well as the content.
    QStringList Names() const {
        QStringList names;
        for (QObject* item : page_->Files()->Items()) names.append(static_cast<BatchFile*>(item)->Name());
        return names;
    }
    // The list has its newest notification at index 0. With none the result is a null QString,
    // which compares equal to "".
    QString LastNotice() const {
        auto* list = shell_->Notifications();
        return list->Count() == 0 ? QString() : list->At<NotificationItem>(0)->Title();
    }
    QString LastMessage() const {
        auto* list = shell_->Notifications();
        return list->Count() == 0 ? QString() : list->At<NotificationItem>(0)->Message();
    }
    std::vector<JobSnapshot> Jobs() const { return context_->Jobs().Snapshot(); }
    // The id must belong to a job in the current context, as the lookup is dereferenced. A timeout
    // is recorded as a failure but does not end the test; the snapshot returned then is of an
    // unfinished job, so callers check its state too.
    JobSnapshot WaitJob(const Guid& id) {
        EXPECT_TRUE(WaitUntil([&] { return context_->Jobs().Get(id)->IsFinished(); }, 180000));
        return *context_->Jobs().Get(id);
    }
    // The folder of workflows.json and watch.json; it depends on the context, so it can be called
    // only between Open and Close.
    fs::path PdfData() const { return context_->Paths().Data() / "pdf"; }

    // Declared first and therefore destroyed last, after the objects that keep files open in it.
    vantle::testing::TempDir dir_;
    pdfengine::PdfWorkerStarter before_;
    std::unique_ptr<VantleContext> context_;
    std::shared_ptr<PromptingDialogs> dialogs_;
    std::unique_ptr<ShellViewModel> shell_;
    std::unique_ptr<BatchPageViewModel> page_;
};

TEST_F(BatchPageTest, ProblemsComeInTheirOrder) {
    struct Case {
        // The position in the page's action list. The tests here show 0 as compress, 1 protect, 2
        // remove password, 3 export images, 4 page numbers, 5 watermark and 6 rotate right.
        int action;
        QString output, open, permissions;
        int print;
        QString stamp;
        QString expected;
    };
    const QString dir = QString::fromStdString(dir_.Path().string());
    // Each row satisfies the checks before the one it aims at; an empty expected text means no
    // problem. Blank text counts as missing for the output folder and the stamp. In the fourth row
    // the print limit is set without a permissions password, and that message is expected rather
    // than the one asking for a password.
    const std::vector<Case> cases = {
        {1, "", "", "", 0, "", "Choose an output folder."},
        {1, "   ", "", "", 0, "", "Choose an output folder."},
        {1, dir, "", "", 0, "", "Enter a password to open or a permissions password."},
        {1, dir, " ", "", 2,  "",
         "Limiting what others may do needs a permissions password (otherwise anyone could lift the limits)."},
        {1, dir, "a", "b", 2, "", ""},
        {2, dir, "a", "", 0, "", "Enter the files' permissions password."},
        {4, dir, "", "", 0, "  ", "Enter the text to add."},
        {5, dir, "", "", 0, "x", ""},
        {6, dir, "", "", 0, "", ""},
    };
    for (const Case& c : cases) {
        // One page serves all rows, so each row sets every input again. The action goes first
        // because switching it can replace the stamp text: for the row with action 5 the switch
        // may put in "CONFIDENTIAL", and the later setter must win with "x".
        page_->SetActionIndex(c.action);
        page_->SetOutputFolder(c.output);
        page_->SetOpenPassword(c.open);
        page_->SetPermissionsPassword(c.permissions);
        page_->SetPrintIndex(c.print);
        page_->SetStampText(c.stamp);
        EXPECT_EQ(page_->Problem(), c.expected) << c.action << " " << c.output.toStdString();
        EXPECT_EQ(page_->HasProblem(), !c.expected.isEmpty());
    }
}

TEST_F(BatchPageTest, FilesFromFolderDropAndPicker) {
    const fs::path folder = dir_ / "in";
    // Of these only two are expected from the folder: the scan leaves out "c.PDF" for its
    // upper-case extension and does not go down into "sub".
    for (const char* name : {"b.pdf", "A.pdf", "c.PDF", "sub/d.pdf"}) Pdf(std::string("in/") + name);
    std::ofstream(folder / "notes.txt") << "x";
    dialogs_->folderToChoose = QString::fromStdString(folder.string());
    WaitFor(page_->AddFolder());
    EXPECT_EQ(Names(), (QStringList{"A.pdf", "b.pdf"}));
    // The first files added to a page without an output folder set it to "Processed" inside their
    // own folder.
    const QString processed = QString::fromStdString((folder / "Processed").string());
    EXPECT_EQ(page_->OutputFolder(), processed);
    EXPECT_TRUE(page_->StartCommand()->canExecute());

    // A drop takes a PDF in any letter case, skips what is listed, missing or not a PDF, and Scan.pdf and
    // scan.pdf are two files on Linux.
    Pdf("drop/Scan.PDF");
    Pdf("drop/Scan.pdf");
    Pdf("drop/scan.pdf");
    std::ofstream(dir_ / "drop" / "x.pdfx") << "x";
    const QString drop = QString::fromStdString((dir_ / "drop").string());
    // Six paths, three taken: x.pdfx has the wrong extension, gone.pdf does not exist and A.pdf is
    // already listed. The list grows from two to five, in the order of the drop.
    EXPECT_TRUE(WaitFor(page_->HandleFilesDroppedAsync(
        {drop + "/Scan.PDF", drop + "/Scan.pdf", drop + "/scan.pdf", drop + "/x.pdfx", drop + "/gone.pdf",
         QString::fromStdString((folder / "A.pdf").string())})));
    EXPECT_EQ(Names(), (QStringList{"A.pdf", "b.pdf", "Scan.PDF", "Scan.pdf", "scan.pdf"}));
    // A drop with nothing usable still reports that it was handled.
    EXPECT_TRUE(WaitFor(page_->HandleFilesDroppedAsync({drop + "/nothing.txt"})));

    // The output folder keeps its value through removing and clearing, and a chosen one is never replaced.
    EXPECT_FALSE(page_->RemoveCommand()->canExecute());
    // Removing works on the selected file, so the command stays disabled until there is one; five
    // files become four.
    page_->SetSelectedFile(page_->Files()->At<BatchFile>(0));
    EXPECT_TRUE(page_->RemoveCommand()->canExecute());
    page_->RemoveCommand()->execute();
    EXPECT_EQ(page_->Files()->Count(), 4);
    page_->Clear();
    EXPECT_TRUE(page_->HasNoFiles());
    EXPECT_FALSE(page_->StartCommand()->canExecute());
    EXPECT_EQ(page_->OutputFolder(), processed);
    // Two spaces are a missing folder to Problem, but they are not empty, so adding a file does
    // not put the default in their place.
    page_->SetOutputFolder("  ");
    page_->AddFiles({QString::fromStdString((folder / "b.pdf").string())});
    EXPECT_EQ(page_->OutputFolder(), "  ");
    EXPECT_EQ(page_->Summary(), "Files: 1");
    EXPECT_FALSE(page_->Files()->At<BatchFile>(0)->Size().isEmpty());
}

// The stamp text is shared by page numbers (4) and watermark (5). Entering 5 turns the numbering
// pattern into "CONFIDENTIAL" but leaves an empty text empty; entering 4 fills an empty text with
// the pattern but keeps "CONFIDENTIAL". Text typed by the user thus survives where it could be
// meant.
TEST_F(BatchPageTest, ActionSwitchesAndTheConfidentialRule) {
    page_->SetActionIndex(4);
    EXPECT_EQ(page_->StampText(), "{n} / {total}");
    EXPECT_EQ(page_->Suffix(), "-numbered");
    // Unlike the stamp text, a suffix of the user's own does not survive: the next switch replaces
    // "-mine" with "-watermark".
    page_->SetSuffix("-mine");
    page_->SetActionIndex(5);
    EXPECT_EQ(page_->StampText(), "CONFIDENTIAL");
    EXPECT_EQ(page_->Suffix(), "-watermark");
    EXPECT_TRUE(page_->IsStamp() && page_->IsWatermark());
    page_->SetActionIndex(4);
    EXPECT_EQ(page_->StampText(), "CONFIDENTIAL");
    page_->SetStampText("");
    page_->SetActionIndex(5);
    EXPECT_EQ(page_->StampText(), "");
    // Problem reports a missing output folder before a missing text, so the folder has to be set
    // for the text message to appear.
    page_->SetOutputFolder("/tmp");
    EXPECT_EQ(page_->Problem(), "Enter the text to add.");
    page_->SetActionIndex(4);
    EXPECT_EQ(page_->StampText(), "{n} / {total}");
    EXPECT_EQ(page_->ActionNote(), "Numbers on every page; {n} is the page, {total} the count.");
}

TEST_F(BatchPageTest, PayloadClampsAndAWatermarkJobInTheStore) {
    // Input from the form may be empty or out of range, and the payload must still be usable: no
    // font size gives 10, the existing-file index -1 gives Skip and the resolution index 9 gives
    // 600.
    page_->SetFontSizeValue(QVariant());
    page_->SetExistingIndex(-1);
    page_->SetResolutionIndex(9);
    PdfBatchPayload payload = page_->BuildPayload({}, "", "", std::nullopt);
    EXPECT_EQ(payload.FontSize, 10);
    EXPECT_EQ(payload.Existing, PdfBatchExisting::Skip);
    EXPECT_EQ(payload.Dpi, 600);

    page_->SetFontSize(14);
    page_->SetExistingIndex(0);
    // The files are added one call at a time. The first call sets the output folder to
    // "w/Processed"; the later ones leave it.
    for (const char* name : {"w/one.pdf", "w/two.pdf", "w/three.pdf"}) page_->AddFiles({QString::fromStdString(Pdf(name).string())});
    page_->SetActionIndex(5);
    ASSERT_TRUE(page_->StartCommand()->canExecute());
    page_->StartCommand()->execute();
    // The job is in the queue as soon as the command returns, and three files make one job, not
    // three.
    ASSERT_EQ(Jobs().size(), 1u);
    EXPECT_EQ(LastNotice(), "Batch started");
    EXPECT_EQ(LastMessage(), "Add a watermark: files: 3");
    EXPECT_EQ(shell_->Notifications()->At<NotificationItem>(0)->Actions().at(0).Text(), "Show jobs");
    const JobSnapshot done = WaitJob(Jobs()[0].Id);
    EXPECT_EQ(done.State, JobState::Completed) << done.Error.value_or("");
    EXPECT_EQ(Sql("SELECT display_name FROM jobs;"), "Add a watermark: files: 3\n");
    // The test sets no colour, opacity or rotation, so these are the page's own values for a
    // watermark, read back from the stored payload.
    const std::string stored = Sql("SELECT payload_json FROM jobs;");
    EXPECT_NE(stored.find("\"Color\":11579568"), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"Opacity\":0.35"), std::string::npos) << stored;
    EXPECT_NE(stored.find("\"Rotation\":45"), std::string::npos) << stored;
    // The suffix goes between the name and the extension: "one.pdf" becomes "one-watermark.pdf".
    EXPECT_TRUE(fs::exists(dir_ / "w" / "Processed" / "one-watermark.pdf"));
    // The page stays as it was.
    EXPECT_EQ(page_->Files()->Count(), 3);
}

// Reads the file unconverted, so that text can be searched for in the database and other binary
// files too.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(BatchPageTest, PasswordsStayInMemory) {
    // Both passwords are unusual strings, so finding one in a file cannot be a coincidence.
    const std::string open = "Op3n-Secret-4821";
    const std::string owner = "Own3r-Secret-9377";
    // The documents and their results lie in "p", outside "root", which keeps the search below to
    // the program's own data.
    page_->AddFiles({QString::fromStdString(Pdf("p/a.pdf").string()), QString::fromStdString(Pdf("p/b.pdf").string())});
    page_->SetActionIndex(1);
    page_->SetOpenPassword(QString::fromStdString(open));
    page_->SetPermissionsPassword(QString::fromStdString(owner));
    page_->SetPrintIndex(2);
    ASSERT_EQ(page_->Problem(), "");
    // The passwords are given every chance to reach the disk: through a step in a saved workflow,
    // and through the payload of a job that really runs.
    page_->AddStep();
    dialogs_->promptAnswer = "Lock";
    WaitFor(page_->SaveWorkflow());
    page_->StartCommand()->execute();
    ASSERT_EQ(Jobs().size(), 1u);
    const JobSnapshot done = WaitJob(Jobs()[0].Id);
    EXPECT_EQ(done.State, JobState::Completed) << done.Error.value_or("");
    for (const char* name : {"a-protected.pdf", "b-protected.pdf"}) {
        const std::string out = (dir_ / "p" / "Processed" / name).string();
        // First the file must be truly protected, or the search would prove little. The owner
        // password opens it and qpdf names AESv3, its term for 256-bit AES; the open password must
        // be accepted as well.
        const std::string shown =
            vantle::testing::RunToolChecked({"qpdf", "--show-encryption", "--password=" + owner, out});
        EXPECT_NE(shown.find("AESv3"), std::string::npos) << shown;
        EXPECT_EQ(vantle::testing::RunTool({"qpdf", "--show-encryption", "--password=" + open, out}).exitCode, 0);
    }
    context_->Dispose();  // flush the database and logs
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir_ / "root"))
        if (entry.is_regular_file()) files.push_back(entry.path());
    // Without any files the loop below would check nothing and pass. The workflows.json flag
    // guards in the same way against a save that never happened.
    ASSERT_FALSE(files.empty());
    bool sawWorkflows = false;
    for (const fs::path& file : files) {
        const std::string bytes = ReadAll(file);
        EXPECT_EQ(bytes.find(open), std::string::npos) << file;
        EXPECT_EQ(bytes.find(owner), std::string::npos) << file;
        sawWorkflows |= file.filename() == "workflows.json";
    }
    EXPECT_TRUE(sawWorkflows);
    context_.reset();
    page_.reset();
    shell_.reset();
}

TEST_F(BatchPageTest, StepRules) {
    page_->SetOutputFolder("/tmp/out");
    struct Case {
        // The table is about what may follow what, so the steps before are part of each case.
        std::vector<int> steps;  // actions added in order (each must be addable)
        int next;                // action chosen afterwards
        bool canAdd;
    };
    // In the second row compress is added first, after which remove password cannot be; the third
    // has the same two in the opposite order, and a rotation may still follow. In the fourth,
    // export images closes the list.
    const std::vector<Case> cases = {
        {{}, 2, true},      // remove password first
        {{0}, 2, false},    // but only first
        {{2, 0}, 6, true},
        {{0, 3}, 6, false},  // after export images nothing
        {{6}, 8, true},
    };
    for (const Case& c : cases) {
        page_->ClearSteps();
        // Protect and remove password report a problem without passwords, which could block a step
        // for a reason other than its order.
        page_->SetOpenPassword("x");
        page_->SetPermissionsPassword("y");
        for (int action : c.steps) {
            page_->SetActionIndex(action);
            ASSERT_TRUE(page_->CanAddStep()) << action;
            page_->AddStep();
        }
        page_->SetActionIndex(c.next);
        EXPECT_EQ(page_->AddStepCommand()->canExecute(), c.canAdd) << c.next;
    }
    // Moves: a protect step never moves up; another step may move above remove-password.
    page_->ClearSteps();
    // The list becomes remove password, rotate right, protect, at positions 0, 1 and 2.
    page_->SetActionIndex(2);
    page_->AddStep();
    page_->SetActionIndex(6);
    page_->AddStep();
    page_->SetActionIndex(1);
    page_->AddStep();
    // Looks the step up by position on each call, as moving and removing change which step is
    // there.
    auto step = [&](int i) { return page_->Steps()->At<WorkflowStep>(i); };
    page_->MoveStepUp(step(2));
    EXPECT_EQ(step(2)->Settings().Action, PdfBatchAction::Protect);
    // The command takes its step as a QObject pointer in a QVariant. The rotation goes from 1 to
    // 0, above remove password, though that action could not have been added after it.
    page_->MoveStepUpCommand()->execute(QVariant::fromValue<QObject*>(step(1)));
    EXPECT_EQ(step(0)->Title(), "Rotate pages right");
    EXPECT_FALSE(step(0)->HasDetail());
    // Moving the first step up changes nothing.
    page_->MoveStepUp(step(0));
    EXPECT_EQ(step(0)->Settings().Action, PdfBatchAction::RotateRight);
    // Details.
    page_->ClearSteps();
    page_->SetActionIndex(0);
    page_->SetLevel(7);
    page_->AddStep();
    page_->SetLevel(1);  // a later change does not reach the step
    EXPECT_EQ(step(0)->Detail(), "Smallest");
    page_->RemoveStepCommand()->execute(QVariant::fromValue<QObject*>(step(0)));
    EXPECT_TRUE(page_->HasNoSteps());
}

TEST_F(BatchPageTest, SavedWorkflowsReplaceDeleteAndComeBack) {
    const QString out = QString::fromStdString((dir_ / "out").string());
    page_->SetOutputFolder(out);
    page_->SetActionIndex(6);
    page_->AddStep();
    dialogs_->promptAnswer = "scans";
    WaitFor(page_->SaveWorkflow());
    page_->SetActionIndex(0);
    page_->AddStep();
    // Set after the action, since choosing an action replaces the suffix.
    page_->SetSuffix("-done");
    dialogs_->promptAnswer = "  Scans ";
    // This save takes its name from the argument, without a prompt, and leaves "Other" selected;
    // the next prompt therefore proposes "Other".
    WaitFor(page_->SaveWorkflowAsAsync(QStringLiteral("Other")));
    WaitFor(page_->SaveWorkflow());
    EXPECT_EQ(dialogs_->promptInitial, "Other");
    // The answer "  Scans " is trimmed and matched to "scans" without regard to case, so it
    // replaces that workflow at index 0, with the new spelling and both steps. Two entries remain,
    // not three.
    ASSERT_EQ(page_->Workflows()->Count(), 2);
    EXPECT_EQ(page_->Workflows()->At<SavedWorkflow>(0)->Name, "Scans");
    EXPECT_EQ(LastNotice(), "Saved “Scans”");
    EXPECT_EQ(LastMessage(), "2 steps");
    EXPECT_EQ(page_->SelectedWorkflow()->Name, "Scans");

    // A start with the workflow selected is named after it.
    page_->AddFiles({QString::fromStdString(Pdf("s/a.pdf").string())});
    // The job is not waited for here; the Close further down does that before the restart.
    page_->StartCommand()->execute();
    EXPECT_EQ(Jobs().back().Definition.DisplayName, "Scans: files: 1");

    // Delete "Other": it goes from the file; the steps stay.
    page_->SetSelectedWorkflow(page_->Workflows()->At<SavedWorkflow>(1));
    WaitFor(page_->DeleteWorkflow());
    EXPECT_EQ(page_->Workflows()->Count(), 1);
    EXPECT_EQ(page_->SelectedWorkflow(), nullptr);
    EXPECT_TRUE(page_->HasSteps());
    vantle::testing::RunToolChecked({"python3", "-m", "json.tool", (PdfData() / "workflows.json").string()});

    // A new start over the same root lists it again, and selecting it rebuilds steps and suffix.
    Close();
    Open();
    ASSERT_EQ(page_->Workflows()->Count(), 1);
    EXPECT_EQ(page_->SelectedWorkflow(), nullptr);
    EXPECT_TRUE(page_->HasNoSteps());
    // Selects through the plain QObject form of the setter. The steps and the suffix then come
    // from the file, as the new page began with none.
    page_->SetSelectedWorkflowObject(page_->Workflows()->At(0));
    ASSERT_EQ(page_->Steps()->Count(), 2);
    EXPECT_EQ(page_->Steps()->At<WorkflowStep>(1)->Title(), "Compress");
    EXPECT_EQ(page_->Suffix(), "-done");
    // Clearing the selection only drops the link to the saved workflow; its two steps stay in the
    // form.
    page_->SetSelectedWorkflow(nullptr);
    EXPECT_EQ(page_->Steps()->Count(), 2);
}

TEST_F(BatchPageTest, HandEditedFilesNeverBreakThePage) {
    // The page reads its files when it is built, so each edit is made while the program is closed.
    // The first round only serves to learn the data folder's path, which needs an open context.
    Close();
    fs::create_directories(dir_ / "root");
    Open();  // makes the data folder
    const fs::path data = PdfData();
    Close();
    fs::create_directories(data);
    fs::create_directories(dir_ / "watched");
    std::ofstream(data / "workflows.json") << R"([{"Name":"Null","Suffix":null,"Steps":null}])";
    std::ofstream(data / "watch.json") << R"({"Enabled":true,"Folder":")" + (dir_ / "watched").string() +
                                              R"(","OutputFolder":null,"IntervalMinutes":5000,"Workflow":null})";
    Open();
    // The file says enabled, but with a null workflow there is nothing to run, so the watch does
    // not resume.
    EXPECT_FALSE(page_->IsWatching());
    // The 5000 minutes from the file are cut to 1440, which is one day.
    EXPECT_EQ(page_->IntervalMinutes(), 1440);
    ASSERT_EQ(page_->Workflows()->Count(), 1);
    page_->SetSelectedWorkflow(page_->Workflows()->At<SavedWorkflow>(0));
    // Null steps load as an empty list and a null suffix as "".
    EXPECT_TRUE(page_->HasNoSteps());
    EXPECT_EQ(page_->Suffix(), "");
}

TEST_F(BatchPageTest, WatchRefusalsThenTenFilesThenResume) {
    const fs::path watched = dir_ / "watched";
    fs::create_directories(watched);
    const QString w = QString::fromStdString(watched.string());
    page_->SetWatchFolder(w);
    // The output is the watched folder itself, spelled with a slash, while the action also has a
    // password. The password message is the one expected, which fixes the order of the two checks.
    page_->SetOutputFolder(w + "/");
    page_->SetActionIndex(1);
    page_->SetOpenPassword("x");
    WaitFor(page_->StartWatching());
    EXPECT_EQ(LastMessage(), "Workflows with passwords cannot watch a folder: passwords are never stored.");
    page_->SetActionIndex(6);
    page_->SetWatchFolder(w + "/missing");
    WaitFor(page_->StartWatching());
    EXPECT_EQ(LastMessage(), "That folder does not exist.");
    page_->SetWatchFolder(w);
    // Two trailing slashes still name the watched folder, so the comparison must not be of the raw
    // texts.
    page_->SetOutputFolder(w + "//");
    WaitFor(page_->StartWatching());
    EXPECT_EQ(LastMessage(), "Choose an output folder other than the watched folder (results would be watched again).");
    EXPECT_EQ(LastNotice(), "Watch a folder");
    // A refused start must leave nothing on disk, or the next program start could resume it.
    EXPECT_FALSE(fs::exists(PdfData() / "watch.json"));
    EXPECT_FALSE(page_->IsWatching());

    // Ten files arrive: ten jobs, ten log lines newest first; the output is the default beside the folder.
    page_->SetOutputFolder("");
    page_->SetActionIndex(6);
    page_->AddStep();
    // Zero is raised to the smallest interval, one minute, as the status text shows too.
    page_->SetIntervalMinutes(0);
    ASSERT_TRUE(page_->StartWatchingCommand()->canExecute());
    WaitFor(page_->StartWatching());
    ASSERT_TRUE(page_->IsWatching());
    EXPECT_FALSE(page_->StartWatchingCommand()->canExecute());
    EXPECT_EQ(page_->IntervalMinutes(), 1);
    EXPECT_EQ(page_->WatchStatus(), "Watching " + w + " (also checked every 1 min). New files appear on the Jobs page.");
    vantle::testing::RunToolChecked({"python3", "-m", "json.tool", (PdfData() / "watch.json").string()});
    for (int i = 0; i < 10; ++i) Pdf("watched/scan-" + std::to_string(i) + ".pdf");
    ASSERT_TRUE(WaitUntil([&] { return Jobs().size() == 10; }, 60000)) << Jobs().size();
    EXPECT_EQ(page_->WatchLog().size(), 10);
    // A search that may match only at position 0 is a test for the prefix. The files can be
    // noticed in any order, so no line is tied to a certain number.
    for (const JobSnapshot& job : Jobs()) EXPECT_EQ(job.Definition.DisplayName.rfind("Watched folder: scan-", 0), 0u);
    EXPECT_TRUE(page_->WatchLog().at(0).endsWith(".pdf"));
    for (const JobSnapshot& job : Jobs()) EXPECT_EQ(WaitJob(job.Id).State, JobState::Completed);
    EXPECT_TRUE(fs::exists(watched / "Processed" / "scan-0-rotated.pdf"));

    // The log keeps the newest 50 lines.
    WatchSettings settings = WorkflowStore(PdfData()).LoadWatch();
    // Ten lines are there already, so 41 more make 51 and the oldest one drops out. Newest first,
    // gone-40 is at 0, gone-0 at 40 and the nine remaining scan lines at 41 to 49. The files do
    // not exist, yet each call adds its line.
    for (int i = 0; i < 41; ++i) page_->Enqueue(settings, w + "/gone-" + QString::number(i) + ".pdf");
    EXPECT_EQ(page_->WatchLog().size(), 50);
    EXPECT_TRUE(page_->WatchLog().at(0).endsWith("gone-40.pdf"));
    EXPECT_TRUE(page_->WatchLog().at(49).contains("scan-"));

    // A new program start resumes the watch and handles the files already there (their jobs skip results).
    Close();
    Open();
    EXPECT_TRUE(page_->IsWatching());
    EXPECT_EQ(page_->WatchFolder(), w);
    // The ten documents are still in the folder, so the resumed watch queues them again without
    // any new file arriving.
    ASSERT_TRUE(WaitUntil([&] { return Jobs().size() >= 10; }, 60000));
    for (const JobSnapshot& job : Jobs()) EXPECT_EQ(WaitJob(job.Id).State, JobState::Completed);
    WaitFor(page_->StopWatching());
    EXPECT_FALSE(page_->IsWatching());
    // Read from disk, because the stored flag decides whether the next start watches; the restart
    // below confirms it.
    EXPECT_FALSE(WorkflowStore(PdfData()).LoadWatch().Enabled);
    Close();
    Open();
    EXPECT_FALSE(page_->IsWatching());
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
