// The page list's items: the selected tab's displayed pages one below the other, each drawn by the delegate
// (the page sheet), with sheets only for the pages within one viewport above and below the visible part. Page
// i sits where the tab's layout puts it (OffsetOf: 18 above the first page, each page's height and a 14 gap
// before it), so the stack never measures a sheet, knows the place of every page it has not built, and a
// scroll to an offset the tab computed shows that page's top edge. Sheets that leave the range are kept for
// reuse (their page cleared) rather than destroyed; the stack announces each sheet it prepares for a page and
// each it clears, which is how the tab learns which pages to render.
//
// Sheets sit on whole device pixels, so a bitmap rendered at the page's pixel size is drawn pixel for pixel.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <map>
#include <utility>
#include <vector>

namespace vantle::pdfvantle {

class PdfTabViewModel;

class VirtualPageStack : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vantle::pdfvantle::PdfTabViewModel* tab READ Tab WRITE SetTab NOTIFY tabChanged)
    Q_PROPERTY(QQmlComponent* delegate READ Delegate WRITE SetDelegate NOTIFY delegateChanged)
    // The visible part of the list in the stack's coordinates (the scroll area's offset and size).
    Q_PROPERTY(double viewportY READ ViewportY WRITE SetViewportY NOTIFY viewportChanged)
    Q_PROPERTY(double viewportWidth READ ViewportWidth WRITE SetViewportWidth NOTIFY viewportChanged)
    Q_PROPERTY(double viewportHeight READ ViewportHeight WRITE SetViewportHeight NOTIFY viewportChanged)
    Q_PROPERTY(int count READ Count NOTIFY countChanged)

public:
    // Space left and right of the widest page, and below the last page's gap (DIP).
    static constexpr double SideMargin = 24.0;
    static constexpr double BottomMargin = 4.0;
    // Sheets kept for reuse beyond those in use.
    static constexpr int MaxSpareSheets = 8;

    explicit VirtualPageStack(QQuickItem* parent = nullptr);
    ~VirtualPageStack() override;

    PdfTabViewModel* Tab() const { return tab_; }
    void SetTab(PdfTabViewModel* tab);
    QQmlComponent* Delegate() const { return delegate_; }
    void SetDelegate(QQmlComponent* delegate);
    double ViewportY() const { return viewportY_; }
    void SetViewportY(double value);
    double ViewportWidth() const { return viewportWidth_; }
    void SetViewportWidth(double value);
    double ViewportHeight() const { return viewportHeight_; }
    void SetViewportHeight(double value);

    // Sheets showing a page now.
    int Count() const { return static_cast<int>(sheets_.size()); }
    // The sheet showing the displayed page at the row; null when it has none.
    QQuickItem* SheetAt(int row) const;
    Q_INVOKABLE QQuickItem* sheetAt(int row) const { return SheetAt(row); }
    // The rows that have a sheet, in order.
    std::vector<int> Rows() const;
    // Every sheet the stack holds, spare ones included.
    int SheetsMade() const { return static_cast<int>(sheets_.size() + spare_.size()); }
    // Lays the sheets out now instead of at the next polish.
    void Relayout() { updatePolish(); }

signals:
    void tabChanged();
    void delegateChanged();
    void viewportChanged();
    void countChanged();
    // A sheet was given a page, or is about to lose it.
    void itemPrepared(QQuickItem* container, QObject* item);
    void itemClearing(QQuickItem* container, QObject* item);

protected:
    void classBegin() override;
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    // Every sheet lets its page go; with `destroy` the spare ones go too.
    void ClearAll(bool destroy);
    void Schedule();
    void OnModelChanged();
    // The rows from first to last (inclusive) that should have a sheet; (0, -1) for none.
    std::pair<int, int> WantedRows() const;
    QQuickItem* TakeSheet();
    void Release(int row, QQuickItem* sheet);
    void UpdateSize();

    QPointer<PdfTabViewModel> tab_;
    QPointer<QQmlComponent> delegate_;
    double viewportY_ = 0;
    double viewportWidth_ = 0;
    double viewportHeight_ = 0;
    std::map<int, QQuickItem*> sheets_;  // by row of the displayed pages
    std::vector<QQuickItem*> spare_;
    QList<QMetaObject::Connection> tabConnections_;
};

}  // namespace vantle::pdfvantle
