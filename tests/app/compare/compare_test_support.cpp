/*
 * Makes the changed half of the pair that the compare page's tests put side by side. It looks for
 * a word the engine can replace in place, applies that replacement together with a stamp, drops
 * the last page through a page plan and saves the result. The search runs on the untouched
 * document, because the edit names its text object by index.
 */
#include "app/compare/compare_test_support.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/pdf_content.h"
#include "engine/pdf_document.h"
#include "engine/pdf_page_edit.h"
#include "engine/pdf_page_plan.h"

namespace vantle::pdfvantle::testing {

using namespace pdfengine;

// Page numbers are zero-based here: 2 is page 3 and 4 is page 5. Throws when no word qualifies or
// the plan is refused, so no test goes on with a copy that lacks a change.
Change MakeChangedCopy(const std::filesystem::path& original, const std::filesystem::path& target) {
    auto document = PdfDocument::Open(original);
    Change change;
    std::shared_ptr<PdfContentEdit> replace;
    // A text object that holds one word, turned back to front: the font has every letter of it. (A TeX font
    // has no space glyph, so an object of several words would not keep its spaces.)
    for (const auto& object : document->GetContentObjects(2)) {
        const std::string& word = object.Text;
        if (object.Kind != "text" || !object.FontEmbedded || word.size() < 4 ||
            !std::all_of(word.begin(), word.end(),
                         [](unsigned char c) { return std::islower(c) != 0 || c == '-'; }))
            continue;
        const std::string reversed(word.rbegin(), word.rend());
        // A palindrome such as noon would change nothing, and any mode but InPlace would not be a
        // replacement in the page's own font.
        if (reversed == word || document->TextEditMode(2, object.Index, reversed) != PdfTextEditMode::InPlace)
            continue;
        replace = std::make_shared<PdfContentEdit>(2);
        replace->Action = PdfContentAction::SetText;
        replace->Index = object.Index;
        replace->Box = {object.Left, object.Bottom, object.Right, object.Top};
        replace->Text = reversed;
        change = {word, reversed};
        break;
    }
    if (!replace) throw std::runtime_error("no word to replace on page 3");
    auto stamp = std::make_shared<PdfTextStampEdit>(std::vector<std::int32_t>{4});
    stamp->Template = "APPROVED";
    stamp->Position = StampPosition::Center;
    stamp->FontSize = 60;
    stamp->Color = 0xFFC62828u;
    const std::vector<std::shared_ptr<const PdfPageEdit>> edits{replace, stamp};
    document->Apply(edits);
    std::vector<PdfPagePlan> plan;
    // Lists every page but the last: a document of 15 pages gives the entries 0 to 13.
    for (int page = 0; page + 1 < document->PageCount(); ++page)
        plan.push_back(PdfPagePlan{0, page, 0, 0, 0});
    if (!document->TryApplyPlanInPlace(plan)) throw std::runtime_error("the last page stayed");
    // The stream is closed when the function returns, so the caller can open the target at once.
    std::ofstream out(target, std::ios::binary);
    document->Save(out, false, false);
    return change;
}

}  // namespace vantle::pdfvantle::testing
