// links: folvary_app folvary_appplugin folvary_ui_shellplugin folvary_ui_themeplugin folvary_ui_styleplugin
// What the organizer's view costs on a 500-page source (the fontconfig manual repeated by qpdf) in a
// 1200 x 900 window with the real `folvary --pdf-worker` behind one client, each phase with the UI thread's
// longest stall (the lateness of a 5 ms tick on the UI thread, the measure `UiStallMonitor` takes of its own
// 100 ms ticks, finer here so that shorter stalls show):
//   add_ms      the source added until its cards are shown;
//   screen_ms   from then until every card in view has its thumbnail, beside bare_ms: `RenderAsync` of the
//               same pages at the same pixel sizes from a document opened apart, in the same run
//               ("of_bare" = bare ms / screen ms);
//   arrange_ms  select all, reverse and undo, each followed by a frame;
//   scroll_ms   the list scrolled a screen a frame down to its end, then the thumbnails there drawn.
// The `*_stall_ms` counters give each phase's longest stall. Every phase draws its frames synchronously
// (`grabWindow`), so a stall holds at least one frame: "frame_ms" is the median frame of the same window with
// nothing changed, the floor those stalls stand on.
#include <QtQml/qqmlextensionplugin.h>
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

#include "app/organizer/organizer_page_view_model.h"
#include "app/pdf_module.h"
#include "app/worker/pdf_worker_async.h"
#include "bench_support.h"
#include "common/private_temp_folder.h"
#include "core/async.h"
#include "core/settings/app_settings.h"
#include "ui/shell/vantle_context.h"
#include "ui/themes/icon_tones.h"
#include "ui/themes/qml_engine.h"
#include "ui/themes/theme_catalog.h"
#include "ui/themes/theme_manager.h"
#include "ui/themes/theme_resources.h"
#include "ui/themes/ui_fonts.h"

Q_IMPORT_QML_PLUGIN(Vantle_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Vantle_StylePlugin)
Q_IMPORT_QML_PLUGIN(Vantle_UIPlugin)
Q_IMPORT_QML_PLUGIN(Vantle_PdfVantlePlugin)

namespace {

using vantle::bench::Milliseconds;
using vantle::bench::Program;

using namespace vantle;
using namespace vantle::pdfvantle;
using pdfengine::PdfWorkerClient;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The longest lateness of a tick on the UI thread since the last Reset.
class StallWatch {
public:
    static constexpr std::chrono::milliseconds Tick{5};
    StallWatch() {
        timer_.setInterval(Tick);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            longest_ = std::max(longest_, Milliseconds(now - last_ - Tick));
            last_ = now;
        });
        timer_.start();
        last_ = Clock::now();
    }
    void Reset() {
        QCoreApplication::processEvents();
        longest_ = 0;
        last_ = Clock::now();
    }
    double Longest() const { return longest_; }

private:
    QTimer timer_;
    Clock::time_point last_;
    double longest_ = 0;
};

// Events until the condition holds (a minute at most).
template <typename Condition>
void Until(Condition condition) {
    const auto end = Clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (Clock::now() > end) throw std::runtime_error("timed out");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

void Frame(QQuickWindow* window) {
    QCoreApplication::processEvents();
    window->grabWindow();
}

// The cards whose cells the list shows.
std::pair<int, int> InView(QQuickItem* list) {
    auto* content = list->property("contentItem").value<QQuickItem*>();
    int first = INT_MAX, last = -1;
    for (QQuickItem* cell : content->childItems()) {
        auto* page = qobject_cast<OrganizerPage*>(cell->property("page").value<QObject*>());
        if (page == nullptr || !cell->isVisible()) continue;
        const QPointF top = cell->mapToItem(list, QPointF(0, 0));
        if (top.y() + cell->height() > 0 && top.y() < list->height()) {
            first = std::min(first, page->Position() - 1);
            last = std::max(last, page->Position() - 1);
        }
    }
    return {first, last};
}

QQuickItem* Find(QQuickItem* root, const QString& name) {
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = Find(child, name)) return found;
    return nullptr;
}

void OrganizerView(benchmark::State& state) {
    PrivateTempFolder folder("organizer-view-bench");
    const fs::path source = vantle::bench::ManualPages(folder.Path(), 500, "five-hundred.pdf");
    auto context = VantleContext::Create(std::make_shared<PdfModule>(), (folder.Path() / "data").string());
    auto client = PdfWorkerClient::Create(PdfWorkerClient::ProcessStarter(Program().string()));
    OrganizerPageViewModel organizer(context.get(), client, nullptr);

    QQmlEngine engine;
    PrepareQmlEngine(engine);
    QQmlComponent windowComponent(&engine);
    windowComponent.setData("import QtQuick.Controls\nimport Vantle.Theme\nApplicationWindow { width: 1200; height: 900; "
                            "visible: true; font: Theme.uiFont }",
                            QUrl(QStringLiteral("qrc:/bench/Window.qml")));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(windowComponent.create()));
    if (!window) throw std::runtime_error(windowComponent.errorString().toStdString());
    QQmlComponent viewComponent(&engine,
                                QUrl(QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/organizer/OrganizerPageView.qml")));
    std::unique_ptr<QQuickItem> view(qobject_cast<QQuickItem*>(viewComponent.createWithInitialProperties(
        {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(&organizer)}})));
    if (!view) throw std::runtime_error(viewComponent.errorString().toStdString());
    view->setParentItem(window->contentItem());
    view->setSize(QSizeF(window->width(), window->height()));
    Frame(window.get());
    QQuickItem* list = Find(view.get(), QStringLiteral("Cards"));

    StallWatch stalls;
    double addMs = 0, addStall = 0, screenMs = 0, screenStall = 0, bareMs = 0, arrangeMs = 0, arrangeStall = 0,
           scrollMs = 0, scrollStall = 0;
    std::vector<double> frames;
    const QStringList paths{QString::fromStdString(source.string())};
    for (auto _ : state) {
        // Adding the source.
        stalls.Reset();
        auto start = Clock::now();
        if (!WaitFor(organizer.AddFilesAsync(paths, false))) throw std::runtime_error("not added");
        Frame(window.get());
        auto end = Clock::now();
        addMs += Milliseconds(end - start);
        addStall = std::max(addStall, stalls.Longest());

        // The first screen of thumbnails.
        stalls.Reset();
        start = Clock::now();
        std::pair<int, int> shown;
        Until([&] {
            Frame(window.get());
            shown = InView(list);
            if (shown.second < shown.first) return false;
            for (int i = shown.first; i <= shown.second; ++i)
                if (organizer.PageAt(i)->Thumbnail().isNull()) return false;
            return true;
        });
        screenMs += Milliseconds(Clock::now() - start);
        screenStall = std::max(screenStall, stalls.Longest());
        // The same pages at the same sizes, bare.
        {
            auto document = WaitFor(OpenAsync(client, source.string(), std::nullopt));
            start = Clock::now();
            for (int i = shown.first; i <= shown.second; ++i) {
                const QImage& picture = organizer.PageAt(i)->Thumbnail();
                benchmark::DoNotOptimize(WaitFor(RenderAsync(document, i, picture.width(), picture.height(), 0)));
            }
            bareMs += Milliseconds(Clock::now() - start);
            WaitFor(DisposeAsync(document));
        }
        Until([&] { return !organizer.ThumbnailsRunning(); });
        for (int i = 0; i < 5; ++i) {
            const auto frameStart = Clock::now();
            Frame(window.get());
            frames.push_back(Milliseconds(Clock::now() - frameStart));
        }

        // Select all, reverse, undo.
        stalls.Reset();
        start = Clock::now();
        organizer.SelectAll();
        Frame(window.get());
        organizer.Reverse();
        Frame(window.get());
        organizer.Undo();
        Frame(window.get());
        arrangeMs += Milliseconds(Clock::now() - start);
        arrangeStall = std::max(arrangeStall, stalls.Longest());
        Until([&] { return !organizer.ThumbnailsRunning(); });

        // Scrolling to the end, a screen a frame, and the thumbnails there.
        stalls.Reset();
        start = Clock::now();
        for (;;) {
            const double bottom = list->property("contentHeight").toDouble() + list->property("originY").toDouble() -
                                  list->height() + 12;
            const double y = std::min(bottom, list->property("contentY").toDouble() + list->height());
            list->setProperty("contentY", y);
            Frame(window.get());
            if (y >= bottom) break;
        }
        Until([&] {
            Frame(window.get());
            return !organizer.ThumbnailsRunning();
        });
        scrollMs += Milliseconds(Clock::now() - start);
        scrollStall = std::max(scrollStall, stalls.Longest());

        WaitFor(organizer.Clear());
        Frame(window.get());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["add_ms"] = addMs / n;
    state.counters["add_stall_ms"] = addStall;
    state.counters["screen_ms"] = screenMs / n;
    state.counters["screen_stall_ms"] = screenStall;
    state.counters["bare_ms"] = bareMs / n;
    state.counters["of_bare"] = bareMs / screenMs;
    state.counters["arrange_ms"] = arrangeMs / n;
    state.counters["arrange_stall_ms"] = arrangeStall;
    state.counters["scroll_ms"] = scrollMs / n;
    state.counters["scroll_stall_ms"] = scrollStall;
    state.counters["frame_ms"] = vantle::bench::Median(frames);
    view.reset();
    window.reset();
    WaitFor(DisposeAsync(client));
    context->Dispose();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Vantle.Style"));
    IconTones::Install();
    ThemeCatalog::Register(&ThemeResources::Application());
    UiFonts::Apply(&ThemeResources::Application(), QStringLiteral("en"));
    AppSettings settings;
    settings.Theme = ThemePreference::Light;
    ThemeManager::ApplyAppearance(&ThemeResources::Application(), &settings, QStringLiteral("#D63B3B"));
    benchmark::RegisterBenchmark("OrganizerView", OrganizerView)->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
