/*
 * Runs the reader page's QML in a real window over a real worker, for tests that look at the view.
 * SetUp builds the context, texts and worker client; a test then calls NewReader, Show and Open,
 * and finds items by object name with Part or ContextMenu. Show must come before those lookups, as
 * they search the view it creates. Settle sits between steps so that bindings, deletions and
 * drawing have caught up.
 */
#include "app/reader/reader_view_fixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQmlComponent>

#include "core/async.h"

namespace vantle::pdfvantle::testing {

void ReaderViewFixture::SetUp() {
    UseProgramStyle();
    QmlTest::SetUp();
    // A skipped test gets no context and no worker, which is why TearDown checks both for null.
    if (IsSkipped()) return;
    UseShotTheme(QStringLiteral("#D63B3B"));
    context_ = VantleContext::Create(module_, dir_.Path().string());
    LoadProductTexts();
    worker_ = PdfWorkerClient::Create(processes_.Starter());
}

void ReaderViewFixture::TearDown() {
    // The view goes first because it is bound to the reader, then the reader, which uses the
    // client and the context. The worker's end is waited for while the context still exists.
    view_.reset();
    reader_.reset();
    if (worker_) WaitFor(DisposeAsync(worker_));
    if (context_) context_->Dispose();
    context_.reset();
    QmlTest::TearDown();
}

// The reference holds until the next call or TearDown, as the fixture owns the reader.
ReaderPageViewModel& ReaderViewFixture::NewReader() {
    reader_ = std::make_unique<ReaderPageViewModel>(context_.get(), worker_, true);
    return *reader_;
}

ReaderPageView* ReaderViewFixture::Show(ReaderPageViewModel& reader, QSize size, const QByteArray& root) {
    window_ = qobject_cast<QQuickWindow*>(LoadText(root));
    EXPECT_NE(window_, nullptr);
    if (!window_) return nullptr;
    window_->resize(size);
    window_->show();
    QQmlComponent component(&Engine(),
                            QUrl(QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/reader/qml/ReaderPage.qml")));
    // A layout that does not load is a failure of its own (creating from it would crash).
    EXPECT_FALSE(component.isError()) << component.errorString().toStdString();
    if (component.isError()) return nullptr;
    // The view model is passed as an initial property, so bindings find it on their first run.
    // EXPECT does not end the function, hence the separate returns of null.
    view_.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&reader)}})));
    EXPECT_NE(view_, nullptr) << component.errorString().toStdString();
    if (!view_) return nullptr;
    view_->setParentItem(window_->contentItem());
    view_->setSize(QSizeF(size));
    Settle();
    return qobject_cast<ReaderPageView*>(view_.get());
}

void ReaderViewFixture::Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        // processEvents alone does not carry out deleteLater here, so deferred deletions are sent
        // by hand. Grabbing the window forces a frame, whose layout can post new events; hence
        // several rounds.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (window_) window_->grabWindow();
    }
    QCoreApplication::processEvents();
}

QQuickItem* ReaderViewFixture::Part(const char* name) const {
    // Every sheet holds its own editors and frames, hidden while its page has none: the shown one counts.
    QList<QQuickItem*> found = FindItems(view_.get(), QString::fromLatin1(name));
    // The ribbon bodies load on demand, so they are built only when the name is found neither way.
    if (found.isEmpty() && !view_->findChild<QQuickItem*>(QString::fromLatin1(name))) {
        BuildRibbonBodies();
        found = FindItems(view_.get(), QString::fromLatin1(name));
    }
    for (QQuickItem* item : found) {
        if (item->isVisible()) return item;
    }
    // With nothing visible, the first hidden match is returned, or null if the name does not
    // exist.
    return found.isEmpty() ? view_->findChild<QQuickItem*>(QString::fromLatin1(name)) : found.front();
}

void ReaderViewFixture::BuildRibbonBodies() const {
    for (const char* name : ReaderPageView::RibbonBodyLoaders) {
        if (auto* loader = view_->findChild<QQuickItem*>(QString::fromLatin1(name)))
            loader->setProperty("active", true);
    }
}

QObject* ReaderViewFixture::ContextMenu(const char* name) const {
    // A menu named "pageMenu" is looked up through "pageMenuLoader" and exists only once its
    // loader is active.
    auto* loader = view_->findChild<QQuickItem*>(QString::fromLatin1(name) + QLatin1String("Loader"));
    if (!loader) return nullptr;
    loader->setProperty("active", true);
    return loader->property("item").value<QObject*>();
}

PdfTabViewModel* ReaderViewFixture::Open(ReaderPageViewModel& reader, const std::filesystem::path& file) {
    PdfTabViewModel* tab =
        WaitFor(reader.OpenPathAsync(QString::fromStdString(file.string()), std::nullopt, true));
    EXPECT_NE(tab, nullptr);
    Settle();
    return tab;
}

void ReaderViewFixture::Shot(const char* name) {
    if (qEnvironmentVariable("FOLVARY_SHOTS").isEmpty() || !window_) return;
    Settle();
    SaveShot(window_, QString::fromLatin1(name));
}

}  // namespace vantle::pdfvantle::testing
