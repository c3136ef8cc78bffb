// The outline (bookmarks) as a tree.
#include <string>
#include <unordered_set>

#include "common/text.h"
#include "common/utf.h"
#include "engine/internal/pdf_document_state.h"
#include "engine/native/pdfium.h"

namespace vantle::pdfengine {

using namespace native;

namespace {

std::string BookmarkTitle(BookmarkHandle bookmark) {
    const unsigned long length = Pdfium::FPDFBookmark_GetTitle(bookmark, nullptr, 0);
    // The length is in bytes and counts the two-byte terminator, so less than 3 means an empty
    // title.
    if (length < 3) return {};
    std::u16string buffer(length / 2, u'\0');
    Pdfium::FPDFBookmark_GetTitle(bookmark, buffer.data(), static_cast<unsigned long>(buffer.size() * 2));
    // Takes the terminator off: 10 bytes are five units, of which four are text.
    buffer.resize(length / 2 - 1);
    // Control characters become spaces; white space is trimmed from both ends.
    for (char16_t& unit : buffer) {
        if (IsControlCharacter(unit)) unit = u' ';
    }
    return TrimWhiteSpace(Utf16ToUtf8(buffer));
}

// A bookmark names its target directly or through a go-to action. The result is -1 when there is
// no destination, for other kinds of action and for an index beyond the document's pages, so the
// caller gets a valid index or -1.
std::int32_t BookmarkPage(DocumentHandle document, BookmarkHandle bookmark) {
    DestinationHandle destination = Pdfium::FPDFBookmark_GetDest(document, bookmark);
    if (destination == nullptr) {
        const ActionHandle action = Pdfium::FPDFBookmark_GetAction(bookmark);
        if (action != nullptr && Pdfium::FPDFAction_GetType(action) == ActionGoTo) {
            destination = Pdfium::FPDFAction_GetDest(document, action);
        }
    }
    const int page = destination != nullptr ? Pdfium::FPDFDest_GetDestPageIndex(document, destination) : -1;
    if (page < 0 || page >= CountPages(document)) return -1;
    return page;
}

// The count is shared by the whole walk, so that at most MaxOutlineItems items are read in all.
std::vector<PdfOutlineItem> Children(DocumentHandle document, BookmarkHandle parent, std::int32_t depth,
                                     std::unordered_set<BookmarkHandle>& visited, std::int32_t& count) {
    std::vector<PdfOutlineItem> items;
    if (depth >= PdfDocument::MaxOutlineDepth) return items;
    BookmarkHandle bookmark = Pdfium::FPDFBookmark_GetFirstChild(document, parent);
    while (bookmark != nullptr && count < PdfDocument::MaxOutlineItems) {
        // The file's links may form a loop. A bookmark met before ends this run of siblings, and
        // since it is entered before its children are read, a child that points back to it is
        // caught as well.
        if (!visited.insert(bookmark).second) break;
        ++count;
        PdfOutlineItem item;
        item.Children = Children(document, bookmark, depth + 1, visited, count);
        item.Title = BookmarkTitle(bookmark);
        item.PageIndex = BookmarkPage(document, bookmark);
        items.push_back(std::move(item));
        bookmark = Pdfium::FPDFBookmark_GetNextSibling(document, bookmark);
    }
    return items;
}

}  // namespace

std::vector<PdfOutlineItem> PdfDocument::GetOutline() {
    const DocumentHandle document = state_->Handle();
    SyncLock lock(Pdfium::Sync());
    std::unordered_set<BookmarkHandle> visited;
    std::int32_t count = 0;
    // A null parent stands for the root of the outline.
    return Children(document, nullptr, 0, visited, count);
}

}  // namespace vantle::pdfengine
