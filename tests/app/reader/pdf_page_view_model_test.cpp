// The page view model, its highlight records and mark frames, and the reader's types as QML sees them.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>
#include <memory>

#include "app/reader/reader_test_support.h"
#include "app/worker/pdf_worker_async.h"
#include "core/async.h"
#include "engine/engine_fixtures.h"
#include "support/temp_dir.h"
#include "ui/themes/qml_engine.h"

// Checks the view model of single pages on a ten-page A4 document opened through a worker client,
// then the value types that pages carry, then the same objects through QML bindings. The fixture
// writes the PDF, opens it as a tab, and hands pages to the tests by zero-based index. Signal
// spies carry much of the proof: a setter has to announce a change once and stay silent on a
// repeat. The plugin import links the static QML module in, so that the QML test can resolve its
// import of Vantle.PdfVantle.
Q_IMPORT_QML_PLUGIN(Vantle_PdfVantlePlugin)

namespace vantle::pdfvantle {
namespace {

using pdfengine::testing::MakePagesPdf;
using pdfengine::testing::RawPage;
using testing::OpenTab;
using testing::OpenTabFor;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

class PdfPageViewModelTest : public ::testing::Test {
protected:
    // The file has to be on disk before the tab opens it, and the client already exists because
    // members are built before SetUp runs.
    void SetUp() override {
        std::vector<RawPage> pages(10, RawPage{"/MediaBox [0 0 595.28 841.89]", ""});
        WriteFile(dir_ / "ten.pdf", MakePagesPdf(pages));
        tab_ = OpenTabFor(client_, dir_ / "ten.pdf");
    }
    // The tab goes first because its document was opened through the client; waiting on the
    // client's disposal keeps it from running on into the next test.
    void TearDown() override {
        tab_.Dispose();
        WaitFor(DisposeAsync(client_));
    }

    // Declared first so that it is destroyed last, after the tab and the client that work on the
    // file inside it.
    TempDir dir_;
    std::shared_ptr<PdfWorkerClient> client_ = PdfWorkerClient::Create(PdfWorkerClient::ProcessStarter(FOLVARY_PROGRAM));
    OpenTab tab_;
};

TEST_F(PdfPageViewModelTest, NumbersNamesAndThumbnailSizes) {
    PdfPageViewModel& first = *tab_.Page(0);
    EXPECT_EQ(first.Number(), 1);
    EXPECT_EQ(first.Owner(), tab_.tab.get());
    EXPECT_EQ(tab_.Page(2)->AutomationName(), "Page 3 of 10");
    EXPECT_EQ(first.ThumbnailWidthValue(), 120.0);
    QSignalSpy sizes(&first, &PdfPageViewModel::thumbnailSizeChanged);
    // The width stays 120 and the height follows the displayed shape: 120 * 841.89 / 595.28 =
    // 169.71 upright, 120 * 595.28 / 841.89 = 84.85 on its side. Each pass checks first and turns
    // afterwards, so the fourth turn ends at rotation 0 and the spy has seen four changes.
    for (const auto& [rotation, height] : {std::pair{0, 169.71}, std::pair{1, 84.85}, std::pair{2, 169.71},
                                           std::pair{3, 84.85}}) {
        EXPECT_NEAR(first.ThumbnailHeight(), height, 0.005) << rotation;
        tab_->Rotate(1);
    }
    EXPECT_EQ(sizes.count(), 4);
}

TEST_F(PdfPageViewModelTest, BitmapsFramesAndDropMarksAnnounceOnlyChanges) {
    PdfPageViewModel& page = *tab_.Page(0);
    QSignalSpy images(&page, &PdfPageViewModel::imageChanged);
    // Dropping a bitmap that is not there announces nothing, yet resets the render state.
    page.SetImagePixelWidth(500);
    page.SetImageTurns(2);
    page.ReleaseImage();
    EXPECT_EQ(images.count(), 0);
    EXPECT_EQ(page.ImagePixelWidth(), 0);
    EXPECT_EQ(page.ImageTurns(), -1);
    const QImage bitmap(4, 4, QImage::Format_ARGB32_Premultiplied);
    page.SetImage(bitmap);
    page.SetImage(bitmap);  // the same bitmap
    EXPECT_EQ(images.count(), 1);
    page.ReleaseImage();
    EXPECT_EQ(images.count(), 2);
    EXPECT_FALSE(page.HasImage());

    QSignalSpy frames(&page, &PdfPageViewModel::frameChanged);
    QSignalSpy hasFrames(&page, &PdfPageViewModel::hasFrameChanged);
    // Two signals with different duties: frameChanged follows the value, hasFrameChanged only the
    // step between no frame and some frame. Growing the height from 4 to 5 therefore raises the
    // first count and leaves the second at 1.
    page.SetFrame(MarkFrame{1, 2, 3, 4, true});
    page.SetFrame(MarkFrame{1, 2, 3, 4, true});
    EXPECT_EQ(frames.count(), 1);
    EXPECT_EQ(hasFrames.count(), 1);
    page.SetFrame(MarkFrame{1, 2, 3, 5, true});
    EXPECT_EQ(frames.count(), 2);
    EXPECT_EQ(hasFrames.count(), 1);
    page.SetFrame(std::nullopt);
    EXPECT_FALSE(page.HasFrame());
    EXPECT_EQ(hasFrames.count(), 2);

    QSignalSpy drops(&page, &PdfPageViewModel::isDropBeforeChanged);
    page.SetIsDropBefore(true);
    page.SetIsDropBefore(true);
    EXPECT_EQ(drops.count(), 1);
}

TEST(PageRecords, HighlightsAndFramesCompareByValue) {
    EXPECT_EQ((PageHighlight{1, 2, 3, 4, false}), (PageHighlight{1, 2, 3, 4, false}));
    EXPECT_NE((PageHighlight{1, 2, 3, 4, false}), (PageHighlight{1, 2, 3, 4, true}));

    PageHighlightList list;
    // Expected count signals: Append makes one row, Reset makes two, the first Clear makes none,
    // and the second Clear finds the list empty and is silent. That gives 3.
    QSignalSpy counts(&list, &PageHighlightList::countChanged);
    list.Append({1, 2, 3, 4, true});
    list.Reset({{5, 6, 7, 8, false}, {9, 10, 11, 12, false}});
    EXPECT_EQ(list.Count(), 2);
    // Row 1 is {9, 10, 11, 12}, so a top of 10 proves both the row order and that the second field
    // is the top.
    EXPECT_EQ(list.data(list.index(1), PageHighlightList::TopRole).toDouble(), 10);
    EXPECT_EQ(list.roleNames().value(PageHighlightList::IsCurrentRole), "isCurrent");
    list.Clear();
    list.Clear();
    EXPECT_EQ(counts.count(), 3);

    const MarkFrame frame{100, 50, 40, 30, true};
    EXPECT_EQ(frame.Right(), 140);
    EXPECT_EQ(frame.Bottom(), 80);
    struct Handle {
        double x, y;
        int handle;
    };
    // Corners are numbered clockwise from the top left, with y growing downwards. The reach is 10
    // on each axis, inclusive, and not a radius: (110, 60) is about 14 away from the corner
    // diagonally and still hits handle 0, while 110.5 misses.
    for (const Handle& h : {Handle{100, 50, 0}, Handle{110, 60, 0}, Handle{90, 40, 0}, Handle{140, 50, 1},
                            Handle{140, 80, 2}, Handle{100, 80, 3}, Handle{110.5, 60, -1}, Handle{120, 65, -1}}) {
        EXPECT_EQ(frame.HandleAt(h.x, h.y), h.handle) << h.x << "," << h.y;
    }
    // Two corners within reach: the lower index wins. No handles on a frame that is not resizable.
    EXPECT_EQ((MarkFrame{0, 0, 15, 15, true}).HandleAt(8, 8), 0);
    EXPECT_EQ((MarkFrame{100, 50, 40, 30, false}).HandleAt(100, 50), -1);
    // The margin widens the frame on all sides and its edge counts as inside: 100 - 3 = 97 and 80
    // + 3 = 83.
    EXPECT_TRUE(frame.Contains(97, 83, 3));
    EXPECT_FALSE(frame.Contains(96.9, 60, 3));
    EXPECT_TRUE(frame.Contains(120, 65, 0));
    EXPECT_EQ((MarkFrame{1.5, 2, 3, 4, false}).ToString(),
              "MarkFrame { Left = 1.5, Top = 2, Width = 3, Height = 4, Resizable = False, Right = 4.5, Bottom = 6 }");
}

TEST_F(PdfPageViewModelTest, QmlKnowsTheReaderTypes) {
    QQmlEngine engine;
    PrepareQmlEngine(engine);
    QQmlComponent component(&engine);
    // The fallbacks differ from what the tab should deliver ("none" against an empty summary, true
    // against false, -1 against 0), so a binding that never reached the tab cannot pass.
    component.setData(R"(
        import QtQml
        import Vantle.PdfVantle
        QtObject {
            property var tab
            property int fit: FitMode.Page
            property int pages: tab ? tab.pageCount : -1
            property var first: tab ? tab.pages.get(0) : null
            property real thumbnail: first ? first.thumbnailHeight : 0
            property string status: tab ? tab.pageStatus : ""
            property string summary: tab ? tab.searchSummary : "none"
            property bool selecting: tab ? tab.isSelecting : true
            property int outlineRows: tab ? tab.visibleOutline.rowCount() : -1
            property var node
            property string nodeText: node ? node.title + " " + node.pageText + " " + node.count : ""
        })",
                      QUrl());
    // The tab is supplied as an initial property so the bindings see it from the start. The caller
    // owns the created object, and the unique_ptr destroys it before the component and the engine
    // declared above.
    std::unique_ptr<QObject> object(component.createWithInitialProperties(
        {{"tab", QVariant::fromValue(static_cast<QObject*>(tab_.tab.get()))}}));
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("fit").toInt(), 2);
    EXPECT_EQ(object->property("pages").toInt(), 10);
    EXPECT_NEAR(object->property("thumbnail").toDouble(), 169.71, 0.005);
    EXPECT_EQ(object->property("status").toString(), "Page 1 of 10");
    // Nothing is set on the QML object here, so the new text can only arrive through the tab's
    // change notification.
    tab_->GoToPage(4);
    EXPECT_EQ(object->property("status").toString(), "Page 4 of 10");
    EXPECT_EQ(object->property("summary").toString(), "");
    EXPECT_FALSE(object->property("selecting").toBool());
    EXPECT_EQ(object->property("outlineRows").toInt(), 0);
    // Page index 2 is shown as page 3, and the count of 2 covers the node itself and its one
    // child.
    const OutlineNode node(pdfengine::PdfOutlineItem{"Intro", 2, {{"Part", -1, {}}}});
    object->setProperty("node", QVariant::fromValue(node));
    EXPECT_EQ(object->property("nodeText").toString(), "Intro 3 2");
    WaitFor(tab_->SearchAsync(QStringLiteral("absent"), false));
    EXPECT_EQ(object->property("summary").toString(), "No matches");
}

}  // namespace
}  // namespace vantle::pdfvantle
