// Applying page edits: one dispatch table by exact record type, the page loop, and stamp numbering.
#include <typeindex>
#include <unordered_set>

#include "common/errors.h"
#include "engine/internal/content_edits.h"
#include "engine/internal/marks.h"
#include "engine/internal/page_edits.h"
#include "engine/internal/page_items.h"
#include "engine/internal/pdf_document_state.h"
#include "engine/internal/redaction.h"
#include "engine/native/pdfium.h"
#include "engine/native/scoped_handles.h"

namespace vantle::pdfengine {

using namespace native;

namespace {

// Runs one edit of a known kind on its document.
using EditRunner = void (*)(PdfDocument::State& state, const PdfPageEdit& edit);

// The cast is unchecked. It holds because Apply picks a runner only after the edit's exact type
// matched its row in kEditKinds, so a row must pair each type with the runner that casts to that
// same type.
template <typename Edit>
const Edit& As(const PdfPageEdit& edit) {
    return static_cast<const Edit&>(edit);
}

void RunCrop(PdfDocument::State& state, const PdfPageEdit& edit) {
    const auto& crop = As<PdfCropEdit>(edit);
    ForPages(state, *crop.Pages(), [&](PageHandle page, std::int32_t index) { Crop(page, index, crop); });
}

void RunResize(PdfDocument::State& state, const PdfPageEdit& edit) {
    const auto& resize = As<PdfResizeEdit>(edit);
    ForPages(state, *resize.Pages(), [&](PageHandle page, std::int32_t) { Resize(page, resize); });
}

void RunAddText(PdfDocument::State& state, const PdfPageEdit& edit) {
    const auto& add = As<PdfAddTextEdit>(edit);
    const DocumentHandle document = state.Handle();
    ForPages(state, *add.Pages(), [&](PageHandle page, std::int32_t) { AddText(document, page, add); });
}

void RunMark(PdfDocument::State& state, const PdfPageEdit& edit) {
    const auto& write = As<PdfMarkEdit>(edit);
    const DocumentHandle document = state.Handle();
    ForPages(state, *write.Pages(), [&](PageHandle page, std::int32_t) {
        // The mark is written before the appearances are built, so that the build sees it. Both
        // steps use the same loaded page, under the lock ForPages holds.
        UpsertMark(document, page, *write.Mark);
        BuildAppearances(page);
    });
}

void RunFieldValue(PdfDocument::State& state, const PdfPageEdit& edit) {
    const auto& fill = As<PdfFieldValueEdit>(edit);
    ForPages(state, *fill.Pages(), [&](PageHandle page, std::int32_t) { FillField(state, page, fill); });
}

void RunFlatten(PdfDocument::State& state, const PdfPageEdit& edit) {
    // Flattening needs nothing but the page list, which the base type already offers, so there is
    // no cast here.
    ForPages(state, *edit.Pages(), [&](PageHandle page, std::int32_t) { FlattenPage(state, page); });
}

void RunMarkDelete(PdfDocument::State& state, const PdfPageEdit& edit) {
    const auto& remove = As<PdfMarkDeleteEdit>(edit);
    ForPages(state, *remove.Pages(), [&](PageHandle page, std::int32_t) { DeleteMark(page, remove); });
}

void RunMarkPlace(PdfDocument::State& state, const PdfPageEdit& edit) {
    const auto& place = As<PdfMarkPlaceEdit>(edit);
    ForPages(state, *place.Pages(), [&](PageHandle page, std::int32_t) { PlaceMark(page, place); });
}

// A page's plan is kept only once a redaction changed it; what it removed is kept for the save's cleaning.
template <typename Step>
void RecordRedaction(PdfDocument::State& state, std::int32_t index, const Step& step) {
    // The step works on a copy of the stored plan, or on an empty one for a page not redacted
    // before. If it reports no change or throws, the state still holds the earlier plan.
    RedactionPlan plan = state.Redactions.contains(index) ? state.Redactions.at(index) : RedactionPlan();
    std::set<std::int32_t> removed;
    if (!step(removed, plan)) return;
    state.Redactions[index] = std::move(plan);
    // Merging adds to what earlier redactions of this page removed; assigning would lose those
    // entries before the save could use them.
    state.Redacted[index].merge(removed);
}

void RunRedact(PdfDocument::State& state, const PdfPageEdit& edit) {
    const auto& redact = As<PdfRedactEdit>(edit);
    ForPages(state, *redact.Pages(), [&](PageHandle page, std::int32_t index) {
        RecordRedaction(state, index, [&](std::set<std::int32_t>& removed, RedactionPlan& plan) {
            return Redact(page, index, redact.Areas, redact.Fill, removed, plan);
        });
    });
}

void RunApplyRedactions(PdfDocument::State& state, const PdfPageEdit& edit) {
    const auto& apply = As<PdfApplyRedactionsEdit>(edit);
    ForPages(state, *apply.Pages(), [&](PageHandle page, std::int32_t index) {
        RecordRedaction(state, index, [&](std::set<std::int32_t>& removed, RedactionPlan& plan) {
            return ApplyRedactionMarks(page, index, apply.Fill, removed, plan);
        });
    });
}

void RunContent(PdfDocument::State& state, const PdfPageEdit& edit) {
    const auto& content = As<PdfContentEdit>(edit);
    const DocumentHandle document = state.Handle();
    ForPages(state, *content.Pages(),
             [&](PageHandle page, std::int32_t index) { ApplyContent(document, page, index, content); });
}

void RunTextLayer(PdfDocument::State& state, const PdfPageEdit& edit) {
    const auto& layer = As<PdfTextLayerEdit>(edit);
    const DocumentHandle document = state.Handle();
    // A missing layer becomes an empty span. The span only views the edit's bytes, which stay
    // alive because the caller holds the edit for the whole run.
    const std::span<const std::uint8_t> bytes =
        layer.Layer ? std::span<const std::uint8_t>(*layer.Layer) : std::span<const std::uint8_t>();
    ForPages(state, *layer.Pages(),
             [&](PageHandle page, std::int32_t) { AddTextLayer(document, page, bytes); });
}

// Removing hidden information acts on the saved file, after every edit.
void PassOver(PdfDocument::State&, const PdfPageEdit&) {}

void RunTextStamp(PdfDocument::State& state, const PdfPageEdit& edit) {
    const auto& stamp = As<PdfTextStampEdit>(edit);
    const DocumentHandle document = state.Handle();
    std::int32_t total = 0;
    {
        // The lock covers just the count, since ForPages takes its own. The total is the page
        // count of the whole document, not the number of pages stamped.
        SyncLock lock(Pdfium::Sync());
        total = CountPages(document);
    }
    // Numbers count the pages of this edit in list order, whatever their indexes.
    std::int32_t counter = stamp.StartNumber;
    ForPages(state, *stamp.Pages(), [&](PageHandle page, std::int32_t) {
        // The counter moves only when ForPages really runs the action, so a repeated page uses up
        // no number. With pages 4, 0, 4 and a start of 10, index 4 gets 10, index 0 gets 11, and
        // the second 4 is skipped.
        const std::int32_t number = counter++;
        Stamp(document, page, stamp, Resolve(stamp, number, total));
    });
}

struct EditKind {
    std::type_index Type;
    EditRunner Run;
};

// In the order Apply tests for them. The mark, form-value, flatten, redaction, content and text-layer kinds
// join here in their places (after added text, before and after the pass-over) as they are built; the form
// field structure edits never do, as the form editor applies them to the saved file.
const EditKind kEditKinds[] = {
    {typeid(PdfCropEdit), &RunCrop},
    {typeid(PdfResizeEdit), &RunResize},
    {typeid(PdfAddTextEdit), &RunAddText},
    {typeid(PdfMarkEdit), &RunMark},
    {typeid(PdfFieldValueEdit), &RunFieldValue},
    {typeid(PdfFlattenEdit), &RunFlatten},
    {typeid(PdfMarkDeleteEdit), &RunMarkDelete},
    {typeid(PdfMarkPlaceEdit), &RunMarkPlace},
    {typeid(PdfRedactEdit), &RunRedact},
    {typeid(PdfApplyRedactionsEdit), &RunApplyRedactions},
    {typeid(PdfRemoveHiddenEdit), &PassOver},
    {typeid(PdfContentEdit), &RunContent},
    {typeid(PdfTextLayerEdit), &RunTextLayer},
    {typeid(PdfTextStampEdit), &RunTextStamp},
};

// Builds the result from left to right and never searches the inserted text again, so a
// replacement may itself contain the searched text. The searched text must not be empty: the
// position would then never advance and the loop would not end.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string result;
    std::size_t at = 0;
    for (std::size_t found = text.find(from); found != std::string::npos; found = text.find(from, at)) {
        // For "p {n} of {n}" with 7, the first match at 2 appends "p " and "7" and moves on to 5;
        // the match at 9 appends " of " and "7" and moves on to 12, the end.
        result.append(text, at, found - at).append(to);
        at = found + from.size();
    }
    result.append(text, at, std::string::npos);
    text = std::move(result);
}

}  // namespace

// Runs the action once per distinct page, in list order, with the lock held throughout. The page
// handle is valid only during the action, as the page closes after each turn. Indexes are checked
// one by one, so a bad index late in the list throws after earlier pages were already edited.
void ForPages(PdfDocument::State& state, std::span<const std::int32_t> pages, const PageAction& action) {
    const DocumentHandle document = state.Handle();
    SyncLock lock(Pdfium::Sync());
    const int count = CountPages(document);
    std::unordered_set<std::int32_t> seen;
    for (const std::int32_t index : pages) {
        // A second insert of the same index fails, which keeps a page listed twice from being
        // cropped, stamped or redacted twice.
        if (!seen.insert(index).second) continue;
        if (index < 0 || index >= count) {
            // Indexes count from zero but the message counts from one, so index 5 is reported as
            // page 6. Widening to 64 bits first keeps the addition from overflowing at the largest
            // index.
            throw PdfException(
                PdfError::PageNotFound,
                "Page " + std::to_string(static_cast<std::int64_t>(index) + 1) + " does not exist.");
        }
        ScopedPage page(Pdfium::FPDF_LoadPage(document, index));
        if (!page) throw ToException(static_cast<std::int32_t>(ErrPage));
        action(page.Get(), index);
    }
}

// The order of the replacements matters, because each one searches the text left by those before
// it: a file name containing {date} has the date put in, while one containing {n} keeps it as it
// is. With number 3 and total 12, "{n}/{total}" becomes "3/12".
std::string Resolve(const PdfTextStampEdit& stamp, std::int32_t number, std::int32_t total) {
    std::string text = stamp.Template;
    ReplaceAll(text, "{n}", std::to_string(number));
    ReplaceAll(text, "{total}", std::to_string(total));
    ReplaceAll(text, "{file}", stamp.FileName);
    ReplaceAll(text, "{date}", stamp.Date);
    return text;
}

// Edits run strictly in the given order, each finished on all its pages before the next begins.
// Nothing is rolled back: when an edit throws, those before it stay applied and those after it
// never run.
void PdfDocument::Apply(std::span<const std::shared_ptr<const PdfPageEdit>> edits) {
    state_->Handle();
    for (const auto& edit : edits) {
        if (!edit) throw ArgumentNullException("edits");
        const PdfPageEdit& object = *edit;
        // Taken through a reference, typeid gives the edit's dynamic type. The match is exact, so
        // a class derived from a listed edit needs a row of its own.
        const std::type_index type(typeid(object));
        const EditKind* kind = nullptr;
        for (const EditKind& candidate : kEditKinds) {
            if (candidate.Type == type) {
                kind = &candidate;
                break;
            }
        }
        // An unlisted kind is noticed only when its turn comes, not before the first edit runs. A
        // new kind therefore needs a row even when it has nothing to do here, as the one using
        // PassOver has.
        if (kind == nullptr) {
            throw ArgumentException("Unknown edit " + std::string(edit->TypeName()) + ".", "edits");
        }
        kind->Run(*state_, *edit);
    }
}

}  // namespace vantle::pdfengine
