// The baseline of bench_startup: a bare Qt Quick window of the program's size with one line of text, started
// the same way as the program. It prints the time from its process's start to its first frame and exits.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <cstdio>

#include "core/diagnostics/startup_timeline.h"

int main(int argc, char** argv) {
    // The window itself: ten lines.
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(R"(import QtQuick
Window {
    width: 1320; height: 840; visible: true
    Text { anchors.centerIn: parent; text: "Hello" }
})");
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window) return 1;
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [] {
        std::printf("first frame %.1f ms\n", vantle::StartupTimeline::SinceProcessStart().count());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return app.exec();
}
