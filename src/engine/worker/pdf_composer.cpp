#include "engine/worker/pdf_composer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "common/errors.h"
#include "common/private_temp_folder.h"
#include "engine/operations/pdf_security.h"
#include "engine/pdf_content.h"
#include "engine/pdf_redaction.h"
#include "engine/worker/pdf_output_check.h"
#include "engine/writing/pdf_form_editor.h"
#include "engine/writing/pdf_sanitizer.h"

namespace vantle::pdfengine {

namespace {

void SaveTo(PdfDocument& document, const std::filesystem::path& path) {
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    if (!stream) throw IOException("The work file could not be written.");
    document.Save(stream, false, false);
    stream.flush();
    if (!stream) throw IOException("The work file could not be written.");
}

// A document built page by page from its sources has neither their interactive form nor their protection.
// The pages' form fields are carried over by qpdf; a result whose pages all come from one protected document
// (and new pages) is encrypted as that document is. Pages from two or more documents make a new, unprotected
// file. The document returned reads from the work folder, which must outlive it.
std::unique_ptr<PdfDocument> CarryFormsAndProtection(std::unique_ptr<PdfDocument> composed,
                                                     std::span<PdfDocument* const> sources,
                                                     std::span<const PdfPagePlan> plan,
                                                     std::optional<PrivateTempFolder>& work) {
    std::set<std::size_t> used;
    for (const PdfPagePlan& entry : plan)
        if (entry.Source >= 0) used.insert(static_cast<std::size_t>(entry.Source));
    std::optional<std::size_t> protectLike;
    if (used.size() == 1 && sources[*used.begin()]->GetInfo().IsEncrypted) protectLike = *used.begin();
    std::vector<PdfPageSource> files;
    bool forms = false;
    for (std::size_t index = 0; index < sources.size(); ++index) {
        PdfDocument& source = *sources[index];
        const bool form = used.contains(index) && source.FilePath() && source.HasForm();
        forms = forms || form;
        files.push_back({source.FilePath().value_or(std::filesystem::path()), source.Password(), form});
    }
    if (!forms && !protectLike) return composed;

    work.emplace("vantle-compose");
    const auto before = *work / "composed.pdf";
    const auto after = *work / "carried.pdf";
    SaveTo(*composed, before);
    const std::optional<std::string> password =
        protectLike ? sources[*protectLike]->Password() : std::optional<std::string>();
    const auto protectionLost = [] {
        return PdfException(PdfError::Unknown,
                            "The protection of the document could not be given to its changed copy.");
    };
    if (protectLike && !sources[*protectLike]->FilePath()) throw protectionLost();
    try {
        const bool warned = PdfSecurity::CarryForms(before, files, plan, protectLike, after);
        // A warning while copying the protection means the copy's encryption cannot be trusted (a key of the
        // wrong length encrypts the pages into noise that still counts as pages).
        if (protectLike && warned) throw protectionLost();
        PdfOutputCheck::Expect(after, password, static_cast<std::int32_t>(plan.size()));
    } catch (const PdfException&) {
        // A copy without the protection would drop it silently; one without the form still has its pages.
        if (protectLike) throw protectionLost();
        return composed;
    }
    composed->Dispose();
    return PdfDocument::Open(after, password);
}

// Redaction areas and marks, whose pages are tagged first and whose decisions are written into the file's
// content afterwards; removing hidden information acts on the saved file alone.
bool IsPageRedaction(const PdfPageEdit* edit) {
    return dynamic_cast<const PdfRedactEdit*>(edit) != nullptr ||
           dynamic_cast<const PdfApplyRedactionsEdit*>(edit) != nullptr;
}

std::set<std::int32_t> PagesOf(std::span<const std::shared_ptr<const PdfPageEdit>> edits,
                               bool (*wanted)(const PdfPageEdit*)) {
    std::set<std::int32_t> pages;
    for (const auto& edit : edits) {
        if (!wanted(edit.get()) || !edit->Pages()) continue;
        pages.insert(edit->Pages()->begin(), edit->Pages()->end());
    }
    return pages;
}

bool IsContentEdit(const PdfPageEdit* edit) {
    return dynamic_cast<const PdfContentEdit*>(edit) != nullptr;
}

std::filesystem::path WorkFile(std::optional<PrivateTempFolder>& work, const std::string& stem) {
    if (!work) work.emplace("vantle-compose");
    for (int n = 1;; ++n) {
        const auto path = *work / (stem + "-" + std::to_string(n) + ".pdf");
        if (!std::filesystem::exists(path)) return path;
    }
}

std::unique_ptr<PdfDocument> Reopen(std::unique_ptr<PdfDocument> document,
                                    std::span<const std::uint8_t> bytes,
                                    std::optional<PrivateTempFolder>& work, const std::string& stem) {
    const auto path = WorkFile(work, stem);
    {
        std::ofstream stream(path, std::ios::binary | std::ios::trunc);
        stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        stream.flush();
        if (!stream) throw IOException("The work file could not be written.");
    }
    const std::optional<std::string> password = document->Password();
    document->Dispose();
    return PdfDocument::Open(path, password);
}

PdfBytes Saved(PdfDocument& document) {
    std::ostringstream saved(std::ios::binary);
    document.Save(saved, false, false);
    const std::string bytes = std::move(saved).str();
    return PdfBytes(bytes.begin(), bytes.end());
}

// PDFium drops the inline pictures of a page whose content it writes anew: qpdf turns them into picture
// objects first. The drawing operations of pages about to be redacted are tagged, so that what PDFium
// decides about its objects can be carried out on the content's own bytes. It also tells which objects held
// the pages' content, so that what they held can be emptied once the pages have new content (something else
// may still refer to them). The document returned reads from the work folder, which must outlive it.
std::unique_ptr<PdfDocument> PrepareForRewrite(std::unique_ptr<PdfDocument> document,
                                               const std::set<std::int32_t>& pages,
                                               const std::set<std::int32_t>& tagged,
                                               std::optional<PrivateTempFolder>& work,
                                               std::map<std::int32_t, std::vector<std::int32_t>>& contents) {
    const PdfBytes bytes = Saved(*document);
    const std::vector<std::uint8_t> prepared =
        PdfSecurity::PrepareRewrite(bytes, document->Password(), pages, tagged, contents);
    return Reopen(std::move(document), prepared, work, "prepared");
}

// What the tagged pages' content needs once the document is saved: what their redactions decided (taken
// before the save, which refuses to write pages whose decisions wait) and the objects that held their
// content.
PdfRedactionCleanup TakeRedactions(PdfDocument& document, const std::set<std::int32_t>& tagged,
                                   std::map<std::int32_t, std::vector<std::int32_t>>& oldContents) {
    PdfRedactionCleanup cleanup;
    for (const std::int32_t page : tagged) {
        cleanup.Pages[page];
        const auto old = oldContents.find(page);
        if (old == oldContents.end()) continue;
        cleanup.OldContents.insert(cleanup.OldContents.end(), old->second.begin(), old->second.end());
        oldContents.erase(old);
    }
    for (auto& [page, decided] : document.TakePageRedactions()) cleanup.Pages[page] = std::move(decided);
    return cleanup;
}

// Writes the tagged pages' content with what their redactions decided, drops what nothing refers to any more,
// and makes sure every redacted page still shows all it showed outside its areas.
PdfBytes WriteRedactions(PdfDocument& document, const PdfBytes& file, PdfRedactionCleanup& cleanup) {
    PdfBytes written = PdfSecurity::RemoveUnused(file, document.Password(), &cleanup);
    document.CheckRedactedPages(written);
    return written;
}

}  // namespace

PdfComposed PdfComposer::Compose(std::span<PdfDocument* const> sources, std::span<const PdfPagePlan> plan,
                                 std::span<const std::shared_ptr<const PdfPageEdit>> edits) {
    std::vector<std::shared_ptr<const PdfPageEdit>> pageEdits;
    std::vector<std::shared_ptr<const PdfPageEdit>> formEdits;
    bool redacting = false;
    bool removeHidden = false;
    for (const auto& edit : edits) {
        (PdfFormEditor::IsFormEdit(edit.get()) ? formEdits : pageEdits).push_back(edit);
        redacting = redacting || PdfDocument::IsRedaction(edit.get());
        removeHidden = removeHidden || dynamic_cast<const PdfRemoveHiddenEdit*>(edit.get()) != nullptr;
    }

    // Declared before the document, which may read from it.
    std::optional<PrivateTempFolder> work;
    // A single source read from a file is changed in place when the plan allows it, so a signed document can
    // be saved incrementally and keep its signatures.
    std::unique_ptr<PdfDocument> document;
    bool inPlace = false;
    if (sources.size() == 1) {
        document = sources.front()->Reopen();
        if (document && document->TryApplyPlanInPlace(plan)) {
            inPlace = true;
        } else {
            document.reset();
        }
    }
    if (!document)
        document = CarryFormsAndProtection(PdfDocument::Compose(sources, plan), sources, plan, work);
    std::map<std::int32_t, std::vector<std::int32_t>> oldContents;
    // A signed document changed in place is saved incrementally and keeps its own bytes: it is not rewritten
    // first (its inline pictures then come back as pictures of the page, see WriteContentAsRendered).
    const bool keepsSignatures = !redacting && inPlace && document->SignatureCount() > 0;
    if (const std::set<std::int32_t> rewritten = PagesOf(pageEdits, &IsContentEdit);
        !rewritten.empty() && !keepsSignatures)
        document = PrepareForRewrite(std::move(document), rewritten, {}, work, oldContents);

    // Redactions come in runs: the run's pages are tagged before it, and their content is written once
    // PDFium has decided, before any later edit changes the pages PDFium reads.
    std::set<std::int32_t> tagged;
    for (std::size_t i = 0; i < pageEdits.size();) {
        const bool redactions = IsPageRedaction(pageEdits[i].get());
        std::size_t end = i;
        while (end < pageEdits.size() && IsPageRedaction(pageEdits[end].get()) == redactions) ++end;
        const std::span<const std::shared_ptr<const PdfPageEdit>> run(pageEdits.data() + i, end - i);
        if (redactions) {
            tagged = PagesOf(run, &IsPageRedaction);
            document = PrepareForRewrite(std::move(document), tagged, tagged, work, oldContents);
        } else if (!tagged.empty() && std::any_of(run.begin(), run.end(), [](const auto& edit) {
                       return dynamic_cast<const PdfRemoveHiddenEdit*>(edit.get()) == nullptr;
                   })) {
            PdfRedactionCleanup cleanup = TakeRedactions(*document, tagged, oldContents);
            tagged.clear();
            const PdfBytes written = WriteRedactions(*document, Saved(*document), cleanup);
            document = Reopen(std::move(document), written, work, "redacted");
        }
        document->Apply(run);
        i = end;
    }

    PdfRedactionCleanup cleanup = TakeRedactions(*document, tagged, oldContents);
    std::ostringstream saved(std::ios::binary);
    const bool incremental = keepsSignatures;
    document->Save(saved, false, incremental);
    PdfComposed composed;
    composed.Bytes = std::move(saved).str();
    if (!formEdits.empty() || redacting) {
        PdfBytes file(composed.Bytes.begin(), composed.Bytes.end());
        composed.Bytes = {};
        if (!formEdits.empty()) file = PdfFormEditor::Apply(file, formEdits);
        if (redacting) {
            // What a redaction took off the pages, and what the sanitizer unlinked, must not stay in the file
            // as unreferenced objects. A protected document stays protected: qpdf reads it with the password
            // it was opened with.
            if (removeHidden) file = PdfSanitizer::RemoveHidden(file);
            file = WriteRedactions(*document, file, cleanup);
            PdfOutputCheck::Expect(file, document->Password(), document->PageCount());
        }
        composed.Bytes.assign(file.begin(), file.end());
    }
    composed.Pages = document->PageCount();
    document->Dispose();
    return composed;
}

}  // namespace vantle::pdfengine
