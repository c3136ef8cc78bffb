// The fixture of every view test: a QML engine prepared like the program's (PrepareQmlEngine, the static
// modules imported), offscreen. Any QML warning during a test fails it: a binding to a missing property, a
// type error, a failed import.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

namespace vantle::testing {

class QmlTest : public ::testing::Test {
protected:
    // Chooses the program's controls style (Vantle.Style) and icon tones, as the application does before its
    // first engine; call it before SetUp. A process keeps the first style it loaded.
    static void UseProgramStyle();
    // The application's themes and interface fonts, in the Light theme with the accent colour, as the program
    // sets them up before its first window.
    static void UseLightTheme(const QString& accent);
    // The same in the theme screenshots are taken in: Light, or Dark with FOLVARY_SHOTS_THEME=dark.
    static void UseShotTheme(const QString& accent);
    // With FOLVARY_SHOTS set to a folder, saves the window as it is there as "<name>-<theme>.png", for looking
    // at; does nothing otherwise.
    static void SaveShot(QQuickWindow* window, const QString& name);

    void SetUp() override;
    void TearDown() override;

    QQmlEngine& Engine() { return *engine_; }

    // Creates the component at the URL (a qrc:/qt/qml/... file of a module) and returns its root object,
    // owned by the fixture; fails the test and returns nullptr when it does not load.
    QObject* Load(const QUrl& url);
    // The same for QML text written in the test.
    QObject* LoadText(const QByteArray& qml);
    // A window root object shown and rendered once, for sampling colours.
    QImage Grab(QObject* windowRoot);

    // The items of that object name under the root, in visual-tree order (items made by repeaters and views
    // are not their window's QObject children, so the visual tree is walked).
    static QList<QQuickItem*> FindItems(QQuickItem* root, const QString& name);

    // Creates one more engine, prepared like the first (for tests of several engines); owned by the fixture.
    QQmlEngine& AddEngine();
    QObject* LoadTextIn(QQmlEngine& engine, const QByteArray& qml);

    // The QML warnings seen so far (the fixture fails the test on any of them at the end).
    const QStringList& Warnings() const { return warnings_; }
    // For a test that provokes a warning on purpose: forget those seen so far.
    void ClearWarnings() { warnings_.clear(); }

private:
    static void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);
    void Watch(QQmlEngine& engine);

    std::vector<std::unique_ptr<QObject>> roots_;
    std::vector<std::unique_ptr<QQmlEngine>> engines_;
    QQmlEngine* engine_ = nullptr;
    QStringList warnings_;
    QtMessageHandler previousHandler_ = nullptr;
};

}  // namespace vantle::testing
