// The reader's page edit tools against the real worker on pages of a real manual: the scopes, the records
// applied as one change (read back with pdftotext and qpdf), the refusals shown as warnings, the busy state
// the edit panel follows, the language change, and opening a tool from a menu.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <filesystem>
#include <sstream>

#include "app/reader/reader_test_fixture.h"
#include "engine/page_checks.h"
#include "support/run_tool.h"
#include "ui/shell/command.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using vantle::testing::RunTool;
using vantle::testing::RunToolChecked;

fs::path P(const QString& path) {
    return fs::path(path.toStdString());
}

class ReaderEditTest : public ReaderFixture {
protected:
    // The first pages of the pdfTeX manual.
    fs::path Pages(const std::string& name, int count) {
        const fs::path manual = Manual("whole-" + name);
        const fs::path target = dir_ / "files" / name;
        RunToolChecked({"qpdf", "--empty", "--pages", manual.string(), "1-" + std::to_string(count), "--",
                        target.string()});
        return target;
    }
    fs::path Working(ReaderPageViewModel& reader) { return P(reader.SelectedDocument()->WorkingPath()); }
    // Each page's size as pdfinfo writes it.
    static std::vector<std::string> Sizes(const fs::path& file) {
        std::istringstream info(RunToolChecked({"pdfinfo", "-f", "1", "-l", "999", file.string()}));
        std::vector<std::string> sizes;
        for (std::string line; std::getline(info, line);) {
            const auto at = line.find(" size: ");
            if (line.rfind("Page ", 0) != 0 || at == std::string::npos) continue;
            std::string size = line.substr(at + 7, line.find(" pts") - at - 7);
            size.erase(0, size.find_first_not_of(' '));
            sizes.push_back(size);
        }
        return sizes;
    }
    QString LastWarning() {
        const auto warnings = Notifications(NotificationSeverity::Warning);
        return warnings.empty() ? QString() : warnings.back()->Title() + " | " + warnings.back()->Message();
    }
};

TEST_F(ReaderEditTest, PageNumbersAndHeadersGoOnTheScopesPages) {
    auto reader = StartReader();
    PageEditOptions* edit = reader->Edit();
    EXPECT_TRUE(edit->ShowScopeChoice());
    ASSERT_NE(edit->ApplyCommand(), nullptr);
    EXPECT_EQ(edit->SelectedPagesText(), QStringLiteral("Selected pages (1)"));
    // Without a document nothing happens.
    EXPECT_FALSE(WaitFor(reader->ApplyEditAsync()));

    const fs::path file = Pages("three.pdf", 3);
    ASSERT_NE(Open(*reader, file), nullptr);
    const fs::path opened = Working(*reader);

    // Every page numbered through the panel's command; the panel follows the reader's busy state.
    QSignalSpy busy(edit, &PageEditOptions::isBusyChanged);
    edit->SetToolIndex(2);
    WaitFor(qobject_cast<AsyncCommand*>(edit->ApplyCommand())->ExecuteAsync());
    EXPECT_EQ(busy.count(), 2);
    EXPECT_FALSE(edit->IsBusy());
    fs::path working = Working(*reader);
    ASSERT_NE(working, opened);
    EXPECT_EQ(RunTool({"qpdf", "--check", working.string()}).exitCode, 0);
    // pdftotext runs the stamp's narrow spaces together, so the text is compared without spaces.
    for (int page = 1; page <= 3; ++page) {
        std::string text = pdfengine::testing::PageText(working, page);
        std::erase(text, ' ');
        EXPECT_TRUE(text.ends_with(std::to_string(page) + "/3")) << page << ": " << text;
    }
    EXPECT_TRUE(reader->CanUndo());

    // The selected page alone gets the header with the user's file name (not the working copy's).
    reader->SetSelectedPages({1});
    EXPECT_EQ(edit->SelectedPagesText(), QStringLiteral("Selected pages (1)"));
    edit->SetScopeIndex(1);
    edit->SetToolIndex(3);
    ASSERT_TRUE(WaitFor(reader->ApplyEditAsync()));
    working = Working(*reader);
    EXPECT_EQ(pdfengine::testing::PageText(working, 1).find("three.pdf"), std::string::npos);
    EXPECT_NE(pdfengine::testing::PageText(working, 2).find("three.pdf"), std::string::npos);
    EXPECT_EQ(pdfengine::testing::PageText(working, 3).find("three.pdf"), std::string::npos);

    // A typed range outside the document and refused settings are warnings; the document stays.
    reader->SetSelectedPages({0, 2});
    EXPECT_EQ(edit->SelectedPagesText(), QStringLiteral("Selected pages (2)"));
    edit->SetScopeIndex(2);
    edit->SetRangeText(QStringLiteral("9"));
    EXPECT_FALSE(WaitFor(reader->ApplyEditAsync()));
    EXPECT_EQ(LastWarning(),
              QStringLiteral("Could not change the pages | Enter pages like 1-3, 5, 8- (between 1 and 3)."));
    edit->SetRangeText(QStringLiteral("2-"));
    edit->SetToolIndex(0);
    edit->SetCropMargins(true);
    edit->SetCropLeft(200);
    EXPECT_FALSE(WaitFor(reader->ApplyEditAsync()));
    EXPECT_EQ(LastWarning(), QStringLiteral("Could not change the pages | The margins are larger than page 2."));
    EXPECT_EQ(Working(*reader), working);
    EXPECT_TRUE(Notifications(NotificationSeverity::Error).empty());

    // The range's pages resized to A5, each keeping its orientation.
    edit->SetToolIndex(1);
    edit->SetPaperIndex(4);
    ASSERT_TRUE(WaitFor(reader->ApplyEditAsync()));
    working = Working(*reader);
    EXPECT_EQ(RunTool({"qpdf", "--check", working.string()}).exitCode, 0);
    EXPECT_EQ(Sizes(working), (std::vector<std::string>{"593.051 x 838.744", "419.53 x 595.28", "419.53 x 595.28"}));
    EndReader(reader);
}

TEST_F(ReaderEditTest, TheLanguageChangeRereadsThePanelsTexts) {
    auto reader = StartReader();
    PageEditOptions* edit = reader->Edit();
    reader->SetSelectedPages({0, 1, 4});
    QSignalSpy title(edit, &PageEditOptions::toolTitleChanged);
    QSignalSpy papers(edit, &PageEditOptions::paperNamesChanged);
    // The page hears of the change from the localizer.
    Localizer::Current()->SetCulture("de");
    EXPECT_EQ(title.count(), 1);
    EXPECT_EQ(papers.count(), 1);
    EXPECT_EQ(edit->SelectedPagesText(), QStringLiteral("Ausgewählte Seiten (3)"));
    Localizer::Current()->SetCulture("en");
    EndReader(reader);
}

TEST_F(ReaderEditTest, OpenEditToolTakesAToolNumberAsText) {
    auto reader = StartReader();
    PageEditOptions* edit = reader->Edit();
    QSignalSpy requested(reader.get(), &ReaderPageViewModel::editToolRequested);
    // No tab: nothing.
    reader->OpenEditTool(QStringLiteral("2"));
    EXPECT_EQ(requested.count(), 0);
    EXPECT_EQ(edit->ToolIndex(), 0);

    ASSERT_NE(Open(*reader, Pages("two.pdf", 2)), nullptr);
    reader->SetRibbonCollapsed(true);
    struct Case {
        QVariant parameter;
        int tool;  // -1: nothing happens
    };
    const std::vector<Case> cases = {{QStringLiteral("7"), 4},  {QStringLiteral(" -1 "), 0}, {QStringLiteral("x"), -1},
                                     {QVariant(), -1},           {QStringLiteral("+3"), 3},   {QStringLiteral("2.5"), -1},
                                     {QStringLiteral(""), -1},   {2, 2}};
    for (const Case& c : cases) {
        edit->SetScopeIndex(0);
        edit->SetToolIndex(1);
        requested.clear();
        reader->OpenEditToolCommand()->Execute(c.parameter);
        if (c.tool < 0) {
            EXPECT_EQ(requested.count(), 0) << c.parameter.toString().toStdString();
            EXPECT_EQ(edit->ToolIndex(), 1);
            EXPECT_EQ(edit->ScopeIndex(), 0);
            continue;
        }
        ASSERT_EQ(requested.count(), 1) << c.parameter.toString().toStdString();
        EXPECT_EQ(requested.front().front().toInt(), c.tool);
        EXPECT_EQ(edit->ToolIndex(), c.tool);
        EXPECT_EQ(edit->ScopeIndex(), 1);
        EXPECT_EQ(reader->RibbonTab(), ReaderPageViewModel::EditRibbonTab);
        EXPECT_FALSE(reader->RibbonCollapsed());
    }
    reader->ChooseTool(9);
    EXPECT_EQ(edit->ToolIndex(), 9);
    EXPECT_TRUE(edit->IsWatermarkTool());
    EndReader(reader);
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
