// The windows the reader page view opens: the presentation of a tab, and a reader of its own in a second
// window for a tab moved out of this one.
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include "app/reader/presentation_window.h"
#include "app/reader/reader_page_view.h"
#include "app/reader/reader_page_view_model.h"
#include "ui/shell/secondary_window.h"
#include "ui/shell/vantle_context.h"

namespace vantle::pdfvantle {

void ReaderPageView::OnPresentationRequested(PdfTabViewModel* tab) {
    QQmlEngine* engine = qmlEngine(this);
    if (!tab || !engine) return;
    auto* presentation = new PresentationWindow(tab, engine);
    presentation->Open(window());
}

QString ReaderPageView::SecondaryTitle(const ReaderPageViewModel& reader) {
    const QString product = QString::fromStdString(reader.Context().Product().DisplayName);
    PdfTabViewModel* tab = reader.SelectedDocument();
    return tab ? tab->Title() + QStringLiteral(" \u2013 ") + product : product;
}

void ReaderPageView::OnNewWindowRequested(ReaderPageViewModel* reader) {
    QQmlEngine* engine = qmlEngine(this);
    if (!reader || !engine) return;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/reader/qml/ReaderPage.qml")));
    auto* view = qobject_cast<QQuickItem*>(component.create());
    if (!view) {
        qWarning("The reader window could not be built: %s", qPrintable(component.errorString()));
        return;
    }
    QQmlEngine::setObjectOwnership(view, QQmlEngine::CppOwnership);
    auto* secondary = new SecondaryWindow(&reader->Context(), view, reader, engine);
    QQuickWindow* shown = secondary->Window();
    QPointer<ReaderPageViewModel> closing(reader);
    secondary->SetCanCloseAsync([closing]() -> QCoro::Task<bool> {
        if (!closing) co_return true;
        co_return co_await closing->CloseWindowAsync();
    });
    // The window's reader lives as long as the window: once it is closed both go, and the reader leaves the
    // primary's list of windows as it is destroyed.
    QObject::connect(shown, &QWindow::visibleChanged, shown, [shown, closing](bool visible) {
        if (visible) return;
        if (closing) closing->deleteLater();
        shown->deleteLater();
    });
    // The title follows the reader's selected tab, not later changes of a tab's own title.
    shown->setTitle(SecondaryTitle(*reader));
    QObject::connect(reader, &ReaderPageViewModel::selectedDocumentChanged, shown,
                     [shown, closing] {
                         if (closing) shown->setTitle(SecondaryTitle(*closing));
                     });
    if (QQuickWindow* own = window()) {
        shown->setIcon(own->icon());
        // Device pixels: the window system places windows in them.
        const qreal ratio = own->devicePixelRatio();
        const QPoint offset(static_cast<int>(48 / ratio), static_cast<int>(48 / ratio));
        shown->setPosition(own->position() + offset);
    }
    shown->show();
}

}  // namespace vantle::pdfvantle
