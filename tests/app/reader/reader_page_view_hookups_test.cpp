// What the reader page's view connects beyond scrolling and gestures, over a real reader and worker,
// offscreen: the form fields of the pages the list shows, the boxes and the field editor when the tab is
// zoomed or turned, the window that owns the reader's dialogs, the callouts over the page list, and the line
// spacing of the text box being typed on a page.
#include "app/reader/reader_page_view.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/reader/field_draft.h"
#include "app/reader/pdf_page_view_model.h"
#include "app/reader/reader_page_view_model.h"
#include "app/reader/reader_test_support.h"
#include "app/reader/reader_view_fixture.h"
#include "app/reader/text_draft.h"
#include "core/async.h"
#include "engine/engine_fixtures.h"
#include "support/form_pdf.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;

class ReaderPageViewHookupsTest : public ReaderViewFixture {};

// The box of the field named, on the page; none when the page shows no such box.
std::optional<FieldBox> BoxOf(const PdfPageViewModel& page, const QString& label) {
    for (const FieldBox& box : page.FieldBoxes()) {
        if (box.Label == label) return box;
    }
    return std::nullopt;
}

TEST_F(ReaderPageViewHookupsTest, ShownFormPagesGetTheirBoxesWhichFollowZoomAndRotationAndCloseTheEditor) {
    const fs::path form = dir_.Path() / "form.pdf";
    vantle::testing::WriteFormPdf(form, vantle::testing::FormLayout::TwoPages);
    ReaderPageViewModel reader(context_.get(), worker_, true);
    reader.SetHighlightFields(true);
    ASSERT_NE(Show(reader, QSize(1000, 1100)), nullptr);
    PdfTabViewModel* tab = Open(reader, form);
    ASSERT_NE(tab, nullptr);

    // Nothing but the list showing the page reads its fields. "notes" (an empty text field of 200 x 60 pt)
    // shows its name as its label.
    PdfPageViewModel* first = tab->Page(0);
    ASSERT_TRUE(WaitUntil([&] {
        Settle();
        return BoxOf(*first, QStringLiteral("notes")).has_value();
    })) << "the shown page's fields were never read";
    const auto expectNotesBox = [&](double widthPt, double heightPt, const char* when) {
        const std::optional<FieldBox> box = BoxOf(*tab->Page(0), QStringLiteral("notes"));
        ASSERT_TRUE(box.has_value()) << when;
        const double dip = tab->Zoom() * 96.0 / 72.0;
        EXPECT_NEAR(box->Width, widthPt * dip, 0.5) << when;
        EXPECT_NEAR(box->Height, heightPt * dip, 0.5) << when;
    };
    expectNotesBox(200, 60, "as opened");

    const auto openNotes = [&] {
        pdfengine::PdfFormField notes;
        for (const auto& field : WaitFor(reader.FieldsOfAsync(reader.SelectedDocument()->Page(0))))
            if (field.Name == "notes") notes = field;
        ASSERT_EQ(notes.Name, "notes");
        ASSERT_TRUE(WaitFor(reader.ActivateFieldAsync(nullptr, notes)));
        Settle();
        ASSERT_NE(reader.GetFieldDraft(), nullptr);
        reader.GetFieldDraft()->SetText(QStringLiteral("Zoe"));
    };
    // A zoom or a turn re-places the boxes and closes an open editor without storing what it held.
    struct Case {
        const char* what;
        std::function<void()> change;
        double widthPt, heightPt;
    };
    const Case cases[] = {
        {"zoomed to 150%", [&] { tab->SetZoom(1.5); }, 200, 60},
        {"turned a quarter", [&] { tab->Rotate(1); }, 60, 200},
        {"turned back and zoomed to 75%", [&] { tab->Rotate(-1); tab->SetZoom(0.75); }, 200, 60},
    };
    for (const Case& c : cases) {
        openNotes();
        c.change();
        Settle();
        EXPECT_EQ(reader.GetFieldDraft(), nullptr) << c.what;
        expectNotesBox(c.widthPt, c.heightPt, c.what);
    }
    EXPECT_EQ(reader.SelectedDocument(), tab);  // no change was stored
    for (const auto& field : WaitFor(reader.FieldsOfAsync(tab->Page(0))))
        if (field.Name == "notes") {
            EXPECT_EQ(field.Value, "");
        }
    WaitFor(reader.CloseAll());
}

TEST_F(ReaderPageViewHookupsTest, TheReadersDialogOwnerIsTheWindowThatShowsItsView) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    EXPECT_FALSE(reader.OwnerHandle());  // no view yet
    ReaderPageView* view = Show(reader);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(reader.OwnerHandle());
    EXPECT_NE(reader.OwnerHandle()(), 0);
    EXPECT_EQ(reader.OwnerHandle()(), static_cast<qintptr>(window_->winId()));

    // Out of every window: no owner; back in one: its owner again.
    view->setParentItem(nullptr);
    EXPECT_EQ(reader.OwnerHandle()(), 0);
    view->setParentItem(window_->contentItem());
    EXPECT_EQ(reader.OwnerHandle()(), static_cast<qintptr>(window_->winId()));

    // A view handed another reader no longer owns the first one's dialogs.
    ReaderPageViewModel other(context_.get(), worker_, false);
    view->SetViewModel(&other);
    EXPECT_EQ(reader.OwnerHandle()(), 0);
    EXPECT_EQ(other.OwnerHandle()(), static_cast<qintptr>(window_->winId()));
    view->SetViewModel(nullptr);
    EXPECT_EQ(other.OwnerHandle()(), 0);
}

TEST_F(ReaderPageViewHookupsTest, ThePrintCalloutShowsItsJobOverTheBusyCalloutAndCancelsIt) {
    // Nothing prints on this platform, so the callout is shown over a stand-in for the reader's print state.
    window_ = qobject_cast<QQuickWindow*>(LoadText(R"(
import QtQuick
import QtQuick.Controls
import Vantle.Theme
import Vantle.PdfVantle
ApplicationWindow {
    id: root
    font: Theme.uiFont
    width: 600
    height: 200
    visible: true
    property int cancels: 0
    QtObject {
        id: printer
        objectName: "printer"
        property bool isPrinting: true
        property string printStatus: "Printing page 2 of 5…"
        property QtObject cancelPrintCommand: QtObject {
            property bool enabled: true
            function execute(parameter) { root.cancels++ }
        }
    }
    PrintCallout {
        objectName: "callout"
        vm: printer
        anchors.centerIn: parent
    }
}
)"));
    ASSERT_NE(window_, nullptr);
    QQuickItem* callout = FindItems(window_->contentItem(), QStringLiteral("callout")).value(0);
    ASSERT_NE(callout, nullptr);
    Settle();
    EXPECT_TRUE(callout->isVisible());
    QQuickItem* status = FindItems(callout, QStringLiteral("PrintStatus")).value(0);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->property("text").toString(), QStringLiteral("Printing page 2 of 5…"));
    QQuickItem* cancel = FindItems(callout, QStringLiteral("CancelPrintButton")).value(0);
    ASSERT_NE(cancel, nullptr);
    EXPECT_GT(cancel->width(), 0);
    Shot("print-callout");
    EXPECT_TRUE(callout->contains(callout->mapFromItem(cancel, QPointF(cancel->width(), cancel->height()) / 2)));
    QTest::mouseClick(window_, Qt::LeftButton, {},
                      cancel->mapToScene(QPointF(cancel->width() / 2, cancel->height() / 2)).toPoint());
    EXPECT_EQ(window_->property("cancels").toInt(), 1);
    window_->findChild<QObject*>(QStringLiteral("printer"))->setProperty("isPrinting", false);
    EXPECT_FALSE(callout->isVisible());
    window_->close();

    // In the page, at the busy callout's place and drawn above it; the empty state covers both.
    ReaderPageViewModel reader(context_.get(), worker_, true);
    ASSERT_NE(Show(reader), nullptr);
    QQuickItem* busy = Part("BusyCallout");
    QQuickItem* print = Part("PrintCallout");
    QQuickItem* empty = Part("emptyState");
    ASSERT_TRUE(busy && print && empty);
    ASSERT_EQ(busy->parentItem(), print->parentItem());
    const QList<QQuickItem*> stack = busy->parentItem()->childItems();
    EXPECT_LT(stack.indexOf(busy), stack.indexOf(print));
    EXPECT_LT(stack.indexOf(print), stack.indexOf(empty));
    reader.SetBusyText(QStringLiteral("Working"));
    reader.SetIsBusy(true);
    Settle();
    EXPECT_NEAR(busy->mapToScene(QPointF(busy->width() / 2, busy->height())).y(),
                print->mapToScene(QPointF(print->width() / 2, print->height())).y(), 0.5);
    EXPECT_NEAR(busy->mapToScene(QPointF(busy->width() / 2, 0)).x(),
                print->mapToScene(QPointF(print->width() / 2, 0)).x(), 0.5);
    reader.SetIsBusy(false);
}

TEST_F(ReaderPageViewHookupsTest, ATypedTextBoxSpacesItsLinesAsThePlacedTextWillAndKeepsItsUndo) {
    ReaderPageViewModel reader(context_.get(), worker_, true);
    ASSERT_NE(Show(reader), nullptr);
    PdfTabViewModel* tab = Open(reader, pdfengine::testing::ThirdPartyFixture("debian/fontconfig-user.pdf"));
    ASSERT_NE(tab, nullptr);
    window_->requestActivate();
    reader.SetTool(MarkTool::Text);
    ASSERT_TRUE(WaitFor(reader.StartTextAsync(tab->Page(0), false, 80, 120)));
    Settle();
    QQuickItem* editor = Part("textDraftBox");
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->hasActiveFocus());
    const auto lines = [&] { return editor->implicitHeight() / reader.GetTextDraft()->LineHeightDip(); };

    for (const char c : std::string("one")) QTest::keyClick(window_, c);
    QTest::keyClick(window_, Qt::Key_Return);
    for (const char c : std::string("two")) QTest::keyClick(window_, c);
    QTest::keyClick(window_, Qt::Key_Return);
    for (const char c : std::string("three")) QTest::keyClick(window_, c);
    Settle();
    EXPECT_EQ(reader.GetTextDraft()->Text(), QStringLiteral("one\ntwo\nthree"));
    EXPECT_NEAR(lines(), 3, 0.05);
    Shot("text-box-lines");

    // The editor's own undo still takes back what was typed.
    QTest::keyClick(window_, Qt::Key_Z, Qt::ControlModifier);
    Settle();
    const QString undone = reader.GetTextDraft()->Text();
    EXPECT_NE(undone, QStringLiteral("one\ntwo\nthree"));
    EXPECT_TRUE(QStringLiteral("one\ntwo\nthree").startsWith(undone));

    // A bigger size spaces the lines wider at once, and typing goes on at the new spacing.
    const double before = reader.GetTextDraft()->LineHeightDip();
    reader.GetTextStyle()->SetSizeValue(reader.GetTextStyle()->SizeValue().value_or(12) * 2);
    Settle();
    QTest::keyClick(window_, 'x');
    QTest::keyClick(window_, Qt::Key_Return);
    QTest::keyClick(window_, 'y');
    Settle();
    EXPECT_GT(reader.GetTextDraft()->LineHeightDip(), before * 1.5);
    EXPECT_NEAR(lines(), reader.GetTextDraft()->Text().count(QLatin1Char('\n')) + 1, 0.05);
    reader.CancelTextDraftCommand()->Execute({});
    WaitFor(reader.CloseAll());
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
