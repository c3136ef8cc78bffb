// The print dialog's window over its real model and a scripted printer back end, offscreen and without any
// QML warning: the Vantle style and the window's size rules, what it shows for the model (printers, range
// box, problem callout, preview), Escape and Enter, the copies box's limits, a close through the frame, and a
// change of the interface language while it is open.
#include "app/printing/print_dialog.h"

#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "app/dialog_window_test.h"
#include "app/ocr/ocr_test_support.h"
#include "app/printing/print_test_support.h"
#include "common/errors.h"
#include "core/async.h"

Q_IMPORT_QML_PLUGIN(Vantle_StylePlugin)
Q_IMPORT_QML_PLUGIN(Vantle_UIPlugin)
Q_IMPORT_QML_PLUGIN(Vantle_PdfVantlePlugin)

namespace vantle::pdfvantle {
namespace {

using testing::ProductTexts;
using testing::ScriptedPrinters;
using testing::ScriptedRender;
using testing::TwoPrinters;

class PrintDialogTest : public vantle::testing::DialogWindowTest {
protected:
    void TearDown() override {
        dialog_.reset();
        model_.reset();
        DialogWindowTest::TearDown();
    }

    // Shows the dialog over a model of five Letter pages (the last one landscape), as a caller would.
    void Show() {
        std::vector<pdfengine::PdfPageSize> sizes(4, {612, 792});
        sizes.push_back({792, 612});
        model_ = std::make_unique<PrintDialogViewModel>(printers_, QStringLiteral("Quarterly report.pdf"),
                                                        sizes, 2, render_.Function());
        dialog_ = std::make_unique<PrintDialog>(model_.get(), owner_);
        DialogWindowTest::Show(*dialog_);
        WaitFor(model_->Settled());
        Settle();
    }

    ProductTexts texts_{"en"};
    std::shared_ptr<ScriptedPrinters> printers_ = TwoPrinters();
    ScriptedRender render_;
    std::unique_ptr<PrintDialogViewModel> model_;
    std::unique_ptr<PrintDialog> dialog_;
};

TEST_F(PrintDialogTest, OpensLoadedInTheVantleStyleAndEscapeClosesWithoutAJob) {
    EXPECT_THROW(PrintDialog(nullptr), ArgumentNullException);
    Show();
    QQuickWindow* window = dialog_->Window();
    EXPECT_TRUE(Item("cancelButton")->property("background").value<QObject*>()->inherits("vantle::VBox"));
    EXPECT_EQ(window->title(), "Print");
    EXPECT_EQ(window->size(), QSize(1000, 700));
    EXPECT_EQ(window->minimumSize(), QSize(820, 600));
    EXPECT_GT(window->maximumWidth(), 1000);
    EXPECT_EQ(Item("settingsPanel")->width(), 340);
    // The window started loading when it opened: the default printer, its sheet and the preview.
    EXPECT_EQ(Item("printerBox")->property("currentText").toString(), "Office");
    EXPECT_EQ(Item("printerBox")->property("count").toInt(), 2);
    EXPECT_EQ(Item("sheet")->width(), 400);
    EXPECT_EQ(Item("previewImage")->property("image").value<QImage>().size(), QSize(752, 974));
    EXPECT_EQ(Item("previewText")->property("text").toString(), "Sheet 1 of 5 · page 1");
    EXPECT_EQ(Item("summaryText")->property("text").toString(), "5 pages · 1 copy · 5 sheets of paper");
    EXPECT_FALSE(Shown("busyBar"));
    // The page lies above the dashed outline, and both are cut off at the sheet.
    QQuickItem* content = Item("sheetContent");
    EXPECT_TRUE(content->clip());
    const QList<QQuickItem*> layers = content->childItems();
    EXPECT_EQ(layers.indexOf(Item("printableArea")), 0);
    EXPECT_EQ(layers.indexOf(Item("previewImage")), 1);
    // The owner of the driver's dialog is this window.
    printers_->SetPropertiesAnswer(std::nullopt);
    WaitFor(model_->PrinterPropertiesCommand()->ExecuteAsync());
    EXPECT_EQ(printers_->PropertiesOwners(),
              (std::vector<std::intptr_t>{static_cast<std::intptr_t>(window->winId())}));

    Key(Qt::Key_Escape);
    EXPECT_TRUE(Closed());
    EXPECT_FALSE(model_->Result().has_value());
    EXPECT_TRUE(model_->PreviewImage().isNull());
}

TEST_F(PrintDialogTest, EnterPrintsOnlyWhilePrintCan) {
    printers_->SetPrinters({}, std::nullopt);
    Show();
    EXPECT_TRUE(Shown("problemBox"));
    EXPECT_FALSE(Item("printButton")->isEnabled());
    Key(Qt::Key_Return);
    EXPECT_FALSE(HasClosed());
    EXPECT_FALSE(model_->Result().has_value());

    dialog_.reset();
    printers_ = TwoPrinters();
    Show();
    EXPECT_FALSE(Shown("problemBox"));
    EXPECT_TRUE(Item("printButton")->isEnabled());
    Key(Qt::Key_Return);
    EXPECT_TRUE(Closed());
    ASSERT_TRUE(model_->Result().has_value());
    EXPECT_EQ(model_->Result()->Printer, "Office");
    EXPECT_EQ(*model_->Result()->Pages, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
}

TEST_F(PrintDialogTest, TheRangeBoxAndTheCalloutFollowTheModel) {
    Show();
    EXPECT_FALSE(Shown("rangeBox"));
    for (const int index : {2, 1, 0, 2}) {
        model_->SetPagesIndex(index);
        Settle();
        EXPECT_EQ(Shown("rangeBox"), index == 2) << index;
        EXPECT_EQ(Item("pagesBox")->property("currentIndex").toInt(), index);
    }
    // Typing in the range box reaches the model; a landscape page is shown turned on the portrait sheet.
    auto* range = Item("rangeBox");
    range->forceActiveFocus();
    Type("5");
    Settle();
    WaitFor(model_->Settled());
    EXPECT_EQ(model_->RangeText(), "5");
    EXPECT_EQ(render_.Calls().back().QuarterTurns, 1);
    EXPECT_EQ(Item("previewText")->property("text").toString(), "Sheet 1 of 1 · page 5");

    // The callout shows as soon as the model has a problem, with its text, and wraps it.
    printers_->SetPaper("Front desk", std::nullopt);
    model_->SetSelectedPrinterName(QStringLiteral("Front desk"));
    WaitFor(model_->Settled());
    Settle();
    EXPECT_TRUE(Shown("problemBox"));
    EXPECT_EQ(Item("problemText")->property("text").toString(),
              "The printer \"Front desk\" cannot be reached.");
    EXPECT_FALSE(Item("printButton")->isEnabled());
    EXPECT_TRUE(Item("previewImage")->property("image").value<QImage>().isNull());
    model_->SetSelectedPrinterName(QStringLiteral("Office"));
    WaitFor(model_->Settled());
    Settle();
    EXPECT_FALSE(Shown("problemBox"));
}

TEST_F(PrintDialogTest, TheCopiesBoxStaysWithinOneTo999) {
    Show();
    auto* box = Item("copiesBox");
    auto* text = qobject_cast<QQuickItem*>(dialog_->FindNamed(QStringLiteral("numberText")));
    ASSERT_NE(text, nullptr);
    for (const auto& [typed, kept] : {std::pair{"5000", 999}, {"0", 1}, {"12", 12}}) {
        text->forceActiveFocus();
        QTest::keyClick(dialog_->Window(), Qt::Key_A, Qt::ControlModifier);
        Type(typed);
        QTest::keyClick(dialog_->Window(), Qt::Key_Tab);
        Settle();
        EXPECT_EQ(box->property("value").toDouble(), kept) << typed;
        EXPECT_EQ(model_->CopyCount(), kept) << typed;
        EXPECT_EQ(text->property("text").toString(), QString::number(kept));
    }
    // A fraction the model holds shows as a whole number.
    model_->SetCopies(2.7);
    Settle();
    EXPECT_EQ(text->property("text").toString(), "3");
    WaitFor(model_->Settled());
}

TEST_F(PrintDialogTest, AFrameCloseReleasesThePreviewAndLeavesNoJob) {
    Show();
    ASSERT_FALSE(model_->PreviewImage().isNull());
    dialog_->Window()->close();
    EXPECT_TRUE(Closed());
    EXPECT_TRUE(model_->PreviewImage().isNull());
    EXPECT_FALSE(model_->Result().has_value());
}

TEST_F(PrintDialogTest, ALanguageSwitchChangesTheTextsInPlace) {
    Show();
    QQuickItem* summary = Item("summaryText");
    QQuickItem* printButton = Item("printButton");
    Localizer::Current()->SetCulture("de");
    Settle();
    EXPECT_EQ(dialog_->Window()->title(), "Drucken");
    EXPECT_EQ(Item("summaryText"), summary);
    EXPECT_EQ(summary->property("text").toString(), "5 Seiten · 1 Exemplar · 5 Blatt Papier");
    EXPECT_EQ(printButton->property("text").toString(), "Drucken");
    EXPECT_EQ(Item("pagesBox")->property("currentText").toString(), "Alle Seiten");
    EXPECT_EQ(Item("previewText")->property("text").toString(), "Blatt 1 von 5 · Seite 1");
    Localizer::Current()->SetCulture("en");
    Settle();
    EXPECT_EQ(printButton->property("text").toString(), "Print");
}

}  // namespace
}  // namespace vantle::pdfvantle
