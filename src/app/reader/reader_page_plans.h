// The page plans of the reader's page commands as pure functions of the page count, the target pages and the
// selection: each gives the pages of the new document in order, the page to show afterwards and the pages to
// select, so the commands only gather their inputs, open their sources and hand the plan to the change
// pipeline. Pages are 0-based here; the page to show is 1-based, as the tab counts.
#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <vector>

#include "app/organizer/split_mode.h"
#include "engine/pdf_page_plan.h"

namespace vantle::pdfvantle {

struct PagePlan {
    std::vector<pdfengine::PdfPagePlan> Pages;
    // 1-based; none keeps the tab's page number (at most the new page count).
    std::optional<int> GoToPage;
    // None leaves the selection empty without asking the view; an empty list asks it to clear its own.
    std::optional<QList<int>> Select;
};

namespace PagePlans {

// Targets are ascending, distinct and inside 0..n-1, and never empty (as TargetPages gives them).

// Turns the targets by d quarter turns (1 right, -1 left) on top of their own rotation.
PagePlan Rotate(int n, const QList<int>& targets, int d);
// None when the targets are every page: a PDF keeps at least one.
std::optional<PagePlan> Delete(int n, const QList<int>& targets);
// Copies of the targets as one block after the last of them.
PagePlan Duplicate(int n, const QList<int>& targets);
// The targets gathered as one block moved one place among the other pages (d -1 earlier, 1 later); none
// when a block already stands at the start or the end.
std::optional<PagePlan> Move(int n, const QList<int>& targets, int d);
// The targets gathered as one block before the page at index (n: at the end); none when a block is dropped
// onto itself or right beside itself.
std::optional<PagePlan> MoveTo(int n, const QList<int>& targets, int index);
// With two or more pages selected those positions take the selected pages in reverse order; else the whole
// document is reversed. None for a document of one page.
std::optional<PagePlan> Reverse(int n, const QList<int>& selected);
// A blank page of the given size (the size of the last target) after the last target.
PagePlan InsertBlank(int n, const QList<int>& targets, double width, double height);
// All pages of each source k = 1, 2, ... (their page counts in order) as one block before position p.
PagePlan Insert(int n, int position, const std::vector<int>& sourcePages);
// The chosen pages of source 1 in the place of the first target; every target leaves.
PagePlan Replace(int n, const QList<int>& targets, const std::vector<int>& chosen);
// The range text offered for replacing the targets from a document of m pages: as many pages as are replaced.
QString DefaultReplaceRange(int m, int targetCount);
// 1, a, 2, b, ... with the other document's m pages, from its last page when reversed; the longer one's
// remaining pages follow.
PagePlan Interleave(int n, int m, bool reverse);
// The parts of a split, each a list of pages in order; the first part starts at the first page.
std::vector<QList<int>> SplitGroups(int n, SplitMode mode, std::optional<double> size, const QList<int>& selected);
// "stem-partN.pdf", N written with at least two digits when there are ten parts or more.
QString SplitPartName(const QString& stem, int part, int parts);

}  // namespace PagePlans

}  // namespace vantle::pdfvantle
