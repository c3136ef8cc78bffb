/*
 * Builds the page list of a changed document for each page command, without touching a document or
 * keeping state. Each list entry starts with the number of its source: 0 is the document itself, 1
 * and up are the documents being added. Move and MoveTo split off the other pages with Rest and
 * put the targets back with BlockAt, while several others start from IdentityOf and insert into
 * it. Targets must be ascending and non-empty, since their first and last entries are read
 * unchecked.
 */
#include "app/reader/reader_page_plans.h"

#include <algorithm>
#include <set>

namespace vantle::pdfvantle {

using pdfengine::PdfPagePlan;

namespace {

PdfPagePlan Own(int page, int turns = 0) {
    return PdfPagePlan{0, page, turns, 0, 0};
}

std::vector<PdfPagePlan> IdentityOf(int n) {
    std::vector<PdfPagePlan> plan;
    // Without the max a negative n would turn into a huge size_t.
    plan.reserve(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) plan.push_back(Own(i));
    return plan;
}

QList<int> Run(int from, int count) {
    QList<int> pages;
    for (int i = 0; i < count; ++i) pages.append(from + i);
    return pages;
}

bool Contiguous(const QList<int>& targets) {
    // Holds only for ascending, distinct targets: {2,3,4} gives 4-2+1 = 3, its size, but {2,4}
    // gives 3 against 2.
    return targets.back() - targets.front() + 1 == targets.size();
}

// The pages that are not targets, in order.
std::vector<int> Rest(int n, const QList<int>& targets) {
    const std::set<int> moving(targets.begin(), targets.end());
    std::vector<int> rest;
    for (int i = 0; i < n; ++i)
        if (!moving.contains(i)) rest.push_back(i);
    return rest;
}

// The targets as one block at position p of the other pages.
PagePlan BlockAt(const std::vector<int>& rest, const QList<int>& targets, int p) {
    // p counts among the other pages and must lie in 0..rest.size(). With rest {0,3,4}, targets
    // {1,2} and p 2 the order is 0,3,1,2,4, page 3 is shown and {2,3} is selected.
    PagePlan result;
    for (int i = 0; i < p; ++i) result.Pages.push_back(Own(rest[static_cast<std::size_t>(i)]));
    for (int page : targets) result.Pages.push_back(Own(page));
    for (std::size_t i = static_cast<std::size_t>(p); i < rest.size(); ++i) result.Pages.push_back(Own(rest[i]));
    result.GoToPage = p + 1;
    result.Select = Run(p, static_cast<int>(targets.size()));
    return result;
}

}  // namespace

namespace PagePlans {

PagePlan Rotate(int n, const QList<int>& targets, int d) {
    const std::set<int> turned(targets.begin(), targets.end());
    // The % operator keeps the sign in C++, so -1 becomes 3 and 5 becomes 1.
    const int turns = ((d % 4) + 4) % 4;
    PagePlan result;
    for (int i = 0; i < n; ++i) result.Pages.push_back(Own(i, turned.contains(i) ? turns : 0));
    result.Select = targets;
    return result;
}

std::optional<PagePlan> Delete(int n, const QList<int>& targets) {
    const std::vector<int> rest = Rest(n, targets);
    if (rest.empty()) return std::nullopt;
    PagePlan result;
    for (int page : rest) result.Pages.push_back(Own(page));
    // Shows the page that moves into the first target's place, or the last page if none follows:
    // of 5 pages, deleting {1,2} shows page 2, deleting {3,4} page 3.
    result.GoToPage = std::min(static_cast<int>(rest.size()), targets.front() + 1);
    result.Select = QList<int>();
    return result;
}

PagePlan Duplicate(int n, const QList<int>& targets) {
    PagePlan result;
    result.Pages = IdentityOf(n);
    const int after = targets.back() + 1;
    std::vector<PdfPagePlan> copies;
    for (int page : targets) copies.push_back(Own(page));
    // With 4 pages and targets {0,2} the order becomes 0,1,2,0,2,3.
    result.Pages.insert(result.Pages.begin() + after, copies.begin(), copies.end());
    result.GoToPage = after + 1;
    result.Select = Run(after, static_cast<int>(targets.size()));
    return result;
}

std::optional<PagePlan> Move(int n, const QList<int>& targets, int d) {
    const std::vector<int> rest = Rest(n, targets);
    // k is the block's present place among the other pages.
    const int k = static_cast<int>(std::count_if(rest.begin(), rest.end(), [&](int page) { return page < targets.front(); }));
    const int p = std::clamp(k + d, 0, static_cast<int>(rest.size()));
    // Scattered targets are still gathered at an edge: {0,2} of 4 pages with d -1 keeps p at 0 but
    // gives 0,2,1,3.
    if (p == k && Contiguous(targets)) return std::nullopt;
    return BlockAt(rest, targets, p);
}

std::optional<PagePlan> MoveTo(int n, const QList<int>& targets, int index) {
    index = std::clamp(index, 0, n);
    if (Contiguous(targets) && targets.front() <= index && index <= targets.back() + 1) return std::nullopt;
    const std::vector<int> rest = Rest(n, targets);
    // The index counts in the old order, targets included, so it is turned into a place among the
    // others: for {1,2} of 5 pages, index 4 gives p 2.
    const int p = static_cast<int>(std::count_if(rest.begin(), rest.end(), [&](int page) { return page < index; }));
    return BlockAt(rest, targets, p);
}

std::optional<PagePlan> Reverse(int n, const QList<int>& selected) {
    if (n <= 1) return std::nullopt;
    PagePlan result;
    // One selected index outside the document makes the whole document reverse instead.
    const bool inside = std::all_of(selected.begin(), selected.end(), [n](int page) { return page >= 0 && page < n; });
    if (selected.size() >= 2 && inside) {
        result.Pages = IdentityOf(n);
        // Reads from the selection and not from the plan being overwritten: {1,3,4} puts page 4 at
        // 1, leaves 3 and puts page 1 at 4.
        for (qsizetype i = 0; i < selected.size(); ++i)
            result.Pages[static_cast<std::size_t>(selected[i])] = Own(selected[selected.size() - 1 - i]);
        result.Select = selected;
        return result;
    }
    for (int i = n - 1; i >= 0; --i) result.Pages.push_back(Own(i));
    return result;
}

PagePlan InsertBlank(int n, const QList<int>& targets, double width, double height) {
    PagePlan result;
    result.Pages = IdentityOf(n);
    const int after = targets.back() + 1;
    result.Pages.insert(result.Pages.begin() + after, PdfPagePlan::BlankPage(width, height));
    result.GoToPage = after + 1;
    result.Select = QList<int>{after};
    return result;
}

PagePlan Insert(int n, int position, const std::vector<int>& sourcePages) {
    position = std::clamp(position, 0, n);
    PagePlan result;
    result.Pages = IdentityOf(n);
    std::vector<PdfPagePlan> block;
    // Source numbers start at 1 because 0 is the document itself.
    for (std::size_t k = 0; k < sourcePages.size(); ++k)
        for (int page = 0; page < sourcePages[k]; ++page)
            block.push_back(PdfPagePlan{static_cast<int>(k) + 1, page, 0, 0, 0});
    result.Pages.insert(result.Pages.begin() + position, block.begin(), block.end());
    result.GoToPage = position + 1;
    result.Select = Run(position, static_cast<int>(block.size()));
    return result;
}

PagePlan Replace(int n, const QList<int>& targets, const std::vector<int>& chosen) {
    const std::set<int> leaving(targets.begin(), targets.end());
    PagePlan result;
    int first = 0;
    for (int i = 0; i < n; ++i) {
        // The block goes in before the first target is dropped: of 5 pages, replacing {1,3} by two
        // pages gives 0, both new pages, 2, 4.
        if (i == targets.front()) {
            first = static_cast<int>(result.Pages.size());
            for (int page : chosen) result.Pages.push_back(PdfPagePlan{1, page, 0, 0, 0});
        }
        if (!leaving.contains(i)) result.Pages.push_back(Own(i));
    }
    result.GoToPage = first + 1;
    result.Select = Run(first, static_cast<int>(chosen.size()));
    return result;
}

QString DefaultReplaceRange(int m, int targetCount) {
    // Never offers more pages than the other document has: m 3 for 5 targets gives "1-3".
    const int count = std::min(m, targetCount);
    return count < 2 ? QStringLiteral("1") : QStringLiteral("1-%1").arg(count);
}

PagePlan Interleave(int n, int m, bool reverse) {
    PagePlan result;
    // With n 2, m 4 and reverse the order is own 0, other 3, own 1, other 2, 1, 0.
    for (int i = 0; i < std::max(n, m); ++i) {
        if (i < n) result.Pages.push_back(Own(i));
        if (i < m) result.Pages.push_back(PdfPagePlan{1, reverse ? m - 1 - i : i, 0, 0, 0});
    }
    result.GoToPage = 1;
    result.Select = QList<int>();
    return result;
}

std::vector<QList<int>> SplitGroups(int n, SplitMode mode, std::optional<double> size, const QList<int>& selected) {
    const int partSize = mode == SplitMode::EveryN ? SplitPartSize(size) : 1;
    const std::set<int> cuts = mode == SplitMode::BeforeSelected ? std::set<int>(selected.begin(), selected.end())
                                                                 : std::set<int>();
    std::vector<QList<int>> parts;
    for (int i = 0; i < n; ++i) {
        const bool cut = mode == SplitMode::BeforeSelected ? cuts.contains(i) : parts.empty() || parts.back().size() >= partSize;
        // The first page opens a part even without a cut, so back() has a part to return. Cuts
        // {0,2} of 4 pages give {0,1},{2,3}, with no empty part in front.
        if (parts.empty() || cut) parts.emplace_back();
        parts.back().append(i);
    }
    return parts;
}

QString SplitPartName(const QString& stem, int part, int parts) {
    // Part 3 of 12 is written 03, part 3 of 9 just 3.
    const int digits = parts >= 10 ? 2 : 1;
    return QStringLiteral("%1-part%2.pdf").arg(stem).arg(part, digits, 10, QLatin1Char('0'));
}

}  // namespace PagePlans

}  // namespace vantle::pdfvantle
