// The presentation: one page of a tab at a time, as large as the screen allows, on black, in a full-screen
// window without decorations and without a taskbar entry, with a small page counter in the bottom-right
// corner. Keys and clicks move between pages; closing the window leaves the tab on the last page shown.
//
// This object drives the window its QML (reader/qml/PresentationWindow.qml) builds and is owned by it; the
// window deletes itself once closed. Each page change or resize starts one render in the worker; only the
// answer to the latest request is shown (`_version`), so a burst of keys shows the last page and drops the
// bitmaps of the pages passed over. At most the shown bitmap and the ones being rendered are held.
#pragma once

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QVariant>

class QKeyEvent;
class QMouseEvent;
class QQmlEngine;

namespace vantle::pdfvantle {

class PdfTabViewModel;

class PresentationWindow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString counter READ Counter NOTIFY counterChanged)
    // The shown page's bitmap (a QImage) and its size in DIP: one bitmap pixel is one device pixel.
    Q_PROPERTY(QVariant image READ ImageValue NOTIFY imageChanged)
    Q_PROPERTY(double imageWidth READ ImageWidth NOTIFY imageChanged)
    Q_PROPERTY(double imageHeight READ ImageHeight NOTIFY imageChanged)

public:
    // The window for the tab, built by the engine (a null tab is an ArgumentNullException). It is not shown
    // until Open.
    PresentationWindow(PdfTabViewModel* tab, QQmlEngine* engine);
    ~PresentationWindow() override;

    // The window; it owns this object.
    QQuickWindow* Window() const { return window_; }
    PdfTabViewModel* Document() const { return _doc; }
    // The 0-based index of the page shown.
    int Page() const { return _page; }
    const QString& Counter() const { return counter_; }
    const QImage& Image() const { return image_; }
    QVariant ImageValue() const { return image_.isNull() ? QVariant() : QVariant(image_); }
    double ImageWidth() const { return imageSize_.width(); }
    double ImageHeight() const { return imageSize_.height(); }

    // Shows the window full screen on the screen of `owner` and owned by it (without an owner where the
    // system places it), and activates it.
    void Open(QWindow* owner);
    // Shows page `page` (clamped to the pages); runs on by itself. A tab without pages shows nothing.
    void Show(int page);
    QCoro::Task<> ShowAsync(int page);

    // Leaves a window that is not mapped yet out of the taskbar. Qt has no flag for it on X11, so the
    // window manager's state hint is set before mapping (Qt adds its own hints to it then); elsewhere nothing.
    static void SkipTaskbar(QWindow& window);

signals:
    void counterChanged();
    void imageChanged();
    // A render came back (shown or dropped); for tests that wait for quiet.
    void rendered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool OnKeyDown(const QKeyEvent& event);
    void OnPointerPressed(const QMouseEvent& event);
    // Renders the current page again for the window's new size, once per turn of the event loop.
    void OnSizeChanged();
    void OnClosed();

    QPointer<PdfTabViewModel> _doc;
    QPointer<QQuickWindow> window_;
    int _page = 0;
    int _version = 0;
    QString counter_;
    QImage image_;
    QSizeF imageSize_;
    bool resizePending_ = false;
    bool closed_ = false;
};

}  // namespace vantle::pdfvantle
