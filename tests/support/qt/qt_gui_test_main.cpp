// Test main for the Qt Quick layers: a QGuiApplication for the whole run, on the offscreen platform (also
// while CTest lists the tests, when no display exists) with Qt Quick's software renderer, so that windows
// render and grabWindow() works without a GPU. A test that compares with the hardware scene graph runs itself
// again under an X server with FOLVARY_TEST_SCENE_GRAPH=default.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <QThreadPool>

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariable("FOLVARY_TEST_SCENE_GRAPH") != QLatin1String("default"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    QThreadPool::globalInstance()->waitForDone();
    return result;
}
