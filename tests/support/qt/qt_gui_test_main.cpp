// Test main for the Qt Quick layers: a QGuiApplication for the whole run, on the offscreen platform (also
// while CTest lists the tests, when no display exists) with Qt Quick's software renderer, so that windows
// render and grabWindow() works without a GPU.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <QThreadPool>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    QThreadPool::globalInstance()->waitForDone();
    return result;
}
