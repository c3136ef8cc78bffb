// Renders a QML view (the style gallery by default) in a theme to a PNG, for review. Run it under Xvfb for
// the real window system, or with QT_QPA_PLATFORM=offscreen.
//
//   ui_shot [--theme light|dark|high-contrast|nord|...] [--view file.qml] [--size WxH] -o out.png
//   ui_shot [--theme ...] --dialog field-properties|create-pdf-blank|create-pdf-images|create-pdf-text|export|inspect|
//           export-images|protect|compress|signature-draw|signature-type|signature-image|certificate|signatures|
//           print|print-no-printer|history|history-empty
//           -o out.png            (a tool dialog over a sample model, at its own size, in English)
//   ui_shot [--theme ...] [--size WxH] --tool hub|text|text-run|secret|secret-revealed -o out.png
//                                 (the tool pages framework with the test tools in the shell window)
//   ui_shot [--theme ...] [--size WxH] --compare folvary [--original a.pdf --changed b.pdf] -o out.png
//                                 (the compare page in the shell window, its worker the folvary program given;
//                                 with two files, after comparing them)
#include <QtQml/qqmlextensionplugin.h>

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "app/pdf_module.h"
#include "localization/localizer.h"
#include "localization/string_table.h"
#include "sample_compare.h"
#include "sample_dialogs.h"
#include "sample_tools.h"

#include "core/settings/app_settings.h"
#include "ui/themes/icon_geometry.h"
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

std::optional<vantle::ThemePreference> ThemeNamed(const QString& name) {
    using vantle::ThemePreference;
    static const std::pair<const char*, ThemePreference> names[] = {
        {"system", ThemePreference::System},
        {"light", ThemePreference::Light},
        {"dark", ThemePreference::Dark},
        {"high-contrast", ThemePreference::HighContrast},
        {"nord", ThemePreference::Nord},
        {"solarized-light", ThemePreference::SolarizedLight},
        {"solarized-dark", ThemePreference::SolarizedDark},
        {"midnight", ThemePreference::Midnight},
        {"paper", ThemePreference::Paper},
    };
    for (const auto& [text, theme] : names) {
        if (name == QLatin1String(text)) return theme;
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    // Without a display (and no platform asked for) render offscreen rather than fail.
    if (!qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"theme", "The theme (light, dark, high-contrast, nord, ...).", "theme", "light"});
    parser.addOption({"view", "A QML file to render instead of the gallery.", "file"});
    parser.addOption({"size", "The window size, WxH.", "size", "1100x1000"});
    parser.addOption({"dialog", "A tool dialog over a sample model: " +
                                    vantle::ui_shot::SampleDialogNames().join(", ") + ".", "name"});
    parser.addOption({"tool", "The shell window with test tool pages: " +
                                  vantle::ui_shot::SampleToolNames().join(", ") + ".", "name"});
    parser.addOption({"compare", "The compare page in the shell window, over the worker of this folvary program.",
                      "program"});
    parser.addOption({"original", "The original PDF the compare page compares.", "file"});
    parser.addOption({"changed", "The changed PDF the compare page compares.", "file"});
    parser.addOption({{"o", "output"}, "The PNG to write.", "file"});
    parser.process(app);
    const auto theme = ThemeNamed(parser.value("theme"));
    const QStringList size = parser.value("size").split('x');
    if (!theme || size.size() != 2 || !parser.isSet("output")) {
        std::fprintf(stderr, "ui_shot: give --theme with a known theme, --size WxH and -o out.png\n");
        return 2;
    }

    // The host's start-up order: the controls style and the icon tones before any engine, then the themes.
    QQuickStyle::setStyle(QStringLiteral("Vantle.Style"));
    vantle::IconTones::Install();
    auto& resources = vantle::ThemeResources::Application();
    vantle::ThemeCatalog::Register(&resources);
    vantle::UiFonts::Apply(&resources, QStringLiteral("en"));
    vantle::AppSettings settings;
    settings.Theme = *theme;
    vantle::ThemeManager::ApplyAppearance(&resources, &settings, QStringLiteral("#D63B3B"));

    if (parser.isSet("dialog")) {
        auto localizer = std::make_shared<vantle::Localizer>();
        localizer->AddAssembly(vantle::StringTable::PlatformResourceFolder);
        localizer->AddAssembly(vantle::pdfvantle::PdfModule::StringsResource);
        localizer->SetCulture("en");
        vantle::Localizer::SetCurrent(localizer);
        QTemporaryDir folder;
        std::unique_ptr<vantle::DialogWindow> dialog =
            vantle::ui_shot::MakeSampleDialog(parser.value("dialog"), folder.path());
        if (!dialog) {
            std::fprintf(stderr, "ui_shot: no dialog named %s\n", qPrintable(parser.value("dialog")));
            return 2;
        }
        dialog->Window()->show();
        int result = 1;
        QTimer::singleShot(1500, [&] {
            result = dialog->Window()->grabWindow().save(parser.value("output")) ? 0 : 1;
            app.quit();
        });
        app.exec();
        return result;
    }

    if (parser.isSet("tool") || parser.isSet("compare")) {
        QTemporaryDir root;
        std::unique_ptr<vantle::ui_shot::ToolShot> shot =
            parser.isSet("compare")
                ? vantle::ui_shot::MakeCompareShot(root.path(), parser.value("compare"), parser.value("original"),
                                                   parser.value("changed"))
                : vantle::ui_shot::MakeToolShot(parser.value("tool"), root.path());
        if (!shot) {
            std::fprintf(stderr, "ui_shot: no tool view named %s\n", qPrintable(parser.value("tool")));
            return 2;
        }
        // The shell applies the stored theme; the one asked for wins.
        vantle::ThemeManager::ApplyAppearance(&resources, &settings, QStringLiteral("#D63B3B"));
        shot->Window()->resize(size[0].toInt(), size[1].toInt());
        shot->Window()->show();
        int result = 1;
        QTimer::singleShot(1500, [&] {
            result = shot->Window()->grabWindow().save(parser.value("output")) ? 0 : 1;
            app.quit();
        });
        app.exec();
        return result;
    }

    QQmlEngine engine;
    vantle::PrepareQmlEngine(engine);
    engine.rootContext()->setContextProperty("iconKeys", vantle::IconGeometry::Keys());
    // A small outline for the tree view, with its second page selected.
    QStandardItemModel tree;
    auto* document = new QStandardItem(QStringLiteral("Report.pdf"));
    for (const char* page : {"Cover", "Contents", "Findings"}) document->appendRow(new QStandardItem(page));
    document->child(2)->appendRow(new QStandardItem(QStringLiteral("Figures")));
    tree.appendRow(document);
    tree.appendRow(new QStandardItem(QStringLiteral("Attachments")));
    QItemSelectionModel treeSelection(&tree);
    treeSelection.select(document->child(1)->index(), QItemSelectionModel::Select);
    engine.rootContext()->setContextProperty("galleryTree", &tree);
    engine.rootContext()->setContextProperty("galleryTreeSelection", &treeSelection);
    const QUrl url = parser.isSet("view") ? QUrl::fromLocalFile(parser.value("view"))
                                          : QUrl(QStringLiteral("qrc:/ui_shot/Gallery.qml"));
    QQmlComponent component(&engine, url);
    QObject* root = component.create();
    auto* window = qobject_cast<QQuickWindow*>(root);
    if (!window) {
        std::fprintf(stderr, "ui_shot: %s does not make a window: %s\n", qPrintable(url.toString()),
                     qPrintable(component.errorString()));
        return 1;
    }
    window->resize(size[0].toInt(), size[1].toInt());
    window->show();
    int result = 1;
    // A few turns of the event loop: queued style resolutions and the first frames.
    QTimer::singleShot(1000, [&] {
        const QImage image = window->grabWindow();
        result = image.save(parser.value("output")) ? 0 : 1;
        if (result != 0)
            std::fprintf(stderr, "ui_shot: cannot write %s\n", qPrintable(parser.value("output")));
        app.quit();
    });
    app.exec();
    delete root;
    return result;
}
