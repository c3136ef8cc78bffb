// The windows of the field properties, create-PDF, export, document report, export-images, protect and
// compress dialogs over their real models, offscreen and without any QML warning: the Vantle style, what each
// shows for its model, Enter and Escape, the picture buttons (a move is one model move), the export buttons
// under a bad range, the report closing at once while a check runs, masked passwords, and a compression trial
// with its progress, result and preview.
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <QAbstractItemModel>
#include <QBuffer>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include "app/dialog_window_test.h"
#include "app/conversion/export_dialog.h"
#include "app/conversion/inspect_dialog.h"
#include "app/creation/create_pdf_dialog.h"
#include "app/forms/field_properties_dialog.h"
#include "app/ocr/ocr_test_support.h"
#include "app/reader/page_bitmap.h"
#include "app/security/compress_dialog.h"
#include "app/security/export_images_dialog.h"
#include "app/security/protect_dialog.h"
#include "common/errors.h"
#include "core/async.h"
#include "support/temp_dir.h"
#include "ui/shell/dialog_service.h"
#include "ui/shell/fake_dialog_service.h"
#include "ui/shell/shell_test_support.h"

// Opens each tool dialog over its real model, works it with clicks and keys, and checks what is
// shown against what the model holds. A change made directly on a model is followed by Settle, so
// that the QML bindings catch up before an item is read. Slow work is replaced by coroutines that
// wait while a local flag is set, which lets a test look at the busy state for as long as it needs
// and then let it end. Files are real ones in a temporary folder, and pickers are answered by the
// fake dialog service.
Q_IMPORT_QML_PLUGIN(Vantle_StylePlugin)
Q_IMPORT_QML_PLUGIN(Vantle_UIPlugin)
Q_IMPORT_QML_PLUGIN(Vantle_PdfVantlePlugin)

namespace vantle::pdfvantle {
namespace {

using pdfengine::PdfCheckStatus;
using pdfengine::PdfFieldType;
using pdfengine::PdfInspection;
using pdfengine::PdfStructureCheck;
using pdfengine::PdfStructureStatus;
using testing::ProductTexts;
using vantle::testing::FakeDialogService;
using vantle::testing::PumpUntil;
using vantle::testing::TempDir;

// Holds what the tests have in common: English texts for the compared strings, a folder of its own
// for files, and the fake service that answers the file pickers.
class ToolDialogsViewTest : public vantle::testing::DialogWindowTest {
protected:
    ProductTexts texts_{"en"};
    TempDir dir;
    FakeDialogService dialogs;
};

TEST_F(ToolDialogsViewTest, FieldPropertiesShowsWhatTheTypeHasAndEnterRunsOkOnlyWhenItCan) {
    EXPECT_THROW(FieldPropertiesDialog(nullptr), ArgumentNullException);
    // The set holds the names that are already in use; "Taken" is entered below to run into it.
    auto& model = Keep<FieldPropertiesViewModel>(PdfFieldType::ComboBox, QStringLiteral("Choice1"),
                                                 QSet<QString>{QStringLiteral("Taken")}, true);
    Show(std::make_unique<FieldPropertiesDialog>(&model, owner_));
    QQuickWindow* window = Window();
    EXPECT_TRUE(Item("okButton")->property("background").value<QObject*>()->inherits("vantle::VBox"));
    EXPECT_EQ(window->width(), 520);
    EXPECT_EQ(window->title(), "Field properties");
    EXPECT_EQ(Item("typeName")->property("text").toString(), "Drop-down list");
    // A drop-down list has choices but no on-value, text size, radio note or multi-line switch, so
    // only the first of these sections may show.
    EXPECT_TRUE(Shown("choices"));
    EXPECT_FALSE(Shown("valueWhenOn"));
    EXPECT_FALSE(Shown("textSize"));
    EXPECT_FALSE(Shown("radioNote"));
    EXPECT_FALSE(Shown("multilineBox"));

    // No choice yet: Enter does nothing.
    Key(Qt::Key_Return);
    // The list has no choices at this point, so the dialog is not ready although the name is free.
    EXPECT_FALSE(model.Accepted());
    // A taken name shows its problem; typing the choices and a free name enables OK.
    model.SetName(QStringLiteral("Taken"));
    Settle();
    EXPECT_TRUE(Shown("nameProblem"));
    EXPECT_EQ(Item("nameProblem")->property("text").toString(), "Another field already has this name.");
    Item("optionsBox")->forceActiveFocus();
    // The characters are sent one by one to the window, which passes them to the item with the
    // focus.
    for (const char* c = "Red"; *c; ++c) QTest::keyClick(window, *c);
    // With the focus in this editor, Enter starts a new line and must not reach the OK button.
    QTest::keyClick(window, Qt::Key_Return);
    for (const char* c = "Blue"; *c; ++c) QTest::keyClick(window, *c);
    Settle();
    // Each line becomes one choice.
    EXPECT_EQ(model.Options(), (QStringList{"Red", "Blue"}));
    EXPECT_FALSE(model.Accepted());
    // The choices are complete now, so the taken name is the only thing that still holds OK back.
    EXPECT_FALSE(Item("okButton")->isEnabled());
    Item("nameBox")->forceActiveFocus();
    // Removes the last letter, so "Taken" becomes "Take", a name that is not in the set.
    QTest::keyClick(window, Qt::Key_Backspace);
    Settle();
    EXPECT_EQ(model.Name(), "Take");
    EXPECT_FALSE(Shown("nameProblem"));
    EXPECT_TRUE(Item("okButton")->isEnabled());
    // The same key that did nothing at the start now accepts, because OK is enabled and the focus
    // is in a one-line box.
    Key(Qt::Key_Return);
    EXPECT_TRUE(model.Accepted());
    EXPECT_TRUE(Closed());
}

TEST_F(ToolDialogsViewTest, FieldPropertiesEscapeCancelsAndTheTextSizeBoxMayBeCleared) {
    auto& model = Keep<FieldPropertiesViewModel>(PdfFieldType::Text, QStringLiteral("Name"),
                                                 QSet<QString>{QStringLiteral("Name")}, false);
    Show(std::make_unique<FieldPropertiesDialog>(&model, owner_));
    EXPECT_TRUE(Shown("textSize"));
    EXPECT_TRUE(Shown("multilineBox"));
    EXPECT_FALSE(Shown("choices"));
    auto* size = Item("fontSizeBox");
    // The text input inside the number box is what takes the typing, so it is looked up by its own
    // name. The cast gives null for anything that is not a visual item, which the next line rules
    // out.
    auto* text = qobject_cast<QQuickItem*>(Dialog()->FindNamed(QStringLiteral("numberText")));
    ASSERT_NE(text, nullptr);
    text->forceActiveFocus();
    // Selects the whole number, so that one Backspace empties the box.
    QTest::keyClick(Window(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(Window(), Qt::Key_Backspace);
    // Leaving the box is what completes the edit; the model is read only after that.
    QTest::keyClick(Window(), Qt::Key_Tab);
    Settle();
    EXPECT_EQ(model.FontSize(), std::nullopt);
    // An empty box has an undefined value in QML, which arrives here as an invalid QVariant and
    // not as 0.
    EXPECT_FALSE(size->property("value").isValid());
    Key(Qt::Key_Escape);
    EXPECT_TRUE(Closed());
    EXPECT_FALSE(model.Accepted());
    // In the field's specification a missing size is written as 0.
    EXPECT_EQ(model.ToSpec(0, {}, {}).FontSize, 0);
}

TEST_F(ToolDialogsViewTest, ExportHasNoDefaultButtonAndABadRangeDisablesExport) {
    auto& model = Keep<ExportViewModel>(10, 4, pdfengine::PdfExportFormat::Html);
    Show(std::make_unique<ExportDialog>(&model, owner_));
    EXPECT_EQ(Window()->width(), 720);
    const QList<QQuickItem*> cards =
        FindItems(Window()->contentItem(), QStringLiteral("formatCard"));
    // Fatal, because the cards are addressed by index from here on.
    ASSERT_EQ(cards.size(), 8);
    // Card 4 is the one for HTML, the format the model was created with.
    EXPECT_TRUE(cards[4]->property("checked").toBool());
    // An unselected card shows its name above its own fill: dark text pixels on the light theme.
    const QList<QQuickItem*> names = FindItems(cards[0], QStringLiteral("formatName"));
    ASSERT_EQ(names.size(), 1);
    // The drawn window is inspected, since a name hidden behind the card's fill would still report
    // the right text and visibility.
    const QImage shot = Window()->grabWindow();
    // The scene rectangle is used directly as picture coordinates, which fits as long as one
    // logical pixel is one picture pixel.
    const QRect area = names[0]->mapRectToScene(QRectF(0, 0, names[0]->width(), names[0]->height())).toRect();
    int inked = 0;
    // QRect's bottom and right are the last pixels inside the rectangle, hence the inclusive
    // comparisons. Each pixel darker than 100 of 255 adds one.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) inked += shot.pixelColor(x, y).lightness() < 100;
    // Only a floor, so differences in font or smoothing do not matter as long as there is readable
    // text.
    EXPECT_GT(inked, 20);
    // Created before the click so that it sees the change; choosing a card must announce exactly
    // one.
    QSignalSpy selected(&model, &ExportViewModel::selectedChanged);
    Click(cards[5]);
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(model.Selected()->Format(), pdfengine::PdfExportFormat::Markdown);
    EXPECT_FALSE(cards[4]->property("checked").toBool());

    EXPECT_FALSE(Shown("rangeBox"));
    // The third scope takes typed pages. Its box starts empty, which already counts as a problem
    // and turns Export off.
    model.SetScopeIndex(2);
    Settle();
    EXPECT_TRUE(Shown("rangeBox"));
    EXPECT_TRUE(Shown("problemLine"));
    EXPECT_FALSE(Item("exportButton")->isEnabled());
    Item("rangeBox")->forceActiveFocus();
    for (const char* c = "2-3"; *c; ++c) QTest::keyClick(Window(), *c);
    Settle();
    // Pages are typed from 1 but stored from 0, so "2-3" becomes 1 and 2.
    EXPECT_EQ(model.Pages(), (std::vector<std::int32_t>{1, 2}));
    EXPECT_TRUE(Item("exportButton")->isEnabled());
    EXPECT_FALSE(Shown("problemLine"));
    Key(Qt::Key_Return);
    // Export is enabled here, so only the lack of a default button keeps Enter from accepting.
    EXPECT_FALSE(model.Accepted());
    EXPECT_TRUE(Window()->isVisible());
    Click(Item("exportButton"));
    EXPECT_TRUE(model.Accepted());
    EXPECT_TRUE(Closed());
}

TEST_F(ToolDialogsViewTest, ExportEscapeCancels) {
    auto& model = Keep<ExportViewModel>(3, 1, pdfengine::PdfExportFormat::WordText);
    Show(std::make_unique<ExportDialog>(&model, owner_));
    Key(Qt::Key_Escape);
    EXPECT_TRUE(Closed());
    EXPECT_FALSE(model.Accepted());
}

TEST_F(ToolDialogsViewTest, CreatePdfSwitchesKindsAndMovesAPictureInOneMove) {
    QStringList paths;
    // Three real picture files, since the model reads them from disk for the thumbnails.
    for (const char* name : {"a.png", "b.png", "c.png"}) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkBlue);
        paths << QString::fromStdString((dir / name).string());
        ASSERT_TRUE(image.save(paths.back()));
    }
    auto& model = Keep<CreatePdfViewModel>(dialogs);
    Show(std::make_unique<CreatePdfDialog>(&model, owner_));
    EXPECT_EQ(Window()->width(), 900);
    EXPECT_TRUE(Shown("blankSection"));
    EXPECT_FALSE(Shown("imagesSection"));
    EXPECT_FALSE(Shown("problemBox"));
    EXPECT_TRUE(Item("createButton")->isEnabled());

    Click(Item("kind1"));
    EXPECT_EQ(model.KindIndex(), 1);
    EXPECT_TRUE(Shown("imagesSection"));
    EXPECT_FALSE(Shown("blankSection"));
    EXPECT_EQ(Item("kindTitle")->property("text").toString(), "From images");
    EXPECT_TRUE(Shown("emptyText"));
    // Creating from pictures needs at least one, whereas a blank document could be created at
    // once.
    EXPECT_FALSE(Item("createButton")->isEnabled());

    dialogs.filesToOpen = paths;
    Click(Item("addImagesButton"));
    // The rows and their thumbnails are waited for separately, because a row can be in the list
    // before its picture has been read.
    ASSERT_TRUE(PumpUntil([&] { return model.Images()->Count() == 3; }));
    ASSERT_TRUE(PumpUntil([&] { return !model.Images()->At<CreateImageItem>(2)->Thumbnail().isNull(); }));
    Settle();
    EXPECT_FALSE(Shown("emptyText"));
    QList<QQuickItem*> rows = FindItems(Window()->contentItem(), QStringLiteral("imageRow"));
    ASSERT_EQ(rows.size(), 3);
    const QList<QQuickItem*> thumbnails =
        FindItems(Window()->contentItem(), QStringLiteral("thumbnail"));
    ASSERT_EQ(thumbnails.size(), 3);
    // The thumbnail is drawn by the reader's PageBitmap, whose image shows that the picture
    // arrived in the item and not only in the model.
    auto* bitmap = qobject_cast<PageBitmap*>(thumbnails[0]);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_FALSE(bitmap->Image().isNull());
    // No row is selected yet, so there is nothing to move.
    EXPECT_FALSE(Item("moveUpButton")->isEnabled());

    Click(rows[0]);
    EXPECT_EQ(model.SelectedImage(), model.Images()->At<CreateImageItem>(0));
    // Both signals are watched because the final order alone cannot tell a real move from a
    // removal followed by an insertion, which would make the view build the row anew.
    QSignalSpy moved(model.Images(), &QAbstractItemModel::rowsMoved);
    QSignalSpy removed(model.Images(), &QAbstractItemModel::rowsRemoved);
    Click(Item("moveDownButton"));
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(removed.count(), 0);
    // Moving the first picture down turns a, b, c into b, a, c.
    EXPECT_EQ(model.Images()->At<CreateImageItem>(1)->Name(), "a.png");
    Click(Item("removeButton"));
    EXPECT_EQ(model.Images()->Count(), 2);
    EXPECT_TRUE(Item("createButton")->isEnabled());

    Click(Item("kind2"));
    EXPECT_TRUE(Shown("textSection"));
    // Two pictures are still in the list, but the text kind is judged by its own content, which is
    // empty.
    EXPECT_FALSE(Item("createButton")->isEnabled());
    Item("textEditor")->forceActiveFocus();
    for (const char* c = "Hi"; *c; ++c) QTest::keyClick(Window(), *c);
    // Enter is a line break in the editor, not Create.
    QTest::keyClick(Window(), Qt::Key_Return);
    Settle();
    EXPECT_EQ(model.Text(), "Hi\n");
    EXPECT_FALSE(model.Result().has_value());
    EXPECT_TRUE(Item("createButton")->isEnabled());
    Click(Item("createButton"));
    EXPECT_TRUE(Closed());
    ASSERT_TRUE(model.Result().has_value());
    // The result follows the kind that is open when Create is clicked, not the pictures left from
    // the earlier step.
    EXPECT_TRUE(std::holds_alternative<pdfengine::TextPdfRequest>(*model.Result()));
    // The window has closed: the thumbnails are released.
    for (QObject* item : model.Images()->Items())
        EXPECT_TRUE(static_cast<CreateImageItem*>(item)->Thumbnail().isNull());
}

TEST_F(ToolDialogsViewTest, CreatePdfShowsATooLargeNoticeAndEscapeLeavesNoResult) {
    // One byte above the limit is enough to be refused.
    vantle::testing::WriteFile(dir / "big.md", std::string(CreatePdfViewModel::MaxTextBytes + 1, 'x'));
    auto& model = Keep<CreatePdfViewModel>(dialogs);
    Show(std::make_unique<CreatePdfDialog>(&model, owner_));
    // Loads the file directly and waits for the end, so no picker is involved.
    WaitFor(model.LoadTextFileAsync(QString::fromStdString((dir / "big.md").string())));
    Settle();
    EXPECT_TRUE(Shown("problemBox"));
    Key(Qt::Key_Escape);
    EXPECT_TRUE(Closed());
    EXPECT_FALSE(model.Result().has_value());
}

TEST_F(ToolDialogsViewTest, TheReportShowsTheStructureStatesAndClosesAtOnceWhileACheckRuns) {
    // A report with fonts but no pictures or attachments, so both extract buttons must be off and
    // the list of attachments hidden.
    PdfInspection report;
    report.Pages = 3;
    report.ScannedPages = 3;
    report.Images = 0;
    report.Fonts = {{"Helvetica", false, 3}, {"NimbusRoman", true, 1}};
    report.Accessibility = {{"tagged", PdfCheckStatus::Pass, ""}, {"title", PdfCheckStatus::Warning, ""}};
    report.PageSizes = {"612 × 792 pt (3)"};
    // Two levels: the outer one is empty until the test sets an answer, and the inner one is empty
    // when a check ends without a finding. The coroutine below turns both cases into an empty
    // result.
    std::optional<std::optional<PdfStructureCheck>> answer;
    bool hold = false;
    // The lambda reads hold and answer by reference each time it resumes, so the test can steer a
    // check that is already running. Those locals and the lambda itself have to outlive the
    // coroutine, which is why the test waits for the last check to end.
    InspectViewModel::CheckWork check = [&]() -> QCoro::Task<std::optional<PdfStructureCheck>> {
        while (hold) {
            // Waiting on a timer hands control back to the event loop, so the window stays
            // responsive while the check is held.
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(5));
            co_await pause;
        }
        co_return answer.value_or(std::nullopt);
    };
    InspectViewModel::Work nothing = []() -> QCoro::Task<> { co_return; };
    // Created with new and not through Keep, because the end of this test is about the model
    // deleting itself.
    auto* model =
        new InspectViewModel(QStringLiteral("report.pdf"), report, nothing, nothing, check, nothing);
    Show(std::make_unique<InspectDialog>(model, owner_));
    EXPECT_EQ(FindItems(Window()->contentItem(), QStringLiteral("fact")).size(), 12);
    EXPECT_FALSE(Shown("structureBox"));
    EXPECT_FALSE(Shown("repairButton"));
    EXPECT_FALSE(Item("extractImagesButton")->isEnabled());
    EXPECT_FALSE(Item("extractAttachmentsButton")->isEnabled());
    EXPECT_TRUE(Shown("fonts"));
    EXPECT_FALSE(Shown("attachments"));

    // Set before the click, because the check is not held here and may read the answer straight
    // away.
    answer = PdfStructureCheck{PdfStructureStatus::Repairable, {"xref offset wrong"}};
    Click(Item("checkButton"));
    ASSERT_TRUE(PumpUntil([&] { return model->HasStructure(); }));
    Settle();
    EXPECT_TRUE(Shown("structureBox"));
    EXPECT_TRUE(Shown("repairButton"));
    answer = PdfStructureCheck{PdfStructureStatus::Sound, {}};
    Click(Item("checkButton"));
    // Waits for the new finding. HasStructure is already true from the first check and would not
    // show that the second one has ended.
    ASSERT_TRUE(PumpUntil([&] { return model->StructureSound(); }));
    Settle();
    EXPECT_TRUE(Shown("structureBox"));
    // A sound file keeps the result box but has nothing to repair.
    EXPECT_FALSE(Shown("repairButton"));

    // A check in flight: the work buttons wait, Escape closes at once, the model goes when the check ends.
    hold = true;
    Click(Item("checkButton"));
    EXPECT_TRUE(model->IsWorking());
    EXPECT_FALSE(Item("checkButton")->isEnabled());
    Key(Qt::Key_Escape);
    EXPECT_TRUE(Closed());
    // The reader drops the window, then releases the model.
    DropDialog();
    // Becomes null when the model is destroyed, so its lifetime can be watched without touching
    // freed memory.
    QPointer<InspectViewModel> watched = model;
    model->ReleaseWhenIdle();
    // Carries out any deletion that is already posted. Without this, the model being alive on the
    // next line would prove nothing.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(watched.isNull());
    // The held check sees this on its next wake-up, about 5 ms later, and ends.
    hold = false;
    EXPECT_TRUE(PumpUntil([&] {
        // The deletion is posted only after the check has ended, so it has to be flushed on every
        // round; Qt does not deliver such events in just any nested event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return watched.isNull();
    }));
}

TEST_F(ToolDialogsViewTest, ExportImagesShowsTheQualityOnlyForJpegAndWebP) {
    EXPECT_THROW(ExportImagesDialog(nullptr), ArgumentNullException);
    auto& model = Keep<ExportImagesViewModel>(10, 4);
    Show(std::make_unique<ExportImagesDialog>(&model, owner_));
    EXPECT_EQ(Window()->width(), 560);
    EXPECT_EQ(Window()->title(), "Export pages as images");
    EXPECT_TRUE(Item("exportButton")->property("background").value<QObject*>()->inherits("vantle::VBox"));
    // The header keeps its icon at its own size in the middle of the badge.
    EXPECT_EQ(Item("headerIcon")->size(), QSizeF(20, 20));
    EXPECT_EQ(Item("headerBadge")->size(), QSizeF(40, 40));
    // The format index with whether the quality applies. The formats on both sides of JPEG and
    // WebP check that the box goes away again as well as appears.
    const std::pair<int, bool> formats[] = {{0, false}, {1, true}, {2, true}, {3, false}};
    for (const auto& [index, shows] : formats) {
        model.SetFormatIndex(index);
        Settle();
        // The index was set on the model, so this checks the binding from the model to the box.
        EXPECT_EQ(Item("formatBox")->property("currentIndex").toInt(), index);
        EXPECT_EQ(Shown("qualityBox"), shows) << index;
        EXPECT_EQ(Shown("qualityLabel"), shows) << index;
    }
    // Read while the box is hidden by the last format: going through the formats leaves the
    // quality at 90.
    EXPECT_EQ(Item("qualityBox")->property("value").toInt(), 90);

    EXPECT_FALSE(Shown("rangeBox"));
    model.SetScopeIndex(2);
    Settle();
    EXPECT_TRUE(Shown("problemLine"));
    EXPECT_EQ(Item("problemLine")->property("text").toString(),
              "Enter pages like 1-3, 5, 8- (between 1 and 10).");
    EXPECT_FALSE(Item("exportButton")->isEnabled());
    Item("rangeBox")->forceActiveFocus();
    for (const char* c = "8-"; *c; ++c) QTest::keyClick(Window(), *c);
    Settle();
    EXPECT_TRUE(Item("exportButton")->isEnabled());
    // An open range runs to the last page: "8-" of 10 pages means 8, 9 and 10, stored from 0 as 7,
    // 8 and 9.
    EXPECT_EQ(model.Request().Pages, (std::vector<int>{7, 8, 9}));
    Key(Qt::Key_Return);
    // The range is valid and Export enabled, yet Enter must not start the export.
    EXPECT_FALSE(model.Accepted());
    Key(Qt::Key_Escape);
    EXPECT_TRUE(Closed());
    EXPECT_FALSE(model.Accepted());
}

TEST_F(ToolDialogsViewTest, ProtectMasksThePasswordsAndEnablesOnTheLastMatchingCharacter) {
    EXPECT_THROW(ProtectDialog(nullptr), ArgumentNullException);
    auto& model = Keep<ProtectViewModel>();
    Show(std::make_unique<ProtectDialog>(&model, owner_));
    QQuickWindow* window = Window();
    EXPECT_EQ(window->width(), 620);
    EXPECT_EQ(window->title(), "Protect with a password");
    // With all boxes empty there is nothing to protect with, so the dialog opens with its problem
    // showing.
    EXPECT_TRUE(Shown("problemBox"));
    EXPECT_EQ(Item("problemText")->property("text").toString(),
              "Enter a password to open or a permissions password.");
    EXPECT_FALSE(Item("protectButton")->isEnabled());
    for (const char* name :
         {"openPasswordBox", "openConfirmBox", "permissionsPasswordBox", "permissionsConfirmBox"}) {
        EXPECT_EQ(Item(name)->property("echoMode").toInt(), 2) << name;  // TextInput.Password
        EXPECT_EQ(Item(name)->property("passwordCharacter").toString(), QStringLiteral("\u2022")) << name;
    }

    // Types into the named box through the window, as a user would. The focus stays there
    // afterwards, which the single Space below relies on.
    const auto type = [&](const char* name, const char* text) {
        Item(name)->forceActiveFocus();
        for (const char* c = text; *c; ++c) QTest::keyClick(window, *c);
    };
    // Blanks at both ends are part of the password and must not be trimmed.
    type("openPasswordBox", " a@b ");
    type("openConfirmBox", " a@b");
    Settle();
    EXPECT_EQ(model.OpenPassword(), " a@b ");
    // The repeated password lacks only the final blank, and that already counts as a mismatch.
    EXPECT_EQ(Item("problemText")->property("text").toString(), "The repeated password does not match.");
    EXPECT_FALSE(Item("protectButton")->isEnabled());
    // Goes to the confirm box, which still has the focus, and completes " a@b ". The button must
    // react to this very key, without the box being left.
    QTest::keyClick(window, Qt::Key_Space);
    Settle();
    EXPECT_TRUE(Item("protectButton")->isEnabled());
    EXPECT_FALSE(Shown("problemBox"));

    // A limit without a permissions password is refused again.
    Click(Item("allowCopyBox"));
    EXPECT_FALSE(model.AllowCopy());
    // The matching open password no longer suffices, because limits are tied to a permissions
    // password and none was entered.
    EXPECT_FALSE(Item("protectButton")->isEnabled());
    Key(Qt::Key_Return);
    EXPECT_FALSE(model.Accepted());
    Key(Qt::Key_Escape);
    EXPECT_TRUE(Closed());
    EXPECT_FALSE(model.Accepted());
}

TEST_F(ToolDialogsViewTest, CompressShowsARunningTrialThenItsResultAndPreview) {
    EXPECT_THROW(CompressDialog(nullptr), ArgumentNullException);
    // Keeps the first trial running until the test has looked at the busy window.
    bool hold = true;
    // Numbers the result files, so the only trial here writes trial-1.pdf.
    int calls = 0;
    // Stands in for the real compression: it waits while held, then writes a file of 600,000 bytes
    // and reports that size. It ignores the level and the stop request, so only the flag ends it.
    CompressViewModel::CompressFunction compress = [&](std::int32_t, bool,
                                                       std::stop_token) -> QCoro::Task<CompressTrial> {
        ++calls;
        while (hold) {
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(5));
            co_await pause;
        }
        const auto path = dir / ("trial-" + std::to_string(calls) + ".pdf");
        vantle::testing::WriteFile(path, std::string(600000, 'x'));
        co_return CompressTrial{QString::fromStdString(path.string()), 600000};
    };
    // Builds a small one-colour PNG in memory, since the preview takes encoded pictures. Two
    // colours keep before and after apart.
    const auto png = [](QColor colour) {
        QImage image(300, 210, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    };
    // The 0 is a page counted from zero, which the caption below shows as page 1.
    const pdfengine::PdfQualityPreview answer{true, 0, png(Qt::darkRed), png(Qt::darkGreen)};
    CompressViewModel::PreviewFunction preview =
        [&](QString, std::stop_token) -> QCoro::Task<pdfengine::PdfQualityPreview> { co_return answer; };
    // 2,411,724 bytes divided by 1,048,576 are just under 2.3, hence "2.3 MB" in the header. The
    // same number is the base for the percentage saved.
    auto& model = Keep<CompressViewModel>(QStringLiteral("photos.pdf"), 2411724, compress, preview);
    Show(std::make_unique<CompressDialog>(&model, owner_));
    EXPECT_EQ(Window()->width(), 640);
    EXPECT_EQ(Window()->title(), "Compress");
    EXPECT_EQ(Item("headerCaption")->property("text").toString(), "2.3 MB");
    EXPECT_TRUE(Item("level1")->property("highlighted").toBool());
    EXPECT_TRUE(Shown("targetPlaceholder"));
    // The target shows at most one decimal, and none for a whole number.
    const std::pair<double, const char*> targets[] = {{2.0, "2"}, {2.5, "2.5"}, {1.04, "1"}};
    for (const auto& [megabytes, text] : targets) {
        model.SetTargetMegabytes(megabytes);
        Settle();
        EXPECT_EQ(Item("targetBox")->property("displayText").toString(), text);
        EXPECT_FALSE(Shown("targetPlaceholder"));
    }
    // No target differs from a target of 0: the box is empty again and the placeholder comes back.
    model.SetTargetMegabytes(std::nullopt);
    Settle();
    EXPECT_TRUE(Shown("targetPlaceholder"));
    // The condition is false only if all four are hidden, so nothing from a trial may show before
    // the first one.
    EXPECT_FALSE(Shown("resultBox") || Shown("preview") || Shown("noPictures") || Shown("problemBox"));
    EXPECT_FALSE(Shown("progressBar"));
    EXPECT_FALSE(Item("saveButton")->isEnabled());

    Click(Item("level2"));
    EXPECT_EQ(model.LevelIndex(), 2);
    Click(Item("tryButton"));
    // The trial cannot end while hold is set, so the busy state checked here does not depend on
    // timing.
    EXPECT_TRUE(model.IsWorking());
    EXPECT_TRUE(Shown("progressBar"));
    EXPECT_FALSE(Item("tryButton")->isEnabled());
    EXPECT_FALSE(Item("saveButton")->isEnabled());
    // Cancel must stay usable during a trial.
    EXPECT_TRUE(Item("cancelButton")->isEnabled());
    hold = false;
    ASSERT_TRUE(PumpUntil([&] { return !model.IsWorking(); }));
    Settle();
    EXPECT_FALSE(Shown("progressBar"));
    EXPECT_TRUE(Shown("resultBox"));
    // 600,000 / 1024 is about 586 KB, and 1 - 600,000 / 2,411,724 is about 0.75. "Strong" is the
    // level chosen above with index 2.
    EXPECT_EQ(Item("resultText")->property("text").toString(), "586 KB — 75% smaller (Strong)");
    EXPECT_TRUE(Shown("preview"));
    const QList<QQuickItem*> pictures =
        FindItems(Window()->contentItem(), QStringLiteral("previewBefore"));
    // One item for the picture before compression must exist, not one for each trial or page.
    ASSERT_EQ(pictures.size(), 1);
    EXPECT_EQ(Item("previewCaption")->property("text").toString(),
              "The largest picture (page 1), enlarged to show detail: compare before you save.");
    EXPECT_TRUE(Item("saveButton")->isEnabled());
    EXPECT_TRUE(Item("tryButton")->isEnabled());

    Key(Qt::Key_Escape);
    EXPECT_TRUE(Closed());
    EXPECT_FALSE(model.SaveRequested());
    // Closing the window leaves the trial file in place; removing it is a separate step, so
    // whoever keeps the model has to call Discard when the file is not wanted.
    EXPECT_TRUE(std::filesystem::exists(model.ResultPath().toStdString()));
    model.Discard();
    EXPECT_FALSE(std::filesystem::exists(dir / "trial-1.pdf"));
}

}  // namespace
}  // namespace vantle::pdfvantle
