// The page menu in content editing over a real reader and worker, offscreen, driven by real pointer input: a
// right press selects the page's own text, picture or link under the pointer and the menu shows that
// selection's entries (and the frame around it). With FOLVARY_SHOTS set, the frame with its menu is saved for
// looking at (in the dark theme with FOLVARY_SHOTS_THEME=dark).
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>
#include <functional>

#include "app/reader/pdf_page_view_model.h"
#include "app/reader/pdf_tab_view_model.h"
#include "app/reader/reader_view_fixture.h"
#include "app/reader/virtual_page_stack.h"
#include "core/async.h"

namespace vantle::pdfvantle::testing {
namespace {

class ReaderContentMenuTest : public ReaderViewTest {
protected:
    // The window point of a point of the first page in PDF points.
    QPoint PagePoint(double x, double y) {
        PdfTabViewModel* tab = reader_->SelectedDocument();
        auto* stack = qobject_cast<VirtualPageStack*>(Part("PageItems"));
        QQuickItem* sheet = stack ? stack->SheetAt(0) : nullptr;
        EXPECT_NE(sheet, nullptr);
        return sheet ? sheet->mapToScene(tab->ToView(*tab->Page(0), x, y)).toPoint() : QPoint();
    }
    void RightClick(QPoint at) {
        QTest::mousePress(window_, Qt::RightButton, Qt::NoModifier, at);
        QTest::mouseRelease(window_, Qt::RightButton, Qt::NoModifier, at);
    }
    // The shown entries of the menu up to "Add text here", separators as "-", disabled ones marked.
    static std::vector<std::string> Head(QObject* menu) {
        std::vector<std::string> entries;
        const int count = menu->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            if (!item || !item->isVisible() || item->height() <= 0) continue;
            const bool separator =
                QString::fromLatin1(item->metaObject()->className()).contains(QLatin1String("Separator"));
            const std::string text = separator ? "-" : item->property("text").toString().toStdString();
            if (text == "Add text here") break;
            entries.push_back(text + (separator || item->isEnabled() ? "" : " (off)"));
        }
        return entries;
    }

};

TEST_F(ReaderContentMenuTest, TheMenusContentEntriesFollowTheTextPictureOrLinkUnderTheRightPress) {
    ASSERT_NE(Show(*reader_, QSize(1100, 1000)), nullptr);
    PdfTabViewModel* tab = Open(*reader_, MakeContentPdf(dir_.Path(), "content.pdf"));
    ASSERT_NE(tab, nullptr);
    tab->SetZoom(1);
    reader_->SetIsEditingContent(true);
    Settle();
    QObject* menu = ContextMenu("PageMenu");
    ASSERT_NE(menu, nullptr);
    const std::string hint = "Drag to move it. This changes the page itself, not a layer on top. (off)";

    struct Case {
        const char* Name;
        double X, Y;
        std::function<bool()> Selected;
        std::vector<std::string> Head;
    };
    const Case cases[] = {
        {"text",
         80,
         404,
         [&] { return reader_->IsTextContentSelected(); },
         {"Copy (off)", "Select all on this page", "Edit text…", "Delete from the page", hint, "-"}},
        {"picture",
         380,
         380,
         [&] { return reader_->IsImageContentSelected(); },
         {"Copy (off)", "Select all on this page", "Replace picture…", "Delete from the page", hint, "-"}},
        {"link",
         375,
         625,
         [&] { return reader_->HasSelectedLink(); },
         {"Copy (off)", "Select all on this page", "Remove link", "-"}},
        {"nothing",
         560,
         760,
         [&] { return !reader_->HasSelectedItem(); },
         {"Copy (off)", "Select all on this page"}},
    };
    for (const Case& c : cases) {
        RightClick(PagePoint(c.X, c.Y));
        ASSERT_TRUE(WaitUntil(c.Selected)) << c.Name;
        Settle();
        ASSERT_TRUE(menu->property("opened").toBool()) << c.Name;
        EXPECT_EQ(Head(menu), c.Head) << c.Name;
        EXPECT_EQ(tab->Page(0)->HasFrame(), std::string(c.Name) != "nothing") << c.Name;
        if (std::string(c.Name) == "picture") Shot("content-menu");
        QMetaObject::invokeMethod(menu, "close");
        Settle();
    }

    // The frame alone, around the word on the picture.
    RightClick(PagePoint(325, 343));
    ASSERT_TRUE(WaitUntil([&] { return reader_->IsTextContentSelected(); }));
    QMetaObject::invokeMethod(menu, "close");
    Shot("content-frame");

    // Outside content editing the same press selects no content.
    reader_->SetIsEditingContent(false);
    RightClick(PagePoint(380, 380));
    Settle();
    EXPECT_FALSE(reader_->HasSelectedContent());
    QMetaObject::invokeMethod(menu, "close");
    Settle();
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
