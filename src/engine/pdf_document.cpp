#include "engine/pdf_document.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "common/utf.h"
#include "engine/engine_text.h"
#include "engine/native/pdfium.h"
#include "engine/native/scoped_handles.h"

namespace vantle::pdfengine {

using namespace native;

// The open file the library reads from; ReadBlock finds it through FileAccess::Param.
struct PdfDocument::FileState {
    int File = -1;
};

// One save: where the bytes go, the first failure of the output, and (for an incremental save) the appended
// section held back so that it can be checked before it reaches the output.
struct PdfDocument::WriteState {
    FileWrite Write{};  // first, so the library's structure pointer is also the state's
    std::ostream* Output = nullptr;
    std::optional<std::string> Error;
    std::uint64_t PassThrough = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t Written = 0;
    std::string Held;
};

namespace {

void WriteToStream(std::ostream& output, const char* data, std::size_t size) {
    // Let the stream's own failure surface with its message rather than as a silent bad bit.
    struct RestoreMask {
        std::ostream& Stream;
        std::ios::iostate Mask;
        ~RestoreMask() {
            try {
                Stream.exceptions(Mask);
            } catch (...) {
            }
        }
    } restore{output, output.exceptions()};
    output.exceptions(std::ios::badbit | std::ios::failbit);
    output.write(data, static_cast<std::streamsize>(size));
}

// Reads the integers of a PDF array or number that starts at text[at] (after a key); stops at the array's
// end.
std::vector<std::uint64_t> ReadIntegers(std::string_view text, std::size_t at, bool array) {
    std::vector<std::uint64_t> values;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\r' || text[at] == '\n')) ++at;
    if (array) {
        if (at >= text.size() || text[at] != '[') return {};
        ++at;
    }
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\r' || text[at] == '\n')) ++at;
        if (at >= text.size() || text[at] < '0' || text[at] > '9') break;
        std::uint64_t value = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            if (value > (std::uint64_t{1} << 40)) return {};
            value = value * 10 + static_cast<std::uint64_t>(text[at++] - '0');
        }
        values.push_back(value);
        if (!array) break;
    }
    return values;
}

bool IsPdfDelimiter(char c) {
    return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == '\0' || c == '(' ||
           c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/' ||
           c == '%';
}

// Scans the dictionary that opens with "<<" at text[open], at its own level only: strings, arrays and
// nested dictionaries are skipped, since the trailer entries the library copies in may spell any key or
// keyword inside them. With a name (slash included) it gives where that key stands, `follow` being what the
// key's value must start with ("0" for any digit, empty for anything), which tells a key from a name used as
// a value; npos when absent. With an empty name it gives the position just after the closing ">>".
std::size_t ScanDictionary(std::string_view text, std::size_t open, std::string_view name,
                           std::string_view follow) {
    if (text.compare(open, 2, "<<") != 0) return std::string_view::npos;
    int depth = 0;
    std::size_t at = open + 2;
    while (at < text.size()) {
        const char c = text[at];
        if (c == '(') {
            // A literal string: balanced parentheses, backslash escapes.
            int parentheses = 1;
            for (++at; at < text.size() && parentheses > 0; ++at) {
                if (text[at] == '\\') {
                    ++at;
                } else if (text[at] == '(') {
                    ++parentheses;
                } else if (text[at] == ')') {
                    --parentheses;
                }
            }
        } else if (c == '<' && text.compare(at, 2, "<<") == 0) {
            ++depth;
            at += 2;
        } else if (c == '>' && text.compare(at, 2, ">>") == 0) {
            at += 2;
            if (--depth < 0) return name.empty() ? at : std::string_view::npos;
        } else if (c == '<') {
            const std::size_t close = text.find('>', at);
            if (close == std::string_view::npos) return std::string_view::npos;
            at = close + 1;
        } else if (c == '[') {
            ++depth;
            ++at;
        } else if (c == ']') {
            --depth;
            ++at;
        } else if (c == '/') {
            std::size_t end = at + 1;
            while (end < text.size() && !IsPdfDelimiter(text[end])) ++end;
            if (depth == 0 && !name.empty() && text.substr(at, end - at) == name) {
                std::size_t value = end;
                while (value < text.size() &&
                       (text[value] == ' ' || text[value] == '\r' || text[value] == '\n'))
                    ++value;
                const bool matches =
                    follow.empty() ||
                    (follow == "0" ? value < text.size() && text[value] >= '0' && text[value] <= '9'
                                   : text.substr(value, follow.size()) == follow);
                if (matches) return at;
            }
            at = end;
        } else {
            ++at;
        }
    }
    return std::string_view::npos;
}

std::size_t FindKey(std::string_view dictionary, std::string_view name, std::string_view follow) {
    return ScanDictionary(dictionary, 0, name, follow);
}

// PDFium (the pinned build) appends a cross-reference stream on an incremental save that strict readers
// (qpdf) refuse: the object lacks its closing "endobj", its dictionary lacks "/Type /XRef", and the stream
// does not list itself although /Size counts it. All three are mended here. Every change lies inside or after
// the last object of the section, which only "startxref" follows, so no offset moves. The section is outside
// any signed byte range. sectionOffset is where the section starts in the whole file.
void RepairAppendedSection(std::string& section, std::uint64_t sectionOffset) {
    const std::size_t startxref = section.rfind("startxref");
    if (startxref == std::string::npos) return;
    const std::size_t endstream = section.rfind("endstream", startxref);
    if (endstream == std::string::npos) return;
    const std::size_t afterStream = endstream + std::strlen("endstream");
    if (section.find("endobj", afterStream) < startxref) return;
    // The object is found where "startxref" says it starts, not by searching: its dictionary carries
    // entries of the original trailer, whose strings may hold any text.
    const std::vector<std::uint64_t> start =
        ReadIntegers(section, startxref + std::strlen("startxref"), false);
    if (start.size() != 1 || start[0] < sectionOffset || start[0] - sectionOffset >= endstream) return;
    const std::size_t objectStart = static_cast<std::size_t>(start[0] - sectionOffset);
    const std::size_t objectKeyword = section.find(" 0 obj", objectStart);
    if (objectKeyword == std::string::npos || objectKeyword == objectStart ||
        objectKeyword - objectStart > 10)
        return;
    for (std::size_t at = objectStart; at < objectKeyword; ++at) {
        if (section[at] < '0' || section[at] > '9') return;
    }
    const std::uint64_t objectNumber = std::stoull(section.substr(objectStart, objectKeyword - objectStart));
    std::size_t dictionary = objectKeyword + std::strlen(" 0 obj");
    while (dictionary < endstream &&
           (section[dictionary] == ' ' || section[dictionary] == '\r' || section[dictionary] == '\n'))
        ++dictionary;
    const std::size_t dictionaryEnd = ScanDictionary(section, dictionary, {}, {});
    if (dictionaryEnd == std::string::npos || dictionaryEnd > endstream) return;
    std::size_t streamKeyword = dictionaryEnd;
    while (streamKeyword < endstream && (section[streamKeyword] == ' ' || section[streamKeyword] == '\r' ||
                                         section[streamKeyword] == '\n'))
        ++streamKeyword;
    if (section.compare(streamKeyword, std::strlen("stream"), "stream") != 0) return;
    // A copy: the section is edited below.
    const std::string entries = section.substr(dictionary, streamKeyword - dictionary);
    // Only a cross-reference stream: its dictionary has the field widths and the size.
    const std::size_t widthsKey = FindKey(entries, "/W", "[");
    if (widthsKey == std::string::npos || FindKey(entries, "/Size", "0") == std::string::npos) return;

    section.insert(afterStream, "\r\nendobj");

    // The stream's own entry, when its data is stored unfiltered with the widths and index it names.
    const std::size_t indexKey = FindKey(entries, "/Index", "[");
    const std::size_t lengthKey = FindKey(entries, "/Length", "0");
    const std::vector<std::uint64_t> widths = ReadIntegers(entries, widthsKey + 2, true);
    const std::vector<std::uint64_t> index = indexKey == std::string::npos
                                                 ? std::vector<std::uint64_t>{}
                                                 : ReadIntegers(entries, indexKey + 6, true);
    const std::vector<std::uint64_t> length = lengthKey == std::string::npos
                                                  ? std::vector<std::uint64_t>{}
                                                  : ReadIntegers(entries, lengthKey + 7, false);
    std::size_t dataStart = streamKeyword + std::strlen("stream");
    if (section.compare(dataStart, 2, "\r\n") == 0) {
        dataStart += 2;
    } else if (dataStart < section.size() && section[dataStart] == '\n') {
        dataStart += 1;
    }
    const std::uint64_t objectOffset = sectionOffset + objectStart;
    const bool canList = FindKey(entries, "/Filter", "") == std::string::npos && widths.size() == 3 &&
                         widths[1] >= 1 && widths[1] <= 8 && widths[0] <= 8 && widths[2] <= 8 &&
                         (widths[1] == 8 || objectOffset < (std::uint64_t{1} << (8 * widths[1]))) &&
                         indexKey != std::string::npos && !index.empty() && index.size() % 2 == 0 &&
                         length.size() == 1 && dataStart + length[0] <= endstream;
    const std::string_view typeText =
        FindKey(entries, "/Type", "/XRef") == std::string::npos ? "/Type/XRef" : "";
    if (canList) {
        std::string entry;
        const auto appendField = [&entry](std::uint64_t value, std::uint64_t width) {
            for (std::uint64_t i = width; i > 0; --i)
                entry.push_back(static_cast<char>((value >> (8 * (i - 1))) & 0xFF));
        };
        appendField(1, widths[0]);
        appendField(objectOffset, widths[1]);
        appendField(0, widths[2]);
        section.insert(dataStart + length[0], entry);
        // Dictionary edits from the back so that earlier positions stay valid.
        struct Edit {
            std::size_t At;
            std::size_t Erase;
            std::string Text;
        };
        std::vector<Edit> edits;
        std::size_t lengthEnd = dictionary + lengthKey + 7;
        while (section[lengthEnd] == ' ') ++lengthEnd;
        std::size_t lengthDigits = lengthEnd;
        while (section[lengthDigits] >= '0' && section[lengthDigits] <= '9') ++lengthDigits;
        edits.push_back({lengthEnd, lengthDigits - lengthEnd, std::to_string(length[0] + entry.size())});
        const std::size_t indexClose = section.find(']', dictionary + indexKey);
        std::string ownEntry = std::to_string(objectNumber);
        ownEntry.insert(0, 1, ' ');
        ownEntry.append(" 1");
        edits.push_back({indexClose, 0, std::move(ownEntry)});
        if (!typeText.empty()) edits.push_back({dictionary + 2, 0, std::string(typeText)});
        std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.At > b.At; });
        for (const Edit& edit : edits) section.replace(edit.At, edit.Erase, edit.Text);
    } else if (!typeText.empty()) {
        section.insert(dictionary + 2, typeText);
    }
}

}  // namespace

PdfDocument::PdfDocument(DocumentHandle document, int file, FileState* fileState, FileAccess* access)
    : document_(document), file_(file), fileState_(fileState), access_(access) {}

PdfDocument::~PdfDocument() {
    Dispose();
}

std::int64_t PdfDocument::MaxFileLength() {
    return std::numeric_limits<std::int64_t>::max();
}

DocumentHandle PdfDocument::Handle() const {
    if (document_ == nullptr)
        throw ObjectDisposedException("Cannot access a disposed object. Object name: 'PdfDocument'.");
    return document_;
}

void PdfDocument::ThrowPageNotFound(std::int32_t pageIndex) {
    throw PdfException(
        PdfError::PageNotFound,
        "Page " + std::to_string(static_cast<std::int64_t>(pageIndex) + 1) + " does not exist.");
}

void PdfDocument::ThrowPageNotLoaded() {
    throw ToException(static_cast<std::int32_t>(ErrPage));
}

PdfException PdfDocument::ToException(std::int32_t error) {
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

std::unique_ptr<PdfDocument> PdfDocument::Open(const std::filesystem::path& path,
                                               const std::optional<std::string>& password) {
    if (path.empty()) throw ArgumentException("The path is empty.", "path");
    Pdfium::EnsureInitialized();

    // Without blocking: opening a named pipe would otherwise wait for a writer. Only regular files are read.
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            throw PdfException(PdfError::FileNotFound, "Could not find file '" + path.string() + "'.");
        }
        ThrowSystemError(error, "Could not open '" + path.string() + "'");
    }
    struct stat status {};
    if (::fstat(file, &status) != 0) {
        const int error = errno;
        ::close(file);
        ThrowSystemError(error, "Could not open '" + path.string() + "'");
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(file);
        if (S_ISDIR(status.st_mode)) ThrowSystemError(EISDIR, "Could not open '" + path.string() + "'");
        throw IOException("Could not open '" + path.string() + "': it is not a regular file.");
    }
    const int flags = ::fcntl(file, F_GETFL);
    if (flags >= 0) ::fcntl(file, F_SETFL, flags & ~O_NONBLOCK);
    const std::int64_t length = status.st_size;
    if (length > MaxFileLength()) {
        ::close(file);
        throw PdfException(
            PdfError::TooLarge,
            "PDF files larger than " + std::to_string(MaxFileLength() / 1048576) + " MB cannot be opened.");
    }

    auto* fileState = new FileState{file};
    auto* access = static_cast<FileAccess*>(std::calloc(1, sizeof(FileAccess)));
    if (access == nullptr) {
        delete fileState;
        ::close(file);
        throw std::bad_alloc();
    }
    access->FileLength = static_cast<std::uint64_t>(length);
    access->GetBlock = &PdfDocument::ReadBlock;
    access->Param = fileState;

    DocumentHandle document = nullptr;
    unsigned long error = ErrSuccess;
    {
        SyncLock lock(Pdfium::Sync());
        document = Pdfium::FPDF_LoadCustomDocument(access, password ? password->c_str() : nullptr);
        if (document == nullptr) error = Pdfium::FPDF_GetLastError();
    }
    if (document == nullptr) {
        std::free(access);
        delete fileState;
        ::close(file);
        throw ToException(static_cast<std::int32_t>(error));
    }
    std::unique_ptr<PdfDocument> result(new PdfDocument(document, file, fileState, access));
    result->path_ = path;
    result->password_ = password;
    return result;
}

int PdfDocument::ReadBlock(void* param, unsigned long position, unsigned char* buffer, unsigned long size) {
    // Runs inside library calls: nothing may escape, failures are the return value.
    const auto* state = static_cast<const FileState*>(param);
    if (state == nullptr || state->File < 0 || buffer == nullptr) return 0;
    if (size > static_cast<unsigned long>(std::numeric_limits<std::int32_t>::max())) return 0;
    if (position > static_cast<unsigned long>(std::numeric_limits<off_t>::max()) - size) return 0;
    unsigned long done = 0;
    while (done < size) {
        const ssize_t read =
            ::pread(state->File, buffer + done, size - done, static_cast<off_t>(position + done));
        if (read < 0) {
            if (errno == EINTR) continue;
            return 0;
        }
        if (read == 0) return 0;
        done += static_cast<unsigned long>(read);
    }
    return 1;
}

std::unique_ptr<PdfDocument> PdfDocument::CreateNew() {
    Pdfium::EnsureInitialized();
    DocumentHandle document = nullptr;
    {
        SyncLock lock(Pdfium::Sync());
        document = Pdfium::FPDF_CreateNewDocument();
    }
    if (document == nullptr) throw PdfException(PdfError::Unknown, "Could not create a document.");
    return std::unique_ptr<PdfDocument>(new PdfDocument(document, -1, nullptr, nullptr));
}

std::unique_ptr<PdfDocument> PdfDocument::Reopen() const {
    if (!path_) return nullptr;
    return Open(*path_, password_);
}

std::int32_t PdfDocument::PageCount() {
    const DocumentHandle document = Handle();
    SyncLock lock(Pdfium::Sync());
    return Pdfium::FPDF_GetPageCount(document);
}

PageHandle PdfDocument::LoadPage(std::int32_t pageIndex) {
    const DocumentHandle document = Handle();
    if (pageIndex < 0 || pageIndex >= Pdfium::FPDF_GetPageCount(document)) ThrowPageNotFound(pageIndex);
    PageHandle page = Pdfium::FPDF_LoadPage(document, pageIndex);
    // The library does not record why a page failed to load: its last error still holds whatever an earlier
    // document load on this thread left there, so it is not consulted. A page that cannot be loaded is
    // reported as such, never as an empty page.
    if (page == nullptr) ThrowPageNotLoaded();
    return page;
}

PdfPageSize PdfDocument::GetPageSize(std::int32_t pageIndex) {
    Handle();
    SyncLock lock(Pdfium::Sync());
    ScopedPage page(LoadPage(pageIndex));
    return {Pdfium::FPDF_GetPageWidthF(page.Get()), Pdfium::FPDF_GetPageHeightF(page.Get())};
}

std::vector<PdfPageSize> PdfDocument::GetPageSizes() {
    const DocumentHandle document = Handle();
    SyncLock lock(Pdfium::Sync());
    const int count = Pdfium::FPDF_GetPageCount(document);
    std::vector<PdfPageSize> sizes;
    sizes.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int index = 0; index < count; ++index) {
        SizeF size{};
        if (Pdfium::FPDF_GetPageSizeByIndexF(document, index, &size)) {
            sizes.push_back({size.Width, size.Height});
        } else {
            sizes.push_back({612, 792});
        }
    }
    return sizes;
}

std::vector<std::uint8_t> PdfDocument::RenderBgra(std::int32_t pageIndex, std::int32_t width,
                                                  std::int32_t height, std::int32_t turns) {
    Handle();
    if (width <= 0 || height <= 0 ||
        static_cast<std::int64_t>(width) * static_cast<std::int64_t>(height) > MaxRenderPixels) {
        throw ArgumentOutOfRangeException("Render size is out of range.", "width");
    }
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    SyncLock lock(Pdfium::Sync());
    ScopedPage page(LoadPage(pageIndex));
    ScopedBitmap bitmap(Pdfium::FPDFBitmap_CreateEx(width, height, BitmapBgra, pixels.data(), width * 4));
    if (!bitmap) throw PdfException(PdfError::Unknown, "Could not create the page bitmap.");
    Pdfium::FPDFBitmap_FillRect(bitmap.Get(), 0, 0, width, height, 0xFFFFFFFFul);
    const int rotate = ((turns % 4) + 4) % 4;
    Pdfium::FPDF_RenderPageBitmap(bitmap.Get(), page.Get(), 0, 0, width, height, rotate, RenderAnnotations);
    DrawForm(page.Get(), bitmap.Get(), width, height, rotate);
    return pixels;
}

FormHandle PdfDocument::Form() {
    const DocumentHandle document = Handle();
    if (!formChecked_) {
        formChecked_ = true;
        if (Pdfium::FPDF_GetFormType(document) == 0) return nullptr;
        void* info = std::calloc(1, FormFillInfoSize);
        if (info == nullptr) throw std::bad_alloc();
        const std::int32_t version = 1;
        std::memcpy(info, &version, sizeof version);
        formInfo_ = info;
        form_ = Pdfium::FPDFDOC_InitFormFillEnvironment(document, info);
    }
    return form_;
}

void PdfDocument::ReleaseForm() {
    if (form_ != nullptr) {
        Pdfium::FPDFDOC_ExitFormFillEnvironment(form_);
        form_ = nullptr;
    }
    if (formInfo_ != nullptr) {
        std::free(formInfo_);
        formInfo_ = nullptr;
    }
}

void PdfDocument::DrawForm(PageHandle page, BitmapHandle bitmap, std::int32_t width, std::int32_t height,
                           std::int32_t rotate) {
    const FormHandle form = Form();
    if (form == nullptr) return;
    Pdfium::FORM_OnAfterLoadPage(page, form);
    Pdfium::FPDF_FFLDraw(form, bitmap, page, 0, 0, width, height, rotate, RenderAnnotations);
    Pdfium::FORM_OnBeforeClosePage(page, form);
}

int PdfDocument::WriteBlock(FileWrite* self, const void* data, unsigned long size) {
    // Runs inside FPDF_SaveAsCopy: nothing may escape, failures are recorded and stop the save.
    auto* state = reinterpret_cast<WriteState*>(self->State);
    if (state == nullptr) return 0;
    try {
        if (size > static_cast<unsigned long>(std::numeric_limits<std::int32_t>::max())) {
            throw IOException("A block larger than 2 GB cannot be written.");
        }
        const auto* bytes = static_cast<const char*>(data);
        std::size_t remaining = size;
        if (state->Written < state->PassThrough) {
            const std::size_t direct = static_cast<std::size_t>(
                std::min<std::uint64_t>(remaining, state->PassThrough - state->Written));
            WriteToStream(*state->Output, bytes, direct);
            bytes += direct;
            remaining -= direct;
        }
        state->Held.append(bytes, remaining);
        state->Written += size;
        return 1;
    } catch (const std::exception& failure) {
        if (!state->Error) state->Error = failure.what();
    } catch (...) {
        if (!state->Error) state->Error = "The output could not be written.";
    }
    return 0;
}

void PdfDocument::Save(std::ostream& output, bool removeSecurity, bool incremental) {
    const DocumentHandle document = Handle();
    WriteState state;
    state.Output = &output;
    state.Write.Version = 1;
    state.Write.WriteBlock = &PdfDocument::WriteBlock;
    state.Write.State = &state;
    const unsigned long flags = removeSecurity ? SaveRemoveSecurity
                                : incremental  ? SaveIncremental
                                               : SaveNoIncremental;
    // An incremental save starts with the original file; what the library appends is held back for repair.
    if (flags == SaveIncremental && access_ != nullptr) state.PassThrough = access_->FileLength;
    bool saved = false;
    {
        SyncLock lock(Pdfium::Sync());
        saved = Pdfium::FPDF_SaveAsCopy(document, &state.Write, flags);
    }
    if (!state.Error && saved && !state.Held.empty()) {
        if (flags == SaveIncremental) RepairAppendedSection(state.Held, state.PassThrough);
        try {
            WriteToStream(output, state.Held.data(), state.Held.size());
        } catch (const std::exception& failure) {
            state.Error = failure.what();
        }
    }
    if (state.Error) throw PdfException(PdfError::WriteFailed, *state.Error);
    if (!saved) throw PdfException(PdfError::WriteFailed, "The document could not be saved.");
}

std::string PdfDocument::Meta(const char* tag) {
    const DocumentHandle document = Handle();
    const unsigned long length = Pdfium::FPDF_GetMetaText(document, tag, nullptr, 0);
    if (length < 3) return {};
    std::u16string buffer((length + 1) / 2, u'\0');
    Pdfium::FPDF_GetMetaText(document, tag, buffer.data(), static_cast<unsigned long>(buffer.size() * 2));
    return TrimWhiteSpace(LibraryTextToUtf8(std::u16string_view(buffer.data(), (length - 2) / 2)));
}

std::string PdfDocument::FormatDate(std::string_view value) {
    // Lengths and positions count UTF-16 units, as in the metadata the library reads.
    const std::u16string units = Utf8ToUtf16(value);
    std::u16string_view s = units;
    if (s.substr(0, 2) == u"D:") s.remove_prefix(2);
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    if (s.size() < 8) return std::string(value);
    for (std::size_t i = 0; i < 8; ++i) {
        if (!isDigit(s[i])) return std::string(value);
    }
    std::u16string result;
    result.append(s.substr(0, 4)).append(u"-").append(s.substr(4, 2)).append(u"-").append(s.substr(6, 2));
    if (s.size() >= 12) {
        const auto part = [&](std::size_t at) {
            return at + 2 <= s.size() && isDigit(s[at]) && isDigit(s[at + 1]) ? s.substr(at, 2)
                                                                              : std::u16string_view(u"00");
        };
        result.append(u" ").append(part(8)).append(u":").append(part(10)).append(u":").append(part(12));
    }
    std::u16string zone;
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
        if (zone.size() == 3) zone += u":00";
        result += u" " + zone;
    }
    return Utf16ToUtf8(result);
}

std::int32_t PdfDocument::SignedCount() {
    const DocumentHandle document = Handle();
    const int count = std::max(Pdfium::FPDF_GetSignatureCount(document), 0);
    std::int32_t signedCount = 0;
    for (int index = 0; index < count; ++index) {
        const SignatureHandle signature = Pdfium::FPDF_GetSignatureObject(document, index);
        if (signature != nullptr && Pdfium::FPDFSignatureObj_GetContents(signature, nullptr, 0) != 0)
            ++signedCount;
    }
    return signedCount;
}

std::int32_t PdfDocument::SignatureCount() {
    Handle();
    SyncLock lock(Pdfium::Sync());
    return SignedCount();
}

bool PdfDocument::HasForm() {
    const DocumentHandle document = Handle();
    SyncLock lock(Pdfium::Sync());
    return Pdfium::FPDF_GetFormType(document) != 0;
}

PdfDocumentInfo PdfDocument::GetInfo() {
    const DocumentHandle document = Handle();
    SyncLock lock(Pdfium::Sync());
    PdfDocumentInfo info;
    int version = 0;
    if (Pdfium::FPDF_GetFileVersion(document, &version)) {
        info.Version = std::to_string(version / 10) + "." + std::to_string(version % 10);
    }
    const unsigned long permissions = Pdfium::FPDF_GetDocPermissions(document);
    const int revision = Pdfium::FPDF_GetSecurityHandlerRevision(document);
    info.Title = Meta("Title");
    info.Author = Meta("Author");
    info.Subject = Meta("Subject");
    info.Keywords = Meta("Keywords");
    info.Creator = Meta("Creator");
    info.Producer = Meta("Producer");
    info.CreationDate = FormatDate(Meta("CreationDate"));
    info.ModificationDate = FormatDate(Meta("ModDate"));
    info.IsEncrypted = revision >= 0;
    info.CanPrint = (permissions & 4) != 0;
    info.CanModify = (permissions & 8) != 0;
    info.CanCopy = (permissions & 16) != 0;
    info.SignatureCount = SignedCount();
    info.HasForm = Pdfium::FPDF_GetFormType(document) != 0;
    return info;
}

void PdfDocument::Dispose() {
    if (document_ != nullptr) {
        SyncLock lock(Pdfium::Sync());
        ReleaseForm();
        Pdfium::FPDF_CloseDocument(document_);
        document_ = nullptr;
    }
    // The library may read the file until its document is closed, so the file outlives it.
    if (access_ != nullptr) {
        std::free(access_);
        access_ = nullptr;
    }
    delete fileState_;
    fileState_ = nullptr;
    if (file_ >= 0) {
        ::close(file_);
        file_ = -1;
    }
}

}  // namespace vantle::pdfengine
