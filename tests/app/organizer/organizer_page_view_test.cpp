// The organizer's view offscreen over its real model and the real worker, driven by real pointer and key
// input: the gestures on the card list (selection, drags with their drop line, releases off the cards, the
// right button, the edit flyouts' tool), the keys, the groups and buttons that follow the model's state, and
// a 500-page source whose list makes cards and thumbnails only around what it shows. Any QML warning fails a
// test. With FOLVARY_SHOTS set to a folder, the tests save screenshots there (in the dark theme with
// FOLVARY_SHOTS_THEME=dark).
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlListReference>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/organizer/organizer_page_view_model.h"
#include "app/reader/reader_test_support.h"
#include "app/worker/pdf_worker_async.h"
#include "core/async.h"
#include "engine/engine_fixtures.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "ui/shell/fake_dialog_service.h"
#include "ui/shell/shell_test_support.h"
#include "ui/shell/shell_view_model.h"
#include "ui/shell/vantle_context.h"
#include "ui/support/qml_test.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using pdfengine::testing::ThirdPartyFixture;
using vantle::testing::RunToolChecked;

QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

class OrganizerPageViewTest : public vantle::testing::QmlTest {
protected:
    void SetUp() override {
        UseProgramStyle();
        QmlTest::SetUp();
        if (IsSkipped()) return;
        UseShotTheme(QStringLiteral("#D63B3B"));
        context_ = VantleContext::Create(module_, dir_.Path().string());
        context_->SetDialogs(dialogs_);
        LoadProductTexts();
        shell_ = std::make_unique<ShellViewModel>(context_.get());
        worker_ = PdfWorkerClient::Create(processes_.Starter());
        organizer_ = std::make_unique<OrganizerPageViewModel>(context_.get(), worker_, nullptr);
    }
    void TearDown() override {
        view_.reset();
        if (organizer_) WaitFor(organizer_->Clear());
        organizer_.reset();
        if (worker_) WaitFor(DisposeAsync(worker_));
        shell_.reset();
        if (context_) context_->Dispose();
        if (qEnvironmentVariable("FOLVARY_SHOTS_THEME") == QLatin1String("dark")) UseLightTheme(QStringLiteral("#D63B3B"));
        QmlTest::TearDown();
    }

    void Show(QSize size) {
        window_ = qobject_cast<QQuickWindow*>(
            LoadText("import QtQuick.Controls\nimport Vantle.Theme\nApplicationWindow { font: Theme.uiFont }"));
        ASSERT_NE(window_, nullptr);
        window_->resize(size);
        window_->show();
        QQmlComponent component(&Engine(),
                                QUrl(QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/organizer/OrganizerPageView.qml")));
        view_.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(organizer_.get())}})));
        ASSERT_NE(view_, nullptr) << component.errorString().toStdString();
        view_->setParentItem(window_->contentItem());
        view_->setSize(QSizeF(size));
        Settle();
    }
    // Events (items the list lets go are deleted too), then a frame, then events.
    void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (window_) window_->grabWindow();
        }
        QCoreApplication::processEvents();
    }
    void WaitForThumbnails() {
        Settle();
        ASSERT_TRUE(WaitUntil([&] { return !organizer_->ThumbnailsRunning(); }));
        Settle();
    }
    // A named part of the view; the ribbon tabs not shown are searched too.
    QQuickItem* Part(const char* name) const {
        QList<QQuickItem*> found = FindItems(view_.get(), QString::fromLatin1(name));
        if (found.isEmpty()) {
            const QList<QQuickItem*> tabs = FindItems(view_.get(), QStringLiteral("RibbonTabs"));
            if (tabs.isEmpty()) return nullptr;
            QQmlListReference bodies(tabs.front(), "ribbonBodies");
            for (qsizetype i = 0; i < bodies.count() && found.isEmpty(); ++i)
                found = FindItems(qobject_cast<QQuickItem*>(bodies.at(i)), QString::fromLatin1(name));
        }
        return found.isEmpty() ? nullptr : found.front();
    }
    void Add(const fs::path& file) { ASSERT_TRUE(WaitFor(organizer_->AddFilesAsync({Q(file)}, false))); }
    fs::path Manual() {
        const fs::path file = dir_.Path() / "manual.pdf";
        if (!fs::exists(file)) fs::copy_file(ThirdPartyFixture("debian/fontconfig-user.pdf"), file);
        return file;
    }
    // The list's cells that show a card, by the card's index.
    std::map<int, QQuickItem*> Cells() const {
        std::map<int, QQuickItem*> cells;
        auto* content = Part("Cards")->property("contentItem").value<QQuickItem*>();
        for (QQuickItem* child : content->childItems()) {
            auto* page = qobject_cast<OrganizerPage*>(child->property("page").value<QObject*>());
            if (page != nullptr && child->isVisible()) cells[page->Position() - 1] = child;
        }
        return cells;
    }
    // A point of the card at the index in window coordinates: at a fraction of its width, halfway down.
    QPoint CardPoint(int index, double fraction) {
        QQuickItem* card = Cells().at(index)->property("card").value<QQuickItem*>();
        return card->mapToScene(QPointF(card->width() * fraction, card->height() / 2)).toPoint();
    }
    // The 1-based positions of the selected cards.
    std::set<int> Selected() const {
        std::set<int> selected;
        for (int i = 0; i < organizer_->PageCount(); ++i)
            if (organizer_->PageAt(i)->IsSelected()) selected.insert(i + 1);
        return selected;
    }
    // The source page numbers (1-based) of the cards in order.
    std::vector<int> Order() const {
        std::vector<int> order;
        for (int i = 0; i < organizer_->PageCount(); ++i) order.push_back(organizer_->PageAt(i)->Page() + 1);
        return order;
    }
    int DropTarget() const {
        for (int i = 0; i < organizer_->PageCount(); ++i)
            if (organizer_->PageAt(i)->IsDropTarget()) return i;
        return -1;
    }
    void Shoot(const QString& name) {
        Settle();
        SaveShot(window_, QStringLiteral("organizer-") + name);
    }

    vantle::testing::TempDir dir_;
    std::shared_ptr<vantle::testing::TestModule> module_ = std::make_shared<vantle::testing::TestModule>();
    std::shared_ptr<vantle::testing::FakeDialogService> dialogs_ =
        std::make_shared<vantle::testing::FakeDialogService>();
    std::unique_ptr<VantleContext> context_;
    std::unique_ptr<ShellViewModel> shell_;
    WorkerProcesses processes_;
    std::shared_ptr<PdfWorkerClient> worker_;
    std::unique_ptr<OrganizerPageViewModel> organizer_;
    QQuickWindow* window_ = nullptr;
    std::unique_ptr<QQuickItem> view_;
};

// Where a pointer step goes.
struct Target {
    enum Kind { Card, Offset, Ribbon, Summary, Gap } kind = Card;
    int card = 0;            // Card: the card's index; Gap: the card whose right-hand gap
    double fraction = 0.5;   // Card: across the card's width
    int dx = 0, dy = 0;      // Offset: from the press point
};
Target At(int card, double fraction = 0.5) {
    return {Target::Card, card, fraction};
}
Target By(int dx, int dy) {
    return {Target::Offset, 0, 0.5, dx, dy};
}
Target Over(Target::Kind kind, int card = 0) {
    return {kind, card, 0.5};
}

struct GestureCase {
    const char* name;
    // The selection before (1-based positions, clicked in this order; the last is the range anchor).
    std::vector<int> before;
    Target press;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;  // held from the press to the release
    Qt::MouseButton button = Qt::LeftButton;
    std::vector<Target> moves;
    std::set<int> afterPress;
    int dropTarget = -1;  // the card marked after the moves; -1 none
    bool dragCursor = false;
    std::set<int> after;
    std::vector<int> order;  // the source pages in order at the end; empty: unchanged
};

TEST_F(OrganizerPageViewTest, PointerGesturesSelectDragAndDropAsTheTableSays) {
    Show(QSize(1000, 1400));
    Add(Manual());
    ASSERT_EQ(organizer_->PageCount(), 15);
    Settle();
    ASSERT_EQ(Cells().size(), 15u);
    const auto start = organizer_->State();
    std::vector<int> unchanged(15);
    for (int i = 0; i < 15; ++i) unchanged[static_cast<std::size_t>(i)] = i + 1;
    auto moved = [&](std::vector<int> pages, int to) {
        std::vector<int> rest;
        for (int p : unchanged)
            if (std::find(pages.begin(), pages.end(), p) == pages.end()) rest.push_back(p);
        rest.insert(rest.begin() + to, pages.begin(), pages.end());
        return rest;
    };

    const std::vector<GestureCase> cases = {
        {"plain press on a selected card keeps all, release selects it alone", {1, 2, 3}, At(1), {}, Qt::LeftButton,
         {}, {1, 2, 3}, -1, false, {2}, {}},
        {"dragging a selected card moves the whole selection", {1, 2, 3}, At(1), {}, Qt::LeftButton,
         {By(10, 0), At(5, 0.75)}, {1, 2, 3}, 6, true, {4, 5, 6}, moved({1, 2, 3}, 3)},
        {"Control-press toggles at once, release changes nothing", {1}, At(2), Qt::ControlModifier, Qt::LeftButton,
         {}, {1, 3}, -1, false, {1, 3}, {}},
        {"Meta-press toggles too", {1, 4}, At(3), Qt::MetaModifier, Qt::LeftButton, {}, {1}, -1, false, {1}, {}},
        {"Shift-press selects the range from the anchor", {2}, At(4), Qt::ShiftModifier, Qt::LeftButton, {},
         {2, 3, 4, 5}, -1, false, {2, 3, 4, 5}, {}},
        {"a move of 5 starts no drag", {}, At(0), {}, Qt::LeftButton, {By(5, 0)}, {1}, -1, false, {1}, {}},
        {"a move of 3 and 3 starts one", {}, At(0), {}, Qt::LeftButton, {By(3, 3)}, {1}, 1, true, {1}, {}},
        {"the right half of the card at 2 marks the card at 3", {1}, At(0), {}, Qt::LeftButton,
         {By(10, 0), At(2, 0.75)}, {1}, 3, true, {3}, moved({1}, 2)},
        {"the left half of the card at 2 marks that card", {5}, At(4), {}, Qt::LeftButton,
         {By(10, 0), At(2, 0.25)}, {5}, 2, true, {3}, moved({5}, 2)},
        {"the right half of the last card marks none and drops at the end", {1}, At(0), {}, Qt::LeftButton,
         {By(10, 0), At(14, 0.75)}, {1}, -1, true, {15}, moved({1}, 14)},
        {"a release over the ribbon drops at the end", {2}, At(1), {}, Qt::LeftButton,
         {By(10, 0), Over(Target::Ribbon)}, {2}, -1, true, {15}, moved({2}, 14)},
        {"a release over the summary bar drops at the end", {2}, At(1), {}, Qt::LeftButton,
         {By(10, 0), Over(Target::Summary)}, {2}, -1, true, {15}, moved({2}, 14)},
        {"a release over a gap between cards drops at the end", {2}, At(1), {}, Qt::LeftButton,
         {By(10, 0), Over(Target::Gap, 6)}, {2}, -1, true, {15}, moved({2}, 14)},
        {"a drag after a Control-press moves the remaining selection", {1, 2, 3}, At(1), Qt::ControlModifier,
         Qt::LeftButton, {By(10, 0), At(14, 0.75)}, {1, 3}, -1, true, {14, 15}, moved({1, 3}, 13)},
        {"with nothing selected a drag only clears its marks", {1}, At(0), Qt::ControlModifier, Qt::LeftButton,
         {By(10, 0), At(3, 0.25)}, {}, 3, true, {}, {}},
        {"the right button neither selects nor drags", {1}, At(2), {}, Qt::RightButton, {By(20, 0)}, {1}, -1, false,
         {1}, {}},
        {"a press off every card clears the selection", {1, 2}, Over(Target::Gap, 1), {}, Qt::LeftButton, {}, {}, -1,
         false, {}, {}},
    };

    for (const GestureCase& c : cases) {
        SCOPED_TRACE(c.name);
        organizer_->Restore(start);
        organizer_->SelectNone();
        for (std::size_t i = 0; i < c.before.size(); ++i)
            organizer_->Click(organizer_->PageAt(c.before[i] - 1), i > 0, false);
        Settle();
        QPoint pressPoint;
        auto point = [&](const Target& target) {
            switch (target.kind) {
            case Target::Card: return CardPoint(target.card, target.fraction);
            case Target::Offset: return pressPoint + QPoint(target.dx, target.dy);
            case Target::Ribbon: return Part("Ribbon")->mapToScene(QPointF(300, 20)).toPoint();
            case Target::Summary: return Part("SummaryBar")->mapToScene(QPointF(300, 10)).toPoint();
            case Target::Gap: {
                // Between the card and the one after it in its row.
                QQuickItem* cell = Cells().at(target.card);
                return cell->mapToScene(QPointF(cell->width() - 2, cell->height() / 2)).toPoint();
            }
            }
            return QPoint();
        };
        pressPoint = point(c.press);
        QTest::mousePress(window_, c.button, c.modifiers, pressPoint);
        Settle();
        EXPECT_EQ(Selected(), c.afterPress);
        for (const Target& move : c.moves) {
            QTest::mouseMove(window_, point(move));
            Settle();
        }
        EXPECT_EQ(DropTarget(), c.dropTarget);
        EXPECT_EQ(Part("CardPointer")->cursor().shape() == Qt::DragMoveCursor, c.dragCursor);
        if (c.dropTarget >= 0 && std::string(c.name).starts_with("the right half of the card at 2"))
            Shoot(QStringLiteral("dropline"));
        QTest::mouseRelease(window_, c.button, c.modifiers, c.moves.empty() ? pressPoint : point(c.moves.back()));
        Settle();
        EXPECT_EQ(DropTarget(), -1);
        EXPECT_NE(Part("CardPointer")->cursor().shape(), Qt::DragMoveCursor);
        EXPECT_EQ(Selected(), c.after);
        EXPECT_EQ(Order(), c.order.empty() ? unchanged : c.order);
    }

    // Opening the flyout tagged "4" switches the shared edit settings to the watermark before it shows.
    organizer_->Edit()->SetToolIndex(0);
    organizer_->SetRibbonTab(2);
    Settle();
    QQuickItem* watermark = Part("WatermarkButton");
    ASSERT_NE(watermark, nullptr);
    QObject* flyout = watermark->property("flyout").value<QObject*>();
    ASSERT_NE(flyout, nullptr);
    // Its panel is made when it first opens.
    EXPECT_TRUE(FindItems(flyout->property("contentItem").value<QQuickItem*>(), QStringLiteral("WatermarkSection"))
                    .isEmpty());
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier,
                      watermark->mapToScene(QPointF(watermark->width() / 2, watermark->height() / 2)).toPoint());
    Settle();
    EXPECT_TRUE(flyout->property("visible").toBool());
    EXPECT_EQ(organizer_->Edit()->ToolIndex(), 4);
    // The flyout holds the shared edit panel on the watermark, with the organizer's scope as a sentence.
    auto* panelContent = flyout->property("contentItem").value<QQuickItem*>();
    auto visibleIn = [&](const char* name) {
        const QList<QQuickItem*> found = FindItems(panelContent, QString::fromLatin1(name));
        return !found.isEmpty() && found.front()->isVisible();
    };
    EXPECT_TRUE(visibleIn("WatermarkSection"));
    EXPECT_FALSE(visibleIn("CropSection"));
    EXPECT_TRUE(visibleIn("ScopeText"));
    EXPECT_FALSE(visibleIn("ScopeChoice"));
    Shoot(QStringLiteral("flyout"));
}

// Each key of the view runs its command while the focus is inside the view.
TEST_F(OrganizerPageViewTest, KeysRunTheirCommands) {
    Show(QSize(1000, 900));
    Add(Manual());
    ASSERT_EQ(organizer_->PageCount(), 15);
    Settle();
    // A press on a card puts the focus into the view.
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, CardPoint(1, 0.5));
    Settle();
    ASSERT_TRUE(view_->hasActiveFocus());
    ASSERT_EQ(Selected(), std::set<int>{2});

    struct KeyCase {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<bool()> holds;
    };
    auto order = [&](std::vector<int> pages) { return Order() == pages; };
    std::vector<int> all(15);
    for (int i = 0; i < 15; ++i) all[static_cast<std::size_t>(i)] = i + 1;
    auto with = [&](std::vector<int> head) {
        std::vector<int> pages = head;
        for (int p = static_cast<int>(head.size()) + 1; p <= 15; ++p) pages.push_back(p);
        return pages;
    };
    const std::vector<KeyCase> cases = {
        {"Ctrl+Right moves the selection later", Qt::Key_Right, Qt::ControlModifier,
         [&] { return order(with({1, 3, 2})) && Selected() == std::set<int>{3}; }},
        {"Ctrl+Left moves it back", Qt::Key_Left, Qt::ControlModifier, [&] { return order(all); }},
        {"Ctrl+D duplicates it", Qt::Key_D, Qt::ControlModifier, [&] { return organizer_->PageCount() == 16; }},
        {"Ctrl+Z undoes that", Qt::Key_Z, Qt::ControlModifier, [&] { return organizer_->PageCount() == 15; }},
        {"Ctrl+Y redoes it", Qt::Key_Y, Qt::ControlModifier, [&] { return organizer_->PageCount() == 16; }},
        {"Delete deletes the selection", Qt::Key_Delete, Qt::NoModifier,
         [&] { return organizer_->PageCount() == 15 && !organizer_->HasSelection(); }},
        {"Ctrl+A selects all", Qt::Key_A, Qt::ControlModifier, [&] { return Selected().size() == 15; }},
        {"Ctrl+R turns right", Qt::Key_R, Qt::ControlModifier, [&] { return organizer_->PageAt(14)->Turns() == 1; }},
        {"Ctrl+Shift+R turns left", Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier,
         [&] { return organizer_->PageAt(14)->Turns() == 0; }},
        {"Escape selects none", Qt::Key_Escape, Qt::NoModifier, [&] { return Selected().empty(); }},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::keyClick(window_, c.key, c.modifiers);
        Settle();
        EXPECT_TRUE(c.holds());
    }
}

// The ribbon's groups and buttons follow the model: nothing but adding and undo without pages, the
// selection's buttons only with a selection; the summary bar and the list only with pages; the collapsed
// ribbon's arrow.
TEST_F(OrganizerPageViewTest, GroupsFollowPagesSelectionAndSaving) {
    Show(QSize(1200, 900));
    const std::vector<const char*> pageParts = {"SelectionGroup", "RotateGroup", "PagesGroup", "InsertGroup",
                                                "ArrangeGroup", "PageSizeGroup", "StampsGroup", "SaveAsButton",
                                                "SplitButton"};
    const std::vector<const char*> selectionParts = {"ExtractButton", "DeleteButton", "DuplicateButton",
                                                     "MoveLeftButton", "MoveRightButton"};
    const std::vector<const char*> alwaysParts = {"AddFilesButton", "HomeUndoGroup", "EditUndoGroup"};
    auto enabled = [&](const char* name) {
        QQuickItem* item = Part(name);
        EXPECT_NE(item, nullptr) << name;
        return item != nullptr && item->isEnabled();
    };
    auto check = [&](bool pages, bool selection) {
        for (const char* name : pageParts) EXPECT_EQ(enabled(name), pages) << name;
        for (const char* name : selectionParts) EXPECT_EQ(enabled(name), selection) << name;
        for (const char* name : alwaysParts) EXPECT_TRUE(enabled(name)) << name;
        EXPECT_EQ(Part("SummaryBar")->isVisible(), pages);
        EXPECT_EQ(Part("Scroller")->isVisible(), pages);
        EXPECT_EQ(Part("EmptyState")->isVisible(), !pages);
    };
    {
        SCOPED_TRACE("no pages");
        check(false, false);
        Shoot(QStringLiteral("empty"));
    }
    // Files other than PDF files dropped on the page add nothing.
    const fs::path text = dir_.Path() / "notes.txt";
    std::ofstream(text) << "not a PDF";
    const fs::path picture = dir_.Path() / "scan.png";
    fs::copy_file(Manual(), picture);
    EXPECT_FALSE(WaitFor(organizer_->HandleFilesDroppedAsync({Q(text), Q(picture)})));
    EXPECT_EQ(organizer_->PageCount(), 0);
    EXPECT_TRUE(Part("EmptyState")->isVisible());
    Add(Manual());
    Settle();
    {
        SCOPED_TRACE("pages, no selection");
        check(true, false);
    }
    organizer_->Click(organizer_->PageAt(0), false, false);
    Settle();
    {
        SCOPED_TRACE("a selection");
        check(true, true);
        EXPECT_EQ(Part("SummaryText")->property("text").toString(), QStringLiteral("15 pages from 1 file · 1 selected"));
    }
    // The split flyout opens below its button; its choices are the model's.
    QQuickItem* split = Part("SplitButton");
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier,
                      split->mapToScene(QPointF(split->width() / 2, split->height() / 2)).toPoint());
    Settle();
    auto* splitFlyout = split->property("flyout").value<QObject*>();
    ASSERT_TRUE(splitFlyout->property("visible").toBool());
    auto* flyoutContent = splitFlyout->property("contentItem").value<QQuickItem*>();
    const QList<QQuickItem*> eachFound = FindItems(flyoutContent, QStringLiteral("SplitEachPage"));
    const QList<QQuickItem*> everyFound = FindItems(flyoutContent, QStringLiteral("SplitEveryN"));
    ASSERT_EQ(eachFound.size(), 1);
    ASSERT_EQ(everyFound.size(), 1);
    QQuickItem* each = eachFound.front();
    EXPECT_TRUE(everyFound.front()->property("checked").toBool());
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier, each->mapToScene(QPointF(12, each->height() / 2)).toPoint());
    Settle();
    EXPECT_TRUE(organizer_->SplitEachPage());
    Shoot(QStringLiteral("split"));
    QTest::keyClick(window_, Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(splitFlyout->property("visible").toBool());

    // Save as waits while the model writes.
    dialogs_->fileToSave = Q(dir_.Path() / "out.pdf");
    auto* save = organizer_->SaveAsCommand();
    save->Execute();
    ASSERT_TRUE(organizer_->IsBusy());
    window_->grabWindow();
    EXPECT_FALSE(enabled("SaveAsButton"));
    EXPECT_TRUE(enabled("ExtractButton"));
    EXPECT_TRUE(Part("BusyNotice")->isVisible());
    ASSERT_TRUE(WaitUntil([&] { return !organizer_->IsBusy(); }));
    Settle();
    EXPECT_TRUE(enabled("SaveAsButton"));
    EXPECT_FALSE(Part("BusyNotice")->isVisible());

    // The toggle's arrow follows the collapsed ribbon.
    EXPECT_TRUE(Part("collapseArrow")->isVisible());
    QQuickItem* toggle = Part("RibbonToggleButton");
    QTest::mouseClick(window_, Qt::LeftButton, Qt::NoModifier,
                      toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2)).toPoint());
    Settle();
    EXPECT_TRUE(organizer_->RibbonCollapsed());
    EXPECT_TRUE(Part("expandArrow")->isVisible());
    EXPECT_FALSE(Part("collapseArrow")->isVisible());
}

// The card template: a blank page says so on a white sheet, a turned page carries the turn badge at the
// sheet's top right, an edited one the edit badge at its top left; the picture is the model's thumbnail.
TEST_F(OrganizerPageViewTest, CardsShowBlankTurnedAndEditedPages) {
    Show(QSize(1000, 800));
    const fs::path longName = dir_.Path() / "quarterly-report-of-the-regional-office.pdf";
    fs::copy_file(Manual(), longName);
    Add(longName);
    organizer_->Click(organizer_->PageAt(1), false, false);
    organizer_->InsertBlank();  // after the selection: position 3
    organizer_->Click(organizer_->PageAt(0), false, false);
    organizer_->RotateRight();
    organizer_->Click(organizer_->PageAt(3), false, false);
    organizer_->Edit()->SetToolIndex(2);
    ASSERT_TRUE(WaitFor(organizer_->ApplyEditAsync()));
    organizer_->SelectNone();
    WaitForThumbnails();
    ASSERT_TRUE(organizer_->PageAt(2)->IsBlank());
    ASSERT_TRUE(organizer_->PageAt(3)->IsEdited());

    const auto cells = Cells();
    auto shown = [&](int index, const char* part) {
        const QList<QQuickItem*> found = FindItems(cells.at(index), QString::fromLatin1(part));
        return !found.isEmpty() && found.front()->isVisible();
    };
    struct Row {
        int index;
        bool blank, turned, edited;
    };
    for (const Row& row : {Row{0, false, true, false}, Row{1, false, false, false}, Row{2, true, false, false},
                           Row{3, false, false, true}}) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(shown(row.index, "blankText"), row.blank);
        EXPECT_EQ(shown(row.index, "turnBadge"), row.turned);
        EXPECT_EQ(shown(row.index, "editBadge"), row.edited);
        EXPECT_EQ(organizer_->PageAt(row.index)->Thumbnail().isNull(), row.blank);
    }
    // The turned card's sheet is landscape; its badge overhangs the sheet's top right corner by 8.
    QQuickItem* sheet = FindItems(cells.at(0), QStringLiteral("sheetthumb")).front();
    QQuickItem* badge = FindItems(cells.at(0), QStringLiteral("turnBadge")).front();
    EXPECT_LT(sheet->height(), sheet->width());
    EXPECT_DOUBLE_EQ(badge->x() + badge->width(), sheet->width() + 8);
    EXPECT_DOUBLE_EQ(badge->y(), -8);
    // A label too long for the card is cut with an ellipsis.
    QQuickItem* label = FindItems(cells.at(1), QStringLiteral("cardLabel")).front();
    EXPECT_TRUE(label->property("truncated").toBool());
    Shoot(QStringLiteral("cards"));
}

// 500 cards: the list makes cells only for the rows in view and one row either side, the model draws
// thumbnails only for the cards in view and a screen around them, and however far the list scrolls, no more
// thumbnails are kept than the model's bound.
TEST_F(OrganizerPageViewTest, FiveHundredCardsMakeCellsAndThumbnailsOnlyAroundTheView) {
    const fs::path manual = Manual();
    const fs::path big = dir_.Path() / "big.pdf";
    std::vector<std::string> arguments{"qpdf", "--empty", "--pages"};
    for (int left = 500; left > 0; left -= 15) {
        arguments.push_back(manual.string());
        arguments.push_back(left >= 15 ? "1-z" : "1-" + std::to_string(left));
    }
    arguments.insert(arguments.end(), {"--", big.string()});
    RunToolChecked(arguments);
    ASSERT_EQ(RunToolChecked({"qpdf", "--show-npages", big.string()}), "500\n");

    Show(QSize(1000, 900));
    Add(big);
    ASSERT_EQ(organizer_->PageCount(), 500);
    WaitForThumbnails();

    QQuickItem* list = Part("Cards");
    const int columns = static_cast<int>(list->width() / 176);
    const double rowHeight = list->property("cellHeight").toDouble();
    ASSERT_GT(columns, 0);
    ASSERT_GT(rowHeight, 200);
    const int rowsInView = static_cast<int>(std::ceil(list->height() / rowHeight)) + 1;
    auto check = [&](const char* where) -> std::tuple<int, int, int, int> {
        SCOPED_TRACE(where);
        const auto cells = Cells();
        // The rows in view, and the cache of one row above and below.
        EXPECT_LE(static_cast<int>(cells.size()), (rowsInView + 2) * columns);
        // The cards in view: those whose cell meets the list's visible area.
        int first = 500, last = -1;
        for (const auto& [index, cell] : cells) {
            const QPointF top = cell->mapToItem(list, QPointF(0, 0));
            if (top.y() + cell->height() > 0 && top.y() < list->height()) {
                first = std::min(first, index);
                last = std::max(last, index);
            }
        }
        EXPECT_LE(first, last);
        const int screen = last - first + 1;
        int drawn = 0;
        for (int i = 0; i < 500; ++i) {
            const bool has = !organizer_->PageAt(i)->Thumbnail().isNull();
            drawn += has ? 1 : 0;
            if (i >= first && i <= last) {
                EXPECT_TRUE(has) << i;
            }
        }
        return std::tuple(first, last, screen, drawn);
    };
    {
        const auto [first, last, screen, drawn] = check("at the top");
        EXPECT_EQ(first, 0);
        // Drawn: the cards in view and a screen after them, nothing further.
        for (int i = last + screen + 1; i < 500; ++i) EXPECT_TRUE(organizer_->PageAt(i)->Thumbnail().isNull()) << i;
        EXPECT_LE(drawn, 2 * screen);
    }
    // Down to the end in steps of a screen, so that every card is drawn once on the way.
    for (int step = 0; step < 200; ++step) {
        const double bottom = list->property("contentHeight").toDouble() + list->property("originY").toDouble() -
                              list->height() + 12;
        const double y = std::min(bottom, list->property("contentY").toDouble() + list->height());
        list->setProperty("contentY", y);
        WaitForThumbnails();
        if (y >= bottom) break;
    }
    {
        const auto [first, last, screen, drawn] = check("at the end");
        EXPECT_EQ(last, 499);
        EXPECT_LE(drawn, 3 * screen + OrganizerPageViewModel::MaxOffscreenThumbnails);
        EXPECT_TRUE(organizer_->PageAt(0)->Thumbnail().isNull());
    }
}

// Over any other model the view shows its empty frame and ignores pointer input and keys, without a warning.
TEST_F(OrganizerPageViewTest, AnotherModelLeavesTheViewInert) {
    window_ = qobject_cast<QQuickWindow*>(
        LoadText("import QtQuick.Controls\nimport Vantle.Theme\nApplicationWindow { font: Theme.uiFont }"));
    ASSERT_NE(window_, nullptr);
    window_->resize(QSize(900, 700));
    window_->show();
    QObject other;
    QQmlComponent component(&Engine(),
                            QUrl(QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/organizer/OrganizerPageView.qml")));
    view_.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&other)}})));
    ASSERT_NE(view_, nullptr) << component.errorString().toStdString();
    view_->setParentItem(window_->contentItem());
    view_->setSize(QSizeF(900, 700));
    Settle();
    EXPECT_EQ(view_->property("vm").value<QObject*>(), nullptr);
    const QPoint middle(450, 500);
    QTest::mousePress(window_, Qt::LeftButton, Qt::NoModifier, middle);
    QTest::mouseMove(window_, middle + QPoint(40, 0));
    QTest::mouseRelease(window_, Qt::LeftButton, Qt::NoModifier, middle + QPoint(40, 0));
    view_->forceActiveFocus();
    QTest::keyClick(window_, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window_, Qt::Key_Delete);
    Settle();
    view_.reset();
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
