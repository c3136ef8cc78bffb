// Opening, pages, metadata and disposal of a document.
#include "engine/pdf_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "common/errors.h"
#include "common/text.h"
#include "common/utf.h"
#include "engine/internal/pdf_document_state.h"
#include "engine/native/pdfium.h"
#include "engine/native/scoped_handles.h"

namespace vantle::pdfengine {

using namespace native;

namespace {

// Runs inside library calls: nothing may escape, failures are the return value.
int ReadBlock(void* param, unsigned long position, unsigned char* buffer, unsigned long size) {
    // Open passes the state's address as the parameter, so the state must outlive the library's
    // document.
    const auto* state = static_cast<const PdfDocument::State*>(param);
    if (state == nullptr || !state->File || buffer == nullptr) return 0;
    if (size > static_cast<unsigned long>(std::numeric_limits<std::int32_t>::max())) return 0;
    // Written as a subtraction because position plus size could wrap around. The limit on size
    // just above keeps the right side from going below zero.
    if (position > static_cast<unsigned long>(std::numeric_limits<off_t>::max()) - size) return 0;
    unsigned long done = 0;
    // pread may deliver fewer bytes than asked, so the loop goes on from what is done. It takes
    // the position as an argument and leaves the descriptor's own offset alone.
    while (done < size) {
        const ssize_t read =
            ::pread(state->File.Get(), buffer + done, size - done, static_cast<off_t>(position + done));
        if (read < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        // The file ended before the block was full. A partly filled buffer counts as a failure,
        // since the library is told only success or failure.
        if (read == 0) return 0;
        done += static_cast<unsigned long>(read);
    }
    return 1;
}

// Pages are counted from one in the message, so index 0 reads "Page 1". Widening to 64 bits first
// keeps the addition from overflowing at the largest index.
[[noreturn]] void ThrowPageNotFound(std::int32_t pageIndex) {
    throw PdfException(
        PdfError::PageNotFound,
        "Page " + std::to_string(static_cast<std::int64_t>(pageIndex) + 1) + " does not exist.");
}

}  // namespace

// Builds the exception for a library error code and leaves throwing it to the caller. Codes
// without a case, success included, become Unknown.
PdfException ToException(std::int32_t error) {
    switch (error) {
        case static_cast<std::int32_t>(ErrFile):
            return PdfException(PdfError::FileNotFound, "The file could not be read.");
        case static_cast<std::int32_t>(ErrFormat):
            return PdfException(PdfError::InvalidFormat, "The file is not a valid PDF or is damaged.");
        case static_cast<std::int32_t>(ErrPassword):
            return PdfException(PdfError::PasswordRequired,
                                "The document is password protected, or the password is wrong.");
        case static_cast<std::int32_t>(ErrSecurity):
            return PdfException(PdfError::UnsupportedSecurity,
                                "The document uses an unsupported security handler.");
        case static_cast<std::int32_t>(ErrPage):
            return PdfException(PdfError::PageNotFound, "The page could not be loaded.");
        default:
            return PdfException(PdfError::Unknown, "The document could not be opened.");
    }
}

// Finds how many pages can really be reached, since the count a damaged file claims may be too
// high. The search takes the reachable pages to be an unbroken run from page 0. The callers in
// this file hold the library lock.
std::int32_t CountPages(DocumentHandle document) {
    const auto reachable = [document](int index) {
        SizeF size{};
        return Pdfium::FPDF_GetPageSizeByIndexF(document, index, &size);
    };
    const int claimed = Pdfium::FPDF_GetPageCount(document);
    if (claimed <= 0) return 0;
    // A sound file answers here, and the library keeps the pages it has found, so later calls cost little.
    if (reachable(claimed - 1)) return claimed;
    int low = 0, high = claimed - 1;  // pages below low are reachable, high is not
    while (low < high) {
        // With 10 pages claimed and 0 to 6 reachable, the search tries 4, 7, 5 and 6 and ends with
        // low at 7, the count.
        const int middle = low + (high - low) / 2;
        if (reachable(middle)) {
            low = middle + 1;
        } else {
            // The middle page stays as the upper bound because its index may itself be the count.
            // If not even page 0 can be reached, the result is 0.
            high = middle;
        }
    }
    return low;
}

// Every use of the document that goes through here fails cleanly after Dispose, which sets the
// handle to null.
DocumentHandle PdfDocument::State::Handle() const {
    if (Document == nullptr)
        throw ObjectDisposedException("Cannot access a disposed object. Object name: 'PdfDocument'.");
    return Document;
}

// The caller must hold the library lock and close the page it receives, as GetPageSize does
// through ScopedPage.
PageHandle PdfDocument::State::LoadPage(std::int32_t pageIndex) {
    const DocumentHandle document = Handle();
    // The claimed count is enough for the check; the reachable count is asked only when a page fails, so
    // loading a page (every render and text read) costs no extra lookup.
    if (pageIndex < 0 || pageIndex >= Pdfium::FPDF_GetPageCount(document)) ThrowPageNotFound(pageIndex);
    PageHandle page = Pdfium::FPDF_LoadPage(document, pageIndex);
    if (page != nullptr) return page;
    // Separates the two reasons for a failed load: a page that was claimed but cannot be reached
    // does not exist, while a reachable one is reported as impossible to load.
    if (pageIndex >= CountPages(document)) ThrowPageNotFound(pageIndex);
    // The library does not record why a page failed to load: its last error still holds whatever an earlier
    // document load on this thread left there, so it is not consulted. A page that cannot be loaded is
    // reported as such, never as an empty page.
    throw ToException(static_cast<std::int32_t>(ErrPage));
}

std::string PdfDocument::State::Meta(const char* tag) {
    const DocumentHandle document = Handle();
    // The first call, without a buffer, only asks for the length. It is in bytes and includes the
    // two-byte terminator, so anything below 3 means there is no text.
    const unsigned long length = Pdfium::FPDF_GetMetaText(document, tag, nullptr, 0);
    if (length < 3) return {};
    // Rounded up to whole UTF-16 units. For "abc" the length is 8, the buffer holds 4 units, and
    // the view below leaves out the terminator and keeps 3.
    std::u16string buffer((length + 1) / 2, u'\0');
    Pdfium::FPDF_GetMetaText(document, tag, buffer.data(), static_cast<unsigned long>(buffer.size() * 2));
    return TrimWhiteSpace(Utf16ToUtf8(std::u16string_view(buffer.data(), (length - 2) / 2)));
}

std::int32_t PdfDocument::State::SignedCount() {
    const DocumentHandle document = Handle();
    // The library answers with a negative number on failure, which is counted as no signatures.
    const int count = std::max(Pdfium::FPDF_GetSignatureCount(document), 0);
    std::int32_t signedCount = 0;
    for (int index = 0; index < count; ++index) {
        const SignatureHandle signature = Pdfium::FPDF_GetSignatureObject(document, index);
        // A signature field without contents has not been signed and is not counted.
        if (signature != nullptr && Pdfium::FPDFSignatureObj_GetContents(signature, nullptr, 0) != 0)
            ++signedCount;
    }
    return signedCount;
}

PdfDocument::PdfDocument(std::unique_ptr<State> state) : state_(std::move(state)) {}

PdfDocument::~PdfDocument() {
    Dispose();
}

std::int64_t PdfDocument::MaxFileLength() {
    return std::numeric_limits<std::int64_t>::max();
}

std::unique_ptr<PdfDocument> PdfDocument::Open(const std::filesystem::path& path,
                                               const std::optional<std::string>& password) {
    if (path.empty()) throw ArgumentException("The path is empty.", "path");
    Pdfium::EnsureInitialized();

    auto state = std::make_unique<State>();
    // Without blocking: opening a named pipe would otherwise wait for a writer. Only regular files are read.
    state->File.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!state->File) {
        // Saved at once, because building the message could change errno.
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            throw PdfException(PdfError::FileNotFound, "Could not find file '" + path.string() + "'.");
        }
        ThrowSystemError(error, "Could not open '" + path.string() + "'");
    }
    struct stat status {};
    if (::fstat(state->File.Get(), &status) != 0)
        ThrowSystemError(errno, "Could not open '" + path.string() + "'");
    if (!S_ISREG(status.st_mode)) {
        if (S_ISDIR(status.st_mode)) ThrowSystemError(EISDIR, "Could not open '" + path.string() + "'");
        throw IOException("Could not open '" + path.string() + "': it is not a regular file.");
    }
    // The flag was needed only for the opening, so it is cleared once the file is known to be
    // regular. A failure here is ignored.
    const int flags = ::fcntl(state->File.Get(), F_GETFL);
    if (flags >= 0) ::fcntl(state->File.Get(), F_SETFL, flags & ~O_NONBLOCK);
    const std::int64_t length = status.st_size;
    if (length > MaxFileLength()) {
        throw PdfException(
            PdfError::TooLarge,
            "PDF files larger than " + std::to_string(MaxFileLength() / 1048576) + " MB cannot be opened.");
    }
    state->FileLength = static_cast<std::uint64_t>(length);
    state->Access.FileLength = state->FileLength;
    state->Access.GetBlock = &ReadBlock;
    // The library keeps this raw pointer. It stays valid when the state is handed to the
    // PdfDocument, because moving a unique_ptr does not move the object it owns.
    state->Access.Param = state.get();

    unsigned long error = ErrSuccess;
    {
        SyncLock lock(Pdfium::Sync());
        state->Document =
            Pdfium::FPDF_LoadCustomDocument(&state->Access, password ? password->c_str() : nullptr);
        // Read under the same lock as the load, before another library call can replace the last
        // error.
        if (state->Document == nullptr) error = Pdfium::FPDF_GetLastError();
    }
    if (state->Document == nullptr) throw ToException(static_cast<std::int32_t>(error));
    // Kept so that Reopen can open the same file again with the same password.
    state->Path = path;
    state->Password = password;
    return std::unique_ptr<PdfDocument>(new PdfDocument(std::move(state)));
}

// The new document has no path, file or password, so Reopen returns null for it.
std::unique_ptr<PdfDocument> PdfDocument::CreateNew() {
    Pdfium::EnsureInitialized();
    auto state = std::make_unique<State>();
    {
        SyncLock lock(Pdfium::Sync());
        state->Document = Pdfium::FPDF_CreateNewDocument();
    }
    if (state->Document == nullptr) throw PdfException(PdfError::Unknown, "Could not create a document.");
    return std::unique_ptr<PdfDocument>(new PdfDocument(std::move(state)));
}

std::unique_ptr<PdfDocument> PdfDocument::Reopen() const {
    if (!state_->Path) return nullptr;
    // Opens the path afresh as an independent document. It shows what is on disk now, not changes
    // made in memory.
    return Open(*state_->Path, state_->Password);
}

const std::optional<std::filesystem::path>& PdfDocument::FilePath() const {
    return state_->Path;
}

const std::optional<std::string>& PdfDocument::Password() const {
    return state_->Password;
}

std::int32_t PdfDocument::PageCount() {
    // Taken before the lock, so a disposed document throws without waiting for other library work.
    const DocumentHandle document = state_->Handle();
    SyncLock lock(Pdfium::Sync());
    return CountPages(document);
}

PdfPageSize PdfDocument::GetPageSize(std::int32_t pageIndex) {
    const DocumentHandle document = state_->Handle();
    SyncLock lock(Pdfium::Sync());
    // Checked against the reachable count, so a page that is only claimed is reported as missing
    // here.
    if (pageIndex < 0 || pageIndex >= CountPages(document)) ThrowPageNotFound(pageIndex);
    // The size without parsing the page's content; a page the library cannot size this way is loaded, so
    // that its failure is reported as a page that cannot be loaded.
    SizeF size{};
    if (Pdfium::FPDF_GetPageSizeByIndexF(document, pageIndex, &size)) return {size.Width, size.Height};
    ScopedPage page(state_->LoadPage(pageIndex));
    return {Pdfium::FPDF_GetPageWidthF(page.Get()), Pdfium::FPDF_GetPageHeightF(page.Get())};
}

std::vector<PdfPageSize> PdfDocument::GetPageSizes() {
    const DocumentHandle document = state_->Handle();
    SyncLock lock(Pdfium::Sync());
    const int count = CountPages(document);
    std::vector<PdfPageSize> sizes;
    sizes.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int index = 0; index < count; ++index) {
        SizeF size{};
        if (Pdfium::FPDF_GetPageSizeByIndexF(document, index, &size)) {
            sizes.push_back({size.Width, size.Height});
        } else {
            // A page that cannot be measured still gets an entry, so that a position in the list
            // stays the page index. This can happen because CountPages tests only the last page
            // when that one answers.
            sizes.push_back({612, 792});
        }
    }
    return sizes;
}

// Turns a PDF date into readable text: "D:20240131120000+01'00'" becomes "2024-01-31 12:00:00
// +01:00". The time is shown as written, not converted to another zone.
std::string FormatDate(std::string_view value) {
    // Lengths and positions count UTF-16 units, as in the metadata the library reads.
    const std::u16string units = Utf8ToUtf16(value);
    std::u16string_view s = units;
    if (s.substr(0, 2) == u"D:") s.remove_prefix(2);
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    // Text without eight leading digits is handed back unchanged, with its "D:" if it had one.
    // Month and day are not checked for range.
    if (s.size() < 8) return std::string(value);
    for (std::size_t i = 0; i < 8; ++i) {
        if (!isDigit(s[i])) return std::string(value);
    }
    std::u16string result;
    result.append(s.substr(0, 4)).append(u"-").append(s.substr(4, 2)).append(u"-").append(s.substr(6, 2));
    // Hours and minutes must both have room before a time is shown. "202401311230" gives
    // "12:30:00", as missing or non-digit pairs become "00", while ten digits give the date alone.
    if (s.size() >= 12) {
        const auto part = [&](std::size_t at) {
            return at + 2 <= s.size() && isDigit(s[at]) && isDigit(s[at + 1]) ? s.substr(at, 2)
                                                                              : std::u16string_view(u"00");
        };
        result.append(u" ").append(part(8)).append(u":").append(part(10)).append(u":").append(part(12));
    }
    std::u16string zone;
    // Fourteen units hold date and time, so the zone starts at position 14. Its apostrophes become
    // colons and trailing ones are dropped: "+01'00'" turns into "+01:00:" and then "+01:00".
    if (s.size() >= 15) {
        zone = std::u16string(s.substr(14));
        for (char16_t& c : zone) {
            if (c == u'\'') c = u':';
        }
        while (!zone.empty() && zone.back() == u':') zone.pop_back();
    }
    if (zone == u"Z") {
        result += u" UTC";
    } else if (zone.size() >= 3 && (zone[0] == u'+' || zone[0] == u'-')) {
        // An hour on its own is completed, so "+01" reads "+01:00". A zone that is neither "Z" nor
        // a signed offset is left out.
        if (zone.size() == 3) zone += u":00";
        result += u" " + zone;
    }
    return Utf16ToUtf8(result);
}

std::int32_t PdfDocument::SignatureCount() {
    // Called only for its exception when the document has been disposed.
    state_->Handle();
    SyncLock lock(Pdfium::Sync());
    return state_->SignedCount();
}

bool PdfDocument::HasForm() {
    const DocumentHandle document = state_->Handle();
    SyncLock lock(Pdfium::Sync());
    return Pdfium::FPDF_GetFormType(document) != 0;
}

PdfDocumentInfo PdfDocument::GetInfo() {
    const DocumentHandle document = state_->Handle();
    // One lock covers the whole snapshot. Meta and SignedCount take none themselves and rely on
    // this one.
    SyncLock lock(Pdfium::Sync());
    PdfDocumentInfo info;
    int version = 0;
    if (Pdfium::FPDF_GetFileVersion(document, &version)) {
        // The library gives the version as one number, so 17 becomes "1.7".
        info.Version = std::to_string(version / 10) + "." + std::to_string(version % 10);
    }
    const unsigned long permissions = Pdfium::FPDF_GetDocPermissions(document);
    const int revision = Pdfium::FPDF_GetSecurityHandlerRevision(document);
    info.Title = state_->Meta("Title");
    info.Author = state_->Meta("Author");
    info.Subject = state_->Meta("Subject");
    info.Keywords = state_->Meta("Keywords");
    info.Creator = state_->Meta("Creator");
    info.Producer = state_->Meta("Producer");
    info.CreationDate = FormatDate(state_->Meta("CreationDate"));
    info.ModificationDate = FormatDate(state_->Meta("ModDate"));
    // The library answers -1 when the document has no security handler.
    info.IsEncrypted = revision >= 0;
    // Each right is one bit of the permission mask: a value of 20 would allow printing and copying
    // but not changes.
    info.CanPrint = (permissions & 4) != 0;
    info.CanModify = (permissions & 8) != 0;
    info.CanCopy = (permissions & 16) != 0;
    info.SignatureCount = state_->SignedCount();
    info.HasForm = Pdfium::FPDF_GetFormType(document) != 0;
    return info;
}

// May be called more than once, and the destructor calls it too: the handle is null after the
// first time. Path and password can still be read afterwards.
void PdfDocument::Dispose() {
    if (state_->Document != nullptr) {
        SyncLock lock(Pdfium::Sync());
        // The form is released while its document is still open, because it depends on that
        // document.
        state_->ReleaseForm();
        Pdfium::FPDF_CloseDocument(state_->Document);
        state_->Document = nullptr;
    }
    // The library may read the file until its document is closed, so the file outlives it.
    state_->File.Reset();
}

}  // namespace vantle::pdfengine
