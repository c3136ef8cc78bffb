// The page plans of the reader's page commands, as one table: the pages of the result (1-based page numbers of
// the document, letters for the other file's pages, "blank" for a new page), the page shown and the selection
// afterwards, and the refusals and no-ops.
#include <gtest/gtest.h>

#include <QStringList>

#include "app/reader/reader_page_plans.h"

namespace vantle::pdfvantle {
namespace {

using pdfengine::PdfPagePlan;

// "1 2 3" for the document's own pages, "a b" for source 1, "r" after a page turned right, "l" turned left.
QString Describe(const std::optional<PagePlan>& plan) {
    // A missing plan stands for both a refusal, such as deleting all pages, and a no-op, such as
    // dropping a block where it already is.
    if (!plan) return QStringLiteral("none");
    QStringList pages;
    for (const PdfPagePlan& entry : plan->Pages) {
        QString page;
        // Blank is a special source value and has to be tested before the ordinary source numbers,
        // or it would be printed as a page letter.
        if (entry.Source == PdfPagePlan::Blank) {
            page = QStringLiteral("blank%1x%2").arg(entry.BlankWidth).arg(entry.BlankHeight);
        } else if (entry.Source == 0) {
            page = QString::number(entry.Page + 1);
        } else {
            page = QString(QChar('a' + entry.Page));
            // The first other file has bare letters and later ones add their number, so page 1 of
            // source 2 is "a2".
            if (entry.Source > 1) page += QString::number(entry.Source);
        }
        if (entry.QuarterTurns == 1) page += QLatin1Char('r');
        // Turns are kept as 0 to 3 to the right, so a rotation by -1 shows up as 3. A half turn
        // would get no letter.
        if (entry.QuarterTurns == 3) page += QLatin1Char('l');
        pages.append(page);
    }
    QString text = pages.join(QLatin1Char(' '));
    // GoToPage is printed as it is because it already counts from 1, while the selected indexes
    // below count from 0 and get 1 added.
    text += QStringLiteral(" | show ") + (plan->GoToPage ? QString::number(*plan->GoToPage) : QStringLiteral("-"));
    text += QStringLiteral(" | select ");
    // No value and an empty list differ: "-" means the plan says nothing about the selection, "[]"
    // means that nothing is selected afterwards.
    if (!plan->Select) {
        text += QLatin1Char('-');
    } else {
        QStringList selected;
        for (int page : *plan->Select) selected.append(QString::number(page + 1));
        text += QLatin1Char('[') + selected.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return text;
}

struct Case {
    const char* Name;
    std::optional<PagePlan> Plan;
    const char* Expected;
};

TEST(ReaderPagePlans, GiveThePagesThePageShownAndTheSelection) {
    using namespace PagePlans;
    // Indexes passed in count from 0, results from 1. Move gathers the selected pages into one
    // block: {0, 2} moved down leaves 2, 4, 5 unselected, and the block 1 3 goes in after the 2. A
    // MoveTo target is a gap in the old order, so for the block {1, 2} the gaps 1, 2 and 3 change
    // nothing. Reverse with several selected swaps only those: places 2, 3 and 5 receive 5, 3 and
    // 2. With fewer than two selected it turns the whole document round.
    const Case cases[] = {
        {"rotate right", Rotate(4, {1, 3}, 1), "1 2r 3 4r | show - | select [2,4]"},
        {"rotate left", Rotate(3, {0}, -1), "1l 2 3 | show - | select [1]"},
        {"delete the current page", Delete(5, {2}), "1 2 4 5 | show 3 | select []"},
        {"delete the last page", Delete(5, {4}), "1 2 3 4 | show 4 | select []"},
        {"delete all selected", Delete(3, {0, 1, 2}), "none"},
        {"delete the only page", Delete(1, {0}), "none"},
        {"duplicate 2 and 4 of six", Duplicate(6, {1, 3}), "1 2 3 4 2 4 5 6 | show 5 | select [5,6]"},
        {"move 1 and 3 of five down", Move(5, {0, 2}, 1), "2 1 3 4 5 | show 2 | select [2,3]"},
        {"move a block earlier", Move(5, {2, 3}, -1), "1 3 4 2 5 | show 2 | select [2,3]"},
        {"move the first page earlier", Move(5, {0}, -1), "none"},
        {"move the last page later", Move(5, {4}, 1), "none"},
        {"gather 1 and 3 at the start", Move(5, {0, 2}, -1), "1 3 2 4 5 | show 1 | select [1,2]"},
        {"drop a block onto itself", MoveTo(6, {1, 2}, 2), "none"},
        {"drop a block before itself", MoveTo(6, {1, 2}, 1), "none"},
        {"drop a block after itself", MoveTo(6, {1, 2}, 3), "none"},
        {"drop at the end", MoveTo(6, {1, 2}, 6), "1 4 5 6 2 3 | show 5 | select [5,6]"},
        {"drop past the end", MoveTo(6, {0}, 9), "2 3 4 5 6 1 | show 6 | select [6]"},
        {"drop at the start", MoveTo(6, {3, 5}, 0), "4 6 1 2 3 5 | show 1 | select [1,2]"},
        {"reverse 2, 3 and 5", Reverse(5, {1, 2, 4}), "1 5 3 4 2 | show - | select [2,3,5]"},
        {"reverse with one selected", Reverse(4, {1}), "4 3 2 1 | show - | select -"},
        {"reverse with nothing selected", Reverse(3, {}), "3 2 1 | show - | select -"},
        {"reverse one page", Reverse(1, {}), "none"},
        {"blank after a landscape page", InsertBlank(3, {0, 1}, 842, 595),
         "1 2 blank842x595 3 | show 3 | select [3]"},
        {"insert after the current page", Insert(4, 2, {2}), "1 2 a b 3 4 | show 3 | select [3,4]"},
        {"combine two files at the end", Insert(2, 2, {1, 2}), "1 2 a a2 b2 | show 3 | select [3,4,5]"},
        {"replace 3 and 4 of six by page 2", Replace(6, {2, 3}, {1}), "1 2 b 5 6 | show 3 | select [3]"},
        {"replace by more pages", Replace(3, {0}, {0, 1, 2}), "a b c 2 3 | show 1 | select [1,2,3]"},
        {"interleave three with five", Interleave(3, 5, false), "1 a 2 b 3 c d e | show 1 | select []"},
        {"interleave reversed", Interleave(3, 5, true), "1 e 2 d 3 c b a | show 1 | select []"},
        {"interleave with a shorter file", Interleave(4, 2, false), "1 a 2 b 3 4 | show 1 | select []"},
    };
    // The text is converted so that a failure prints it readably, next to the name of the case.
    for (const Case& c : cases) EXPECT_EQ(Describe(c.Plan).toStdString(), c.Expected) << c.Name;
}

TEST(ReaderPagePlans, OfferAsManyPagesForReplacingAsAreReplaced) {
    EXPECT_EQ(PagePlans::DefaultReplaceRange(5, 1), "1");
    EXPECT_EQ(PagePlans::DefaultReplaceRange(1, 3), "1");
    // The smaller of the two numbers ends the range: 5 and 3 give 1-3, 2 and 4 give 1-2. A range
    // of one page is written without a dash.
    EXPECT_EQ(PagePlans::DefaultReplaceRange(5, 3), "1-3");
    EXPECT_EQ(PagePlans::DefaultReplaceRange(2, 4), "1-2");
}

QString Parts(const std::vector<QList<int>>& parts) {
    QStringList texts;
    for (const QList<int>& part : parts) {
        // Only the first and last page of a part are written, so a gap inside it would not show. A
        // part must not be empty, since front() and back() need an element.
        QString text = QString::number(part.front() + 1);
        if (part.size() > 1) text += QLatin1Char('-') + QString::number(part.back() + 1);
        texts.append(text);
    }
    return texts.join(QLatin1Char(' '));
}

TEST(ReaderPagePlans, SplitIntoPartsByTheRule) {
    using PagePlans::SplitGroups;
    EXPECT_EQ(Parts(SplitGroups(25, SplitMode::EveryN, 10, {})), "1-10 11-20 21-25");
    EXPECT_EQ(SplitGroups(12, SplitMode::EachPage, 10, {}).size(), 12u);
    // A fraction is cut off, not rounded: 2.9 gives parts of two pages. A missing or zero size
    // counts as one page.
    EXPECT_EQ(Parts(SplitGroups(5, SplitMode::EveryN, 2.9, {})), "1-2 3-4 5");
    EXPECT_EQ(Parts(SplitGroups(3, SplitMode::EveryN, std::nullopt, {})), "1 2 3");
    EXPECT_EQ(Parts(SplitGroups(3, SplitMode::EveryN, 0, {})), "1 2 3");
    // Each selected page starts a new part: indexes 3 and 7 are pages 4 and 8, so the cuts fall
    // after pages 3 and 7.
    EXPECT_EQ(Parts(SplitGroups(10, SplitMode::BeforeSelected, 1, {3, 7})), "1-3 4-7 8-10");
    // Selecting the very first page must not put an empty part in front, so the result is the same
    // as without it.
    EXPECT_EQ(Parts(SplitGroups(10, SplitMode::BeforeSelected, 1, {0, 3, 7})), "1-3 4-7 8-10");
    EXPECT_EQ(Parts(SplitGroups(4, SplitMode::BeforeSelected, 1, {})), "1-4");

    EXPECT_EQ(PagePlans::SplitPartName("report", 1, 3), "report-part1.pdf");
    // The number is padded to as many digits as the total has, which keeps the files in order when
    // sorted by name.
    EXPECT_EQ(PagePlans::SplitPartName("report", 1, 12), "report-part01.pdf");
    EXPECT_EQ(PagePlans::SplitPartName("report", 12, 12), "report-part12.pdf");
    EXPECT_EQ(PagePlans::SplitPartName("report", 100, 120), "report-part100.pdf");
}

}  // namespace
}  // namespace vantle::pdfvantle
