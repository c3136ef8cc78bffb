// links: folvary_ui_theme folvary_ui_themeplugin
// Frame times of styled boxes: a window of 2,000 shadowed cards ("card" + "elevated") created, scrolled and
// resized, and one page-sized shadowed sheet resized through ten zoom steps; beside them, in the same run,
// the same window made of plain Qt Quick rectangles (rounded, bordered, no shadow).
//
// Each scene runs in a child process of its own with the software scene graph on the offscreen platform, and
// again with Qt Quick's default scene graph under an X server (xvfb-run when there is no display). A frame is
// the time from the change (creation, a scroll step, a new window width, a new zoom) to the swap of the frame
// that shows it; the report gives the median and the slowest frame of each phase.
//
//   bench_ui_cards                      (both back ends, all scenes)
//   bench_ui_cards --scene NAME --backend software|default     (one child run)
#include <QtQml/qqmlextensionplugin.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "frame_clock.h"
#include "bench_support.h"
#include "common/process.h"
#include "core/settings/app_settings.h"
#include "ui/themes/qml_engine.h"
#include "ui/themes/theme_catalog.h"
#include "ui/themes/theme_manager.h"
#include "ui/themes/theme_resources.h"
#include "ui/themes/ui_fonts.h"

Q_IMPORT_QML_PLUGIN(Vantle_ThemePlugin)

namespace {

using vantle::bench::FrameClock;
using vantle::bench::Median;

constexpr int kCards = 2000;

// The cards flow in rows of four; resizing the window resizes every card.
const char* CardsQml(bool plain) {
    static std::string vbox = R"(
import QtQuick
import Vantle.Theme
Window {
    width: 1280; height: 900; visible: true
    color: Theme.tokens["Vantle.WindowBrush"]
    Flickable {
        objectName: "scroller"
        anchors.fill: parent
        contentHeight: flow.height + 40
        Flow {
            id: flow
            x: 20; y: 20; width: parent.width - 40
            spacing: 16
            Repeater {
                model: )" + std::to_string(kCards) +
                              R"(
                VBox {
                    VStyle.classes: ["card", "elevated"]
                    width: (flow.width - 3 * 16) / 4; height: 96
                    Text { text: "Card " + index; color: Theme.tokens["Vantle.TextPrimaryBrush"] }
                }
            }
        }
    }
})";
    static std::string rectangles = R"(
import QtQuick
import Vantle.Theme
Window {
    width: 1280; height: 900; visible: true
    color: Theme.tokens["Vantle.WindowBrush"]
    Flickable {
        objectName: "scroller"
        anchors.fill: parent
        contentHeight: flow.height + 40
        Flow {
            id: flow
            x: 20; y: 20; width: parent.width - 40
            spacing: 16
            Repeater {
                model: )" + std::to_string(kCards) +
                                    R"(
                Rectangle {
                    width: (flow.width - 3 * 16) / 4; height: 96
                    radius: 12; border.width: 1
                    color: Theme.tokens["Vantle.SurfaceBrush"]; border.color: Theme.tokens["Vantle.BorderBrush"]
                    Text { x: 18; y: 14; text: "Card " + index; color: Theme.tokens["Vantle.TextPrimaryBrush"] }
                }
            }
        }
    }
})";
    return plain ? rectangles.c_str() : vbox.c_str();
}

// One page (US Letter at 96 per inch) whose size follows the zoom.
const char* SheetQml(bool plain) {
    static const char* vbox = R"(
import QtQuick
import Vantle.Theme
Window {
    width: 1280; height: 900; visible: true
    color: Theme.tokens["Vantle.CanvasBrush"]
    property real zoom: 1
    Flickable {
        anchors.fill: parent
        contentWidth: sheet.width + 80; contentHeight: sheet.height + 80
        VBox {
            id: sheet
            objectName: "sheet"
            VStyle.classes: ["card", "elevated"]
            x: 40; y: 40; width: 816 * zoom; height: 1056 * zoom
        }
    }
})";
    static const char* rectangle = R"(
import QtQuick
import Vantle.Theme
Window {
    width: 1280; height: 900; visible: true
    color: Theme.tokens["Vantle.CanvasBrush"]
    property real zoom: 1
    Flickable {
        anchors.fill: parent
        contentWidth: sheet.width + 80; contentHeight: sheet.height + 80
        Rectangle {
            id: sheet
            objectName: "sheet"
            x: 40; y: 40; width: 816 * zoom; height: 1056 * zoom
            radius: 12; border.width: 1
            color: Theme.tokens["Vantle.SurfaceBrush"]; border.color: Theme.tokens["Vantle.BorderBrush"]
        }
    }
})";
    return plain ? rectangle : vbox;
}

void Report(const char* phase, const std::vector<double>& frames) {
    std::printf("    %-8s frames %3zu  median %9.2f ms  slowest %9.2f ms\n", phase, frames.size(),
                Median(frames), frames.empty() ? 0.0 : *std::max_element(frames.begin(), frames.end()));
    std::fflush(stdout);
}

int RunScene(const std::string& scene) {
    auto& resources = vantle::ThemeResources::Application();
    vantle::ThemeCatalog::Register(&resources);
    vantle::UiFonts::Apply(&resources, QStringLiteral("en"));
    vantle::AppSettings settings;
    settings.Theme = vantle::ThemePreference::Light;
    vantle::ThemeManager::ApplyAppearance(&resources, &settings, QStringLiteral("#D63B3B"));
    QQmlEngine engine;
    vantle::PrepareQmlEngine(engine);

    const bool plain = scene.ends_with("-rectangles");
    const bool sheet = scene.starts_with("sheet");
    QQmlComponent component(&engine);
    component.setData(sheet ? SheetQml(plain) : CardsQml(plain), QUrl(QStringLiteral("bench.qml")));
    QQuickWindow* window = nullptr;
    QElapsedTimer created;
    created.start();
    // The first frame also draws what the style resolves on the event loop's first turns.
    std::unique_ptr<QObject> root(component.create());
    window = qobject_cast<QQuickWindow*>(root.get());
    if (!window) {
        std::fprintf(stderr, "bench_ui_cards: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    FrameClock clock(window, 600'000);
    clock.Measure([] {});
    for (int i = 0; i < 3; ++i) clock.Measure([] { QCoreApplication::processEvents(); });
    Report("create", {static_cast<double>(created.nsecsElapsed()) / 1e6});

    if (sheet) {
        std::vector<double> zooms;
        for (double zoom : {0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 2.5, 3.0, 4.0, 5.0})
            zooms.push_back(clock.Measure([&] { window->setProperty("zoom", zoom); }));
        Report("zoom", zooms);
        return 0;
    }
    auto* scroller = window->findChild<QQuickItem*>(QStringLiteral("scroller"));
    std::vector<double> scrolls;
    for (int i = 1; i <= 60; ++i)
        scrolls.push_back(clock.Measure([&] { scroller->setProperty("contentY", i * 53.0); }));
    Report("scroll", scrolls);
    std::vector<double> resizes;
    for (int width : {1240, 1200, 1160, 1120, 1160, 1200, 1240, 1280})
        resizes.push_back(clock.Measure([&] { window->resize(width, window->height()); }));
    Report("resize", resizes);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string scene, backend;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--scene") == 0) scene = argv[i + 1];
        if (std::strcmp(argv[i], "--backend") == 0) backend = argv[i + 1];
    }
    if (!scene.empty()) {
        // Frames are drawn as soon as they are asked for, not on the platform's idle timer.
        qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
        if (backend == "software") {
            qputenv("QT_QUICK_BACKEND", "software");
            if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        QGuiApplication app(argc, argv);
        return RunScene(scene);
    }

    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::printf("Styled boxes: %d shadowed cards, and a page-sized shadowed sheet through ten zooms\n",
                kCards);
    for (const char* mode : {"software", "default"}) {
        std::printf("\nscene graph: %s%s\n", mode,
                    std::strcmp(mode, "software") == 0 ? " (offscreen)" : " (X server)");
        for (const char* name : {"cards", "cards-rectangles", "sheet", "sheet-rectangles"}) {
            std::printf("  %s\n", name);
            std::fflush(stdout);
            vantle::ProcessOptions options;
            if (std::strcmp(mode, "default") == 0 && !std::getenv("DISPLAY"))
                options.arguments = {"xvfb-run", "-a", "-s", "-screen 0 1600x1000x24 -nolisten tcp"};
            options.arguments.insert(options.arguments.end(), {self, "--scene", name, "--backend", mode});
            auto child =
                vantle::ChildProcess::Start(options, {.input = true, .output = false, .error = false});
            const int status = child.Wait();
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                std::printf("    (failed: status %d)\n", status);
        }
    }
    return 0;
}
