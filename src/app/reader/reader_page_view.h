// The reader page's view: the item its layout (reader/qml/ReaderPage.qml) is rooted in. The layout draws and
// binds; this class does what bindings cannot. It finds the layout's named parts (their objectName) once the
// layout is complete, reports the page list's viewport and scroll offset to the selected tab, scrolls the
// list when the tab asks, keeps the tab's render scaling equal to the window's, brings a tab's reading
// position back when it becomes the shown one, and tells the tab which pages the list has sheets for.
//
// One class over several files: set-up, viewport and scrolling (reader_page_view.cpp), the page's style
// rules (reader_page_rules.cpp), the keys of the page, its page list, page box and search box, wheel zoom and
// the mark-tool toggles (reader_page_view_keys.cpp), the keys of a selected form field
// (reader_page_view_fields.cpp), the thumbnail strip with the bookmark tree's opening
// (reader_page_view_thumbnails.cpp), the tab strip's and the page list's menus (reader_page_view_menus.cpp),
// the windows it opens (reader_page_view_windows.cpp) and the pointer on the pages: marks drawn, selected,
// moved and resized, fields activated, text selected (reader_page_view_gestures.cpp). Everything runs on
// the UI thread. Work that needs the finished layout runs after the view's next polish ("loaded"); the end of a
// restore is a queued call posted from there ("background"), so the scroll changes the restore causes have been delivered and ignored by then.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QItemSelectionModel>
#include <QColor>
#include <QList>
#include <QMetaObject>
#include <QPainterPath>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include <qcoro/qcorotask.h>

#include "app/reader/mark_frame.h"
#include "app/reader/mark_tool.h"
#include "app/reader/pdf_tab_view_model.h"
#include "app/reader/reader_page_view_model.h"
#include "app/reader/virtual_page_stack.h"
#include "ui/themes/style_sheet.h"

namespace vantle {
class Command;
}

namespace vantle::pdfvantle {

class ReaderPageView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // The view's data context; a reader page view model, or anything else (which the view ignores).
    Q_PROPERTY(QObject* viewModel READ ViewModelObject WRITE SetViewModel NOTIFY viewModelChanged)
    // The reader page view model, or null.
    Q_PROPERTY(vantle::pdfvantle::ReaderPageViewModel* vm READ ViewModel NOTIFY viewModelChanged)
    // The thumbnail list's selection: rows of the attached tab's pages (the list's items draw it).
    Q_PROPERTY(QItemSelectionModel* thumbnailSelection READ ThumbnailSelection CONSTANT)

public:
    // Distance (|dx| + |dy|, DIP) a pressed pointer moves before a drag starts.
    static constexpr double DragThreshold = 6.0;
    // Render scaling changes of this much or less leave the tab alone.
    static constexpr double ScalingSlack = 0.01;

    explicit ReaderPageView(QQuickItem* parent = nullptr);
    ~ReaderPageView() override;

    // The page's own style rules, in the order they are declared; a later rule wins.
    static std::span<const StyleRule> PageRules();
    // The comment list's rules: the page's, then the two that show a row's action buttons.
    static std::span<const StyleRule> CommentListRules();

    QObject* ViewModelObject() const { return dataContext_; }
    void SetViewModel(QObject* value);
    ReaderPageViewModel* ViewModel() const { return _vm; }
    PdfTabViewModel* Document() const { return _doc; }
    const std::optional<double>& Restoring() const { return _restoring; }

    // A named part of the layout (its objectName); null when the layout has none.
    QQuickItem* Part(const char* name) const;

    void AttachDocument(PdfTabViewModel* tab);
    void Restore(PdfTabViewModel* tab);
    void UpdateScaling();
    void UpdateViewport();
    void ScrollTo(double offset);

    // The zoom-preset menu items: the clicked item's `tag` is its zoom factor in the invariant culture; a tag
    // that does not parse does nothing (reader_page_view_keys.cpp).
    Q_INVOKABLE void onZoomPreset(QObject* sender);
    // The factor a preset tag names, whatever the UI culture: trimmed, sign and exponent allowed, no group
    // separators; none when it does not parse to a finite number.
    static std::optional<double> ParseZoomTag(const QString& tag);
    // The page box's Enter: go to the typed page and hand the keys to the page list.
    Q_INVOKABLE void onPageBoxAccepted(const QString& text);

    // The page's own shortcuts, gesture text and the view-model command each runs, in the order declared.
    struct PageShortcut {
        const char* Gesture;
        const char* Command;
    };
    static std::span<const PageShortcut> PageShortcuts();

    // ---- Keys of the page list, wheel zoom and the mark-tool toggles (reader_page_view_keys.cpp) ----
    // The ribbon tabs that hold mark-tool toggles, in the order their toggles are listed.
    static constexpr const char* ToolTabs[] = {"CommentTab", "FillTab", "ToolsTab", "EditTab"};
    // The loaders of the ribbon tabs' bodies that are built when their tab is first chosen.
    static constexpr const char* RibbonBodyLoaders[] = {"CommentTabLoader", "FillTabLoader", "ToolsTabLoader",
                                                        "PagesTabLoader",   "EditTabLoader", "ViewTabLoader"};
    // The tools that draw or place something on the page: while one is chosen the page items carry the style
    // class `drawing`.
    static bool IsDrawingTool(MarkTool tool);
    // The toggle buttons of class `marktool` inside the tool tabs, tab by tab, each tab's in tree order.
    QList<QQuickItem*> ToolToggles() const;
    // Checks exactly the toggles of the current tool and sets `drawing` on the page items to match.
    void SyncToolToggles();
    // A key pressed while the keyboard focus is in the page list, before the focused control sees it; true
    // when handled.
    bool OnPagesKey(const QKeyEvent& event);
    // Ctrl and the wheel over the page list, before the list scrolls; true when handled.
    bool OnPagesWheel(const QWheelEvent& event);
    // ---- The thumbnail strip and the bookmark tree's opening, in a file of their own
    // (reader_page_view_thumbnails.cpp) ----
    // A drag near the list's top or bottom edge (within AutoScrollEdge) scrolls it by AutoScrollStep per
    // move.
    static constexpr double AutoScrollEdge = 36.0;
    static constexpr double AutoScrollStep = 18.0;

    QItemSelectionModel* ThumbnailSelection() const { return thumbSelection_; }
    // Makes the list show the tab's current page, unless the user has several pages selected.
    void SyncThumbnail();
    // Selects the given pages in the list again (after a page operation), once the list shows them.
    void OnSelectionRestoreRequested(const QList<int>& pages);
    // The page and the list item under a point of the list; none over empty space or outside the items.
    struct ThumbHit {
        PdfPageViewModel* Page = nullptr;
        QQuickItem* Item = nullptr;
    };
    std::optional<ThumbHit> ThumbAt(QQuickItem* list, QPointF point) const;
    // The pointer on the list, before the list and its items see it (positions relative to the list); true
    // when handled.
    bool OnThumbPressed(QPointF position, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    bool OnThumbMoved(QPointF position, Qt::MouseButtons buttons);
    bool OnThumbReleased();
    // A key pressed on the thumbnail list; true when handled.
    bool OnThumbnailsKey(const QKeyEvent& event);
    // Moves the drop line to the insertion index; -1 clears it.
    void SetThumbDropIndex(int index);
    // Ends a press or drag; also what a capture loss of the list does.
    void EndDrag();
    int ThumbDropIndex() const { return _thumbDropIndex; }
    bool ThumbDragging() const { return _thumbDragging; }
    // A list item was made for the row: the tab renders thumbnails only for items that exist, and gets the
    // page back when the list destroys the item.
    Q_INVOKABLE void thumbnailPrepared(QQuickItem* container, int index);

    // ---- Keys for a selected form field (reader_page_view_fields.cpp) ----
    // Enter on the page list while a form field is selected (and no mark whose text opens): the field's
    // properties; true when handled.
    bool OnFieldKey(const QKeyEvent& event);
    // ---- The tab and page menus, in a file of their own (reader_page_view_menus.cpp) ----
    // The tab whose strip item was last pressed with the right button; null outside a tab.
    PdfTabViewModel* MenuTab() const { return _menuTab; }
    // The strip's press: a right press notes the tab under it for the menu, a middle press closes that tab.
    // True when handled (the menu's opening is not: it follows the press).
    bool OnTabStripPressed(QPointF scenePosition, Qt::MouseButton button);
    // The tab menu's opening at the point (scene coordinates): filled for the noted tab; an empty menu stays
    // closed. True when the menu opened.
    bool OnTabMenuOpening(QPointF scenePosition);
    // Fills the menu with the tab's entries; nothing without a tab that is still open.
    void FillTabMenu(QObject* menu, PdfTabViewModel* tab);
    // One entry of the tab menu: the key's text, an icon when the key names one, the gesture shown beside
    // it, and the command run with the parameter.
    QQuickItem* Item(const char* header, const char* iconKey, const char* gesture, Command* command,
                     const QVariant& parameter, bool enabled);
    // The page and the point on it (page view coordinates) under a point of the scene; none outside a page.
    struct PageHit {
        PdfPageViewModel* Page = nullptr;
        QPointF Position;
    };
    std::optional<PageHit> PageAt(QPointF scenePosition) const;
    // The right press on the page list, before its menu opens: the menu's point, the item under it, and the
    // pressed page as the selection unless it is already among the selected pages.
    void OnPageRightPressed(QPointF scenePosition);
    // Opens one of the layout's context menus at the point (scene coordinates).
    void OpenContextMenu(QObject* menu, QPointF scenePosition);
    // The menu of a loader of the layout, built now if it was not yet.
    static QObject* BuiltMenu(QQuickItem* loader);
    // ---- The Edit tab's page-edit flyouts, in a file of their own (reader_page_view_edit.cpp) ----
    // The tool number a page-edit button's tag names: a text of digits (white space around and a sign
    // allowed), read the same in every language; none otherwise.
    static std::optional<int> ParseEditTag(const QVariant& tag);
    // The Edit tab's buttons with a numeric tag and a flyout, in tree order.
    QList<QQuickItem*> EditButtons() const;
    // The reader asks for a page-edit tool: once the layout has settled, the flyout of the Edit tab's first
    // button tagged with the number opens at it, when that button is shown.
    void OnEditToolRequested(int index);

    // ---- The pointer on the pages (reader_page_view_gestures.cpp) ----
    // The frame drag in progress.
    enum class MarkDrag { None = 0, Move = 1, Resize = 2 };
    // How far outside a frame's edges a press still takes the frame (DIP); frames stay at least MinFrameSize
    // wide and high when a corner is dragged.
    static constexpr double FrameSlack = 3.0;
    static constexpr double MinFrameSize = 4.0;
    // Text selection with the pointer scrolls the list while the pointer is this near its top or bottom edge.
    static constexpr double SelectionScrollEdge = 32.0;
    // The redaction preview, whatever the mark style: its outline and its translucent fill.
    static constexpr QRgb RedactStroke = 0xFFD32F2F;
    static constexpr QRgb RedactFill = 0x3CD32F2F;

    // The page sheet under a press: the first element, from the pressed one up through its parents, with the
    // style class `sheet` that shows a page.
    struct SheetHit {
        PdfPageViewModel* Page = nullptr;
        QQuickItem* Sheet = nullptr;
    };
    static std::optional<SheetHit> SheetAt(QQuickItem* source);
    // The press lies in the in-place field editor (`fielddraft`), or in the text editor or its tool bar
    // (`textdraft`, `texttools`): those presses are the editors'.
    static bool InFieldDraft(QQuickItem* source);
    static bool InTextDraft(QQuickItem* source);
    // One press of the pointer on a page, as the press saw it.
    struct PagePress {
        QPointer<PdfPageViewModel> Page;
        QPointer<QQuickItem> Sheet;
        QPointF At;        // sheet coordinates
        int Clicks = 1;    // presses in a row at this place
        quint64 Serial = 0;
    };
    // The pointer on the page list, before the list sees it; true when taken (the list then neither scrolls
    // nor sees the press).
    bool FilterPagePointer(QQuickItem* item, QEvent* event);
    // The press's clicks in a row: the platform's double-click interval and distance from the previous press.
    int CountPress(QPointF scenePosition, quint64 timestamp);
    QCoro::Task<> OnPagePointerPressed(PagePress press);
    // True when handled.
    bool OnPagePointerMoved(QPointF scenePosition, Qt::MouseButtons buttons);
    QCoro::Task<> OnPagePointerReleased();
    // Ends a drawing or a frame drag without storing anything; the frame goes back over the stored item.
    void CancelMarkGesture();
    void BeginMarkDrag(PdfPageViewModel* page, QQuickItem* sheet, const MarkFrame& frame, int handle, QPointF start);
    // The frame with one corner dragged by (dx, dy): handles 0 top-left, 1 top-right, 2 bottom-right,
    // 3 bottom-left; no corner passes the opposite edges.
    static MarkFrame Resized(const MarkFrame& frame, int handle, double dx, double dy);
    // The shape being drawn, in the style it will get, on the drawing's page.
    void UpdatePreview();
    // A shaft from (x1, y1) to (x2, y2) and a head of two strokes of the size at 0.5 radian either side.
    static QPainterPath Arrow(double x1, double y1, double x2, double y2, double size);
    MarkDrag MarkDragState() const { return _markDrag; }
    PdfPageViewModel* DrawPage() const { return _drawPage; }
    bool Selecting() const { return _selecting; }
    int DragHandle() const { return _handle; }

signals:
    void viewModelChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Pointer events on anything inside the page pass here first: the thumbnail list's handlers run before
    // the list and its items see them.
    bool childMouseEventFilter(QQuickItem* item, QEvent* event) override;
    void classBegin() override;
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void updatePolish() override;

private:
    void LoadLayout();
    // Sees the page list's keys before the page's own shortcuts.
    void InstallFieldKeys();
    void OnDataContextChanged();
    void OnAttachedToVisualTree();
    void OnVmSelectedDocumentChanged();
    void OnSearchFocusRequested();
    void OnVmToolChanged();
    void OnVmTextDraftChanged();
    // Joins the ribbon bodies built so far and each one built later.
    void LoadRibbonBodies();
    Q_SLOT void OnRibbonBodyLoaded();
    // A mark-tool toggle was clicked (the sender).
    Q_SLOT void OnToolToggleClicked();
    void LoadToolToggles();
    // Joins each page-edit button's flyout, whose opening sets the reader's page-edit tool to the tag's.
    void LoadEditButtons();
    Q_SLOT void OnEditFlyoutOpening();
    // 29: the sign drop-down is opening; the saved signatures are read on its first opening.
    void LoadSignDropDown();
    Q_SLOT void OnSignDropDownOpening();
    // The parts of the page-list key handling (reader_page_view_keys.cpp); true when handled.
    bool OnTextDraftKey(const QKeyEvent& event);
    bool OnSelectionKey(const QKeyEvent& event);
    bool OnPageKey(const QKeyEvent& event);
    // Whether an in-place editor has the keys: a text draft is open, or the focus is in a text field.
    bool EditorHasKeys() const;
    // Follows the window the view is in, whose key events the page list's handlers see first.
    void WatchWindow(QQuickWindow* window);
    // The presentation of the tab, full screen on this view's screen (reader_page_view_windows.cpp).
    void OnPresentationRequested(PdfTabViewModel* tab);
    // A window of its own for a reader that has taken a tab over, 48 device pixels right of and below this
    // view's window; the reader goes with its window (reader_page_view_windows.cpp).
    void OnNewWindowRequested(ReaderPageViewModel* reader);
    // The reader window's title: its selected tab's title, " – " and the product's name.
    static QString SecondaryTitle(const ReaderPageViewModel& reader);
    // The search box's Enter, Shift+Enter and Escape; true when the key was taken.
    bool OnSearchBoxKey(const QKeyEvent& event);
    // A page shortcut's command for the key, when it can run now; true when it ran.
    bool RunPageShortcut(const QKeyEvent& event);
    void OnScrollRequested(PdfTabViewModel* sender, double offset);
    Q_SLOT void OnPagesScrolled();
    void OnPageRealized(QQuickItem* container, QObject* item);
    void OnPageUnrealized(QQuickItem* container, QObject* item);
    // Runs the action after the view's next polish, when the pending layout is done.
    void PostLoaded(std::function<void()> action);
    double PagesOffset() const;
    double WindowScaling() const;

    void LoadThumbnails();
    void OnThumbnailSelectionChanged();
    bool IsInThumbnails(QQuickItem* item) const;
    // The list's selection as page indexes, in selection order.
    QList<int> SelectedThumbnails() const;
    void SelectThumbnails(const QList<int>& rows, QItemSelectionModel::SelectionFlags flags);

    QPointer<QObject> dataContext_;
    QPointer<ReaderPageViewModel> _vm;
    QPointer<PdfTabViewModel> _doc;
    std::optional<double> _restoring;

    QPointer<QQuickItem> pages_;
    QPointer<VirtualPageStack> pageItems_;
    QPointer<QQuickItem> searchBox_;
    bool layoutLoaded_ = false;
    QList<QMetaObject::Connection> vmConnections_;
    QList<QMetaObject::Connection> docConnections_;
    std::vector<std::function<void()>> loaded_;

    // The thumbnail strip.
    QPointer<QQuickItem> thumbnails_;
    QItemSelectionModel* thumbSelection_ = nullptr;
    bool _syncingThumbnail = false;
    QPointer<PdfPageViewModel> _thumbPressed;
    QPointF _thumbPressPoint;
    bool _thumbDragging = false;
    bool _thumbClickPending = false;
    int _thumbDropIndex = -1;
    // Where a Shift press extends the selection from.
    int thumbAnchor_ = -1;
    // The list's items and the pages they show.
    std::map<QQuickItem*, QPointer<PdfPageViewModel>> thumbItems_;
    // The bookmark tree's selection.
    QPointer<QItemSelectionModel> outlineSelection_;

    // The window whose key events pass the view first.
    QPointer<QQuickWindow> watchedWindow_;
    // The menus.
    void LoadMenus();
    // A press that opens a menu or closes a tab; true when handled.
    bool FilterMenuPress(QQuickItem* item, QEvent* event);
    bool IsIn(QQuickItem* item, QQuickItem* ancestor) const;
    QPointer<PdfTabViewModel> _menuTab;
    QPointer<QQuickItem> tabStrip_;
    QPointer<QObject> tabMenu_;
    QPointer<QQuickItem> pageMenuLoader_;
    QPointer<QQuickItem> thumbnailMenuLoader_;
    QQmlComponent* menuItemComponent_ = nullptr;
    QQmlComponent* separatorComponent_ = nullptr;
    // Closes the open menus on a right press anywhere in the window.
    QPointer<QObject> menuWatcher_;

    // The pointer on the pages.
    // The press goes on after an await: it is still the latest one.
    bool IsLatest(const PagePress& press) const;
    // The press still holds the pointer: the latest, the left button down and the list holding the grab.
    bool IsHeld(const PagePress& press) const;
    // Follows a change that replaced the tab's pages while the press waited; false when the page is gone.
    bool Reresolve(PagePress& press) const;
    // A frame drag from the press, when the pointer is still held.
    void DragFrom(const PagePress& press, const MarkFrame& frame, int handle);
    void FocusPages();
    void ReleaseCapture(QQuickItem* sheet);
    bool _selecting = false;
    std::optional<MarkTool> _markupTool;
    QPointer<PdfPageViewModel> _drawPage;
    QPointer<QQuickItem> _drawSheet;
    MarkTool _drawTool = MarkTool::Select;
    std::vector<QPointF> _drawPoints;
    MarkDrag _markDrag = MarkDrag::None;
    QPointer<PdfPageViewModel> _dragPage;
    QPointer<QQuickItem> _dragSheet;
    std::optional<MarkFrame> _dragFrame;
    QPointF _dragStart;
    int _handle = -1;
    bool _dragMoved = false;
    // The latest press and whether its left button is still down.
    quint64 _pressSerial = 0;
    bool _leftDown = false;
    // The filter is delivering the latest press (its handler runs up to its first wait).
    bool _deliveringPress = false;
    // The previous press, for counting presses in a row.
    int _pressCount = 0;
    quint64 _lastPressTime = 0;
    QPointF _lastPressPoint;
};

}  // namespace vantle::pdfvantle
