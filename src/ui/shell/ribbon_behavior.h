// Makes a ribbon fit the width it is given: while its tab content overflows the scroll viewer that shows it,
// the trailing ribbon group that still shows its labels becomes "compact" (the theme then shows the small
// commands as icons, with their label as tooltip); when room returns, groups get their labels back in the
// reverse order, each only once it fits again at its recorded width.
//
//   TabBar { VStyle.classes: ["ribbon"]; RibbonBehavior.isAdaptive: true; ... }
//
// One adaptation step runs per layout change: a change of the viewer's width or of its content width (which a
// change of a group's classes causes) queues the next step, so no step runs inside a binding evaluation and
// no binding loop can arise.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ui/shell/localizer_subscription.h"

namespace vantle {

class RibbonBehavior : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("RibbonBehavior is an attached property.")
    QML_ATTACHED(RibbonBehavior)
    Q_PROPERTY(bool isAdaptive READ IsAdaptive WRITE SetIsAdaptive NOTIFY isAdaptiveChanged)
public:
    explicit RibbonBehavior(QObject* ribbon);
    ~RibbonBehavior() override;

    static RibbonBehavior* qmlAttachedProperties(QObject* object);

    static bool GetIsAdaptive(QObject* ribbon);
    static void SetIsAdaptive(QObject* ribbon, bool value);

    bool IsAdaptive() const { return state_ != nullptr; }
    void SetIsAdaptive(bool value);

    // One adaptation step (normally queued after a layout change; tests may call it directly).
    Q_INVOKABLE void update();

    // Gives each small command of the group that has no tooltip of its own its label as tooltip, following
    // later changes of the label.
    static void AddLabelTooltips(QQuickItem* group);

signals:
    void isAdaptiveChanged();

private slots:
    void ScheduleUpdate();

private:
    struct State {
        // The width each group had just before it was made compact.
        std::map<QQuickItem*, double> fullWidth;
        // The UI culture the current compaction was made for; none until the first step.
        std::optional<std::string> culture;
        QList<QMetaObject::Connection> connections;
        std::unique_ptr<LocalizerSubscription> localizer;
    };

    void WatchViewer(QQuickItem* viewer);
    QQuickItem* FindViewer() const;
    void ResetCompaction();

    QObject* owner_;
    std::unique_ptr<State> state_;
    QPointer<QQuickItem> watchedViewer_;
    QList<QMetaObject::Connection> viewerConnections_;
    bool scheduled_ = false;
};

// Keeps a small command's tooltip equal to its label's text (owned by the command).
class RibbonLabelTooltip : public QObject {
    Q_OBJECT
public:
    RibbonLabelTooltip(QQuickItem* control, QQuickItem* label);

private slots:
    void Sync();

private:
    QPointer<QQuickItem> control_;
    QPointer<QQuickItem> label_;
};

}  // namespace vantle
