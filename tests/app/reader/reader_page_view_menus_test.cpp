// The reader page's menus over a real reader and worker, offscreen, driven by real pointer input: the tab
// strip's menu for pinned and unpinned tabs and a tab in the program's temp folder, the middle click that
// closes a tab, a tab closed before its menu opens; the page menu's entries with nothing, text, an own text
// box and a form field selected, and its height; the right press that makes the pressed page the selection
// (in the thumbnail list too) unless it is already part of it; the busy callout and the View tab's New
// window. Any QML warning fails a test.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <map>
#include <string_view>

#include "app/reader/pdf_page_view_model.h"
#include "app/reader/pdf_tab_view_model.h"
#include "app/reader/reader_page_view.h"
#include "app/reader/reader_page_view_model.h"
#include "app/reader/reader_test_support.h"
#include "app/reader/reader_view_fixture.h"
#include "app/reader/virtual_page_stack.h"
#include "app/worker/pdf_worker_async.h"
#include "core/async.h"
#include "core/settings/app_settings.h"
#include "engine/engine_fixtures.h"
#include "engine/pdf_mark.h"
#include "support/form_pdf.h"
#include "support/temp_dir.h"
#include "ui/shell/qobject_list_model.h"
#include "ui/shell/shell_test_support.h"
#include "ui/shell/vantle_context.h"
#include "ui/support/qml_test.h"
#include "ui/themes/theme_manager.h"
#include "ui/themes/theme_resources.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using pdfengine::testing::ThirdPartyFixture;

// One entry of an open menu as the user sees it.
struct Entry {
    std::string Text;
    bool Enabled = false;
    std::string Icon;
    std::string Hint;
};

class ReaderMenusTest : public ReaderViewTest {
protected:
    ReaderPageView* Show(QSize size = QSize(1100, 800)) { return ReaderViewFixture::Show(*reader_, size); }
    // The tab strip's menu, or the page or thumbnail menu built as its first opening builds it.
    QObject* Menu(const char* name) const {
        return name == std::string_view("TabMenu") ? view_->findChild<QObject*>(QString::fromLatin1(name))
                                                    : ContextMenu(name);
    }
    fs::path Copy(const std::string& fixture, const std::string& name, const fs::path& folder = {}) {
        const fs::path target = (folder.empty() ? dir_.Path() : folder) / name;
        fs::create_directories(target.parent_path());
        fs::copy_file(ThirdPartyFixture(fixture), target, fs::copy_options::overwrite_existing);
        return target;
    }
    PdfTabViewModel* Open(const fs::path& file) { return ReaderViewFixture::Open(*reader_, file); }

    // The strip item of the tab, and a point in it (window coordinates).
    QQuickItem* TabItem(PdfTabViewModel* tab) const {
        for (QQuickItem* item : FindItems(view_.get(), QStringLiteral("docTab"))) {
            if (item->property("item").value<QObject*>() == tab) return item;
        }
        return nullptr;
    }
    QPoint TabPoint(PdfTabViewModel* tab) const {
        QQuickItem* item = TabItem(tab);
        EXPECT_NE(item, nullptr);
        return item ? item->mapToScene(QPointF(16, item->height() / 2)).toPoint() : QPoint();
    }
    void Press(QPoint point, Qt::MouseButton button) {
        QTest::mousePress(window_, button, Qt::NoModifier, point);
        QTest::mouseRelease(window_, button, Qt::NoModifier, point);
        Settle();
    }
    static bool IsOpen(QObject* menu) { return menu && menu->property("opened").toBool(); }
    void CloseMenu(QObject* menu) {
        QMetaObject::invokeMethod(menu, "close");
        Settle();
    }
    // The shown entries of a menu, separators as "-".
    static std::vector<Entry> Entries(QObject* menu) {
        std::vector<Entry> entries;
        const int count = menu->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            if (!item || !item->isVisible() || item->height() <= 0) continue;
            if (QString::fromLatin1(item->metaObject()->className()).contains(QLatin1String("Separator"))) {
                entries.push_back({"-", false, "", ""});
                continue;
            }
            entries.push_back({item->property("text").toString().toStdString(), item->isEnabled(),
                               QQmlProperty::read(item, QStringLiteral("icon.name")).toString().toStdString(),
                               item->property("keyHint").toString().toStdString()});
        }
        return entries;
    }
    // The shown item of a menu with that text.
    static QQuickItem* EntryItem(QObject* menu, const std::string& text) {
        const int count = menu->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            if (item && item->isVisible() && item->property("text").toString().toStdString() == text) return item;
        }
        return nullptr;
    }
    static std::vector<std::string> Texts(QObject* menu) {
        std::vector<std::string> texts;
        for (const Entry& entry : Entries(menu)) texts.push_back(entry.Text);
        return texts;
    }
    static Entry Find(QObject* menu, const std::string& text) {
        for (const Entry& entry : Entries(menu)) {
            if (entry.Text == text) return entry;
        }
        std::string shown;
        for (const Entry& entry : Entries(menu)) shown += entry.Text + "|";
        ADD_FAILURE() << "no entry " << text << " in " << shown;
        return {};
    }
    // A point of the page's sheet (window coordinates) at page view coordinates; the page is shown first.
    QPoint PagePoint(int index, QPointF at) {
        reader_->SelectedDocument()->GoToPage(index + 1);
        Settle();
        auto* stack = qobject_cast<VirtualPageStack*>(Part("PageItems"));
        QQuickItem* sheet = stack ? stack->SheetAt(index) : nullptr;
        EXPECT_NE(sheet, nullptr);
        return sheet ? sheet->mapToScene(at).toPoint() : QPoint();
    }
    // The middle of the page's thumbnail (window coordinates), the thumbnail shown first.
    QPoint ThumbPoint(int index) {
        QQuickItem* list = Part("Thumbnails");
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 4));
        Settle();
        auto* content = list->property("contentItem").value<QQuickItem*>();
        for (QQuickItem* child : content->childItems()) {
            auto* page = qobject_cast<PdfPageViewModel*>(child->property("page").value<QObject*>());
            if (page && page->Index() == index)
                return child->mapToScene(QPointF(child->width() / 2, child->height() / 2)).toPoint();
        }
        ADD_FAILURE() << "no thumbnail " << index;
        return {};
    }
    QList<int> ThumbnailRows() const {
        QList<int> rows;
        for (const QModelIndex& index : View()->ThumbnailSelection()->selectedIndexes())
            rows.append(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    void SelectThumbnails(const QList<int>& rows) {
        QItemSelectionModel* selection = View()->ThumbnailSelection();
        selection->clearSelection();
        for (int row : rows)
            selection->select(selection->model()->index(row, 0), QItemSelectionModel::Select);
        Settle();
    }

};

TEST_F(ReaderMenusTest, TheTabMenuFollowsPinsAndPlacesAndAMiddleClickCloses) {
    // Tall enough for the whole menu: a menu cut by the window scrolls and hides its first entries.
    ASSERT_NE(Show(QSize(1100, 1000)), nullptr);
    PdfTabViewModel* a = Open(Copy("debian/fontconfig-user.pdf", "a.pdf"));
    PdfTabViewModel* b = Open(Copy("pdf20/Simple PDF 2.0 file.pdf", "b.pdf"));
    PdfTabViewModel* c = Open(Copy("pdf20/Simple PDF 2.0 file.pdf", "c.pdf"));
    ASSERT_TRUE(a && b && c);
    a->SetIsPinned(true);
    Settle();
    QObject* menu = Menu("TabMenu");
    ASSERT_NE(menu, nullptr);

    // The whole menu of B, in order, with its icons and shortcut texts.
    Press(TabPoint(b), Qt::RightButton);
    ASSERT_TRUE(IsOpen(menu));
    EXPECT_EQ(View()->MenuTab(), b);
    // The entries are made in code for each opening and owned by the script engine too: a collection keeps
    // them.
    Engine().collectGarbage();
    Settle();
    const std::vector<Entry> entries = Entries(menu);
    std::vector<std::string> texts;
    for (const Entry& entry : entries) texts.push_back(entry.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Save as…", "Print…", "-", "Close", "Close other tabs",
                                               "Close tabs to the right", "Close all tabs", "-",
                                               "Open in new window", "-", "Pin tab", "-", "Copy file path",
                                               "Show in folder", "Document properties"}));
    EXPECT_EQ(entries[0].Icon, "Icon.Save");
    EXPECT_EQ(entries[0].Hint, "Ctrl+S");
    EXPECT_EQ(entries[1].Icon, "Icon.Printer");
    EXPECT_EQ(entries[1].Hint, "Ctrl+P");
    EXPECT_EQ(entries[3].Hint, "Ctrl+W");
    EXPECT_EQ(entries[4].Icon, "");
    EXPECT_EQ(entries[8].Icon, "Icon.External");
    EXPECT_EQ(entries[10].Icon, "Icon.Pin");
    EXPECT_EQ(entries[14].Hint, "Ctrl+D");
    Shot("tab-menu");
    for (const Entry& entry : entries) EXPECT_TRUE(entry.Text == "-" || entry.Enabled) << entry.Text;
    CloseMenu(menu);

    // Which closing entries each tab enables, and the pin entry.
    struct Case {
        PdfTabViewModel* Tab;
        bool Others, Right, All;
        std::string Pin, PinIcon;
    };
    for (const Case& expected : {Case{a, true, true, true, "Unpin tab", "Icon.PinOff"},
                                 Case{c, true, false, true, "Pin tab", "Icon.Pin"}}) {
        Press(TabPoint(expected.Tab), Qt::RightButton);
        ASSERT_TRUE(IsOpen(menu));
        const std::string name = expected.Tab->Title().toStdString();
        EXPECT_EQ(Find(menu, "Close other tabs").Enabled, expected.Others) << name;
        EXPECT_EQ(Find(menu, "Close tabs to the right").Enabled, expected.Right) << name;
        EXPECT_EQ(Find(menu, "Close all tabs").Enabled, expected.All) << name;
        EXPECT_EQ(Find(menu, expected.Pin).Icon, expected.PinIcon) << name;
        CloseMenu(menu);
    }

    // Beside the tabs a right click opens nothing, a middle click closes nothing.
    QQuickItem* strip = Part("DocTabs");
    const QPoint beside = strip->mapToScene(QPointF(strip->width() - 20, strip->height() / 2)).toPoint();
    Press(beside, Qt::RightButton);
    EXPECT_FALSE(IsOpen(menu));
    EXPECT_EQ(View()->MenuTab(), nullptr);
    Press(beside, Qt::MiddleButton);
    EXPECT_EQ(reader_->Documents()->Count(), 3);

    // A middle click on C closes it, without a menu.
    Press(TabPoint(c), Qt::MiddleButton);
    ASSERT_TRUE(WaitUntil([&] { return reader_->Documents()->Count() == 2; }));
    Settle();
    EXPECT_FALSE(IsOpen(menu));
    EXPECT_FALSE(reader_->Documents()->Contains(c));

    // With A and B both pinned, nothing in A's menu can close a tab but Close itself.
    b->SetIsPinned(true);
    Settle();
    Press(TabPoint(a), Qt::RightButton);
    ASSERT_TRUE(IsOpen(menu));
    EXPECT_TRUE(Find(menu, "Close").Enabled);
    EXPECT_FALSE(Find(menu, "Close other tabs").Enabled);
    EXPECT_FALSE(Find(menu, "Close tabs to the right").Enabled);
    EXPECT_FALSE(Find(menu, "Close all tabs").Enabled);
    CloseMenu(menu);
}

TEST_F(ReaderMenusTest, ShowInFolderIsOffForATabInTheTempFolderAndAClosedTabGetsNoMenu) {
    ASSERT_NE(Show(), nullptr);
    PdfTabViewModel* own = Open(Copy("pdf20/Simple PDF 2.0 file.pdf", "own.pdf"));
    // Where converted documents and working copies live.
    const fs::path temp = context_->Temp().Root();
    PdfTabViewModel* converted = Open(Copy("pdf20/Simple PDF 2.0 file.pdf", "converted.pdf", temp));
    ASSERT_TRUE(own && converted);
    QObject* menu = Menu("TabMenu");

    Press(TabPoint(own), Qt::RightButton);
    ASSERT_TRUE(IsOpen(menu));
    EXPECT_TRUE(Find(menu, "Show in folder").Enabled);
    CloseMenu(menu);
    Press(TabPoint(converted), Qt::RightButton);
    ASSERT_TRUE(IsOpen(menu));
    EXPECT_FALSE(Find(menu, "Show in folder").Enabled);
    CloseMenu(menu);

    // The press notes the tab; it closes before the menu opens: no menu.
    const QPoint at = TabPoint(own);
    View()->OnTabStripPressed(QPointF(at), Qt::RightButton);
    ASSERT_EQ(View()->MenuTab(), own);
    WaitFor(reader_->Close(own));
    EXPECT_FALSE(View()->OnTabMenuOpening(QPointF(at)));
    Settle();
    EXPECT_FALSE(IsOpen(menu));
    EXPECT_EQ(menu->property("count").toInt(), 0);
}

TEST_F(ReaderMenusTest, ThePageMenuShowsTheEntriesOfWhatIsSelectedAndFitsThem) {
    ASSERT_NE(Show(QSize(1100, 1000)), nullptr);
    PdfTabViewModel* tab = Open(Copy("pdf20/Simple PDF 2.0 file.pdf", "plain.pdf"));
    ASSERT_NE(tab, nullptr);
    tab->SetZoom(1);
    Settle();
    QObject* menu = Menu("PageMenu");
    ASSERT_NE(menu, nullptr);
    const std::vector<std::string> pageGroup = {"Rotate left",
                                                "Rotate right",
                                                "-",
                                                "Duplicate",
                                                "Move earlier",
                                                "Move later",
                                                "Delete",
                                                "-",
                                                "Insert a blank page after",
                                                "Insert pages from a file after…",
                                                "Insert pages from images after…",
                                                "Save as a new PDF…",
                                                "-",
                                                "Edit pages",
                                                "-"};
    auto expected = [&](std::vector<std::string> head) {
        head.insert(head.end(), pageGroup.begin(), pageGroup.end());
        head.insert(head.end(), {"Zoom in", "Zoom out", "Fit width", "Fit page", "-", "Print"});
        return head;
    };
    // The menu is as tall as its shown entries (the window may still cut a menu that opens low down).
    auto fits = [&] {
        double height = 0;
        const int count = menu->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            if (item && item->isVisible()) height += item->height();
        }
        const double padding =
            menu->property("topPadding").toDouble() + menu->property("bottomPadding").toDouble();
        const double shown = menu->property("implicitHeight").toDouble();
        EXPECT_NEAR(shown, height + padding, 0.5);
        return std::abs(shown - (height + padding)) < 0.5;
    };

    // Empty page space with nothing selected.
    const QPoint blank = PagePoint(0, QPointF(tab->Page(0)->Width() - 20, 20));
    Press(blank, Qt::RightButton);
    ASSERT_TRUE(IsOpen(menu));
    EXPECT_EQ(Texts(menu),
              expected({"Copy", "Select all on this page", "Add text here", "Add note here", "-"}));
    EXPECT_FALSE(Find(menu, "Copy").Enabled);
    EXPECT_EQ(Find(menu, "Copy").Hint, "Ctrl+C");
    EXPECT_EQ(Find(menu, "Delete").Hint, "");
    EXPECT_TRUE(fits());
    // The menu's point is where the button was pressed, on the page.
    ASSERT_TRUE(reader_->MenuPoint().has_value());
    EXPECT_EQ(reader_->MenuPoint()->Page, tab->Page(0));
    EXPECT_NEAR(reader_->MenuPoint()->X, tab->Page(0)->Width() - 20, 1.0);
    CloseMenu(menu);

    // Text selected: Copy works and Highlight shows.
    reader_->SelectPageCommand()->Execute();
    ASSERT_TRUE(WaitUntil([&] { return tab->HasTextSelection(); }));
    Press(blank, Qt::RightButton);
    ASSERT_TRUE(IsOpen(menu));
    EXPECT_EQ(Texts(menu), expected({"Copy", "Select all on this page", "Add text here", "Add note here",
                                     "Highlight", "-"}));
    EXPECT_TRUE(Find(menu, "Copy").Enabled);
    EXPECT_TRUE(fits());
    CloseMenu(menu);
    tab->ClearSelection();

    // An own text box under the pointer: the press selects it, and its entries show (the two separators
    // around the field entries, which come later, stand side by side).
    pdfengine::PdfMark box;
    box.Kind = pdfengine::PdfMarkKind::TextBox;
    box.Text = "Menu";
    box.Left = box.Right = 100;
    box.Bottom = box.Top = 300;
    ASSERT_TRUE(WaitFor(reader_->AddMarkAsync(box)));
    // The change put a new tab in the old one's place.
    tab = reader_->SelectedDocument();
    reader_->ClearMarkSelection();
    Settle();
    ASSERT_FALSE(reader_->HasSelectedMark());
    const QPointF inside = tab->ToView(*tab->Page(0), 104, 296);
    Press(PagePoint(0, inside), Qt::RightButton);
    ASSERT_TRUE(WaitUntil([&] { return reader_->HasSelectedMark(); }));
    Settle();
    ASSERT_TRUE(IsOpen(menu));
    EXPECT_EQ(Texts(menu),
              expected({"Copy", "Select all on this page", "Edit text", "Border on/off", "Duplicate",
                        "Delete item", "-", "-", "Add text here", "Add note here", "-"}));
    EXPECT_EQ(Find(menu, "Delete item").Hint, "Delete");
    EXPECT_TRUE(fits());
    Shot("page-menu-text-box");
    CloseMenu(menu);
}

// The field entries follow the field selection: a right press on a field selects it and shows them, one on
// empty page space clears the selection and hides them again.
TEST_F(ReaderMenusTest, ThePageMenuShowsTheFieldEntriesWhileAFieldIsSelected) {
    ASSERT_NE(Show(QSize(1100, 1000)), nullptr);
    const fs::path form = dir_.Path() / "form.pdf";
    vantle::testing::WriteFormPdf(form);
    PdfTabViewModel* tab = Open(form);
    ASSERT_NE(tab, nullptr);
    tab->SetZoom(1);
    Settle();
    QObject* menu = Menu("PageMenu");
    ASSERT_NE(menu, nullptr);
    const std::vector<std::string> fieldEntries = {
        "Fill in",         "Field properties…", "Size…",
        "Duplicate field", "Delete field",      "Drag the field to move it, or its handles to resize it."};
    auto fieldBlock = [&] {
        const std::vector<std::string> texts = Texts(menu);
        auto first = std::find(texts.begin(), texts.end(), fieldEntries.front());
        if (first == texts.end()) return std::vector<std::string>{};
        return std::vector<std::string>(first, std::min(first + fieldEntries.size() + 1, texts.end()));
    };

    // The "name" text field, 72..272 x 700..720 in page space.
    Press(PagePoint(0, tab->ToView(*tab->Page(0), 172, 710)), Qt::RightButton);
    ASSERT_TRUE(WaitUntil([&] { return reader_->HasSelectedField(); }));
    Settle();
    ASSERT_TRUE(IsOpen(menu));
    std::vector<std::string> expected = fieldEntries;
    expected.push_back("-");
    EXPECT_EQ(fieldBlock(), expected);
    for (const char* text : {"Fill in", "Field properties…", "Size…", "Duplicate field", "Delete field"})
        EXPECT_TRUE(Find(menu, text).Enabled) << text;
    // The hint is read, never chosen.
    EXPECT_FALSE(Find(menu, fieldEntries.back()).Enabled);
    EXPECT_EQ(Find(menu, "Delete field").Hint, "Delete");
    Shot("page-menu-field");
    CloseMenu(menu);

    // Empty page space: the press clears the field selection and the entries go.
    Press(PagePoint(0, tab->ToView(*tab->Page(0), 450, 200)), Qt::RightButton);
    ASSERT_TRUE(WaitUntil([&] { return !reader_->HasSelectedField(); }));
    Settle();
    ASSERT_TRUE(IsOpen(menu));
    EXPECT_TRUE(fieldBlock().empty());
    CloseMenu(menu);
}

TEST_F(ReaderMenusTest, ARightPressMakesThePressedPageTheSelectionUnlessItIsPartOfIt) {
    ASSERT_NE(Show(), nullptr);
    PdfTabViewModel* tab = Open(Copy("debian/fontconfig-user.pdf", "manual.pdf"));
    ASSERT_NE(tab, nullptr);
    QObject* pageMenu = Menu("PageMenu");
    QObject* thumbnailMenu = Menu("ThumbnailMenu");

    // On the page list: page 7 alone, in the thumbnail list too; page 3 keeps 2 and 3.
    SelectThumbnails({1, 2});
    ASSERT_EQ(reader_->SelectedPages(), (QList<int>{1, 2}));
    Press(PagePoint(6, QPointF(30, 30)), Qt::RightButton);
    EXPECT_TRUE(IsOpen(pageMenu));
    EXPECT_EQ(reader_->SelectedPages(), QList<int>{6});
    EXPECT_EQ(ThumbnailRows(), QList<int>{6});
    CloseMenu(pageMenu);
    SelectThumbnails({1, 2});
    Press(PagePoint(2, QPointF(30, 30)), Qt::RightButton);
    EXPECT_TRUE(IsOpen(pageMenu));
    EXPECT_EQ(reader_->SelectedPages(), (QList<int>{1, 2}));
    EXPECT_EQ(ThumbnailRows(), (QList<int>{1, 2}));
    CloseMenu(pageMenu);

    // On the thumbnail list the same, with the thumbnail menu: its page group and Select all pages.
    SelectThumbnails({1, 2});
    Press(ThumbPoint(6), Qt::RightButton);
    EXPECT_TRUE(IsOpen(thumbnailMenu));
    EXPECT_EQ(reader_->SelectedPages(), QList<int>{6});
    EXPECT_EQ(Texts(thumbnailMenu),
              (std::vector<std::string>{"Rotate left", "Rotate right", "-", "Duplicate", "Move earlier",
                                        "Move later", "Delete", "-", "Insert a blank page after",
                                        "Insert pages from a file after…", "Insert pages from images after…",
                                        "Save as a new PDF…", "-", "Edit pages", "-", "Select all pages"}));
    EXPECT_EQ(Find(thumbnailMenu, "Delete").Hint, "Delete");
    EXPECT_EQ(Find(thumbnailMenu, "Select all pages").Hint, "Ctrl+A");

    // A right press on another page while the menu is open: the menu opens again there, for that page.
    ASSERT_TRUE(IsOpen(thumbnailMenu));
    Press(ThumbPoint(9), Qt::RightButton);
    EXPECT_TRUE(IsOpen(thumbnailMenu));
    EXPECT_EQ(reader_->SelectedPages(), QList<int>{9});

    // "Edit pages" opens the five page edit tools beside it; choosing one opens its panel in the Edit tab.
    QQuickItem* editPages = EntryItem(thumbnailMenu, "Edit pages");
    ASSERT_NE(editPages, nullptr);
    EXPECT_EQ(editPages->property("shownIcon").toString(), QStringLiteral("Icon.Edit"));
    auto* chevron = editPages->findChild<QQuickItem*>(QStringLiteral("subMenuChevron"));
    ASSERT_NE(chevron, nullptr);
    EXPECT_TRUE(chevron->isVisible());
    const QPoint item = editPages->mapToScene(QPointF(editPages->width() / 2, editPages->height() / 2)).toPoint();
    QTest::mouseMove(window_, item);
    Press(item, Qt::LeftButton);
    QObject* tools = thumbnailMenu->findChild<QObject*>(QStringLiteral("editPagesMenu"));
    ASSERT_TRUE(WaitUntil([&] { return IsOpen(tools); }));
    std::vector<std::pair<std::string, std::string>> shown;
    for (const Entry& entry : Entries(tools)) {
        EXPECT_TRUE(entry.Enabled) << entry.Text;
        shown.emplace_back(entry.Text, entry.Icon);
    }
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{{"Crop", "Icon.Crop"},
                                                                        {"Resize", "Icon.Resize"},
                                                                        {"Page numbers", "Icon.Hash"},
                                                                        {"Header & footer", "Icon.Header"},
                                                                        {"Watermark", "Icon.Stamp"}}));
    // The sub-menu opens beside its item, not over it.
    auto* surface = tools->property("background").value<QQuickItem*>();
    ASSERT_NE(surface, nullptr);
    EXPECT_GT(surface->mapToScene(QPointF(0, 0)).x(), item.x());
    Shot("thumbnail-menu-edit-pages");
    QQuickItem* resize = EntryItem(tools, "Resize");
    ASSERT_NE(resize, nullptr);
    Press(resize->mapToScene(QPointF(resize->width() / 2, resize->height() / 2)).toPoint(), Qt::LeftButton);
    EXPECT_FALSE(IsOpen(thumbnailMenu));
    EXPECT_EQ(reader_->RibbonTab(), 5);
    EXPECT_EQ(reader_->Edit()->ToolIndex(), 1);
    EXPECT_TRUE(IsOpen(Part("ResizeButton")->property("flyout").value<QObject*>()));
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ReaderMenusTest, TheBusyCalloutShowsWhileTheReaderWorksAndNewWindowFollowsItsCommand) {
    ASSERT_NE(Show(), nullptr);
    QQuickItem* callout = Part("BusyCallout");
    QQuickItem* button = Part("NewWindowButton");
    ASSERT_TRUE(callout && button);
    EXPECT_FALSE(callout->isVisible());
    EXPECT_FALSE(button->isEnabled());
    ASSERT_NE(Open(Copy("pdf20/Simple PDF 2.0 file.pdf", "plain.pdf")), nullptr);
    EXPECT_TRUE(button->isEnabled());

    reader_->SetBusyText(QStringLiteral("Rotating pages…"));
    reader_->SetIsBusy(true);
    Settle();
    EXPECT_TRUE(callout->isVisible());
    Shot("busy-callout");
    EXPECT_EQ(Part("busyText")->property("text").toString(), QStringLiteral("Rotating pages…"));
    EXPECT_TRUE(Part("busyBar")->property("indeterminate").toBool());
    // A busy reader moves no document to another window.
    EXPECT_FALSE(button->isEnabled());
    reader_->SetIsBusy(false);
    Settle();
    EXPECT_FALSE(callout->isVisible());
    EXPECT_TRUE(button->isEnabled());
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
