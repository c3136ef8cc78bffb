// What a PdfDocument keeps behind its public surface, and the operations the document's own areas share. Only
// engine sources include this header. Members that take no lock expect the caller to hold the engine lock
// (native::SyncLock on Pdfium::Sync()).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/unique_fd.h"
#include "engine/internal/redaction.h"
#include "engine/native/pdfium_types.h"
#include "engine/pdf_document.h"
#include "engine/pdf_exception.h"
#include "engine/writing/pdf_picture_replacement.h"
#include "engine/writing/pdf_sanitizer.h"

namespace vantle::pdfengine {

struct PdfDocument::State {
    // The library document; null once disposed.
    native::DocumentHandle Document = nullptr;
    // The file the library reads from through Access, for an opened document; it outlives Document.
    UniqueFd File;
    std::uint64_t FileLength = 0;
    // Handed to the library, which keeps its address while the document is open: the state never moves.
    native::FileAccess Access{};
    std::optional<std::filesystem::path> Path;
    std::optional<std::string> Password;
    // The pages redactions changed, with what they removed, for the save to take out what the file still
    // holds of it elsewhere (page indexes as the document stands when it is saved).
    PdfRedactedPages Redacted;
    // New data for picture streams (downsampled), at most one per stored picture, waiting to be written into
    // the file.
    std::vector<PdfPictureReplacement> Pictures;
    // What redactions decided for each page, waiting for the file's content to be written and checked.
    std::map<std::int32_t, RedactionPlan> Redactions;
    // The form environment, made on first need.
    native::FormHandle FormEnvironment = nullptr;
    std::unique_ptr<std::uint8_t[]> FormInfo;
    bool FormChecked = false;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // The library document; ObjectDisposedException after Dispose. Takes no lock.
    native::DocumentHandle Handle() const;
    // Checks the index and loads the page; the caller closes it.
    native::PageHandle LoadPage(std::int32_t pageIndex);
    // The form environment, or null for a document without a form.
    native::FormHandle Form();
    void ReleaseForm();
    // Draws the form fields' current values onto a rendered page.
    void DrawForm(native::PageHandle page, native::BitmapHandle bitmap, std::int32_t width,
                  std::int32_t height, std::int32_t rotate);
    // One metadata entry ("Title", "ModDate", ...), trimmed.
    std::string Meta(const char* tag);
    // Signatures that carry contents.
    std::int32_t SignedCount();
};

// The pages the document can really reach. The library believes the page tree's own /Count, which a damaged
// or hostile file can set to a million over a handful of pages; every lookup of a missing page walks the
// whole tree again, so a loop over the claimed count can take minutes. A page index beyond the reachable
// pages never resolves and one within them always does, so a search over the indexes finds the true number.
// Takes no lock.
std::int32_t CountPages(native::DocumentHandle document);

// The PdfException for one of the library's error codes.
PdfException ToException(std::int32_t error);

// A PDF date ("D:YYYYMMDDHHmmSS+01'00'") as readable text ("YYYY-MM-DD HH:mm:SS +01:00"); anything else as it
// is.
std::string FormatDate(std::string_view value);

}  // namespace vantle::pdfengine
