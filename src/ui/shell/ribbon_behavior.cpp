/*
 * Fits the ribbon in small queued steps. Layout, class and language changes end in ScheduleUpdate,
 * which keeps at most one update() waiting. Each update() finds the visible scroll viewer,
 * compares its content width with its own width, and changes at most one group by the "compact"
 * class. The new content width then queues the next step, until nothing needs to change. The width
 * recorded when a group is compacted decides later whether it may open again, so both halves
 * depend on the shared State, which exists only while the behavior is adaptive.
 */
#include "ui/shell/ribbon_behavior.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlProperty>
#include <QVariant>
#include <functional>
#include <vector>

#include "localization/localizer.h"
#include "ui/themes/v_style.h"

namespace vantle {
namespace {

bool HasClass(QObject* object, const QString& name) {
    VStyle* style = VStyle::Of(object, false);
    return style && style->hasClass(name);
}

// Depth-first in visual-tree order, the item itself first; the visitor returns false to skip an item's
// children.
void Walk(QQuickItem* item, const std::function<bool(QQuickItem*)>& visit) {
    if (!visit(item)) return;
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) Walk(child, visit);
}

// The item itself does not count. After the first hit the visitor refuses further children, which
// cuts the rest of the walk short.
bool HasDescendantWithClass(QQuickItem* item, const QString& name) {
    bool found = false;
    Walk(item, [&](QQuickItem* each) {
        if (found) return false;
        if (each != item && HasClass(each, name)) found = true;
        return !found;
    });
    return found;
}

bool IsScrollViewer(const QQuickItem* item) {
    // Matched by class name, because Qt keeps this type in its private headers; derived views such
    // as ListView match too.
    return item->inherits("QQuickFlickable");
}

QQmlProperty ToolTipText(QQuickItem* control) {
    // The attached property is looked up through the control's own QML context. Where that cannot
    // resolve it, the result is invalid, and callers that depend on it check isValid().
    return QQmlProperty(control, QStringLiteral("ToolTip.text"), qmlContext(control));
}

const QString kCompact = QStringLiteral("compact");

}  // namespace

RibbonBehavior::RibbonBehavior(QObject* ribbon) : QObject(ribbon), owner_(ribbon) {}

RibbonBehavior::~RibbonBehavior() = default;

RibbonBehavior* RibbonBehavior::qmlAttachedProperties(QObject* object) {
    return new RibbonBehavior(object);
}

bool RibbonBehavior::GetIsAdaptive(QObject* ribbon) {
    auto* behavior =
        qobject_cast<RibbonBehavior*>(qmlAttachedPropertiesObject<RibbonBehavior>(ribbon, false));
    return behavior && behavior->IsAdaptive();
}

void RibbonBehavior::SetIsAdaptive(QObject* ribbon, bool value) {
    auto* behavior = qobject_cast<RibbonBehavior*>(qmlAttachedPropertiesObject<RibbonBehavior>(ribbon, true));
    if (behavior) behavior->SetIsAdaptive(value);
}

void RibbonBehavior::SetIsAdaptive(bool value) {
    if (value == IsAdaptive()) return;
    // Switching off leaves the groups' classes as they are.
    if (state_) {
        for (const auto& connection : std::as_const(state_->connections)) disconnect(connection);
        // Drops the recorded widths, the culture and the language subscription together. A step
        // that is still queued finds no state and does nothing.
        state_.reset();
    }
    for (const auto& connection : std::as_const(viewerConnections_)) disconnect(connection);
    viewerConnections_.clear();
    watchedViewer_.clear();
    if (value) {
        state_ = std::make_unique<State>();
        if (auto* ribbon = qobject_cast<QQuickItem*>(owner_)) {
            state_->connections
                << connect(ribbon, &QQuickItem::visibleChanged, this, &RibbonBehavior::ScheduleUpdate)
                << connect(ribbon, &QQuickItem::widthChanged, this, &RibbonBehavior::ScheduleUpdate)
                << connect(ribbon, &QQuickItem::heightChanged, this, &RibbonBehavior::ScheduleUpdate);
        }
        if (VStyle* style = VStyle::Of(owner_, true)) {
            state_->connections << connect(style, &VStyle::classesChanged, this,
                                           &RibbonBehavior::ScheduleUpdate);
        }
        // Language notices may come from any thread; the step itself runs on ours.
        QPointer<RibbonBehavior> self(this);
        state_->localizer = std::make_unique<LocalizerSubscription>([self](std::string_view name) {
            if (name != "CultureName" || !self) return;
            QMetaObject::invokeMethod(
                self.data(),
                [self] {
                    if (self) self->ScheduleUpdate();
                },
                Qt::QueuedConnection);
        });
        ScheduleUpdate();
    }
    emit isAdaptiveChanged();
}

void RibbonBehavior::ScheduleUpdate() {
    if (scheduled_ || !state_) return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the step runs, so that changes made during update() can queue the
            // next one.
            scheduled_ = false;
            update();
        },
        Qt::QueuedConnection);
}

QQuickItem* RibbonBehavior::FindViewer() const {
    auto* ribbon = qobject_cast<QQuickItem*>(owner_);
    if (!ribbon) return nullptr;
    // A tab control's own row of tabs scrolls too; it is not the content the groups live in.
    auto* tabRow = ribbon->property("contentItem").value<QQuickItem*>();
    QQuickItem* viewer = nullptr;
    Walk(ribbon, [&](QQuickItem* item) {
        // Skips the tab row with its whole subtree, and skips everything once a viewer is found.
        // The result is the first visible one in tree order, or null.
        if (viewer || (item == tabRow && item != ribbon)) return false;
        if (item != ribbon && IsScrollViewer(item) && item->isVisible()) {
            viewer = item;
            return false;
        }
        return true;
    });
    return viewer;
}

// Moves the width connections to the viewer now showing, for instance after another tab was
// chosen. The same viewer keeps its connections, so repeated steps do not add duplicates.
void RibbonBehavior::WatchViewer(QQuickItem* viewer) {
    if (watchedViewer_ == viewer) return;
    for (const auto& connection : std::as_const(viewerConnections_)) disconnect(connection);
    viewerConnections_.clear();
    watchedViewer_ = viewer;
    if (!viewer) return;
    // The content width is connected by signal name, as the viewer is known here only as a
    // QQuickItem.
    viewerConnections_ << connect(viewer, &QQuickItem::widthChanged, this, &RibbonBehavior::ScheduleUpdate)
                       << connect(viewer, SIGNAL(contentWidthChanged()), this, SLOT(ScheduleUpdate()));
}

void RibbonBehavior::ResetCompaction() {
    // These widths were measured with the old labels and would give wrong answers for the new
    // ones.
    state_->fullWidth.clear();
    auto* ribbon = qobject_cast<QQuickItem*>(owner_);
    if (!ribbon) return;
    Walk(ribbon, [](QQuickItem* item) {
        if (HasClass(item, kCompact)) VStyle::Of(item)->removeClass(kCompact);
        return true;
    });
}

void RibbonBehavior::update() {
    if (!state_) return;
    auto* ribbon = qobject_cast<QQuickItem*>(owner_);
    // A hidden or collapsed ribbon keeps its groups as they are. Showing it or changing its
    // classes queues a new step.
    if (!ribbon || !ribbon->isVisible() || !ribbon->window() || HasClass(ribbon, QStringLiteral("collapsed")))
        return;

    // A new language changes every label's width: start again from the full groups.
    const std::string culture = Localizer::Current()->CultureName();
    // The culture is unset at the first step, so that step also comes through here and removes
    // "compact" classes left from an earlier adaptive period. Measuring waits for the next step,
    // when the groups may have their full widths again. It is queued by hand, since removing no
    // class would change no width.
    if (state_->culture != culture) {
        state_->culture = culture;
        ResetCompaction();
        ScheduleUpdate();
        return;
    }

    QQuickItem* viewer = FindViewer();
    WatchViewer(viewer);
    // The viewer may not be laid out yet. It is already being watched, so its first real width
    // brings the step back.
    if (!viewer || viewer->width() <= 0) return;

    std::vector<QQuickItem*> groups;
    Walk(viewer, [&](QQuickItem* item) {
        // A group without small commands is left out, as it is not a candidate for compaction.
        if (item != viewer && HasClass(item, QStringLiteral("ribbon-group")) &&
            HasDescendantWithClass(item, QStringLiteral("ribbon-small"))) {
            groups.push_back(item);
        }
        return true;
    });

    const double extent = viewer->property("contentWidth").toDouble();
    // One unit of slack, so that rounding of widths does not make groups flip back and forth.
    const double limit = viewer->width() + 1;
    if (extent > limit) {
        // Searches from the end for a group that is still full. With a viewer 600 wide the limit
        // is 601, so content of 640 makes one group compact. The method then returns, because the
        // extent it read is out of date once the class changes.
        for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
            QQuickItem* group = *it;
            if (HasClass(group, kCompact)) continue;
            // Must be read before the class is added, while the labels still count in the width.
            state_->fullWidth[group] = group->width();
            AddLabelTooltips(group);
            VStyle::Of(group)->addClass(kCompact);
            return;
        }
        return;
    }
    // Groups were compacted from the end, so the first compact one found here is the latest, and
    // it is the first to open again.
    for (QQuickItem* group : groups) {
        if (!HasClass(group, kCompact)) continue;
        const auto full = state_->fullWidth.find(group);
        if (full == state_->fullWidth.end()) return;
        // Predicts the content width with this group full. With limit 601, content 540 and a group
        // now 70 wide but recorded at 120, the result is 590 and it opens; at limit 581 it stays
        // compact, and the groups after it wait as well.
        if (limit >= full->second - group->width() + extent) {
            state_->fullWidth.erase(full);
            VStyle::Of(group)->removeClass(kCompact);
        }
        return;
    }
}

void RibbonBehavior::AddLabelTooltips(QQuickItem* group) {
    if (!group) return;
    Walk(group, [](QQuickItem* item) {
        if (!HasClass(item, QStringLiteral("ribbon-small"))) return true;
        QQmlProperty tooltip = ToolTipText(item);
        // Keeps a tooltip that already has text. This also stops a second compaction from adding
        // another follower to the same command.
        if (!tooltip.isValid() || !tooltip.read().toString().isEmpty()) return true;
        QQuickItem* label = nullptr;
        Walk(item, [&](QQuickItem* each) {
            if (label) return false;
            // The first text item below the command serves as its label.
            if (each != item && each->inherits("QQuickText")) label = each;
            return label == nullptr;
        });
        if (!label) return true;
        new RibbonLabelTooltip(item, label);
        return true;
    });
}

RibbonLabelTooltip::RibbonLabelTooltip(QQuickItem* control, QQuickItem* label)
    : QObject(control), control_(control), label_(label) {
    connect(label, SIGNAL(textChanged(QString)), this, SLOT(Sync()));
    Sync();
}

void RibbonLabelTooltip::Sync() {
    // Either item can be destroyed before the other, hence the guarded pointers.
    if (!control_ || !label_) return;
    ToolTipText(control_).write(label_->property("text"));
}

}  // namespace vantle
