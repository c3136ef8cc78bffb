// Composing documents from page plans, carrying plans out in place, and importing pages.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "common/errors.h"
#include "engine/internal/pdf_document_state.h"
#include "engine/native/pdfium.h"
#include "engine/native/scoped_handles.h"

namespace vantle::pdfengine {

using namespace native;

namespace {

// Page plans can carry any number for a blank page's sides, so ClampBlankSide brings them into
// this range, in points, before the page is made.
constexpr double MinBlankSide = 3;
constexpr double MaxBlankSide = 14400;

// Takes the zero-based index and reports it counted from one. The sum is done in 64 bits, so that
// even the largest 32-bit index does not overflow: 2147483647 is reported as page 2147483648.
[[noreturn]] void ThrowMissingPage(std::int32_t page) {
    throw PdfException(PdfError::PageNotFound,
                       "Page " + std::to_string(static_cast<std::int64_t>(page) + 1) + " does not exist.");
}

// A side of 1 becomes 3, while 20000 and infinity both become 14400.
double ClampBlankSide(double value) {
    // Not a number has no size to keep: the smallest page stands in for it.
    if (!(value >= MinBlankSide)) return MinBlankSide;
    return std::min(value, MaxBlankSide);
}

// Adds each entry's quarter turns to the rotation of the page at the same index; blank entries stay upright.
void TurnPages(DocumentHandle document, std::span<const PdfPagePlan> plan) {
    // Entry j is taken to describe page j, so this must run only after all pages stand in plan
    // order.
    for (std::size_t j = 0; j < plan.size(); ++j) {
        const PdfPagePlan& entry = plan[j];
        // The remainder of a negative number is negative in C++, hence the second step: -1 gives
        // 3, and 5 gives 1.
        const int turns = ((entry.QuarterTurns % 4) + 4) % 4;
        if (turns == 0 || entry.Source == PdfPagePlan::Blank) continue;
        ScopedPage page(Pdfium::FPDF_LoadPage(document, static_cast<int>(j)));
        if (!page) throw PdfException(PdfError::Unknown, "The page could not be loaded.");
        const int rotation = ((Pdfium::FPDFPage_GetRotation(page.Get()) % 4) + 4) % 4;
        // Turns add to the rotation the page already has: a page at 3 quarter turns given 2 more
        // ends at 1.
        Pdfium::FPDFPage_SetRotation(page.Get(), (rotation + turns) % 4);
    }
}

}  // namespace

// Sources and plan length are checked before a document is made. The entries are checked while
// they are carried out, and a bad one throws the half-built result away. Unlike in
// TryApplyPlanInPlace, a page may appear more than once.
std::unique_ptr<PdfDocument> PdfDocument::Compose(std::span<PdfDocument* const> sources,
                                                  std::span<const PdfPagePlan> plan) {
    for (PdfDocument* source : sources) {
        if (source == nullptr) throw ArgumentNullException("sources");
    }
    if (plan.empty()) throw ArgumentException("A document needs at least one page.", "plan");
    if (plan.size() > static_cast<std::size_t>(MaxComposedPages)) {
        throw ArgumentException("At most " + std::to_string(MaxComposedPages) + " pages can be composed.",
                                "plan");
    }
    std::vector<DocumentHandle> handles;
    handles.reserve(sources.size());
    // The order is kept, because an entry's Source is an index into this list.
    for (PdfDocument* source : sources) handles.push_back(source->state_->Handle());

    // Declared before the lock, so that a failure releases the lock before the new document is disposed.
    std::unique_ptr<PdfDocument> result = CreateNew();
    SyncLock lock(Pdfium::Sync());
    const DocumentHandle target = result->state_->Handle();
    std::vector<int> pageCounts;
    pageCounts.reserve(handles.size());
    // A negative count is held at 0, so any page asked of that source is reported as missing.
    for (DocumentHandle handle : handles)
        pageCounts.push_back(std::max(CountPages(handle), 0));

    std::vector<int> run;
    std::size_t i = 0;
    // At the start of each round the target holds exactly i pages, so i is both the place in the
    // plan and the insertion index. For the pages A0, A1, blank, B2 the calls are: import {0, 1}
    // at 0, add a blank at 2, import {2} at 3.
    while (i < plan.size()) {
        const PdfPagePlan& entry = plan[i];
        if (entry.Source == PdfPagePlan::Blank) {
            ScopedPage page(Pdfium::FPDFPage_New(target, static_cast<int>(i),
                                                 ClampBlankSide(entry.BlankWidth),
                                                 ClampBlankSide(entry.BlankHeight)));
            if (!page) throw PdfException(PdfError::Unknown, "Could not add a blank page.");
            ++i;
            continue;
        }
        if (entry.Source < 0 || static_cast<std::size_t>(entry.Source) >= handles.size()) {
            throw ArgumentException("Unknown source " + std::to_string(entry.Source) + ".", "plan");
        }
        // Consecutive entries from one source go in one import, so whole documents in order cost one call
        // each.
        const std::int32_t source = entry.Source;
        run.clear();
        // The run ends where the source changes; its page numbers may jump or repeat. The first
        // entry always matches, so the run is never empty and i moves on.
        for (std::size_t k = i; k < plan.size() && plan[k].Source == source; ++k) {
            if (plan[k].Page < 0 || plan[k].Page >= pageCounts[static_cast<std::size_t>(source)]) {
                ThrowMissingPage(plan[k].Page);
            }
            run.push_back(plan[k].Page);
        }
        if (!Pdfium::FPDF_ImportPagesByIndex(target, handles[static_cast<std::size_t>(source)], run.data(),
                                             static_cast<unsigned long>(run.size()), static_cast<int>(i))) {
            throw PdfException(PdfError::Unknown, "The pages could not be copied.");
        }
        i += run.size();
    }
    TurnPages(target, plan);
    // The preferences come from the first source, even when the plan takes no page from it. A plan
    // of blanks alone may have no source at all.
    if (!handles.empty()) Pdfium::FPDF_CopyViewerPreferences(target, handles.front());
    return result;
}

// The whole plan is checked before the first deletion, so false means an untouched document. A
// later failure is thrown instead, and the changes made up to then stay.
bool PdfDocument::TryApplyPlanInPlace(std::span<const PdfPagePlan> plan) {
    const DocumentHandle document = state_->Handle();
    SyncLock lock(Pdfium::Sync());
    const int count = CountPages(document);
    if (plan.empty()) return false;
    std::set<std::int32_t> kept;
    for (const PdfPagePlan& entry : plan) {
        if (entry.Source != 0 || entry.Page < 0 || entry.Page >= count) return false;
        // A page that is moved rather than copied cannot stand in two places, so a repeated page
        // refuses the plan.
        if (!kept.insert(entry.Page).second) return false;
    }

    // From the end, so that the indexes still to visit do not shift.
    for (int index = count - 1; index >= 0; --index) {
        if (!kept.contains(index)) Pdfium::FPDFPage_Delete(document, index);
    }
    // The kept pages now stand in their old order: a page's current index is its rank among them.
    const std::vector<std::int32_t> sorted(kept.begin(), kept.end());
    std::vector<int> order;
    order.reserve(plan.size());
    bool inOrder = true;
    for (const PdfPagePlan& entry : plan) {
        // With pages 4, 0, 2 kept out of five, sorted is {0, 2, 4} and the ranks are 2, 0, 1.
        const auto rank =
            static_cast<int>(std::lower_bound(sorted.begin(), sorted.end(), entry.Page) - sorted.begin());
        // The size of order is the position about to be filled. Pages 0, 2, 4 get the ranks 0, 1,
        // 2, so a plan that only deletes needs no move.
        inOrder = inOrder && rank == static_cast<int>(order.size());
        order.push_back(rank);
    }
    // The list names every page left, so moving them to index 0 puts the whole document in plan
    // order.
    if (!inOrder &&
        !Pdfium::FPDF_MovePages(document, order.data(), static_cast<unsigned long>(order.size()), 0)) {
        throw PdfException(PdfError::Unknown, "The pages could not be reordered.");
    }
    TurnPages(document, plan);
    return true;
}

void PdfDocument::ImportPages(PdfDocument* source, const std::optional<std::string>& range,
                              std::optional<std::int32_t> insertAt) {
    if (source == nullptr) throw ArgumentNullException("source");
    const DocumentHandle target = state_->Handle();
    const DocumentHandle from = source->state_->Handle();
    SyncLock lock(Pdfium::Sync());
    const int at = insertAt ? *insertAt : CountPages(target);
    // A null range asks PDFium for all pages. The range text counts pages from one, while the
    // insertion index counts from zero. Any failure here is reported as PageNotFound.
    if (!Pdfium::FPDF_ImportPages(target, from, range ? range->c_str() : nullptr, at)) {
        throw PdfException(PdfError::PageNotFound,
                           "Could not import pages \"" + (range ? *range : std::string("all")) + "\".");
    }
}

}  // namespace vantle::pdfengine
