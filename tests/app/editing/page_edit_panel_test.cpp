// The page edit panel over the reader's and the organizer's settings, offscreen and driven with QTest: the
// scope list against the scope sentence, the range box, the sections each tool shows, Apply while busy, a
// typed 2.5 mm reaching the edit records and the page (read back with pdfinfo), and the miniature page that
// keeps left on the left in Arabic. Any QML warning fails a test.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cmath>
#include <filesystem>

#include "app/editing/page_edit_options.h"
#include "app/organizer/organizer_page_view_model.h"
#include "app/reader/reader_page_view_model.h"
#include "app/reader/reader_test_support.h"
#include "app/worker/pdf_worker_async.h"
#include "core/async.h"
#include "engine/engine_fixtures.h"
#include "engine/page_checks.h"
#include "localization/localizer.h"
#include "support/temp_dir.h"
#include "ui/shell/shell_test_support.h"
#include "ui/shell/vantle_context.h"
#include "ui/support/qml_test.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;

class PageEditPanelTest : public vantle::testing::QmlTest {
protected:
    void SetUp() override {
        UseProgramStyle();
        QmlTest::SetUp();
        if (IsSkipped()) return;
        UseShotTheme(QStringLiteral("#D63B3B"));
        context_ = VantleContext::Create(module_, dir_.Path().string());
        LoadProductTexts();
        worker_ = PdfWorkerClient::Create(processes_.Starter());
    }
    void TearDown() override {
        // The panels go before the settings they show.
        panels_.clear();
        organizer_.reset();
        reader_.reset();
        if (worker_) WaitFor(DisposeAsync(worker_));
        if (context_) context_->Dispose();
        context_.reset();
        Localizer::Current()->SetCulture("en");
        QmlTest::TearDown();
    }

    // A window of the program's kind; right to left when asked, as the program's windows are in Arabic.
    void ShowWindow(bool rightToLeft = false) {
        window_ = qobject_cast<QQuickWindow*>(LoadText(
            "import QtQuick\nimport QtQuick.Controls\nApplicationWindow { width: 660; height: 900\n"
            "    Column { objectName: \"host\"; x: 20; y: 20; spacing: 20\n"
            "        LayoutMirroring.enabled: " +
            QByteArray(rightToLeft ? "true" : "false") + "; LayoutMirroring.childrenInherit: true } }"));
        ASSERT_NE(window_, nullptr);
        window_->show();
    }
    // One more panel over the settings, below the ones shown before.
    QQuickItem* AddPanel(PageEditOptions* edit) {
        QQmlComponent component(&Engine(),
                                QUrl(QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/editing/PageEditPanel.qml")));
        EXPECT_FALSE(component.isError()) << component.errorString().toStdString();
        if (component.isError()) return nullptr;
        QQuickItem* panel = qobject_cast<QQuickItem*>(
            component.createWithInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue(edit)}}));
        EXPECT_NE(panel, nullptr) << component.errorString().toStdString();
        if (!panel) return nullptr;
        panels_.emplace_back(panel);
        panel->setParentItem(FindItems(window_->contentItem(), QStringLiteral("host")).front());
        Settle();
        return panel;
    }
    // With FOLVARY_SHOTS set to a folder, the window as it is (dark with FOLVARY_SHOTS_THEME=dark), for looking at.
    void Shot(const char* name) {
        if (qEnvironmentVariable("FOLVARY_SHOTS").isEmpty() || !window_) return;
        // The list items fade between their states.
        QTest::qWait(400);
        Settle();
        SaveShot(window_, QString::fromLatin1(name));
    }
    void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            window_->grabWindow();
        }
        QCoreApplication::processEvents();
    }
    static QQuickItem* In(QQuickItem* panel, const char* name) {
        const QList<QQuickItem*> found = FindItems(panel, QString::fromLatin1(name));
        EXPECT_FALSE(found.isEmpty()) << name;
        return found.isEmpty() ? nullptr : found.front();
    }
    static bool Shown(QQuickItem* item) { return item && item->isVisible(); }
    QPoint Centre(QQuickItem* item) const {
        return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    }
    void Click(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(window_, Qt::LeftButton, {}, Centre(item));
        Settle();
    }
    // Types into a number box or text field as a user does: click, select everything and clear it, type,
    // Enter.
    void Type(QQuickItem* box, const QString& text) {
        ASSERT_NE(box, nullptr);
        // A number box takes the pointer in its text, between its padding and its spinner buttons.
        const QList<QQuickItem*> field = FindItems(box, QStringLiteral("numberText"));
        Click(field.isEmpty() ? box : field.front());
        QTest::keyClick(window_, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window_, Qt::Key_Backspace);
        for (const QChar c : text) QTest::keyClick(window_, c.toLatin1());
        QTest::keyClick(window_, Qt::Key_Return);
        Settle();
    }
    // A drop-down list's choice made with the keyboard, as the user steps through its entries.
    void Choose(QQuickItem* list, int index) {
        list->forceActiveFocus(Qt::TabFocusReason);
        while (list->property("currentIndex").toInt() < index) QTest::keyClick(window_, Qt::Key_Down);
        while (list->property("currentIndex").toInt() > index) QTest::keyClick(window_, Qt::Key_Up);
        Settle();
    }
    // The list item that shows the text (the tool list's items are made by its view).
    QQuickItem* ToolItem(QQuickItem* panel, const QString& text) {
        for (QQuickItem* item : FindItems(In(panel, "ToolList"), QString())) {
            if (item->inherits("QQuickItemDelegate") && item->property("text").toString() == text) return item;
        }
        ADD_FAILURE() << "no tool item " << text.toStdString();
        return nullptr;
    }

    vantle::testing::TempDir dir_;
    std::shared_ptr<vantle::testing::TestModule> module_ = std::make_shared<vantle::testing::TestModule>();
    std::unique_ptr<VantleContext> context_;
    WorkerProcesses processes_;
    std::shared_ptr<PdfWorkerClient> worker_;
    QQuickWindow* window_ = nullptr;
    std::vector<std::unique_ptr<QQuickItem>> panels_;
    std::unique_ptr<ReaderPageViewModel> reader_;
    std::unique_ptr<OrganizerPageViewModel> organizer_;
    ReaderPageViewModel& Reader() {
        reader_ = std::make_unique<ReaderPageViewModel>(context_.get(), worker_, true);
        return *reader_;
    }
};

TEST_F(PageEditPanelTest, TheReaderOffersAScopeListAndTheOrganizerStatesItsScope) {
    ReaderPageViewModel& reader = Reader();
    organizer_ = std::make_unique<OrganizerPageViewModel>(context_.get(), worker_, nullptr);
    OrganizerPageViewModel& organizer = *organizer_;
    ShowWindow();
    QQuickItem* readerPanel = AddPanel(reader.Edit());
    QQuickItem* organizerPanel = AddPanel(organizer.Edit());
    ASSERT_TRUE(readerPanel && organizerPanel);
    Shot("edit-panel-crop");
    EXPECT_GE(readerPanel->width(), 600);
    EXPECT_GE(readerPanel->height(), 340);

    // A fresh panel: crop, trimming white margins with 5 mm kept, the margin boxes disabled.
    for (QQuickItem* panel : {readerPanel, organizerPanel}) {
        EXPECT_TRUE(Shown(In(panel, "CropSection")));
        EXPECT_FALSE(Shown(In(panel, "ResizeSection")));
        EXPECT_EQ(In(panel, "ToolTitle")->property("text").toString(), QStringLiteral("Crop"));
        EXPECT_TRUE(In(panel, "CropAuto")->property("checked").toBool());
        EXPECT_FALSE(In(panel, "CropMargins")->property("checked").toBool());
        EXPECT_EQ(In(panel, "CropPadding")->property("displayText").toString(), QStringLiteral("5"));
        EXPECT_FALSE(In(panel, "CropMarginGrid")->isEnabled());
        EXPECT_TRUE(In(panel, "ApplyButton")->isEnabled());
    }

    // The reader: the list, on "All pages"; the organizer: its sentence instead.
    QQuickItem* scope = In(readerPanel, "ScopeBox");
    EXPECT_EQ(readerPanel->property("scopeBox").value<QQuickItem*>(), scope);
    EXPECT_TRUE(Shown(scope));
    EXPECT_FALSE(Shown(In(readerPanel, "ScopeText")));
    EXPECT_EQ(scope->property("displayText").toString(), QStringLiteral("All pages"));
    EXPECT_FALSE(Shown(In(organizerPanel, "ScopeBox")));
    QQuickItem* sentence = In(organizerPanel, "ScopeText");
    EXPECT_TRUE(Shown(sentence));
    EXPECT_FALSE(organizer.Edit()->ScopeText().isEmpty());
    EXPECT_EQ(sentence->property("text").toString(), organizer.Edit()->ScopeText());

    // The second entry is the reader's own count; the third shows the range box, which keeps its text when
    // another entry hides it again.
    reader.Edit()->SetSelectedPagesText(QStringLiteral("Selected pages (3)"));
    QQuickItem* range = In(readerPanel, "RangeBox");
    EXPECT_FALSE(Shown(range));
    Choose(scope, 1);
    EXPECT_EQ(reader.Edit()->ScopeIndex(), 1);
    EXPECT_EQ(scope->property("displayText").toString(), QStringLiteral("Selected pages (3)"));
    EXPECT_FALSE(Shown(range));
    Choose(scope, 2);
    EXPECT_EQ(reader.Edit()->ScopeIndex(), 2);
    EXPECT_TRUE(Shown(range));
    Type(range, QStringLiteral("2-3, 5"));
    EXPECT_EQ(reader.Edit()->RangeText(), QStringLiteral("2-3, 5"));
    Choose(scope, 0);
    EXPECT_EQ(reader.Edit()->ScopeIndex(), 0);
    EXPECT_FALSE(Shown(range));
    EXPECT_EQ(reader.Edit()->RangeText(), QStringLiteral("2-3, 5"));
    // A scope set by the holder (a page menu opening a tool for the picked pages) shows in the list.
    reader.Edit()->SetScopeIndex(2);
    Settle();
    EXPECT_EQ(scope->property("currentIndex").toInt(), 2);
    EXPECT_EQ(range->property("text").toString(), QStringLiteral("2-3, 5"));

    // Apply waits while the holder is busy.
    organizer.Edit()->SetIsBusy(true);
    Settle();
    EXPECT_FALSE(In(organizerPanel, "ApplyButton")->isEnabled());
    EXPECT_TRUE(In(readerPanel, "ApplyButton")->isEnabled());
    organizer.Edit()->SetIsBusy(false);
    Settle();
    EXPECT_TRUE(In(organizerPanel, "ApplyButton")->isEnabled());
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join(QLatin1Char('\n')).toStdString();
}

TEST_F(PageEditPanelTest, EachToolShowsItsOwnSettingsAndTwoPanelsAgree) {
    ReaderPageViewModel& reader = Reader();
    PageEditOptions* edit = reader.Edit();
    ShowWindow();
    QQuickItem* panel = AddPanel(edit);
    QQuickItem* other = AddPanel(edit);
    ASSERT_TRUE(panel && other);

    struct Case {
        int tool;
        const char* title;
        const char* section;
        bool position;
        bool latinNote;
    };
    const Case cases[] = {
        {0, "Crop", "CropSection", false, false},
        {1, "Resize", "ResizeSection", false, false},
        {2, "Page numbers", "NumbersSection", true, true},
        {3, "Header & footer", "HeaderSection", true, true},
        {4, "Watermark", "WatermarkSection", false, true},
    };
    const char* sections[] = {"CropSection", "ResizeSection", "NumbersSection", "HeaderSection", "WatermarkSection"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The tool list in one panel switches both.
        Click(ToolItem(panel, QString::fromUtf8(c.title)));
        EXPECT_EQ(edit->ToolIndex(), c.tool);
        for (QQuickItem* shown : {panel, other}) {
            EXPECT_EQ(In(shown, "ToolTitle")->property("text").toString(), QString::fromUtf8(c.title));
            for (const char* section : sections)
                EXPECT_EQ(Shown(In(shown, section)), std::string(section) == c.section) << section;
            EXPECT_EQ(Shown(In(shown, "PositionBlock")), c.position);
            EXPECT_EQ(Shown(In(shown, "LatinNote")), c.latinNote);
            EXPECT_EQ(In(shown, "ToolList")->property("currentIndex").toInt(), c.tool);
        }
    }
    // A tool chosen by the holder (a flyout opening) shows in a list the user clicked before.
    edit->SetToolIndex(2);
    Settle();
    EXPECT_EQ(In(panel, "ToolList")->property("currentIndex").toInt(), 2);
    EXPECT_TRUE(Shown(In(panel, "NumbersSection")));

    Shot("edit-panel-numbers");
    // Page numbers and headers keep a place each; the miniature page shows the tool's own.
    EXPECT_TRUE(In(panel, "AtBottomCenter")->property("checked").toBool());
    Click(In(panel, "AtTopRight"));
    EXPECT_EQ(edit->GetStampPosition(), PageEditOptions::StampPosition::TopRight);
    EXPECT_TRUE(In(other, "AtTopRight")->property("checked").toBool());
    EXPECT_FALSE(In(other, "AtBottomCenter")->property("checked").toBool());
    edit->SetToolIndex(3);
    Settle();
    EXPECT_TRUE(edit->AtTopLeft());
    EXPECT_TRUE(In(other, "AtTopLeft")->property("checked").toBool());
    EXPECT_TRUE(In(panel, "AtTopLeft")->property("checked").toBool());
    EXPECT_FALSE(In(panel, "AtTopRight")->property("checked").toBool());
    // A second click on the chosen place leaves it chosen.
    Click(In(panel, "AtTopLeft"));
    EXPECT_EQ(edit->GetStampPosition(), PageEditOptions::StampPosition::TopLeft);
    EXPECT_TRUE(In(panel, "AtTopLeft")->property("checked").toBool());

    // The token chips append to the header's text; the presets replace the page-number text.
    Click(In(panel, "Token_date"));
    EXPECT_EQ(edit->HeaderTemplate(), QStringLiteral("{file} {date}"));
    EXPECT_EQ(In(other, "HeaderText")->property("text").toString(), QStringLiteral("{file} {date}"));
    edit->SetToolIndex(2);
    Settle();
    Click(In(panel, "Preset_word"));
    EXPECT_EQ(edit->NumbersTemplate(), QStringLiteral("Page {n}"));
    EXPECT_EQ(In(panel, "NumbersText")->property("text").toString(), QStringLiteral("Page {n}"));

    // The start number shows whole numbers ("0"); an emptied box is no value, not zero.
    QQuickItem* start = In(panel, "NumbersStart");
    Type(start, QStringLiteral("2.9"));
    EXPECT_EQ(edit->NumbersStart(), std::optional<double>(2.9));
    EXPECT_EQ(start->property("displayText").toString(), QStringLiteral("3"));
    Type(start, QString());
    EXPECT_EQ(edit->NumbersStart(), std::nullopt);
    EXPECT_EQ(start->property("displayText").toString(), QString());

    // The watermark's opacity slider moves in whole percent and the text beside it follows.
    edit->SetToolIndex(4);
    Settle();
    QQuickItem* opacity = In(panel, "Opacity");
    EXPECT_DOUBLE_EQ(opacity->property("value").toDouble(), 30);
    opacity->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window_, Qt::Key_Right);
    Settle();
    EXPECT_DOUBLE_EQ(edit->WatermarkOpacity(), 31);
    EXPECT_EQ(In(other, "OpacityText")->property("text").toString(), QStringLiteral("31%"));
    Shot("edit-panel-watermark");
    Choose(In(panel, "ColorList"), 2);
    EXPECT_EQ(edit->WatermarkColorIndex(), 2);
    EXPECT_EQ(In(other, "ColorList")->property("displayText").toString(), QStringLiteral("Blue"));

    // Custom paper shows its two boxes; the paper names re-read in another language keep the choice.
    edit->SetToolIndex(1);
    Settle();
    QQuickItem* paper = In(panel, "PaperList");
    EXPECT_FALSE(Shown(In(panel, "CustomPaperRow")));
    Choose(paper, 5);
    EXPECT_EQ(edit->PaperIndex(), 5);
    EXPECT_TRUE(Shown(In(panel, "CustomPaperRow")));
    EXPECT_EQ(paper->property("displayText").toString(), edit->PaperNames().back());
    Localizer::Current()->SetCulture("de");
    edit->RaiseTexts();
    Settle();
    EXPECT_EQ(paper->property("currentIndex").toInt(), 5);
    EXPECT_EQ(paper->property("displayText").toString(), edit->PaperNames().back());
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join(QLatin1Char('\n')).toStdString();
}

TEST_F(PageEditPanelTest, ATyped2Point5MmReachesTheRecordsAndThePage) {
    ReaderPageViewModel& reader = Reader();
    PageEditOptions* edit = reader.Edit();
    ShowWindow();
    QQuickItem* panel = AddPanel(edit);
    ASSERT_NE(panel, nullptr);
    const fs::path manual = pdfengine::testing::ThirdPartyFixture("debian/fontconfig-user.pdf");
    PdfTabViewModel* tab = WaitFor(reader.OpenPathAsync(QString::fromStdString(manual.string()), std::nullopt, true));
    ASSERT_NE(tab, nullptr);
    Settle();

    Click(In(panel, "CropMargins"));
    EXPECT_FALSE(edit->CropAuto());
    EXPECT_TRUE(In(panel, "CropMarginGrid")->isEnabled());
    EXPECT_FALSE(In(panel, "CropPadding")->isEnabled());
    QQuickItem* left = In(panel, "CropLeft");
    Type(left, QStringLiteral("2.5"));
    Type(In(panel, "CropTop"), QStringLiteral("0"));
    Type(In(panel, "CropRight"), QStringLiteral("0"));
    Type(In(panel, "CropBottom"), QStringLiteral("0"));
    EXPECT_EQ(edit->CropLeft(), std::optional<double>(2.5));
    EXPECT_EQ(left->property("displayText").toString(), QStringLiteral("2.5"));

    const PageEditResult built = edit->BuildEdits({PageTarget{0, tab->Page(0)->Size(), QStringLiteral("a.pdf")}});
    ASSERT_TRUE(built.Edits.has_value());
    ASSERT_EQ(built.Edits->size(), 1u);
    const auto* crop = dynamic_cast<const pdfengine::PdfCropEdit*>(built.Edits->front().get());
    ASSERT_NE(crop, nullptr);
    EXPECT_DOUBLE_EQ(crop->Left, 2.5 * 72 / 25.4);
    EXPECT_DOUBLE_EQ(crop->Top, 0);

    // Apply crops every page of the working copy by 2.5 mm on the left, as pdfinfo reads it.
    const QString before = tab->WorkingPath();
    Click(In(panel, "ApplyButton"));
    ASSERT_TRUE(WaitUntil([&] {
        Settle();
        return reader.SelectedDocument() && reader.SelectedDocument()->WorkingPath() != before && !edit->IsBusy();
    }));
    const fs::path working(reader.SelectedDocument()->WorkingPath().toStdString());
    for (int page : {1, 15}) {
        const auto boxes = pdfengine::testing::PdfinfoBoxes(working, page);
        EXPECT_NEAR(boxes.Crop.Left - boxes.Media.Left, 2.5 * 72 / 25.4, 0.01) << page;
        EXPECT_NEAR(boxes.Crop.Right, boxes.Media.Right, 0.01) << page;
    }
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join(QLatin1Char('\n')).toStdString();
}

TEST_F(PageEditPanelTest, TheMiniaturePageKeepsLeftOnTheLeftInArabic) {
    Localizer::Current()->SetCulture("ar");
    ReaderPageViewModel& reader = Reader();
    reader.Edit()->SetToolIndex(2);
    ShowWindow(true);
    QQuickItem* panel = AddPanel(reader.Edit());
    ASSERT_NE(panel, nullptr);
    auto sceneX = [](QQuickItem* item) { return item->mapToScene(QPointF(0, 0)).x(); };
    // The panel itself is mirrored: the tools on the right, the settings on their left...
    EXPECT_GT(sceneX(In(panel, "ToolList")), sceneX(In(panel, "Settings")));
    // ...but the page is not: left places on the left, top above bottom.
    Shot("edit-panel-arabic");
    EXPECT_LT(sceneX(In(panel, "AtTopLeft")), sceneX(In(panel, "AtTopCenter")));
    EXPECT_LT(sceneX(In(panel, "AtTopCenter")), sceneX(In(panel, "AtTopRight")));
    EXPECT_LT(sceneX(In(panel, "AtBottomLeft")), sceneX(In(panel, "AtBottomRight")));
    EXPECT_EQ(sceneX(In(panel, "AtTopLeft")), sceneX(In(panel, "AtBottomLeft")));
    EXPECT_LT(In(panel, "AtTopLeft")->mapToScene(QPointF()).y(), In(panel, "AtBottomLeft")->mapToScene(QPointF()).y());
    Click(In(panel, "AtBottomLeft"));
    EXPECT_EQ(reader.Edit()->GetStampPosition(), PageEditOptions::StampPosition::BottomLeft);
    // The number boxes' text keeps clear of their spinner buttons, which move to the left.
    QQuickItem* size = In(panel, "StampFontSize");
    QQuickItem* digits = FindItems(size, QStringLiteral("numberText")).front();
    QQuickItem* more = FindItems(size, QStringLiteral("PART_IncreaseButton")).front();
    const QRectF text = digits->mapRectToScene(QRectF(0, 0, digits->width(), digits->height()));
    const QRectF button = more->mapRectToScene(QRectF(0, 0, more->width(), more->height()));
    EXPECT_LT(button.right(), text.left());
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
