#include "engine/writing/pdf_sanitizer.h"

#include <memory>
#include <optional>

#include "common/errors.h"
#include "engine/writing/pdf_file.h"
#include "engine/writing/pdf_update.h"

namespace vantle::pdfengine {

namespace {

// Without the catalog's OpenAction when it would run anything but a jump to a place in the document. A kept
// jump loses its Next chain: an action chained behind it (a script) would still run when the file opens.
void KeepOnlyJump(PdfFile& file, PdfDictionary& catalog) {
    auto entry = catalog.Get("OpenAction");
    auto action = As<PdfDictionary>(file.Resolve(entry));
    if (!action) return;  // an explicit destination (an array), or nothing usable
    if (action->NameOf("S") != "GoTo") {
        catalog.Set("OpenAction", nullptr);
        return;
    }
    if (!action->Has("Next")) return;
    auto jump = action->Copy();
    jump->Set("Next", nullptr);
    catalog.Set("OpenAction", jump);
}

}  // namespace

PdfBytes PdfSanitizer::RemoveHidden(const PdfBytes& bytes) {
    PdfFile file(bytes, std::nullopt);
    PdfUpdate update(file);
    update.SetDropInfo(true);

    const auto root = file.Root();
    auto original = file.Dict(file.Get(root->Number));
    if (!original) throw InvalidDataException("The file has no document catalog.");
    auto catalog = original->Copy();
    for (auto key : CatalogKeys) catalog->Set(key, nullptr);
    KeepOnlyJump(file, *catalog);
    if (auto names = file.Dict(catalog->Get("Names"))) {
        auto kept = names->Copy();
        kept->Set("JavaScript", nullptr);
        kept->Set("EmbeddedFiles", nullptr);
        catalog->Set("Names", kept);
    }
    update.Replace(root->Number, catalog);

    for (const auto& reference : file.PageReferences()) {
        auto page = file.Dict(file.Get(reference->Number));
        if (!page) continue;
        bool hidden = false;
        for (auto key : PageKeys) hidden = hidden || page->Has(key);
        if (!hidden) continue;
        auto copy = page->Copy();
        for (auto key : PageKeys) copy->Set(key, nullptr);
        update.Replace(reference->Number, copy);
    }
    return update.Write();
}

}  // namespace vantle::pdfengine
