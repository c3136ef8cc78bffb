// links: folvary_app folvary_appplugin folvary_ui_theme folvary_ui_themeplugin folvary_ui_shell folvary_ui_shellplugin
// Scroll-step frame times of the reader's page list over a 1,000-page document (a typeset manual repeated by
// qpdf, rendered by a real `folvary --pdf-worker`): the list's scroll area with its virtualizing page stack,
// the page sheets (styled sheet, shadow, bitmap, overlays) and the render pump delivering bitmaps while the
// list moves. Beside it, in the same run and window size, a Flickable of 1,000 plain rectangles of the same
// sizes. A step moves the list by one wheel notch (120 DIP); its time runs from the change to the swap of the
// frame that shows it. The report gives the median and the 95th percentile of each, and the ratio of the
// medians (page list / rectangles).
//
//   bench_reader_page_scroll            (QT_QPA_PLATFORM picks the platform; offscreen by default)
#include <QtQml/qqmlextensionplugin.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame_clock.h"
#include "bench_support.h"
#include "app/reader/pdf_tab_view_model.h"
#include "app/reader/virtual_page_stack.h"
#include "app/worker/pdf_worker_async.h"
#include "common/private_temp_folder.h"
#include "common/process.h"
#include "core/async.h"
#include "core/settings/app_settings.h"
#include "ui/themes/qml_engine.h"
#include "ui/themes/theme_catalog.h"
#include "ui/themes/theme_manager.h"
#include "ui/themes/theme_resources.h"
#include "ui/themes/ui_fonts.h"

Q_IMPORT_QML_PLUGIN(Vantle_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Vantle_UIPlugin)
Q_IMPORT_QML_PLUGIN(Vantle_PdfVantlePlugin)

namespace {

using vantle::bench::FrameClock;
using vantle::bench::ManualPages;

using namespace vantle;
using namespace vantle::pdfvantle;
namespace fs = std::filesystem;

constexpr int Pages = 1000;
constexpr int Steps = 400;
constexpr double Notch = 120;

// The page list as the reader page declares it, without the rest of the page.
const char* const PageListQml = R"(
import QtQuick
import Vantle.PdfVantle
Window {
    width: 1000; height: 760; visible: true; color: "#F3F3F3"
    property alias stack: pageItems
    Flickable {
        objectName: "scroller"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: pageItems.width
        contentHeight: pageItems.height
        VirtualPageStack {
            id: pageItems
            viewportY: parent.parent.contentY
            viewportWidth: parent.parent.width
            viewportHeight: parent.parent.height
            delegate: PageSheet {}
        }
    }
}
)";

// The same column of page-sized boxes, every one of them made up front.
std::string RectanglesQml(const PdfTabViewModel& tab) {
    std::string heights;
    for (int i = 0; i < tab.PageCount(); ++i) heights += (i ? "," : "") + std::to_string(tab.Page(i)->Height());
    return R"(
import QtQuick
Window {
    width: 1000; height: 760; visible: true; color: "#F3F3F3"
    Flickable {
        objectName: "scroller"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: column.height + 36
        Column {
            id: column
            y: 18
            spacing: 14
            anchors.horizontalCenter: parent.horizontalCenter
            Repeater {
                model: [)" + heights + R"(]
                Rectangle { width: )" + std::to_string(tab.Page(0)->Width()) + R"(; height: modelData; color: "white"; border.color: "#22000000" }
            }
        }
    }
}
)";
}

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[std::min(values.size() - 1, static_cast<std::size_t>(p * values.size()))];
}

std::vector<double> Scroll(QQmlEngine& engine, const QByteArray& qml, PdfTabViewModel* tab) {
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("bench.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (!window) {
        std::fprintf(stderr, "bench_reader_page_scroll: %s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    if (tab) {
        auto* stack = root->property("stack").value<VirtualPageStack*>();
        QObject::connect(stack, &VirtualPageStack::itemPrepared, tab, [tab](QQuickItem*, QObject* item) {
            tab->PageRealized(qobject_cast<PdfPageViewModel*>(item));
        });
        QObject::connect(stack, &VirtualPageStack::itemClearing, tab, [tab](QQuickItem*, QObject* item) {
            tab->PageUnrealized(qobject_cast<PdfPageViewModel*>(item));
        });
        stack->SetTab(tab);
    }
    auto* scroller = window->findChild<QQuickItem*>(QStringLiteral("scroller"));
    FrameClock clock(window, 10'000);
    for (int i = 0; i < 5; ++i) clock.Measure([] { QCoreApplication::processEvents(); });
    std::vector<double> steps;
    for (int i = 1; i <= Steps; ++i) {
        steps.push_back(clock.Measure([&] {
            scroller->setProperty("contentY", i * Notch);
            if (tab) tab->OnScrolled(i * Notch);
        }));
    }
    return steps;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Vantle.Style"));
    auto& resources = ThemeResources::Application();
    ThemeCatalog::Register(&resources);
    UiFonts::Apply(&resources, QStringLiteral("en"));
    AppSettings settings;
    settings.Theme = ThemePreference::Light;
    ThemeManager::ApplyAppearance(&resources, &settings, QStringLiteral("#D63B3B"));
    QQmlEngine engine;
    PrepareQmlEngine(engine);

    PrivateTempFolder folder("page-scroll-bench");
    const fs::path file = ManualPages(folder.Path(), Pages, "thousand.pdf");
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "folvary";
    auto client = pdfengine::PdfWorkerClient::Create(pdfengine::PdfWorkerClient::ProcessStarter(program.string()));
    auto document = WaitFor(OpenAsync(client, file.string(), std::nullopt));
    auto tab = std::make_unique<PdfTabViewModel>(document, [](const QString& title, const QString& message) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(message));
    });
    tab->SetViewport(1000, 760);

    const std::vector<double> rectangles = Scroll(engine, QByteArray::fromStdString(RectanglesQml(*tab)), nullptr);
    const std::vector<double> pages = Scroll(engine, QByteArray(PageListQml), tab.get());
    const double pagesMedian = Percentile(pages, 0.5), rectanglesMedian = Percentile(rectangles, 0.5);
    std::printf("scroll step over %d pages (%d steps of %.0f DIP, platform %s)\n", Pages, Steps, Notch,
                qPrintable(QGuiApplication::platformName()));
    std::printf("  page list   median %7.2f ms  p95 %7.2f ms  (bitmaps delivered %lld)\n", pagesMedian,
                Percentile(pages, 0.95), static_cast<long long>(tab->Counters().Delivered));
    std::printf("  rectangles  median %7.2f ms  p95 %7.2f ms\n", rectanglesMedian, Percentile(rectangles, 0.95));
    std::printf("  ratio (page list / rectangles): %.2f\n", rectanglesMedian > 0 ? pagesMedian / rectanglesMedian : 0);
    WaitFor(tab->DisposeAsync());
    tab.reset();
    WaitFor(DisposeAsync(client));
    return 0;
}
