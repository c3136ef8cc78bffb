// The print dialog's model over a scripted printer back end (answers on the pool threads the model calls it
// on, some held back) and a scripted render: its defaults, the copies and pages rules, the summary, the sheet
// of the preview, missing and unreachable printers, what the driver is told and when, stale refreshes, the
// job Print hands back (only once the last change has reached the driver block), and render failures.
#include "app/printing/print_dialog_view_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "app/ocr/ocr_test_support.h"
#include "app/printing/print_test_support.h"
#include "core/async.h"
#include "ui/shell/shell_test_support.h"

namespace vantle::pdfvantle {
namespace {

using testing::Block;
using testing::LetterSheet;
using testing::Made;
using testing::ProductTexts;
using testing::ScriptedPrinters;
using testing::ScriptedRender;
using testing::TwoPrinters;
using vantle::testing::PumpUntil;
using Pages = std::vector<std::int32_t>;

std::vector<pdfengine::PdfPageSize> LetterPages(int count) {
    return std::vector<pdfengine::PdfPageSize>(static_cast<std::size_t>(count), {612, 792});
}

class PrintDialogViewModelTest : public ::testing::Test {
protected:
    std::unique_ptr<PrintDialogViewModel> Make(int pageCount = 5, int currentPage = 1) {
        return std::make_unique<PrintDialogViewModel>(
            printers_, QStringLiteral("Report.pdf"), LetterPages(pageCount), currentPage, render_.Function());
    }
    // A model that has loaded its printer and preview.
    std::unique_ptr<PrintDialogViewModel> Loaded(int pageCount = 5, int currentPage = 1) {
        auto vm = Make(pageCount, currentPage);
        WaitFor(vm->LoadAsync());
        return vm;
    }
    static void Settle(PrintDialogViewModel& vm) { WaitFor(vm.Settled()); }

    ProductTexts texts_{"en"};
    std::shared_ptr<ScriptedPrinters> printers_ = TwoPrinters();
    ScriptedRender render_;
};

TEST_F(PrintDialogViewModelTest, StartsWithTheDefaultsAndKeepsTheCurrentPageInTheDocument) {
    auto vm = Make();
    EXPECT_EQ(vm->Title(), "Report.pdf");
    EXPECT_EQ(vm->CopyCount(), 1);
    EXPECT_TRUE(vm->Collate());
    EXPECT_EQ(vm->PagesIndex(), 0);
    EXPECT_EQ(vm->Orientation(), PrintOrientation::Auto);
    EXPECT_EQ(vm->Scale(), PrintScale::Fit);
    EXPECT_EQ(vm->ColorIndex(), 0);
    EXPECT_EQ(vm->Duplex(), PrintDuplex::OneSided);
    EXPECT_EQ(vm->SheetWidth(), 400);
    EXPECT_EQ(vm->SheetHeight(), 520);
    EXPECT_EQ(vm->PrintableArea(), QRectF());
    EXPECT_TRUE(vm->Problem().isEmpty());
    EXPECT_FALSE(vm->SelectedPrinter().has_value());
    EXPECT_FALSE(vm->PrintCommand()->Enabled());
    EXPECT_EQ(vm->Pages(), (Pages{0, 1, 2, 3, 4}));
    EXPECT_EQ(vm->SummaryText(), "5 pages · 1 copy · 5 sheets of paper");
    // Nothing ran at construction.
    EXPECT_TRUE(printers_->PaperCalls().empty());

    for (const auto& [given, kept] : {std::pair{0, 1}, {-4, 1}, {9, 5}, {3, 3}}) {
        auto other = Make(5, given);
        other->SetPagesIndex(1);
        EXPECT_EQ(other->Pages(), (Pages{kept - 1})) << given;
    }
    // A document without pages has nothing to print, not even its current page.
    auto empty = Make(0, 1);
    empty->SetPagesIndex(1);
    EXPECT_TRUE(empty->Pages().empty());
}

TEST_F(PrintDialogViewModelTest, CountsCopiesWithinOneTo999AndTellsTheDriver) {
    auto vm = Loaded();
    struct Case {
        std::optional<double> copies;
        std::int32_t counted;
    };
    const Case cases[] = {{2.0, 2},      {std::nullopt, 1}, {0.0, 1},    {-3.0, 1},
                          {1000.0, 999}, {2.7, 2},          {999.0, 999}};
    for (const Case& c : cases) {
        vm->SetCopies(c.copies);
        Settle(*vm);
        EXPECT_EQ(vm->CopyCount(), c.counted);
        EXPECT_EQ(printers_->AppliedCalls().back().Copies, c.counted);
    }
    // QML's empty box is undefined, and a number comes back as a number.
    vm->SetCopiesValue(QVariant());
    EXPECT_FALSE(vm->Copies().has_value());
    EXPECT_FALSE(vm->CopiesValue().isValid());
    vm->SetCopiesValue(4);
    EXPECT_EQ(vm->CopiesValue().toDouble(), 4.0);
}

TEST_F(PrintDialogViewModelTest, PicksThePagesAndSummarisesTheSheets) {
    auto vm = Loaded(10, 4);
    vm->SetPagesIndex(1);
    EXPECT_EQ(vm->Pages(), (Pages{3}));
    vm->SetPagesIndex(2);
    EXPECT_TRUE(vm->IsRange());
    struct Case {
        const char* range;
        Pages pages;
    };
    const Case cases[] = {{"2-3, 3, 7", {1, 2, 6}}, {"12", {}}, {"abc", {}}, {"", {}}, {"8-", {7, 8, 9}}};
    for (const Case& c : cases) {
        vm->SetRangeText(QString::fromUtf8(c.range));
        Settle(*vm);
        EXPECT_EQ(vm->Pages(), c.pages) << c.range;
        // A range that gives no page disables Print, clears the preview and the sheet position; no problem.
        EXPECT_EQ(vm->PrintCommand()->Enabled(), !c.pages.empty()) << c.range;
        EXPECT_EQ(vm->PreviewImage().isNull(), c.pages.empty()) << c.range;
        EXPECT_EQ(vm->PreviewText().isEmpty(), c.pages.empty()) << c.range;
        EXPECT_TRUE(vm->Problem().isEmpty());
    }
    vm->SetRangeText(QStringLiteral("1-3"));
    vm->SetCopies(2.0);
    vm->SetDuplexIndex(1);
    EXPECT_EQ(vm->SummaryText(), "3 pages · 2 copies · 4 sheets of paper");
    vm->SetDuplexIndex(0);
    EXPECT_EQ(vm->SummaryText(), "3 pages · 2 copies · 6 sheets of paper");
    vm->SetRangeText(QStringLiteral("12"));
    EXPECT_EQ(vm->SummaryText(), "0 pages · 2 copies · 0 sheets of paper");
    Settle(*vm);
}

TEST_F(PrintDialogViewModelTest, PagesThroughThePreviewAndStartsOverWhenThePagesChange) {
    auto vm = Loaded();
    EXPECT_EQ(vm->PreviewText(), "Sheet 1 of 5 · page 1");
    EXPECT_FALSE(vm->PreviousPageCommand()->Enabled());
    for (int i = 0; i < 3; ++i) vm->NextPageCommand()->Execute();
    Settle(*vm);
    EXPECT_EQ(vm->PreviewPosition(), 3);
    EXPECT_EQ(vm->PreviewText(), "Sheet 4 of 5 · page 4");
    EXPECT_EQ(render_.Calls().back().Page, 3);
    vm->NextPageCommand()->Execute();
    EXPECT_FALSE(vm->NextPageCommand()->Enabled());
    vm->PreviousPageCommand()->Execute();
    EXPECT_EQ(vm->PreviewPosition(), 3);

    vm->SetPagesIndex(2);
    EXPECT_EQ(vm->PreviewPosition(), 0);
    vm->SetRangeText(QStringLiteral("2, 4"));
    Settle(*vm);
    EXPECT_EQ(vm->PreviewText(), "Sheet 1 of 2 · page 2");
    // Paging only renders: the driver is not asked again.
    const std::size_t applied = printers_->AppliedCalls().size();
    vm->NextPageCommand()->Execute();
    Settle(*vm);
    EXPECT_EQ(vm->PreviewText(), "Sheet 2 of 2 · page 4");
    EXPECT_EQ(render_.Calls().back().Page, 3);
    EXPECT_EQ(printers_->AppliedCalls().size(), applied);
    vm->SetRangeText(QStringLiteral("1"));
    EXPECT_EQ(vm->PreviewPosition(), 0);
    Settle(*vm);
}

TEST_F(PrintDialogViewModelTest, DrawsTheSheetScaledIntoThePreviewBox) {
    auto vm = Loaded();
    // 400 / 5100 device-independent pixels per device pixel.
    const double m = 400.0 / 5100.0;
    EXPECT_DOUBLE_EQ(vm->SheetWidth(), 400);
    EXPECT_NEAR(vm->SheetHeight(), 517.647, 0.001);
    EXPECT_EQ(vm->PrintableArea(), QRectF(150 * m, 150 * m, 4800 * m, 6300 * m));
    // A Letter page fitted to the 4800 × 6300 area is 4800 × 6211 pixels, 44 pixels from the area's top.
    EXPECT_DOUBLE_EQ(vm->ImageLeft(), 150 * m);
    EXPECT_DOUBLE_EQ(vm->ImageTop(), (44 + 150) * m);
    EXPECT_DOUBLE_EQ(vm->ImageWidth(), 4800 * m);
    EXPECT_DOUBLE_EQ(vm->ImageHeight(), 6211 * m);
    ASSERT_FALSE(render_.Calls().empty());
    const ScriptedRender::Call call = render_.Calls().back();
    EXPECT_EQ(call.Width, 752);
    EXPECT_EQ(call.Height, 974);
    EXPECT_EQ(call.QuarterTurns, 0);
    EXPECT_EQ(vm->PreviewImage().size(), QSize(752, 974));
    EXPECT_FALSE(vm->IsLoading());

    // At actual size the page is 5100 pixels wide: it overhangs the printable area by 150 on each side.
    vm->SetScaleIndex(1);
    Settle(*vm);
    EXPECT_DOUBLE_EQ(vm->ImageLeft(), 0);
    EXPECT_DOUBLE_EQ(vm->ImageWidth(), 400);
    EXPECT_EQ(vm->Scale(), PrintScale::ActualSize);
}

TEST_F(PrintDialogViewModelTest, SheetsWithoutAreaClearThePreview) {
    for (const PaperGeometry sheet : {PaperGeometry{0, 6600, 0, 0, 0, 0, 600},
                                      PaperGeometry{5100, -1, 0, 0, 4800, 6300, 600}, PaperGeometry{}}) {
        printers_->SetPaper("Office", sheet);
        auto vm = Loaded();
        EXPECT_TRUE(vm->PreviewImage().isNull()) << sheet.ToString();
        EXPECT_TRUE(render_.Calls().empty());
        EXPECT_FALSE(vm->IsLoading());
    }
}

TEST_F(PrintDialogViewModelTest, NoPrinterOrAnUnreachableOneIsAProblemThatStopsPrinting) {
    printers_->SetPrinters({}, std::nullopt);
    auto none = Loaded();
    EXPECT_EQ(none->Problem(),
              "No printer is installed. Add one in Windows Settings › Bluetooth & devices › "
              "Printers & scanners.");
    EXPECT_TRUE(none->HasProblem());
    EXPECT_FALSE(none->SelectedPrinter().has_value());
    EXPECT_FALSE(none->PrintCommand()->Enabled());
    EXPECT_FALSE(none->IsLoading());

    // No default printer: the first one is chosen.
    printers_ = TwoPrinters();
    printers_->SetPrinters({"Front desk", "Office"}, std::nullopt);
    printers_->SetPaper("Front desk", std::nullopt);
    auto unreachable = Loaded();
    EXPECT_EQ(unreachable->SelectedPrinter(), QStringLiteral("Front desk"));
    EXPECT_EQ(unreachable->Problem(), "The printer \"Front desk\" cannot be reached.");
    EXPECT_FALSE(unreachable->PrintCommand()->Enabled());
    EXPECT_TRUE(unreachable->PreviewImage().isNull());

    // Another printer that answers takes the problem away.
    unreachable->SetSelectedPrinterName(QStringLiteral("Office"));
    Settle(*unreachable);
    EXPECT_FALSE(unreachable->HasProblem());
    EXPECT_TRUE(unreachable->PrintCommand()->Enabled());
    EXPECT_FALSE(unreachable->PreviewImage().isNull());

    // The problem follows the interface language.
    unreachable->SetSelectedPrinterName(QStringLiteral("Front desk"));
    Settle(*unreachable);
    QSignalSpy summary(unreachable.get(), &PrintDialogViewModel::summaryTextChanged);
    Localizer::Current()->SetCulture("de");
    EXPECT_EQ(unreachable->Problem(), "Der Drucker „Front desk“ ist nicht erreichbar.");
    EXPECT_EQ(unreachable->SummaryText(), "5 Seiten · 1 Exemplar · 5 Blatt Papier");
    EXPECT_GE(summary.count(), 1);
}

TEST_F(PrintDialogViewModelTest, TellsTheDriverExactlyTheDialogsChoices) {
    auto vm = Loaded();
    ASSERT_EQ(printers_->AppliedCalls().size(), 1u);
    const ScriptedPrinters::Applied first = printers_->AppliedCalls().front();
    EXPECT_EQ(first.Printer, "Office");
    EXPECT_EQ(first.Settings, (Block{1, 2, 3}));
    EXPECT_EQ(first.Copies, 1);
    EXPECT_TRUE(first.Collate);
    EXPECT_EQ(first.Orientation, PrintOrientation::Auto);
    EXPECT_TRUE(first.Color);
    EXPECT_EQ(first.Duplex, PrintDuplex::OneSided);
    // The sheet is read with the block the driver made.
    EXPECT_EQ(printers_->PaperCalls().back(), Made({1, 2, 3}, 1));

    vm->SetCopies(3.0);
    vm->SetCollate(false);
    vm->SetOrientationIndex(2);
    vm->SetColorIndex(1);
    vm->SetDuplexIndex(2);
    Settle(*vm);
    // Refreshes run side by side on the pool, so the calls may end in any order; the block kept is the one
    // made with every choice.
    const Block chosen =
        Made({1, 2, 3}, 3, false, PrintOrientation::Landscape, false, PrintDuplex::ShortEdge);
    const auto calls = printers_->AppliedCalls();
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [&](const ScriptedPrinters::Applied& call) {
        return Made(call.Settings, call.Copies, call.Collate, call.Orientation, call.Color, call.Duplex) ==
               chosen;
    }));
    // Indexes out of range are clamped before the driver sees them.
    vm->SetOrientationIndex(7);
    Settle(*vm);
    vm->SetDuplexIndex(-1);
    Settle(*vm);
    WaitFor(vm->PrintCommand()->ExecuteAsync());
    EXPECT_EQ(*vm->Result()->DevMode,
              Made({1, 2, 3}, 3, false, PrintOrientation::Landscape, false, PrintDuplex::OneSided));

    // Another printer starts again from its own defaults.
    vm->SetSelectedPrinterName(QStringLiteral("Front desk"));
    Settle(*vm);
    EXPECT_EQ(printers_->AppliedCalls().back().Printer, "Front desk");
    EXPECT_EQ(printers_->AppliedCalls().back().Settings, (Block{7, 7}));
    EXPECT_EQ(printers_->AppliedCalls().back().Copies, 3);

    // A driver without settings: the sheet is asked for without a block, and the properties do nothing.
    printers_->SetDefaults("Office", std::nullopt);
    vm->SetSelectedPrinterName(QStringLiteral("Office"));
    Settle(*vm);
    EXPECT_EQ(printers_->PaperCalls().back(), std::nullopt);
    WaitFor(vm->PrinterPropertiesCommand()->ExecuteAsync());
    EXPECT_TRUE(printers_->PropertiesOwners().empty());
}

TEST_F(PrintDialogViewModelTest, TheDriversOwnDialogGivesTheBlockTheNextRefreshWritesInto) {
    auto vm = Loaded();
    vm->SetOwnerHandle([] { return std::intptr_t{0x2a}; });
    vm->SetCopies(4.0);
    Settle(*vm);
    printers_->SetPropertiesAnswer(Block{9, 9, 9});
    WaitFor(vm->PrinterPropertiesCommand()->ExecuteAsync());
    EXPECT_EQ(printers_->PropertiesOwners(), (std::vector<std::intptr_t>{0x2a}));
    const ScriptedPrinters::Applied applied = printers_->AppliedCalls().back();
    EXPECT_EQ(applied.Settings, (Block{9, 9, 9}));
    EXPECT_EQ(applied.Copies, 4);

    // Cancelled in the driver's dialog: nothing changes.
    printers_->SetPropertiesAnswer(std::nullopt);
    const std::size_t calls = printers_->AppliedCalls().size();
    WaitFor(vm->PrinterPropertiesCommand()->ExecuteAsync());
    EXPECT_EQ(printers_->AppliedCalls().size(), calls);

    WaitFor(vm->PrintCommand()->ExecuteAsync());
    ASSERT_TRUE(vm->Result().has_value());
    EXPECT_EQ(*vm->Result()->DevMode, Made({9, 9, 9}, 4));
}

TEST_F(PrintDialogViewModelTest, ARefreshThatEndsAfterANewerOneChangesNothing) {
    auto vm = Loaded();
    printers_->Hold();
    vm->SetCopies(2.0);
    ASSERT_TRUE(PumpUntil([&] { return printers_->Waiting() == 1; }));
    EXPECT_TRUE(vm->IsLoading());
    // The held refresh has read a Letter sheet; the newer one reads another sheet and is not held.
    const PaperGeometry a4{4961, 7016, 100, 100, 4761, 6816, 600};
    printers_->SetPaper("Office", a4);
    vm->SetCopies(3.0);
    ASSERT_TRUE(PumpUntil([&] { return printers_->Waiting() == 2; }));
    // Let both go; the held one may end last.
    printers_->LetGo();
    Settle(*vm);
    ASSERT_TRUE(PumpUntil([&] { return printers_->Waiting() == 0; }));
    QTest::qWait(100);
    EXPECT_DOUBLE_EQ(vm->SheetHeight(), 520);
    EXPECT_NEAR(vm->SheetWidth(), 4961 * 520.0 / 7016, 1e-9);
    WaitFor(vm->PrintCommand()->ExecuteAsync());
    EXPECT_EQ(*vm->Result()->DevMode, Made({1, 2, 3}, 3));
}

TEST_F(PrintDialogViewModelTest, AStaleRefreshEndingLastLeavesTheNewerState) {
    auto vm = Loaded();
    printers_->Hold();
    vm->SetCopies(2.0);
    ASSERT_TRUE(PumpUntil([&] { return printers_->Waiting() == 1; }));
    // Paging while the refresh waits for the driver renders, and keeps the refresh.
    vm->NextPageCommand()->Execute();
    printers_->LetGo();
    Settle(*vm);
    EXPECT_EQ(printers_->AppliedCalls().back().Copies, 2);
    WaitFor(vm->PrintCommand()->ExecuteAsync());
    EXPECT_EQ(*vm->Result()->DevMode, Made({1, 2, 3}, 2));
}

TEST_F(PrintDialogViewModelTest, PrintWaitsForTheLastChangeToReachTheDriverBlock) {
    auto vm = Loaded(3);
    vm->SetScaleIndex(1);
    Settle(*vm);
    printers_->Hold();
    vm->SetCopies(5.0);
    ASSERT_TRUE(PumpUntil([&] { return printers_->Waiting() == 1; }));
    QSignalSpy closing(vm.get(), &DialogViewModel::CloseRequested);
    vm->PrintCommand()->Execute();
    // It waits, and a second start is refused meanwhile.
    EXPECT_TRUE(vm->PrintCommand()->IsRunning());
    EXPECT_FALSE(vm->PrintCommand()->Enabled());
    QCoreApplication::processEvents();
    EXPECT_FALSE(vm->Result().has_value());
    EXPECT_EQ(closing.count(), 0);
    printers_->LetGo();
    ASSERT_TRUE(PumpUntil([&] { return vm->Result().has_value(); }));
    EXPECT_EQ(closing.count(), 1);
    const PrintJob& job = *vm->Result();
    EXPECT_EQ(job.Printer, "Office");
    EXPECT_EQ(*job.Pages, (Pages{0, 1, 2}));
    EXPECT_EQ(job.Scale, PrintScale::ActualSize);
    // The block the driver made with 5 copies, not the one before.
    EXPECT_EQ(*job.DevMode, Made({1, 2, 3}, 5));
}

TEST_F(PrintDialogViewModelTest, CancelAndAnyCloseLeaveNoJob) {
    auto vm = Loaded();
    QSignalSpy closing(vm.get(), &DialogViewModel::CloseRequested);
    vm->CancelCommand()->Execute();
    EXPECT_EQ(closing.count(), 1);
    EXPECT_FALSE(vm->Result().has_value());

    // A close while Print waits for the driver: the job never comes.
    auto waiting = Loaded();
    printers_->Hold();
    waiting->SetCopies(2.0);
    ASSERT_TRUE(PumpUntil([&] { return printers_->Waiting() == 1; }));
    waiting->PrintCommand()->Execute();
    waiting->OnClosed();
    EXPECT_TRUE(waiting->PreviewImage().isNull());
    printers_->LetGo();
    Settle(*waiting);
    ASSERT_TRUE(PumpUntil([&] { return !waiting->PrintCommand()->IsRunning(); }));
    EXPECT_FALSE(waiting->Result().has_value());
    // Work that ends after the close shows no preview again.
    EXPECT_TRUE(waiting->PreviewImage().isNull());
}

TEST_F(PrintDialogViewModelTest, AFailedRenderIsAProblemAndClearsThePreview) {
    auto vm = Loaded();
    ASSERT_FALSE(vm->PreviewImage().isNull());
    render_.FailWith("Page 2 does not exist.");
    vm->NextPageCommand()->Execute();
    Settle(*vm);
    EXPECT_EQ(vm->Problem(), "Page 2 does not exist.");
    EXPECT_TRUE(vm->PreviewImage().isNull());
    EXPECT_FALSE(vm->IsLoading());
    EXPECT_FALSE(vm->PrintCommand()->Enabled());
    // Preview-only changes keep the message; the next refresh clears it.
    render_.FailWith(std::nullopt);
    vm->PreviousPageCommand()->Execute();
    Settle(*vm);
    EXPECT_TRUE(vm->HasProblem());
    vm->SetCollate(false);
    Settle(*vm);
    EXPECT_FALSE(vm->HasProblem());
    EXPECT_FALSE(vm->PreviewImage().isNull());
}

TEST(PrintDialogGrayscaleTest, GreysWholePixelsIntoACopy) {
    const Block pixels{0, 0, 255, 255, /**/ 255, 0, 0, 128, /**/ 10, 20, 30, 40, /**/ 1, 2};
    const Block grey = PrintDialogViewModel::Grayscale(pixels);
    EXPECT_EQ(grey, (Block{76, 76, 76, 255, 28, 28, 28, 128, 21, 21, 21, 40, 1, 2}));
    EXPECT_EQ(pixels[2], 255);
}

}  // namespace
}  // namespace vantle::pdfvantle
