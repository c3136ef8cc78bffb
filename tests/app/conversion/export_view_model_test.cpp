// The export dialog's model without a window: the eight choices, keeping one selected ("Selected" announced
// once), the range problem and the pages handed back.
#include "app/conversion/export_view_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/ocr/ocr_test_support.h"

namespace vantle::pdfvantle {
namespace {

using testing::ProductTexts;
using Pages = std::vector<std::int32_t>;

TEST(ExportViewModel, OffersTheEightChoicesInTheirOrder) {
    ProductTexts texts("en");
    ExportViewModel vm(10, 1, PdfExportFormat::WordText);
    struct Row {
        PdfExportFormat format;
        const char* extension;
        const char* key;
        const char* name;
        const char* badge;
        // Each row below sets exactly one of the three, matching its badge.
        bool exact, experimental, approximate;
    };
    // The order is part of what is tested, and the other tests rely on it: they pick Word text as
    // 0, Word pictures as 1, PowerPoint as 2 and Markdown as 5.
    const Row rows[] = {
        {PdfExportFormat::WordText, ".docx", "wordText", "Word document", "Editable · approximate", false, false, true},
        {PdfExportFormat::WordPictures, ".docx", "wordPictures", "Word, pages as pictures",
         "Exact look · not editable", true, false, false},
        {PdfExportFormat::PowerPointPictures, ".pptx", "powerPoint", "PowerPoint, slides as pictures",
         "Exact look · not editable", true, false, false},
        {PdfExportFormat::Excel, ".xlsx", "excel", "Excel workbook", "Experimental", false, true, false},
        {PdfExportFormat::Html, ".html", "html", "Web page (HTML)", "Editable · approximate", false, false, true},
        {PdfExportFormat::Markdown, ".md", "markdown", "Markdown", "Editable · approximate", false, false, true},
        {PdfExportFormat::Text, ".txt", "text", "Plain text", "Text only", false, false, true},
        {PdfExportFormat::Json, ".json", "json", "Structured JSON", "Text only", false, false, true},
    };
    // Asserted, not expected, because the loop indexes the list up to 7.
    ASSERT_EQ(vm.ChoiceList().size(), 8);
    ASSERT_EQ(vm.Choices()->Count(), 8);
    for (int i = 0; i < 8; ++i) {
        const ExportChoice* choice = vm.ChoiceList()[i];
        EXPECT_EQ(choice->Format(), rows[i].format);
        EXPECT_EQ(choice->Extension(), rows[i].extension);
        EXPECT_EQ(choice->Key(), rows[i].key);
        EXPECT_EQ(choice->Name(), QString::fromUtf8(rows[i].name));
        EXPECT_FALSE(choice->Description().startsWith(QStringLiteral("⟦"))) << rows[i].key;
        EXPECT_EQ(choice->FidelityText(), QString::fromUtf8(rows[i].badge));
        EXPECT_EQ(choice->IsExact(), rows[i].exact);
        EXPECT_EQ(choice->IsExperimental(), rows[i].experimental);
        EXPECT_EQ(choice->IsApproximate(), rows[i].approximate);
        EXPECT_NE(choice->Icon(), nullptr) << rows[i].key;
    }
    // A format outside the eight gets the key json and none of the three flags. An icon name that
    // leads to nothing gives a null icon, not a failure.
    const ExportChoice outside(static_cast<PdfExportFormat>(42), ".x", "Icon.Nothing", "odd");
    EXPECT_EQ(outside.Key(), "json");
    EXPECT_EQ(outside.Icon(), nullptr);
    EXPECT_FALSE(outside.IsApproximate() || outside.IsExact() || outside.IsExperimental());
}

TEST(ExportViewModel, OneCardStaysSelectedAndSelectedIsAnnouncedOnce) {
    ProductTexts texts("en");
    ExportViewModel html(10, 1, PdfExportFormat::Html);
    EXPECT_EQ(html.Selected()->Format(), PdfExportFormat::Html);
    // Counts over all the cards, so a second card left selected by mistake would show.
    EXPECT_EQ(std::count_if(html.ChoiceList().begin(), html.ChoiceList().end(),
                            [](ExportChoice* c) { return c->IsSelected(); }),
              1);

    // No choice has this format, so no card is selected. Selected still answers with the first
    // card, and callers need not expect null.
    ExportViewModel none(10, 1, static_cast<PdfExportFormat>(99));
    EXPECT_TRUE(std::none_of(none.ChoiceList().begin(), none.ChoiceList().end(),
                             [](ExportChoice* c) { return c->IsSelected(); }));
    EXPECT_EQ(none.Selected()->Format(), PdfExportFormat::WordText);

    ExportViewModel vm(10, 1, PdfExportFormat::WordText);
    // The spies are attached after construction, so the initial selection is not counted.
    QSignalSpy selected(&vm, &ExportViewModel::selectedChanged);
    QSignalSpy wordChanged(vm.ChoiceList()[0], &ExportChoice::isSelectedChanged);
    ExportChoice* markdown = vm.ChoiceList()[5];
    // Two cards change here, Markdown on and Word text off, yet the model announces the new
    // selection once.
    markdown->SetIsSelected(true);
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(wordChanged.count(), 1);
    EXPECT_FALSE(vm.ChoiceList()[0]->IsSelected());
    EXPECT_EQ(vm.Selected(), markdown);
    // Setting the value a card already has must not announce anything.
    markdown->SetIsSelected(true);
    EXPECT_EQ(selected.count(), 1);
    // A card that merely goes off sets nothing off; Selected falls back to the first card.
    markdown->SetIsSelected(false);
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(vm.Selected()->Format(), PdfExportFormat::WordText);
}

TEST(ExportViewModel, PagesAndTheRangeProblem) {
    ProductTexts texts("en");
    const QString invalid = QStringLiteral("Enter pages like 1-3, 5, 8- (between 1 and 10).");
    // One scope and range text with the pages expected from them, zero-based. An empty list has
    // two meanings, no restriction or an invalid range, and problem tells them apart.
    struct Case {
        int scope;
        const char* range;
        Pages pages;
        bool problem;
    };
    // The model has 10 pages with page 4 current, so scope 1 gives index 3. Only scope 2 reads the
    // range. "8-" runs to the last page, giving 7, 8, 9, and "3, 1-2, 2" comes out sorted without
    // the repeated 2. An en dash, spaces and a semicolon are accepted too. Empty text, page 0, a
    // reversed range and page 11 are problems. The unknown scope 7 behaves like scope 0.
    const Case cases[] = {
        {0, "nonsense", {}, false},
        {1, "nonsense", {3}, false},
        {2, "8-", {7, 8, 9}, false},
        {2, "3, 1-2, 2", {0, 1, 2}, false},
        {2, "2 \u2013 4 ; 6", {1, 2, 3, 5}, false},
        {2, "", {}, true},
        {2, "0", {}, true},
        {2, "5-3", {}, true},
        {2, "11", {}, true},
        {7, "11", {}, false},
    };
    for (const Case& c : cases) {
        // A new model for each case keeps the previous scope and text out of the result.
        ExportViewModel vm(10, 4, PdfExportFormat::WordText);
        vm.SetScopeIndex(c.scope);
        vm.SetRangeText(QString::fromUtf8(c.range));
        EXPECT_EQ(vm.Pages(), c.pages) << c.scope << " " << c.range;
        EXPECT_EQ(vm.Problem(), c.problem ? invalid : QString()) << c.range;
        EXPECT_EQ(vm.HasProblem(), c.problem);
        EXPECT_EQ(vm.ExportCommand()->CanExecute(), !c.problem);
    }
}

TEST(ExportViewModel, ScopeAndRangeChangesAnnounceInOrderAndTheRangeSurvives) {
    ProductTexts texts("en");
    ExportViewModel vm(10, 1, PdfExportFormat::WordText);
    // All the signals write into one list, because separate spies would give their counts but not
    // their order.
    QStringList order;
    QObject::connect(&vm, &ExportViewModel::scopeIndexChanged, [&] { order << "scope"; });
    QObject::connect(&vm, &ExportViewModel::rangeTextChanged, [&] { order << "range"; });
    QObject::connect(&vm, &ExportViewModel::isRangeChanged, [&] { order << "isRange"; });
    QObject::connect(&vm, &ExportViewModel::problemChanged, [&] { order << "problem"; });
    QObject::connect(&vm, &ExportViewModel::hasProblemChanged, [&] { order << "hasProblem"; });
    QObject::connect(vm.ExportCommand(), &Command::canExecuteChanged, [&] { order << "export"; });
    // The range text is still empty, so switching to the range scope creates a problem at once and
    // turns the export command off.
    vm.SetScopeIndex(2);
    EXPECT_EQ(order, (QStringList{"scope", "isRange", "problem", "hasProblem", "export"}));
    EXPECT_FALSE(vm.ExportCommand()->CanExecute());
    order.clear();
    // 12 lies beyond the 10 pages, so the problem stays as it was. It is announced again all the
    // same: the three dependent signals follow every change of the text. isRange is missing
    // because the scope did not change.
    vm.SetRangeText(QStringLiteral("12"));
    EXPECT_EQ(order, (QStringList{"range", "problem", "hasProblem", "export"}));
    order.clear();
    // Repeating the current text and scope must be silent.
    vm.SetRangeText(QStringLiteral("12"));
    vm.SetScopeIndex(2);
    EXPECT_TRUE(order.isEmpty());
    // Scope 0 ignores the range, so export is possible again although the text is still invalid.
    // Going back to scope 2 brings back both the text and its problem.
    vm.SetScopeIndex(0);
    EXPECT_TRUE(vm.ExportCommand()->CanExecute());
    vm.SetScopeIndex(2);
    EXPECT_EQ(vm.RangeText(), "12");
    EXPECT_TRUE(vm.HasProblem());
}

TEST(ExportViewModel, ExportAcceptsAndCancelDoesNot) {
    ProductTexts texts("en");
    ExportViewModel vm(3, 1, PdfExportFormat::WordText);
    // Both commands ask for the dialog to close, hence the count of 2 at the end. Only Accepted
    // tells the two outcomes apart.
    QSignalSpy closing(&vm, &DialogViewModel::CloseRequested);
    vm.ChoiceList()[1]->SetIsSelected(true);
    // Cancel runs first, so an Accepted that is true later can only come from the export command.
    vm.CancelCommand()->Execute();
    EXPECT_FALSE(vm.Accepted());
    vm.ExportCommand()->Execute();
    EXPECT_TRUE(vm.Accepted());
    EXPECT_EQ(closing.count(), 2);
    EXPECT_EQ(vm.Selected()->Extension(), ".docx");
    EXPECT_EQ(vm.ChoiceList()[2]->Extension(), ".pptx");
}

}  // namespace
}  // namespace vantle::pdfvantle
