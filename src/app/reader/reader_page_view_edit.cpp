// The reader page view's page-edit flyouts: the Edit tab's buttons tagged with a tool's number set the
// reader's page-edit tool as their flyout opens, and a request for a tool (a page menu's entry, a command)
// opens the flyout of its button.
#include <QLocale>
#include <QQuickItem>

#include "app/editing/page_edit_options.h"
#include "app/reader/reader_page_view.h"
#include "app/reader/reader_page_view_model.h"

namespace vantle::pdfvantle {
namespace {

// The Edit tab's page-edit buttons in tree order: buttons whose tag reads as a number and that have a flyout.
void CollectEditButtons(QQuickItem* item, QList<QQuickItem*>& buttons) {
    for (QQuickItem* child : item->childItems()) {
        if (child->inherits("QQuickAbstractButton") && ReaderPageView::ParseEditTag(child->property("tag")) &&
            child->property("flyout").value<QObject*>() != nullptr)
            buttons.append(child);
        CollectEditButtons(child, buttons);
    }
}

}  // namespace

std::optional<int> ReaderPageView::ParseEditTag(const QVariant& tag) {
    if (tag.metaType() != QMetaType::fromType<QString>()) return std::nullopt;
    // Tags are written in the layout, not typed: read the same whatever the user's language.
    bool ok = false;
    const int value = QLocale::c().toInt(tag.toString().trimmed(), &ok);
    if (!ok) return std::nullopt;
    return value;
}

QList<QQuickItem*> ReaderPageView::EditButtons() const {
    QList<QQuickItem*> buttons;
    if (QQuickItem* tab = Part("EditTab")) CollectEditButtons(tab, buttons);
    return buttons;
}

void ReaderPageView::LoadEditButtons() {
    // Run again as each tab body appears: a flyout joined before stays joined once.
    for (QQuickItem* button : EditButtons()) {
        QObject* flyout = button->property("flyout").value<QObject*>();
        const int tool = *ParseEditTag(button->property("tag"));
        const int opening = flyout->metaObject()->indexOfSignal("aboutToShow()");
        if (opening < 0) continue;
        // The panel in the flyout is bound to the settings, so it shows the tool whenever this runs.
        QObject::connect(flyout, flyout->metaObject()->method(opening), this,
                         metaObject()->method(metaObject()->indexOfSlot("OnEditFlyoutOpening()")),
                         Qt::UniqueConnection);
        flyout->setProperty("editTool", tool);
    }
}

void ReaderPageView::OnEditFlyoutOpening() {
    const QObject* flyout = sender();
    if (!_vm || !flyout) return;
    bool ok = false;
    const int tool = flyout->property("editTool").toInt(&ok);
    if (ok) _vm->Edit()->SetToolIndex(tool);
}

void ReaderPageView::OnEditToolRequested(int index) {
    // The Edit tab was just selected and the ribbon expanded: the button is looked for once they are laid out.
    PostLoaded([this, index] {
        const QString tag = QLocale::c().toString(index);
        for (QQuickItem* button : EditButtons()) {
            if (button->property("tag").toString() != tag) continue;
            // Only a button the user can see and use opens its flyout at itself (a disabled group's cannot).
            if (button->window() != nullptr && button->isVisible() && button->isEnabled()) {
                if (QObject* flyout = button->property("flyout").value<QObject*>())
                    QMetaObject::invokeMethod(flyout, "open");
            }
            return;
        }
    });
}

}  // namespace vantle::pdfvantle
