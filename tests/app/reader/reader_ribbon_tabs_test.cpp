// The Comment, Fill & Sign, Tools and Pages tabs of the real reader page over a real reader and worker,
// offscreen and driven by real pointer input: which groups a missing document disables, the mark-tool
// toggles of two tabs showing one tool, the style drop-down writing the mark style, Edit fields showing the
// fields, the split flyout's number box that may hold nothing, the selection summary, and the rotate icons
// of a right-to-left interface. Any QML warning fails a test. With FOLVARY_SHOTS set to a folder, every tab
// and flyout is saved there as a picture (FOLVARY_SHOTS_THEME=dark for the dark theme).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <functional>

#include "app/reader/mark_style.h"
#include "app/reader/pdf_tab_view_model.h"
#include "app/reader/reader_page_view.h"
#include "app/reader/reader_page_view_model.h"
#include "app/reader/reader_test_support.h"
#include "app/worker/pdf_worker_async.h"
#include "core/async.h"
#include "core/settings/app_settings.h"
#include "engine/engine_fixtures.h"
#include "localization/localizer.h"
#include "support/temp_dir.h"
#include "ui/shell/command.h"
#include "ui/shell/shell_test_support.h"
#include "ui/shell/vantle_context.h"
#include "ui/support/qml_test.h"
#include "ui/themes/theme_manager.h"
#include "ui/themes/theme_resources.h"
#include "ui/themes/v_style.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using pdfengine::testing::ThirdPartyFixture;

const char* const ToolTabs[] = {"CommentTab", "FillTab", "ToolsTab", "PagesTab"};

class ReaderRibbonTabsTest : public vantle::testing::QmlTest {
protected:
    void SetUp() override {
        UseProgramStyle();
        QmlTest::SetUp();
        if (IsSkipped()) return;
        UseLightTheme(QStringLiteral("#D63B3B"));
        if (qEnvironmentVariable("FOLVARY_SHOTS_THEME") == QLatin1String("dark")) {
            AppSettings settings;
            settings.Theme = ThemePreference::Dark;
            ThemeManager::ApplyAppearance(&ThemeResources::Application(), &settings, QStringLiteral("#D63B3B"));
        }
        context_ = VantleContext::Create(module_, dir_.Path().string());
        LoadProductTexts();
        worker_ = PdfWorkerClient::Create(processes_.Starter());
        reader_ = std::make_unique<ReaderPageViewModel>(context_.get(), worker_, true);
    }
    void TearDown() override {
        view_.reset();
        reader_.reset();
        if (worker_) WaitFor(DisposeAsync(worker_));
        if (context_) context_->Dispose();
        context_.reset();
        QmlTest::TearDown();
    }

    ReaderPageView* Show(QSize size = QSize(1300, 760)) {
        // The program's window kind, whose text colour its controls take.
        window_ = qobject_cast<QQuickWindow*>(LoadText("import QtQuick.Controls\nApplicationWindow {}"));
        EXPECT_NE(window_, nullptr);
        if (!window_) return nullptr;
        window_->resize(size);
        window_->show();
        QQmlComponent component(
            &Engine(), QUrl(QStringLiteral("qrc:/qt/qml/Vantle/PdfVantle/reader/qml/ReaderPage.qml")));
        // A layout that does not load is a failure of its own (creating from it would crash).
        EXPECT_FALSE(component.isError()) << component.errorString().toStdString();
        if (component.isError()) return nullptr;
        view_.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(
            {{QStringLiteral("viewModel"), QVariant::fromValue<QObject*>(reader_.get())}})));
        EXPECT_NE(view_, nullptr) << component.errorString().toStdString();
        if (!view_) return nullptr;
        view_->setParentItem(window_->contentItem());
        view_->setSize(QSizeF(size));
        Settle();
        return qobject_cast<ReaderPageView*>(view_.get());
    }
    void Settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            if (window_) window_->grabWindow();
        }
        QCoreApplication::processEvents();
    }
    ReaderPageView* View() const { return qobject_cast<ReaderPageView*>(view_.get()); }
    QQuickItem* Part(const char* name) const {
        const QList<QQuickItem*> found = FindItems(view_.get(), QString::fromLatin1(name));
        // A ribbon tab's body is out of the visual tree while another tab is shown.
        return found.isEmpty() ? view_->findChild<QQuickItem*>(QString::fromLatin1(name)) : found.front();
    }
    // A drop-down's flyout, and an item of that name inside it.
    QObject* Flyout(const char* name) const { return view_->findChild<QObject*>(QString::fromLatin1(name)); }
    QQuickItem* InFlyout(const char* flyout, const char* name) const {
        QObject* popup = Flyout(flyout);
        EXPECT_NE(popup, nullptr) << flyout;
        if (!popup) return nullptr;
        const QList<QQuickItem*> found =
            FindItems(popup->property("contentItem").value<QQuickItem*>(), QString::fromLatin1(name));
        EXPECT_FALSE(found.isEmpty()) << name;
        return found.isEmpty() ? nullptr : found.front();
    }
    static bool IsOpen(QObject* popup) { return popup && popup->property("opened").toBool(); }
    PdfTabViewModel* Open(const std::string& fixture, const std::string& name) {
        const fs::path target = dir_.Path() / name;
        fs::copy_file(ThirdPartyFixture(fixture), target, fs::copy_options::overwrite_existing);
        PdfTabViewModel* tab =
            WaitFor(reader_->OpenPathAsync(QString::fromStdString(target.string()), std::nullopt, true));
        EXPECT_NE(tab, nullptr);
        Settle();
        return tab;
    }
    void Click(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(window_, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        Settle();
    }
    void ShowTab(int index) {
        reader_->SetRibbonTab(index);
        Settle();
    }
    // With FOLVARY_SHOTS set to a folder, the window as it is, for looking at.
    void Shot(const QString& name) {
        const QString folder = qEnvironmentVariable("FOLVARY_SHOTS");
        if (folder.isEmpty() || !window_) return;
        Settle();
        const QString theme = qEnvironmentVariable("FOLVARY_SHOTS_THEME", QStringLiteral("light"));
        window_->grabWindow().save(folder + QLatin1Char('/') + name + QLatin1Char('-') + theme + QStringLiteral(".png"));
    }

    vantle::testing::TempDir dir_;
    std::shared_ptr<vantle::testing::TestModule> module_ = std::make_shared<vantle::testing::TestModule>();
    std::unique_ptr<VantleContext> context_;
    WorkerProcesses processes_;
    std::shared_ptr<PdfWorkerClient> worker_;
    std::unique_ptr<ReaderPageViewModel> reader_;
    QQuickWindow* window_ = nullptr;
    std::unique_ptr<QQuickItem> view_;
};

// The items under the root, in visual-tree order, that pass the test.
QList<QQuickItem*> Collect(QQuickItem* root, const std::function<bool(QQuickItem*)>& test) {
    QList<QQuickItem*> found;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (test(item)) found.append(item);
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(root);
    return found;
}
QList<QQuickItem*> Groups(QQuickItem* body) {
    return Collect(body, [](QQuickItem* item) {
        const VStyle* style = VStyle::Of(item, false);
        return style && style->hasClass(QStringLiteral("ribbon-group"));
    });
}
// The ribbon controls (buttons, toggles, drop-downs) of a tab body.
QList<QQuickItem*> Controls(QQuickItem* body) {
    return Collect(body, [](QQuickItem* item) {
        return item->inherits("QQuickAbstractButton") && item->metaObject()->indexOfProperty("iconKey") >= 0;
    });
}
QString Label(QQuickItem* item) { return item->property("text").toString(); }

TEST_F(ReaderRibbonTabsTest, WithoutADocumentOnlyRecognizeStaysEnabledAndEveryCommandIsTheReadersOwn) {
    ASSERT_NE(Show(), nullptr);
    // No document: every group of the four tabs is disabled but Recognize, whose button its command holds back.
    int groups = 0;
    for (const char* name : ToolTabs) {
        QQuickItem* body = Part(name);
        ASSERT_NE(body, nullptr) << name;
        for (QQuickItem* group : Groups(body)) {
            ++groups;
            EXPECT_EQ(group->isEnabled(), group->objectName() == QLatin1String("RecognizeGroup"))
                << name << " " << group->objectName().toStdString();
        }
        for (QQuickItem* control : Controls(body))
            EXPECT_FALSE(control->isEnabled()) << name << " " << Label(control).toStdString();
    }
    EXPECT_EQ(groups, 6 + 4 + 6 + 5);
    ASSERT_NE(Part("RecognizeButton"), nullptr);
    EXPECT_FALSE(Part("RecognizeButton")->isEnabled());
    EXPECT_EQ(Part("TargetText")->property("text").toString(), QString());

    // Every command a control runs is one of the reader's own command properties.
    QList<QObject*> own;
    const QMetaObject* meta = reader_->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (QString::fromLatin1(property.name()).endsWith(QLatin1String("Command")))
            own.append(property.read(reader_.get()).value<QObject*>());
    }
    int bound = 0;
    for (const char* name : ToolTabs) {
        for (QQuickItem* control : Controls(Part(name))) {
            if (control->metaObject()->indexOfProperty("command") < 0) continue;
            QObject* command = control->property("command").value<QObject*>();
            if (!command) continue;
            ++bound;
            EXPECT_TRUE(own.contains(command)) << name << " " << Label(control).toStdString();
        }
    }
    EXPECT_EQ(bound, 35);

    // A document enables every group at once; the buttons of the Tools and Pages tabs have no further rule.
    ASSERT_NE(Open("debian/fontconfig-user.pdf", "manual.pdf"), nullptr);
    for (const char* name : ToolTabs) {
        for (QQuickItem* group : Groups(Part(name)))
            EXPECT_TRUE(group->isEnabled()) << name << " " << group->objectName().toStdString();
    }
    for (const char* name : {"ToolsTab", "PagesTab"}) {
        for (QQuickItem* control : Controls(Part(name)))
            EXPECT_TRUE(control->isEnabled()) << name << " " << Label(control).toStdString();
    }
    // Without a form the form-data buttons stay disabled, while Show fields and the field tools do not.
    for (const char* name : {"ImportFormDataButton", "ExportFormDataButton", "ClearFormButton"})
        EXPECT_FALSE(Part(name)->isEnabled()) << name;
    EXPECT_TRUE(Part("ShowFieldsToggle")->isEnabled());
    EXPECT_TRUE(Part("EditFieldsToggle")->isEnabled());

    for (int index : {1, 2, 3, 4}) {
        ShowTab(index);
        Shot(QStringLiteral("ribbon-tab%1").arg(index));
    }
}

TEST_F(ReaderRibbonTabsTest, TheTextTogglesOfBothTabsAndEditFieldsFollowTheReader) {
    ASSERT_NE(Show(), nullptr);
    ASSERT_NE(Open("debian/fontconfig-user.pdf", "manual.pdf"), nullptr);
    QQuickItem* comment = Part("TextToggle");
    QQuickItem* fill = Part("FillTextToggle");
    QQuickItem* select = Part("SelectToggle");
    ASSERT_TRUE(comment && fill && select);
    const auto checked = [](QQuickItem* toggle) { return toggle->property("checked").toBool(); };

    // Either tab's Text box chooses the text tool and checks both; the second click goes back to Select.
    ShowTab(1);
    Click(comment);
    EXPECT_EQ(reader_->Tool(), MarkTool::Text);
    EXPECT_TRUE(reader_->IsTextTool());
    EXPECT_TRUE(checked(comment) && checked(fill));
    EXPECT_FALSE(checked(select));
    ShowTab(2);
    Click(fill);
    EXPECT_EQ(reader_->Tool(), MarkTool::Select);
    EXPECT_FALSE(checked(comment) || checked(fill));
    EXPECT_TRUE(checked(select));
    // The tool chosen elsewhere shows in both.
    reader_->SetIsTextTool(true);
    Settle();
    EXPECT_TRUE(checked(comment) && checked(fill));

    // Edit fields chooses Select and shows the fields; turning it off leaves them shown.
    Click(Part("EditFieldsToggle"));
    EXPECT_TRUE(reader_->IsEditingFields());
    EXPECT_TRUE(reader_->HighlightFields());
    EXPECT_TRUE(checked(Part("EditFieldsToggle")));
    EXPECT_TRUE(checked(Part("ShowFieldsToggle")));
    EXPECT_TRUE(checked(select));
    EXPECT_FALSE(checked(comment) || checked(fill));
    Click(Part("EditFieldsToggle"));
    EXPECT_FALSE(reader_->IsEditingFields());
    EXPECT_FALSE(checked(Part("EditFieldsToggle")));
    EXPECT_TRUE(checked(Part("ShowFieldsToggle")));
    Click(Part("ShowFieldsToggle"));
    EXPECT_FALSE(reader_->HighlightFields());
    EXPECT_FALSE(checked(Part("ShowFieldsToggle")));

    // Mark area and the Comment tab's tools exclude each other.
    ShowTab(3);
    Click(Part("RedactToggle"));
    EXPECT_EQ(reader_->Tool(), MarkTool::Redact);
    EXPECT_TRUE(checked(Part("RedactToggle")));
    EXPECT_FALSE(checked(select));
    Shot(QStringLiteral("ribbon-tools-redact"));
    reader_->SetTool(MarkTool::Pen);
    Settle();
    EXPECT_FALSE(checked(Part("RedactToggle")));
}

TEST_F(ReaderRibbonTabsTest, TheStyleDropDownWritesTheMarkStyleAndTheBarShowsTheColour) {
    ASSERT_NE(Show(), nullptr);
    ASSERT_NE(Open("debian/fontconfig-user.pdf", "manual.pdf"), nullptr);
    ShowTab(1);
    MarkStyle* style = reader_->Style();
    QObject* flyout = Flyout("StyleFlyout");
    Click(Part("StyleButton"));
    ASSERT_TRUE(IsOpen(flyout));
    Shot(QStringLiteral("ribbon-comment-style"));

    // Four thicknesses named in points; "4 pt" is index 2, and an index set elsewhere selects its entry.
    QStringList names;
    for (int i = 0; i < 4; ++i)
    {
        QQuickItem* entry = InFlyout("StyleFlyout", qPrintable(QStringLiteral("width%1").arg(i)));
        names << QQmlProperty(entry, QStringLiteral("Accessible.name"), qmlContext(entry)).read().toString();
    }
    EXPECT_EQ(names, (QStringList{"1 pt", "2 pt", "4 pt", "8 pt"}));
    Click(InFlyout("StyleFlyout", "width2"));
    EXPECT_EQ(style->WidthIndex(), 2);
    EXPECT_TRUE(InFlyout("StyleFlyout", "width2")->property("highlighted").toBool());
    style->SetWidthIndex(3);
    Settle();
    EXPECT_TRUE(InFlyout("StyleFlyout", "width3")->property("highlighted").toBool());
    EXPECT_FALSE(InFlyout("StyleFlyout", "width2")->property("highlighted").toBool());

    // A colour writes its index, and the bar under the palette takes the colour with the drop-down still open.
    QQuickItem* colours = InFlyout("StyleFlyout", "ColorSwatches");
    const QList<QQuickItem*> swatches =
        Collect(colours, [](QQuickItem* item) { return item->inherits("QQuickItemDelegate"); });
    ASSERT_EQ(swatches.size(), style->ColorSwatches().size());
    ASSERT_GE(swatches.size(), 3);
    Click(swatches[2]);
    EXPECT_EQ(style->ColorIndex(), 2);
    EXPECT_TRUE(IsOpen(flyout));
    EXPECT_EQ(Part("StyleColorBar")->property("color").value<QColor>(), style->ColorBrush());
    EXPECT_EQ(style->ColorBrush(), style->ColorSwatches()[2]);
    const QList<QQuickItem*> bands = Collect(InFlyout("StyleFlyout", "HighlightSwatches"),
                                             [](QQuickItem* item) { return item->inherits("QQuickItemDelegate"); });
    ASSERT_EQ(bands.size(), style->HighlightSwatches().size());
    Click(bands.last());
    EXPECT_EQ(style->HighlightIndex(), bands.size() - 1);
    const bool filled = style->Filled();
    Click(InFlyout("StyleFlyout", "FillShapesBox"));
    EXPECT_EQ(style->Filled(), !filled);
}

TEST_F(ReaderRibbonTabsTest, TheSplitNumberMayBeEmptiedAndTheRadiosFollowTheMode) {
    ASSERT_NE(Show(), nullptr);
    ASSERT_NE(Open("debian/fontconfig-user.pdf", "manual.pdf"), nullptr);
    ShowTab(4);
    Click(Part("SplitButton"));
    ASSERT_TRUE(IsOpen(Flyout("SplitFlyout")));
    Shot(QStringLiteral("ribbon-pages-split"));
    QQuickItem* box = InFlyout("SplitFlyout", "SplitSizeBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->property("from").toDouble(), 1);
    EXPECT_EQ(box->property("to").toDouble(), 10000);
    EXPECT_EQ(box->property("stepSize").toDouble(), 1);
    QQuickItem* text = FindItems(box, QStringLiteral("numberText")).value(0);
    ASSERT_NE(text, nullptr);
    const auto type = [&](const QString& typed) {
        text->forceActiveFocus();
        QTest::keySequence(window_, QKeySequence::SelectAll);
        QTest::keyClick(window_, Qt::Key_Backspace);
        for (QChar c : typed) QTest::keyClick(window_, c.toLatin1());
        QTest::keyClick(window_, Qt::Key_Return);
        Settle();
    };

    // Emptied, the box writes an empty size; a number is whole and clamped to 10000.
    type(QString());
    EXPECT_FALSE(reader_->SplitSize().has_value());
    EXPECT_EQ(text->property("text").toString(), QString());
    type(QStringLiteral("12"));
    EXPECT_EQ(reader_->SplitSize(), std::optional<double>(12));
    type(QStringLiteral("99999"));
    EXPECT_EQ(reader_->SplitSize(), std::optional<double>(10000));
    EXPECT_EQ(text->property("text").toString(), QStringLiteral("10000"));
    EXPECT_FALSE(FindItems(box, QStringLiteral("PART_IncreaseButton")).value(0)->isEnabled());
    reader_->SetSplitSize(std::nullopt);
    Settle();
    EXPECT_EQ(text->property("text").toString(), QString());

    // One radio button at a time, following the mode; checking one sets it.
    QQuickItem* every = InFlyout("SplitFlyout", "SplitEveryNRadio");
    QQuickItem* each = InFlyout("SplitFlyout", "SplitEachPageRadio");
    QQuickItem* selected = InFlyout("SplitFlyout", "SplitBeforeSelectedRadio");
    const auto radios = [&] {
        return QList<bool>{every->property("checked").toBool(), each->property("checked").toBool(),
                           selected->property("checked").toBool()};
    };
    EXPECT_EQ(radios(), (QList<bool>{reader_->SplitEveryN(), reader_->SplitEachPage(), reader_->SplitBeforeSelected()}));
    QTest::mouseClick(window_, Qt::LeftButton, {}, each->mapToScene(QPointF(10, each->height() / 2)).toPoint());
    Settle();
    EXPECT_TRUE(reader_->SplitEachPage());
    EXPECT_EQ(radios(), (QList<bool>{false, true, false}));
    reader_->SetSplitBeforeSelected(true);
    Settle();
    EXPECT_EQ(radios(), (QList<bool>{false, false, true}));
    reader_->SetSplitEveryN(true);
    Settle();
    EXPECT_EQ(radios(), (QList<bool>{true, false, false}));

    // The interleave flyout writes its switch.
    QMetaObject::invokeMethod(Flyout("SplitFlyout"), "close");
    Click(Part("InterleaveButton"));
    ASSERT_TRUE(IsOpen(Flyout("InterleaveFlyout")));
    Shot(QStringLiteral("ribbon-pages-interleave"));
    const bool reverse = reader_->InterleaveReverse();
    Click(InFlyout("InterleaveFlyout", "InterleaveReverseBox"));
    EXPECT_EQ(reader_->InterleaveReverse(), !reverse);
}

TEST_F(ReaderRibbonTabsTest, TheSummaryNamesTheCurrentPageOrTheSelectedPages) {
    ASSERT_NE(Show(), nullptr);
    PdfTabViewModel* tab = Open("debian/fontconfig-user.pdf", "manual.pdf");
    ASSERT_NE(tab, nullptr);
    ShowTab(4);
    QQuickItem* summary = Part("TargetText");
    tab->GoToPage(5);
    Settle();
    EXPECT_EQ(summary->property("text").toString(), QStringLiteral("Page 5"));
    QItemSelectionModel* selection = View()->ThumbnailSelection();
    selection->clearSelection();
    for (int row : {1, 2}) selection->select(selection->model()->index(row, 0), QItemSelectionModel::Select);
    Settle();
    EXPECT_EQ(summary->property("text").toString(), QStringLiteral("2 pages selected"));
    Shot(QStringLiteral("ribbon-pages-summary"));
    ASSERT_TRUE(WaitFor(reader_->CloseWindowAsync()));
    Settle();
    EXPECT_EQ(summary->property("text").toString(), QString());
}

// The pixels an item shows, from a grab of the whole window, at whole pixels of the item's size.
QImage Pixels(QQuickWindow* window, QQuickItem* item) {
    const QPointF at = item->mapToScene(QPointF());
    return window->grabWindow()
        .copy(QRect(qRound(at.x()), qRound(at.y()), qRound(item->width()), qRound(item->height())))
        .convertToFormat(QImage::Format_ARGB32);
}
// The sum of the channel differences of two pictures of one size.
long Difference(const QImage& a, const QImage& b) {
    EXPECT_EQ(a.size(), b.size());
    long sum = 0;
    for (int y = 0; y < std::min(a.height(), b.height()); ++y) {
        for (int x = 0; x < std::min(a.width(), b.width()); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return sum;
}

TEST_F(ReaderRibbonTabsTest, RotateIconsKeepTheirTurnInARightToLeftLanguage) {
    ASSERT_NE(Show(), nullptr);
    ASSERT_NE(Open("debian/fontconfig-user.pdf", "manual.pdf"), nullptr);
    ShowTab(4);
    const auto icon = [&](const char* button) {
        return Part(button)->property("iconItem").value<QQuickItem*>();
    };
    const QImage left = Pixels(window_, icon("RotatePagesLeftButton"));
    const QImage right = Pixels(window_, icon("RotatePagesRightButton"));
    const QImage leftMirrored = left.mirrored(true, false);
    const QImage rightMirrored = right.mirrored(true, false);
    // The two turns differ from their mirror images, so a mirrored icon would show.
    ASSERT_GT(Difference(left, leftMirrored), 1000);
    ASSERT_GT(Difference(right, rightMirrored), 1000);

    Localizer::Current()->SetCulture("ar");
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    Settle();
    // The ribbon itself reads from the right: the rotate group stands right of the page group.
    EXPECT_GT(Part("RotateGroup")->mapToScene(QPointF()).x(), Part("PagesGroup")->mapToScene(QPointF()).x());
    const QImage arabicLeft = Pixels(window_, icon("RotatePagesLeftButton"));
    const QImage arabicRight = Pixels(window_, icon("RotatePagesRightButton"));
    EXPECT_LT(Difference(arabicLeft, left) * 4, Difference(arabicLeft, leftMirrored));
    EXPECT_LT(Difference(arabicRight, right) * 4, Difference(arabicRight, rightMirrored));
    Shot(QStringLiteral("ribbon-pages-arabic"));
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    Localizer::Current()->SetCulture("en");
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
