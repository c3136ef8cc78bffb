// The reader page's menus: the document tab strip's menu, built anew for the tab under the pointer each time
// it opens, and the middle click that closes a tab; the page list's and the thumbnail list's menus, which the
// layout declares (each built when it first opens) and which open where the right button was pressed, after
// the press has chosen what they act on (the item and the page under the pointer).
//
// The presses reach these handlers through the view's child mouse filter, before the strip, the lists and
// their items see them. The tab menu opens just after its press (a queued call), as a context menu follows
// its press, so a tab closed in between gives an empty menu, which stays closed.
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <functional>

#include "app/reader/pdf_page_view_model.h"
#include "app/reader/pdf_tab_view_model.h"
#include "app/reader/reader_page_view.h"
#include "app/reader/reader_page_view_model.h"
#include "app/reader/virtual_page_stack.h"
#include "ui/shell/command.h"
#include "ui/shell/qobject_list_model.h"
#include "ui/shell/ui_task.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle {

namespace {

constexpr const char* MenuItemUrl = "qrc:/qt/qml/Vantle/PdfVantle/reader/qml/ribbon/CommandMenuItem.qml";
// The menu icons' size (DIP).
constexpr int MenuIconSize = 14;

// An open menu takes the window's right presses (the popup layer keeps them from the items below), so a right
// press elsewhere would neither close it nor open the menu of the place pressed. Before the window delivers
// such a press, the open menus close; the press then reaches the view's handlers as any other does.
class MenuPressWatcher final : public QObject {
public:
    MenuPressWatcher(std::function<std::vector<QObject*>()> menus, QObject* parent)
        : QObject(parent), menus_(std::move(menus)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            for (QObject* menu : menus_()) {
                if (menu && menu->property("opened").toBool()) QMetaObject::invokeMethod(menu, "close");
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    // The menus built so far: the page and thumbnail menus appear when they first open.
    std::function<std::vector<QObject*>()> menus_;
};

// The tab an item of the strip shows; null for anything else.
PdfTabViewModel* TabOf(const QQuickItem* item) {
    return item ? qobject_cast<PdfTabViewModel*>(item->property("item").value<QObject*>()) : nullptr;
}

}  // namespace

void ReaderPageView::LoadMenus() {
    tabStrip_ = Part("DocTabs");
    if (tabStrip_) {
        tabMenu_ = tabStrip_->findChild<QObject*>(QStringLiteral("TabMenu"));
        // The strip's row takes the right and the middle button too, so that its presses reach the filter.
        if (auto* row = tabStrip_->findChild<QQuickItem*>(QStringLiteral("itemsPanel")))
            row->setAcceptedMouseButtons(row->acceptedMouseButtons() | Qt::RightButton | Qt::MiddleButton);
    }
    pageMenuLoader_ = findChild<QQuickItem*>(QStringLiteral("PageMenuLoader"));
    thumbnailMenuLoader_ = findChild<QQuickItem*>(QStringLiteral("ThumbnailMenuLoader"));
    // The page list takes right presses anywhere, beside the pages too.
    if (pages_) pages_->setAcceptedMouseButtons(pages_->acceptedMouseButtons() | Qt::RightButton);
}

bool ReaderPageView::IsIn(QQuickItem* item, QQuickItem* ancestor) const {
    if (!ancestor) return false;
    for (QQuickItem* up = item; up && up != this; up = up->parentItem()) {
        if (up == ancestor) return true;
    }
    return false;
}

bool ReaderPageView::FilterMenuPress(QQuickItem* item, QEvent* event) {
    if (event->type() != QEvent::MouseButtonPress) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QPointF scene = mouse->scenePosition();
    if (IsIn(item, tabStrip_)) {
        if (mouse->button() == Qt::RightButton) {
            OnTabStripPressed(scene, Qt::RightButton);
            // The menu follows its press.
            QMetaObject::invokeMethod(
                this, [this, scene] { OnTabMenuOpening(scene); }, Qt::QueuedConnection);
            return true;
        }
        return mouse->button() == Qt::MiddleButton && OnTabStripPressed(scene, Qt::MiddleButton);
    }
    if (mouse->button() != Qt::RightButton) return false;
    if (IsIn(item, thumbnails_)) {
        OnThumbPressed(thumbnails_->mapFromScene(scene), Qt::RightButton, mouse->modifiers());
        OpenContextMenu(BuiltMenu(thumbnailMenuLoader_), scene);
        return true;
    }
    if (IsIn(item, pages_)) {
        OnPageRightPressed(scene);
        OpenContextMenu(BuiltMenu(pageMenuLoader_), scene);
        return true;
    }
    return false;
}

// ---- The tab strip ----

bool ReaderPageView::OnTabStripPressed(QPointF scenePosition, Qt::MouseButton button) {
    PdfTabViewModel* tab = nullptr;
    auto* row = tabStrip_ ? tabStrip_->findChild<QQuickItem*>(QStringLiteral("itemsPanel")) : nullptr;
    auto* content = row ? row->property("contentItem").value<QQuickItem*>() : nullptr;
    if (content) {
        for (QQuickItem* entry : content->childItems()) {
            if (!entry->isVisible() || !entry->contains(entry->mapFromScene(scenePosition))) continue;
            if ((tab = TabOf(entry))) break;
        }
    }
    if (button == Qt::RightButton) {
        _menuTab = tab;
        return false;
    }
    if (button != Qt::MiddleButton || !tab || !_vm) return false;
    _vm->CloseCommand()->Execute(QVariant::fromValue<QObject*>(tab));
    return true;
}

bool ReaderPageView::OnTabMenuOpening(QPointF scenePosition) {
    if (!tabMenu_) return false;
    FillTabMenu(tabMenu_, _menuTab);
    if (tabMenu_->property("count").toInt() == 0) return false;
    OpenContextMenu(tabMenu_, scenePosition);
    return true;
}

void ReaderPageView::FillTabMenu(QObject* menu, PdfTabViewModel* tab) {
    if (!menu) return;
    while (menu->property("count").toInt() > 0) {
        QQuickItem* taken = nullptr;
        QMetaObject::invokeMethod(menu, "takeItem", Q_RETURN_ARG(QQuickItem*, taken), Q_ARG(int, 0));
        if (!taken) break;
        taken->deleteLater();
    }
    if (!_vm || !tab || !_vm->Documents()->Contains(tab)) return;
    const QList<QObject*> documents = _vm->Documents()->Items();
    const qsizetype position = documents.indexOf(tab);
    auto unpinned = [](QObject* other) { return !qobject_cast<PdfTabViewModel*>(other)->IsPinned(); };
    const bool otherUnpinned = std::any_of(documents.begin(), documents.end(),
                                           [&](QObject* other) { return other != tab && unpinned(other); });
    const bool rightUnpinned = std::any_of(documents.begin() + position + 1, documents.end(), unpinned);
    const bool anyUnpinned = std::any_of(documents.begin(), documents.end(), unpinned);
    const QVariant parameter = QVariant::fromValue<QObject*>(tab);

    std::vector<QQuickItem*> entries;
    // The menu owns its entries from the start: the script engine owns them too, and a collection while the
    // later ones are built would take the earlier ones, which nothing else holds yet.
    auto add = [&](QQuickItem* entry) {
        if (!entry) return;
        entry->setParent(menu);
        entries.push_back(entry);
    };
    add(Item("pdf.tab.saveAs", "Icon.Save", "Ctrl+S", _vm->SaveTabAsCommand(), parameter, true));
    // Printing joins the menu with its command.
    if (Command* print = _vm->CommandNamed("PrintTabCommand"))
        add(Item("pdf.tab.print", "Icon.Printer", "Ctrl+P", print, parameter, true));
    add(Item(nullptr, nullptr, nullptr, nullptr, {}, true));
    add(Item("pdf.tab.close", "Icon.Close", "Ctrl+W", _vm->CloseCommand(), parameter, true));
    add(Item("pdf.tab.closeOthers", nullptr, nullptr, _vm->CloseOthersCommand(), parameter, otherUnpinned));
    add(Item("pdf.tab.closeRight", nullptr, nullptr, _vm->CloseToTheRightCommand(), parameter, rightUnpinned));
    add(Item("pdf.tab.closeAll", nullptr, nullptr, _vm->CloseAllCommand(), {}, anyUnpinned));
    add(Item(nullptr, nullptr, nullptr, nullptr, {}, true));
    add(Item("pdf.tab.newWindow", "Icon.External", nullptr, _vm->OpenInNewWindowCommand(), parameter, true));
    add(Item(nullptr, nullptr, nullptr, nullptr, {}, true));
    if (tab->IsPinned())
        add(Item("pdf.tab.unpin", "Icon.PinOff", nullptr, _vm->TogglePinCommand(), parameter, true));
    else
        add(Item("pdf.tab.pin", "Icon.Pin", nullptr, _vm->TogglePinCommand(), parameter, true));
    add(Item(nullptr, nullptr, nullptr, nullptr, {}, true));
    add(Item("pdf.tab.copyPath", "Icon.Copy", nullptr, _vm->CopyTabPathCommand(), parameter, true));
    // Working copies and converted documents live in the program's temp folder: nothing to show there.
    add(Item("pdf.tab.reveal", "Icon.FolderOpen", nullptr, _vm->RevealTabCommand(), parameter,
             !_vm->IsAppFile(tab->Path())));
    add(Item("pdf.tab.properties", "Icon.Info", "Ctrl+D", _vm->ShowTabPropertiesCommand(), parameter, true));
    for (QQuickItem* entry : entries) QMetaObject::invokeMethod(menu, "addItem", Q_ARG(QQuickItem*, entry));
}

QQuickItem* ReaderPageView::Item(const char* header, const char* iconKey, const char* gesture, Command* command,
                                 const QVariant& parameter, bool enabled) {
    QQmlEngine* engine = qmlEngine(this);
    if (!engine) return nullptr;
    // A null header makes a separator.
    if (!header) {
        if (!separatorComponent_) {
            separatorComponent_ = new QQmlComponent(engine, this);
            separatorComponent_->setData("import QtQuick.Controls\nMenuSeparator {}", QUrl());
        }
        auto* separator = qobject_cast<QQuickItem*>(separatorComponent_->create());
        if (separator) QQmlEngine::setObjectOwnership(separator, QQmlEngine::JavaScriptOwnership);
        return separator;
    }
    if (!menuItemComponent_) menuItemComponent_ = new QQmlComponent(engine, QUrl(QLatin1String(MenuItemUrl)), this);
    auto* item = qobject_cast<QQuickItem*>(menuItemComponent_->createWithInitialProperties({
        {QStringLiteral("text"), Text(header)},
        {QStringLiteral("command"), QVariant::fromValue<QObject*>(command)},
        {QStringLiteral("parameter"), parameter},
        {QStringLiteral("gesture"), gesture ? QString::fromLatin1(gesture) : QString()},
    }));
    if (!item) {
        qWarning("A tab menu entry could not be built: %s", qPrintable(menuItemComponent_->errorString()));
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(item, QQmlEngine::JavaScriptOwnership);
    // An icon only for a key the icon set knows; an unknown one gives none.
    if (iconKey && FindIcon(QLatin1String(iconKey))) {
        QQmlProperty(item, QStringLiteral("icon.name")).write(QString::fromLatin1(iconKey));
        QQmlProperty(item, QStringLiteral("icon.width")).write(MenuIconSize);
        QQmlProperty(item, QStringLiteral("icon.height")).write(MenuIconSize);
    }
    // The menu does not change while it is open: the state is taken now, the command's own included.
    item->setEnabled(enabled && command && command->CanExecute(parameter));
    return item;
}

// ---- The page list ----

std::optional<ReaderPageView::PageHit> ReaderPageView::PageAt(QPointF scenePosition) const {
    if (!pageItems_) return std::nullopt;
    for (int row : pageItems_->Rows()) {
        QQuickItem* sheet = pageItems_->SheetAt(row);
        if (!sheet) continue;
        const QPointF position = sheet->mapFromScene(scenePosition);
        if (!sheet->contains(position)) continue;
        auto* page = qobject_cast<PdfPageViewModel*>(sheet->property("page").value<QObject*>());
        if (page) return PageHit{page, position};
    }
    return std::nullopt;
}

void ReaderPageView::OnPageRightPressed(QPointF scenePosition) {
    if (!_vm || !_doc) return;
    const std::optional<PageHit> hit = PageAt(scenePosition);
    if (!hit) return;
    QPointer<PdfPageViewModel> page(hit->Page);
    _vm->SetMenuPoint(ReaderPageViewModel::PagePoint{page, hit->Position.x(), hit->Position.y()});
    // Not awaited: the menu opens at once and shows the new selection's entries when it arrives. In content
    // editing the page's own text, pictures and links are chosen instead of marks and fields.
    if (_vm->Tool() == MarkTool::Select) {
        const double x = hit->Position.x();
        const double y = hit->Position.y();
        StartUiTask(_vm->IsEditingContent() ? _vm->SelectContentAtAsync(hit->Page, x, y)
                                            : _vm->SelectItemAtAsync(hit->Page, x, y));
    }
    // The menu's page commands act on the whole selection when the page is part of it.
    const int index = hit->Page->Index();
    if (_vm->SelectedPages().contains(index)) return;
    _syncingThumbnail = true;
    thumbSelection_->clearSelection();
    SelectThumbnails({index}, QItemSelectionModel::Select);
    thumbAnchor_ = index;
    _syncingThumbnail = false;
    _vm->SetSelectedPages({index});
}

QObject* ReaderPageView::BuiltMenu(QQuickItem* loader) {
    if (!loader) return nullptr;
    loader->setProperty("active", true);
    return loader->property("item").value<QObject*>();
}

void ReaderPageView::OpenContextMenu(QObject* menu, QPointF scenePosition) {
    if (!menu) return;
    if (QQuickWindow* shown = window(); shown && !menuWatcher_) {
        menuWatcher_ = new MenuPressWatcher(
            [this] {
                std::vector<QObject*> menus{tabMenu_};
                for (QQuickItem* loader : {pageMenuLoader_.data(), thumbnailMenuLoader_.data()}) {
                    if (loader) menus.push_back(loader->property("item").value<QObject*>());
                }
                return menus;
            },
            this);
        shown->installEventFilter(menuWatcher_);
    }
    auto* parent = menu->property("parent").value<QQuickItem*>();
    const QPointF at = parent ? parent->mapFromScene(scenePosition) : scenePosition;
    menu->setProperty("x", at.x());
    menu->setProperty("y", at.y());
    QMetaObject::invokeMethod(menu, "open");
}

}  // namespace vantle::pdfvantle
