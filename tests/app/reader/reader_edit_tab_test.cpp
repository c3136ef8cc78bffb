// The reader's Edit tab on the real reader page over the real worker, offscreen: the page-edit buttons open
// wide flyouts whose panel shows the button's tool, a request for a tool selects the tab, expands the ribbon
// and opens the flyout of its button, and without a document nothing opens. Any QML warning fails a test.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <filesystem>

#include "app/editing/page_edit_options.h"
#include "app/reader/reader_page_view.h"
#include "app/reader/reader_page_view_model.h"
#include "app/reader/reader_view_fixture.h"
#include "engine/engine_fixtures.h"
#include "ui/shell/command.h"
#include "ui/themes/v_style.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;

class ReaderEditTabTest : public ReaderViewFixture {
protected:
    static QObject* Flyout(QQuickItem* button) { return button->property("flyout").value<QObject*>(); }
    static bool IsOpen(QQuickItem* button) { return Flyout(button)->property("opened").toBool(); }
    // A part of the panel shown in the button's flyout (the flyout lies in the window's overlay).
    static QQuickItem* InFlyout(QQuickItem* button, const char* name) {
        auto* content = Flyout(button)->property("contentItem").value<QQuickItem*>();
        const QList<QQuickItem*> found = content ? FindItems(content, QString::fromLatin1(name)) : QList<QQuickItem*>();
        return found.isEmpty() ? nullptr : found.front();
    }
    static QString ShownTitle(QQuickItem* button) {
        QQuickItem* title = InFlyout(button, "ToolTitle");
        return title ? title->property("text").toString() : QString();
    }
    void Click(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(window_, Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        Settle();
    }
    PdfTabViewModel* OpenManual(ReaderPageViewModel& reader) {
        return Open(reader, pdfengine::testing::ThirdPartyFixture("debian/fontconfig-user.pdf"));
    }
};

const char* const kEditButtons[] = {"CropButton", "ResizeButton", "NumbersButton", "HeaderButton", "WatermarkButton"};

TEST_F(ReaderEditTabTest, ARequestForToolOneSelectsTheTabExpandsTheRibbonAndOpensResize) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    ReaderPageView* view = Show(reader, QSize(1200, 900));
    ASSERT_NE(view, nullptr);
    ASSERT_NE(OpenManual(reader), nullptr);
    reader.SetRibbonTab(0);
    reader.SetRibbonCollapsed(true);
    Settle();

    // The Edit tab was never chosen: its body is built by the request.
    EXPECT_TRUE(view->EditButtons().isEmpty());
    reader.OpenEditToolCommand()->Execute(QStringLiteral("1"));
    Settle();
    EXPECT_EQ(Part("RibbonTabs")->property("currentIndex").toInt(), 5);
    EXPECT_FALSE(reader.RibbonCollapsed());
    QQuickItem* resize = Part("ResizeButton");
    ASSERT_TRUE(resize->isVisible());
    EXPECT_TRUE(IsOpen(resize));
    EXPECT_EQ(reader.Edit()->ToolIndex(), 1);
    EXPECT_EQ(ShownTitle(resize), QStringLiteral("Resize"));
    // The five page-edit buttons, tagged with their tools' numbers in tree order.
    const QList<QQuickItem*> buttons = view->EditButtons();
    ASSERT_EQ(buttons.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(buttons[i]->objectName(), QString::fromLatin1(kEditButtons[i]));
        EXPECT_EQ(buttons[i]->property("tag").toString(), QString::number(i));
        EXPECT_TRUE(VStyle::Of(Flyout(buttons[i]))->hasClass(QStringLiteral("wide")));
    }
    EXPECT_TRUE(InFlyout(resize, "ResizeSection")->isVisible());
    Shot("edit-tab-resize");
    for (const char* other : kEditButtons) {
        if (std::string(other) != "ResizeButton") {
            EXPECT_FALSE(IsOpen(Part(other))) << other;
        }
    }
    // The flyout hangs below its button, left edges aligned.
    auto* surface = Flyout(resize)->property("background").value<QQuickItem*>();
    ASSERT_NE(surface, nullptr);
    const QPointF button = resize->mapToScene(QPointF(0, 0));
    const QPointF flyout = surface->mapToScene(QPointF(0, 0));
    EXPECT_NEAR(flyout.x(), button.x(), 1);
    EXPECT_GT(flyout.y(), button.y() + resize->height() - 1);
    // The request used the reader's page-edit scope of picked pages.
    EXPECT_EQ(reader.Edit()->ScopeIndex(), 1);
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ReaderEditTabTest, WatermarkOpenedAfterCropShowsTheWatermarkTool) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    ReaderPageView* view = Show(reader, QSize(1200, 900));
    ASSERT_NE(view, nullptr);
    reader.SetRibbonTab(5);
    Settle();

    // No document: the groups are disabled, so no flyout opens, and a request opens nothing either.
    for (const char* name : kEditButtons) EXPECT_FALSE(Part(name)->isEnabled()) << name;
    Click(Part("CropButton"));
    EXPECT_FALSE(IsOpen(Part("CropButton")));
    view->OnEditToolRequested(0);
    Settle();
    EXPECT_FALSE(IsOpen(Part("CropButton")));

    ASSERT_NE(OpenManual(reader), nullptr);
    for (const char* name : kEditButtons) EXPECT_TRUE(Part(name)->isEnabled()) << name;
    Click(Part("CropButton"));
    EXPECT_TRUE(IsOpen(Part("CropButton")));
    EXPECT_EQ(reader.Edit()->ToolIndex(), 0);
    EXPECT_EQ(ShownTitle(Part("CropButton")), QStringLiteral("Crop"));
    // The panel's own list switches the tool without touching the buttons.
    reader.Edit()->SetToolIndex(2);
    Settle();
    EXPECT_EQ(ShownTitle(Part("CropButton")), QStringLiteral("Page numbers"));
    QTest::keyClick(window_, Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(IsOpen(Part("CropButton")));

    QQuickItem* watermark = Part("WatermarkButton");
    Click(watermark);
    EXPECT_TRUE(IsOpen(watermark));
    EXPECT_EQ(reader.Edit()->ToolIndex(), 4);
    EXPECT_EQ(ShownTitle(watermark), QStringLiteral("Watermark"));
    EXPECT_TRUE(InFlyout(watermark, "WatermarkSection")->isVisible());
    EXPECT_FALSE(InFlyout(watermark, "CropSection")->isVisible());
    Shot("edit-tab-watermark");
    // A click on the open button closes its flyout; one on another closes this one and opens that.
    Click(Part("HeaderButton"));
    EXPECT_FALSE(IsOpen(watermark));
    EXPECT_TRUE(IsOpen(Part("HeaderButton")));
    EXPECT_EQ(reader.Edit()->ToolIndex(), 3);
    Click(Part("HeaderButton"));
    EXPECT_FALSE(IsOpen(Part("HeaderButton")));
    EXPECT_TRUE(Warnings().isEmpty()) << Warnings().join(QLatin1Char('\n')).toStdString();
}

TEST(ReaderEditTag, ReadsWholeNumbersWhateverTheUiCulture) {
    const struct {
        QVariant tag;
        std::optional<int> tool;
    } cases[] = {
        {QStringLiteral("0"), 0}, {QStringLiteral(" 4 "), 4}, {QStringLiteral("+2"), 2}, {QStringLiteral("-1"), -1},
        {QStringLiteral("1.5"), std::nullopt}, {QStringLiteral("Link"), std::nullopt}, {QString(), std::nullopt},
        {QVariant(3), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ReaderPageView::ParseEditTag(c.tag), c.tool) << c.tag.toString().toStdString();
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
