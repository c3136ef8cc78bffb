// The product module in a real shell: its pages in order with their views, and its shell commands with their
// titles, gestures and the reader commands they share.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/compare/compare_page_view_model.h"
#include "app/organizer/organizer_page_view_model.h"
#include "app/pdf_module.h"
#include "app/reader/reader_page_view_model.h"
#include "app/reader/reader_test_support.h"
#include "app/welcome/welcome_page_view_model.h"
#include "core/async.h"
#include "engine/engine_fixtures.h"
#include "support/temp_dir.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/vantle_context.h"
#include "ui/shell/view_registry.h"

namespace vantle::pdfvantle {
namespace {

using pdfengine::PdfWorkerStarter;

// Runs the module inside a real context and shell while its PDF workers come from a test starter.
// SetUp swaps the starter and loads the texts but builds no shell, so a test chooses between
// StartShell and a bare context. Tests then act through shell rows or the module's page objects
// and check the selected page, since both sides reach the same objects. TearDown undoes this in
// reverse.
class PdfModuleCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The starter is static state of PdfModule, so it is saved here; otherwise this test's
        // starter would stay in place for later tests in the same process.
        saved_ = PdfModule::WorkerStarter();
        PdfModule::SetWorkerStarter(processes_.Starter());
        testing::LoadProductTexts();
    }
    void TearDown() override {
        // The shell was given a raw pointer to the context, so it has to go first. The context is
        // null in a test that failed before creating it. The saved starter returns last, so the
        // test's own starter stays in place while the rest shuts down.
        shell_.reset();
        if (context_) context_->Dispose();
        PdfModule::SetWorkerStarter(saved_);
    }
    // Kept out of SetUp because one test needs a context whose pages were never created. Call it
    // before Row, which reads shell_ without a check.
    void StartShell() {
        context_ = VantleContext::Create(module_, dir_.Path().string());
        shell_ = std::make_unique<ShellViewModel>(context_.get());
    }
    // Searches in the shell's command order and returns the first match, or null when no command
    // has the id.
    ShellCommand* Row(const QString& id) const {
        for (ShellCommand* command : shell_->Commands())
            if (command->Id() == id) return command;
        return nullptr;
    }

    // Declared first and so destroyed last: members go in reverse order, and the starter installed
    // in SetUp comes from this object.
    testing::WorkerProcesses processes_;
    PdfWorkerStarter saved_;
    vantle::testing::TempDir dir_;
    // The fixture keeps its own reference next to the context's, so tests can reach the pages
    // through the module.
    std::shared_ptr<PdfModule> module_ = std::make_shared<PdfModule>();
    std::unique_ptr<VantleContext> context_;
    std::unique_ptr<ShellViewModel> shell_;
};

TEST_F(PdfModuleCommandsTest, CommandsNeedThePagesFirst) {
    // Only the context is created: without a shell nothing has asked the module for its pages,
    // which is the state the check needs.
    context_ = VantleContext::Create(module_, dir_.Path().string());
    try {
        module_->CreateCommands(*context_);
        // Reached only when the call returns normally. ADD_FAILURE records the failure without
        // throwing, so the handler below cannot hide it.
        ADD_FAILURE() << "commands were made without pages";
    } catch (const InvalidOperationException& failure) {
        EXPECT_STREQ(failure.what(), "Pages must be created before commands.");
    }
}

TEST_F(PdfModuleCommandsTest, ThePagesAreTheWelcomePageTheReaderTheOrganizerTheBatchAndTheComparePage) {
    StartShell();
    // Fatal on purpose: the lookups below use the fixed positions 0 to 3 and Count() - 1, which is
    // 4 here.
    ASSERT_EQ(shell_->Pages()->Count(), 5);
    auto* welcome = shell_->Pages()->At<PageViewModel>(0);
    auto* reader = shell_->Pages()->At<PageViewModel>(1);
    auto* organizer = shell_->Pages()->At<PageViewModel>(2);
    auto* batch = shell_->Pages()->At<PageViewModel>(3);
    // The compare page is the last page.
    auto* compare = shell_->Pages()->At<PageViewModel>(shell_->Pages()->Count() - 1);
    EXPECT_EQ(compare->Id(), QStringLiteral("pdf-compare"));
    EXPECT_EQ(compare->Title(), QStringLiteral("Compare"));
    // These are pointer comparisons: the shell must show the module's own page objects, not equal
    // ones made separately.
    EXPECT_EQ(compare, module_->Compare());
    EXPECT_EQ(compare->NavigationGroupKey(), QStringLiteral("nav.workspace"));
    EXPECT_EQ(batch->Id(), QStringLiteral("pdf-batch"));
    EXPECT_EQ(welcome->Id(), QStringLiteral("welcome"));
    EXPECT_EQ(reader->Id(), QStringLiteral("reader"));
    EXPECT_EQ(organizer->Id(), QStringLiteral("organize"));
    EXPECT_EQ(welcome, module_->Welcome());
    EXPECT_EQ(reader, module_->Reader());
    EXPECT_EQ(organizer, module_->Organizer());
    EXPECT_EQ(module_->Welcome()->Organizer(), module_->Organizer());
    for (auto* page : {welcome, reader, organizer, batch})
        EXPECT_EQ(page->NavigationGroupKey(), QStringLiteral("nav.workspace"));

    // A fresh registry holds just what the module registers, so each address below must come from
    // RegisterViews.
    ViewRegistry views;
    module_->RegisterViews(views);
    EXPECT_EQ(views.viewFor(welcome).toString(),
              QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/welcome/WelcomePageView.qml"));
    EXPECT_EQ(views.viewFor(reader).toString(),
              QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/reader/qml/ReaderPage.qml"));
    EXPECT_EQ(views.viewFor(organizer).toString(),
              QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/organizer/OrganizerPageView.qml"));
    EXPECT_EQ(views.viewFor(batch).toString(),
              QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/batch/BatchPageView.qml"));
    EXPECT_EQ(views.viewFor(compare).toString(),
              QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/compare/ComparePageView.qml"));
}

TEST_F(PdfModuleCommandsTest, TheReadersCompareRequestSetsTheOriginalAndShowsTheComparePage) {
    StartShell();
    ComparePageViewModel* compare = module_->Compare();
    // Set beforehand to show that a compare request replaces the original path and leaves the
    // changed path alone.
    compare->SetChangedPath(QStringLiteral("/tmp/kept.pdf"));
    // Qt signals are public, so the test can emit for the reader. The checks follow without
    // running an event loop, so the module must react before emit returns.
    emit module_->Reader()->compareRequested(QStringLiteral("/tmp/working copy.pdf"));
    EXPECT_EQ(compare->OriginalPath(), QStringLiteral("/tmp/working copy.pdf"));
    EXPECT_EQ(compare->ChangedPath(), QStringLiteral("/tmp/kept.pdf"));
    ASSERT_NE(shell_->SelectedPage(), nullptr);
    EXPECT_EQ(shell_->SelectedPage()->Id(), QStringLiteral("pdf-compare"));
    // Nothing starts by itself.
    EXPECT_FALSE(compare->IsBusy());
    EXPECT_TRUE(compare->HasNoResult());
}

TEST_F(PdfModuleCommandsTest, TheRowsCarryTheirTitlesAndGesturesAndShareTheReadersCommands) {
    StartShell();
    ReaderPageViewModel* reader = module_->Reader();
    struct Expected {
        const char* id;
        const char* title;
        const char* gesture;  // as users read it; "" for none
        const char* shared;   // the reader's command the row hands on; null for an own command
    };
    // The order counts too: the loop below compares the shell's rows with this table position by
    // position.
    const std::vector<Expected> rows = {
        {"pdf.new", "Create a PDF", "Ctrl+N", nullptr},
        {"pdf.open", "Open PDF…", "Ctrl+O", nullptr},
        {"pdf.close", "Close document", "Ctrl+W", "CloseCurrentCommand"},
        {"pdf.find", "Find in document", "Ctrl+F", nullptr},
        {"pdf.findNext", "Next match", "F3", "FindNextCommand"},
        {"pdf.findPrevious", "Previous match", "Shift+F3", "FindPreviousCommand"},
        {"pdf.zoomIn", "Zoom in", "Ctrl++", "ZoomInCommand"},
        {"pdf.zoomOut", "Zoom out", "Ctrl+-", "ZoomOutCommand"},
        {"pdf.actualSize", "Actual size", "Ctrl+1", "ActualSizeCommand"},
        {"pdf.fitWidth", "Fit width", "Ctrl+2", "FitWidthCommand"},
        {"pdf.fitPage", "Fit page", "Ctrl+0", "FitPageCommand"},
        {"pdf.rotate", "Rotate view clockwise", "Ctrl+Shift++", "RotateClockwiseCommand"},
        {"pdf.rotateBack", "Rotate view counterclockwise", "Ctrl+Shift+-", "RotateCounterclockwiseCommand"},
        {"pdf.goToPage", "Go to page…", "Ctrl+G", "GoToPageCommand"},
        {"pdf.firstPage", "First page", "Ctrl+Home", "FirstPageCommand"},
        {"pdf.lastPage", "Last page", "Ctrl+End", "LastPageCommand"},
        {"pdf.thumbnails", "Page thumbnails", "F4", "ToggleThumbnailsCommand"},
        {"pdf.properties", "Document properties", "Ctrl+D", "TogglePropertiesCommand"},
        {"pdf.copy", "Copy", "Ctrl+C", "CopyCommand"},
        {"pdf.selectPage", "Select all on this page", "Ctrl+A", "SelectPageCommand"},
        {"pdf.print", "Print…", "Ctrl+P", "PrintCommand"},
        {"pdf.history", "Version history", "", nullptr},
        {"pdf.present", "Present", "F5", nullptr},
        {"pdf.singlePage", "Single page", "", "ToggleSinglePageCommand"},
        {"pdf.organize", "Organize pages", "", nullptr},
        {"pdf.organizeCurrent", "Organize the pages of this document", "", "OrganizeCurrentCommand"},
        {"pdf.bookmarks", "Bookmarks", "", nullptr},
    };
    std::vector<QString> ids;
    // Commands with other prefixes are skipped, so rows the shell gets from elsewhere do not shift
    // the positions.
    for (ShellCommand* command : shell_->Commands())
        if (command->Id().startsWith(QStringLiteral("pdf."))) ids.push_back(command->Id());
    // Equal sizes make ids[i] valid for every i in the loop.
    ASSERT_EQ(ids.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Expected& row = rows[i];
        EXPECT_EQ(ids[i], QString::fromLatin1(row.id)) << i;
        ShellCommand* command = Row(QString::fromLatin1(row.id));
        ASSERT_NE(command, nullptr) << row.id;
        // Titles such as "Open PDF…" contain characters outside Latin-1, so they are read as
        // UTF-8; the ids are plain ASCII.
        EXPECT_EQ(command->Title(), QString::fromUtf8(row.title)) << row.id;
        EXPECT_EQ(command->GestureText(), QString::fromUtf8(row.gesture)) << row.id;
        // A shared row must hold the very same command object as the reader, so the two cannot
        // differ in when they are enabled. A row with its own command must be executable even now,
        // with no document open.
        if (row.shared != nullptr)
            EXPECT_EQ(command->CommandObject(), reader->CommandNamed(row.shared)) << row.id;
        else
            EXPECT_TRUE(command->CommandObject()->CanExecute()) << row.id;
    }
    // The plus/equals key is bound as the window sees it without Shift.
    EXPECT_EQ(Row(QStringLiteral("pdf.zoomIn"))->Sequence(), QKeySequence(Qt::CTRL | Qt::Key_Equal));
    EXPECT_EQ(Row(QStringLiteral("pdf.rotate"))->Sequence(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Equal));
    EXPECT_EQ(Row(QStringLiteral("pdf.actualSize"))->Sequence(), QKeySequence(Qt::CTRL | Qt::Key_1));

    // A row that hands on a reader command is disabled whenever that command is.
    ShellCommand* close = Row(QStringLiteral("pdf.close"));
    EXPECT_TRUE(close->CommandObject()->CanExecute());
    // The cast relies on the close command being an AsyncCommand. Waiting for it makes the count
    // below describe the state after the command has finished.
    WaitFor(static_cast<AsyncCommand*>(close->CommandObject())->ExecuteAsync());  // no tab: nothing happens
    EXPECT_EQ(reader->Documents()->Count(), 0);
}

TEST_F(PdfModuleCommandsTest, FindFromTheWelcomePageBringsTheReaderAndAsksForTheSearchBox) {
    StartShell();
    ReaderPageViewModel* reader = module_->Reader();
    shell_->Navigate(QStringLiteral("welcome"));
    ASSERT_EQ(shell_->SelectedPage()->Id(), QStringLiteral("welcome"));
    // Created after the navigation and before the command, so the count of 1 belongs to the
    // command alone.
    QSignalSpy focus(reader, &ReaderPageViewModel::searchFocusRequested);
    EXPECT_TRUE(Row(QStringLiteral("pdf.find"))->TryExecute());
    EXPECT_EQ(shell_->SelectedPage(), reader);
    EXPECT_EQ(focus.count(), 1);

    // Bookmarks and present bring the reader forward too.
    shell_->Navigate(QStringLiteral("welcome"));
    EXPECT_TRUE(Row(QStringLiteral("pdf.bookmarks"))->TryExecute());
    EXPECT_EQ(shell_->SelectedPage(), reader);
    EXPECT_TRUE(reader->ShowOutlinePanel());
}

// The palette's organize rows: one shows the organizer from anywhere; the other hands the reader's document
// to it, which then shows the document's cards.
TEST_F(PdfModuleCommandsTest, OrganizeShowsTheOrganizerAndOrganizeCurrentHandsItTheDocument) {
    StartShell();
    ReaderPageViewModel* reader = module_->Reader();
    OrganizerPageViewModel* organizer = module_->Organizer();
    shell_->Navigate(QStringLiteral("welcome"));
    EXPECT_TRUE(Row(QStringLiteral("pdf.organize"))->TryExecute());
    EXPECT_EQ(shell_->SelectedPage(), organizer);
    // The plain organize row brings no document along, so the organizer is still empty.
    EXPECT_EQ(organizer->PageCount(), 0);

    const auto file = dir_.Path() / "manual.pdf";
    // Copied under a new name because the card label checked below contains the file name.
    std::filesystem::copy_file(pdfengine::testing::ThirdPartyFixture("debian/fontconfig-user.pdf"), file);
    ASSERT_TRUE(WaitFor(reader->OpenFilesAsync(QStringList{QString::fromStdString(file.string())})));
    // Opening a file also moves the shell from the organizer to the reader, so the later switch
    // back must come from the second command.
    EXPECT_EQ(shell_->SelectedPage(), reader);
    EXPECT_TRUE(Row(QStringLiteral("pdf.organizeCurrent"))->TryExecute());
    // The command returns before the document is loaded, so the test polls for all 15 pages and
    // for the organizer to be idle. The assertion is fatal because PageAt(0) needs a page.
    ASSERT_TRUE(testing::WaitUntil([&] { return organizer->PageCount() == 15 && !organizer->IsBusy(); }));
    EXPECT_EQ(shell_->SelectedPage(), organizer);
    EXPECT_EQ(organizer->PageAt(0)->Label(), QStringLiteral("Page 1 · manual.pdf"));
    // Waits until the organizer has let go of the document before TearDown takes the shell and
    // context apart.
    WaitFor(organizer->Clear());
}

}  // namespace
}  // namespace vantle::pdfvantle
