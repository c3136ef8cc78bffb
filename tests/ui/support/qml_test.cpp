/*
 * Gives QML tests an engine, ways to load and capture QML, and a check that no warnings were
 * raised. SetUp installs a message handler and then creates the first engine; from there, warnings
 * reach one list by two routes, the engine's own signal and Qt's message log. Loaded root objects
 * belong to the fixture, and TearDown destroys them, then the engines, then removes the handler
 * and fails the test if the list is not empty.
 */
#include "ui/support/qml_test.h"

#include <QtQml/qqmlextensionplugin.h>

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlError>
#include <QQuickStyle>
#include <QtPlugin>
#include <atomic>

#include "core/settings/app_settings.h"
#include "support/qt/thread_sanitizer.h"
#include "ui/themes/icon_tones.h"
#include "ui/themes/qml_engine.h"
#include "ui/themes/theme_catalog.h"
#include "ui/themes/theme_manager.h"
#include "ui/themes/theme_resources.h"
#include "ui/themes/ui_fonts.h"

// A statically linked QML plugin has to be referenced by the program, or the linker may leave it
// out and its import fails at run time.
Q_IMPORT_QML_PLUGIN(Vantle_ThemePlugin)

namespace vantle::testing {

namespace {
// Qt's message handler is a plain function without a user pointer, so it finds the running fixture
// here. It is atomic because messages can come from other threads.
std::atomic<QmlTest*> current{nullptr};

// Decides by category first and by text second. "qt.qml.binding" passes by its prefix, and a
// message in another category passes if it mentions a .qml file. A null category counts as empty.
bool IsQmlMessage(const QMessageLogContext& context, const QString& message) {
    const QByteArray category = context.category != nullptr ? QByteArray(context.category) : QByteArray();
    return category == "qml" || category == "js" || category.startsWith("qt.qml") ||
           message.contains(QStringLiteral(".qml")) || message.contains(QStringLiteral("QML "));
}
}  // namespace

// Can be called by every test in a process: the style is set just when it is not already the
// chosen one. It must come before controls are loaded, since Qt does not change the style
// afterwards.
void QmlTest::UseProgramStyle() {
    if (QQuickStyle::name() != QStringLiteral("Vantle.Style"))
        QQuickStyle::setStyle(QStringLiteral("Vantle.Style"));
    IconTones::Install();
}

// Works on the application-wide resources, so the theme stays in place for later tests until
// another one is applied.
void QmlTest::UseLightTheme(const QString& accent) {
    ThemeCatalog::Register(&ThemeResources::Application());
    UiFonts::Apply(&ThemeResources::Application(), QStringLiteral("en"));
    AppSettings settings;
    settings.Theme = ThemePreference::Light;
    ThemeManager::ApplyAppearance(&ThemeResources::Application(), &settings, accent);
}

// The light theme comes first in either case, which registers the catalogue and the fonts. Dark is
// then applied over it when the variable says exactly "dark"; other values stay light.
void QmlTest::UseShotTheme(const QString& accent) {
    UseLightTheme(accent);
    if (qEnvironmentVariable("FOLVARY_SHOTS_THEME") != QLatin1String("dark")) return;
    AppSettings settings;
    settings.Theme = ThemePreference::Dark;
    ThemeManager::ApplyAppearance(&ThemeResources::Application(), &settings, accent);
}

// Does nothing unless a folder is named in the environment, so ordinary runs write no images. A
// name of "jobs" without a theme variable gives "jobs-light.png".
void QmlTest::SaveShot(QQuickWindow* window, const QString& name) {
    const QString folder = qEnvironmentVariable("FOLVARY_SHOTS");
    if (folder.isEmpty() || !window) return;
    const QString theme = qEnvironmentVariable("FOLVARY_SHOTS_THEME", QStringLiteral("light"));
    EXPECT_TRUE(window->grabWindow().save(folder + QLatin1Char('/') + name + QLatin1Char('-') + theme +
                                          QStringLiteral(".png")));
}

void QmlTest::SetUp() {
    // A QML engine starts Qt's own loader thread and hands objects to it.
    SKIP_WHERE_QT_HANDS_OVER_BETWEEN_THREADS();
    // Set before the handler goes in, and the engine comes last, so warnings from preparing the
    // engine are recorded too.
    current = this;
    previousHandler_ = qInstallMessageHandler(&QmlTest::OnMessage);
    engine_ = &AddEngine();
}

void QmlTest::TearDown() {
    // A skipped test returned from SetUp before anything was installed, so there is no handler to
    // put back.
    if (IsSkipped()) return;
    // Objects go before their engines, and both before the handler is removed, so warnings raised while
    // tearing down count too.
    roots_.clear();
    engines_.clear();
    engine_ = nullptr;
    // Handles events that the destruction left queued while their warnings can still be recorded.
    QCoreApplication::processEvents();
    qInstallMessageHandler(previousHandler_);
    current = nullptr;
    EXPECT_TRUE(warnings_.isEmpty()) << "QML warnings:\n" << warnings_.join(QLatin1Char('\n')).toStdString();
}

// Records QML messages of warning level and above, then passes every message on to the earlier
// handler, so the usual output is kept while a fixture is active.
void QmlTest::OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    QmlTest* test = current.load();
    if (test != nullptr && type != QtDebugMsg && type != QtInfoMsg && IsQmlMessage(context, message)) {
        test->warnings_.append(message);
    }
    if (test != nullptr && test->previousHandler_ != nullptr) {
        test->previousHandler_(type, context, message);
    }
}

QQmlEngine& QmlTest::AddEngine() {
    auto engine = std::make_unique<QQmlEngine>();
    PrepareQmlEngine(*engine);
    Watch(*engine);
    // The list holds pointers, so engine_ and references returned earlier stay valid when more
    // engines are added.
    engines_.push_back(std::move(engine));
    return *engines_.back();
}

void QmlTest::Watch(QQmlEngine& engine) {
    // Printed warnings also pass through the message handler, so one warning may be listed twice.
    // That does no harm, as the test asks just whether the list is empty.
    engine.setOutputWarningsToStandardError(true);
    QObject::connect(&engine, &QQmlEngine::warnings, &engine, [this](const QList<QQmlError>& errors) {
        for (const QQmlError& error : errors) warnings_.append(error.toString());
    });
}

// Walks the visual tree, parent before children, and returns every match. Items made by repeaters
// or views are found this way even if they are not QObject children of the root.
QList<QQuickItem*> QmlTest::FindItems(QQuickItem* root, const QString& name) {
    QList<QQuickItem*> found;
    if (!root) return found;
    if (root->objectName() == name) found << root;
    for (QQuickItem* child : root->childItems()) found << FindItems(child, name);
    return found;
}

QObject* QmlTest::Load(const QUrl& url) {
    QQmlComponent component(engine_, url);
    QObject* root = component.create();
    // A failed load is recorded with the component's errors and gives null. A fatal assertion
    // cannot be used in a function that returns a value, so callers have to check the result.
    EXPECT_NE(root, nullptr) << url.toString().toStdString() << ": " << component.errorString().toStdString();
    if (root != nullptr) roots_.emplace_back(root);
    return root;
}

QObject* QmlTest::LoadText(const QByteArray& qml) {
    return LoadTextIn(*engine_, qml);
}

QObject* QmlTest::LoadTextIn(QQmlEngine& engine, const QByteArray& qml) {
    QQmlComponent component(&engine);
    // Inline text needs a URL for resolving relative names and for its messages. As it ends in
    // .qml, warnings that quote it are recognised by their text.
    component.setData(qml, QUrl(QStringLiteral("qrc:/tests/Inline.qml")));
    QObject* root = component.create();
    EXPECT_NE(root, nullptr) << component.errorString().toStdString();
    if (root != nullptr) roots_.emplace_back(root);
    return root;
}

QImage QmlTest::Grab(QObject* windowRoot) {
    auto* window = qobject_cast<QQuickWindow*>(windowRoot);
    EXPECT_NE(window, nullptr) << "the root object is not a window";
    if (window == nullptr) return {};
    // The window is shown before its content is captured. If the root is not a window, the test
    // fails and the caller gets a null image.
    window->show();
    return window->grabWindow();
}

}  // namespace vantle::testing
