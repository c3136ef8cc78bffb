// The document report and the extraction of pictures and attachments. The engine lock is taken per step
// (document-wide counts, each page's scan, the attachment list, each page's pictures) and never while files
// are read or written or pictures are encoded.
#include <unicode/uchar.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <set>
#include <unordered_map>

#include "common/atomic_write.h"
#include "common/byte_stream.h"
#include "common/errors.h"
#include "common/text.h"
#include "common/text_pattern.h"
#include "common/utf.h"
#include "engine/internal/page_objects.h"
#include "engine/internal/pdf_document_state.h"
#include "engine/native/pdfium.h"
#include "engine/native/scoped_handles.h"
#include "engine/pictures/picture_codec.h"
#include "engine/writing/pdf_file.h"

namespace fs = std::filesystem;

namespace vantle::pdfengine {

using namespace native;

namespace {

// Builds a report on an open document and writes its embedded files and pictures to a folder.
// Inspect gathers document-wide facts, then each page's size and text, then objects and
// annotations up to a page limit; after that ReadCatalog adds what it parses from the file on
// disk, and Checks judges the finished report, so it must come last. Report and extraction share
// ReadAttachment, with the data left out or read. Extracted files get their final path from
// UniquePath just before they are written.
constexpr int MaxAttachments = 10000;
// Name lengths are in bytes and include a two-byte terminator, so a length of 2 is an empty name.
constexpr unsigned long MinAttachmentNameBytes = 3;
constexpr unsigned long MaxAttachmentNameBytes = 4095;
// Limits only the data that is loaded; a larger attachment still appears in the report with its
// size.
constexpr std::int64_t MaxAttachmentBytes = 536870912;
constexpr std::uintmax_t MaxCatalogFileBytes = 536870912;
constexpr std::size_t MaxSafeNameCharacters = 120;
// These four are PDFium's own type numbers, compared with what FPDFPageObj_GetType and
// FPDFAnnot_GetSubtype return, so they must not be renumbered.
constexpr int PageObjectText = 1;
constexpr int PageObjectImage = 3;
constexpr int AnnotationLink = 2;
constexpr int AnnotationWidget = 20;

// "595 × 842 pt": whole points, halves to even.
std::string SizeKey(const PdfPageSize& size) {
    // Rounding lets nearly equal pages share one key: widths of 595.28 and 595.3 both give 595.
    const auto whole = [](double value) {
        return std::to_string(static_cast<long long>(std::nearbyint(value)));
    };
    return whole(size.Width) + " \xC3\x97 " + whole(size.Height) + " pt";
}

struct TextCounts {
    std::int64_t Characters = 0;  // UTF-16 units that are not white space
    std::int64_t Words = 0;
    std::int64_t LettersOrDigits = 0;
};

// A word is a run of anything but white space, so "a - b" gives 3 words and 3 characters but only
// 2 letters or digits.
TextCounts CountText(std::string_view text) {
    TextCounts counts;
    bool inWord = false;
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = NextCodePoint(text, at);
        if (IsWhiteSpace(c)) {
            inWord = false;
            continue;
        }
        // A code point above U+FFFF needs a surrogate pair in UTF-16 and so counts as two.
        counts.Characters += c > 0xFFFF ? 2 : 1;
        if (!inWord) ++counts.Words;
        inWord = true;
        if (u_isalnum(static_cast<UChar32>(c))) ++counts.LettersOrDigits;
    }
    return counts;
}

// Ordinal comparison ignoring case, as file and font names are compared.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Only ASCII letters are folded, and to upper case, so "_" sorts after the letters.
        // Comparing as unsigned char puts the bytes of non-ASCII characters after ASCII whether or
        // not char is signed.
        const auto x = static_cast<unsigned char>(a[i] >= 'a' && a[i] <= 'z' ? a[i] - 32 : a[i]);
        const auto y = static_cast<unsigned char>(b[i] >= 'a' && b[i] <= 'z' ? b[i] - 32 : b[i]);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

// XML character references and the five predefined entities; anything else stays as written.
std::string DecodeXmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        const std::size_t end = text.find(';', i);
        // When no reference fits, only the "&" is copied and the scan goes on at the next
        // character. In "a & b &lt;" the first "&" finds the far semicolon, matches no entity and
        // stays, and "&lt;" is still decoded.
        if (end == std::string_view::npos || end - i > 12) {
            out += text[i];
            continue;
        }
        const std::string_view entity = text.substr(i + 1, end - i - 1);
        std::optional<char32_t> value;
        if (entity == "amp")
            value = U'&';
        else if (entity == "lt")
            value = U'<';
        else if (entity == "gt")
            value = U'>';
        else if (entity == "quot")
            value = U'"';
        else if (entity == "apos")
            value = U'\'';
        else if (entity.size() > 1 && entity[0] == '#') {
            const bool hex = entity[1] == 'x' || entity[1] == 'X';
            const std::string_view digits = entity.substr(hex ? 2 : 1);
            char32_t number = 0;
            bool valid = !digits.empty();
            for (const char d : digits) {
                int digit = -1;
                if (d >= '0' && d <= '9')
                    digit = d - '0';
                else if (hex && d >= 'a' && d <= 'f')
                    digit = d - 'a' + 10;
                else if (hex && d >= 'A' && d <= 'F')
                    digit = d - 'A' + 10;
                // Testing the number before it grows keeps it from wrapping: at most 0x10FFFF
                // times 16 plus 15 is computed, which fits in 32 bits, and the next digit or the
                // test after the loop rejects it.
                if (digit < 0 || number > 0x10FFFF) {
                    valid = false;
                    break;
                }
                number = number * (hex ? 16 : 10) + static_cast<char32_t>(digit);
            }
            if (valid && number > 0 && number <= 0x10FFFF) value = number;
        }
        if (!value) {
            out += text[i];
            continue;
        }
        AppendUtf8(out, *value);
        // Jumps to the semicolon, which the loop then steps over. Decoded text is not scanned
        // again, so "&amp;lt;" gives "&lt;" and not "<".
        i = end;
    }
    return out;
}

std::string Utf16UnitsToUtf8(const std::vector<char16_t>& units, std::size_t count) {
    return Utf16ToUtf8(std::u16string_view(units.data(), count));
}

}  // namespace

// Counts items at every depth: two top items, one of them with three children, give 5. The
// recursion goes as deep as the outline is nested.
std::int32_t PdfDocument::CountOutline(const std::vector<PdfOutlineItem>& items) {
    std::int32_t count = 0;
    for (const auto& item : items) count += 1 + CountOutline(item.Children);
    return count;
}

// Makes text match literally inside a TextPattern: "a.b" becomes "a\.b", where a bare dot would
// match any character. No character grows to more than two, which is why twice the length is
// reserved.
std::string PdfDocument::Escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        switch (c) {
            case '\\':
            case '*':
            case '+':
            case '?':
            case '|':
            case '{':
            case '}':
            case '[':
            case ']':
            case '(':
            case ')':
            case '^':
            case '$':
            case '.':
            case '#':
            case ' ':
                out += '\\';
                out += c;
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// XMP may hold a simple property as an attribute, pdfaid:part="2", or as an element,
// <pdfaid:part>2</pdfaid:part>. The attribute form is tried first and wins even when its value is
// empty. Entities in the value are not decoded, and a missing property gives an empty string.
std::string PdfDocument::XmpValue(std::string_view xml, std::string_view name) {
    const std::string escaped = Escape(name);
    std::vector<TextPattern::Group> groups;
    const TextPattern attribute(escaped + R"(\s*=\s*["']([^"']*)["'])");
    if (attribute.Matches(xml, 0, &groups)) return TrimWhiteSpace(groups[1].In(xml));
    const TextPattern element("<" + escaped + ">([^<]*)</");
    if (element.Matches(xml, 0, &groups)) return TrimWhiteSpace(groups[1].In(xml));
    return {};
}

// Works on the file at the path, not on the open handle, and needs Encrypted and Title to be
// filled in already. It is a best effort: without a path, with an encrypted document or with a
// file over the size limit, the report stays as it was.
void PdfDocument::ReadCatalog(const std::optional<fs::path>& path, PdfInspection& inspection) {
    if (!path || inspection.Encrypted) return;
    std::error_code error;
    if (!fs::is_regular_file(*path, error)) return;
    const std::uintmax_t length = fs::file_size(*path, error);
    if (error || length > MaxCatalogFileBytes) return;
    try {
        const std::string bytes = ReadAllBytes(*path, MaxCatalogFileBytes);
        PdfFile file(PdfBytes(bytes.begin(), bytes.end()), std::nullopt);
        const auto catalog = file.Dict(file.Root());
        if (!catalog) return;
        // Set before the metadata is looked at, so the language survives when the metadata is
        // absent or fails to decode.
        if (const auto language = As<PdfString>(file.Resolve(catalog->Get("Lang"))))
            inspection.Language = TrimWhiteSpace(language->Decode());
        const auto metadata = As<PdfStream>(file.Resolve(catalog->Get("Metadata")));
        if (!metadata) return;
        const PdfBytes data = file.Decode(*metadata);
        const std::string xml(data.begin(), data.end());
        const std::string part = XmpValue(xml, "pdfaid:part");
        if (!part.empty()) {
            std::string conformance = XmpValue(xml, "pdfaid:conformance");
            std::transform(conformance.begin(), conformance.end(), conformance.begin(),
                           [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
            // Part "2" with conformance "b" gives "2B"; a part without a conformance stands alone.
            inspection.PdfAClaim = part + conformance;
        } else {
            inspection.PdfAClaim.clear();
        }
        // The title from the document information has priority; the XMP title only fills a gap.
        if (inspection.Title.empty()) {
            // The (?s) lets the match run across line breaks, and the lazy groups stop at the
            // first list entry, so of several language versions the first is taken. Being static,
            // the pattern is built once.
            static const TextPattern title(R"((?s)<dc:title>.*?<rdf:li[^>]*>(.*?)</rdf:li>)");
            std::vector<TextPattern::Group> groups;
            if (title.Matches(xml, 0, &groups))
                inspection.Title = TrimWhiteSpace(DecodeXmlText(groups[1].In(xml)));
        }
    } catch (const InvalidDataException&) {
    } catch (const IOException&) {
    } catch (const FormatException&) {
    } catch (const ArgumentException&) {
    }
}

// Reads the report without changing it and returns the checks in a fixed order. Title and Language
// must have been through ReadCatalog, or a document that states them only there would get a
// warning.
std::vector<PdfCheck> PdfDocument::Checks(const PdfInspection& inspection,
                                          const std::vector<PdfFormField>& fields) {
    std::vector<PdfCheck> checks;
    checks.push_back({"tagged", inspection.Tagged ? PdfCheckStatus::Pass : PdfCheckStatus::Fail, ""});
    checks.push_back({"language",
                      inspection.Language.empty() ? PdfCheckStatus::Warning : PdfCheckStatus::Pass,
                      inspection.Language});
    checks.push_back({"title", inspection.Title.empty() ? PdfCheckStatus::Warning : PdfCheckStatus::Pass,
                      inspection.Title});

    const auto withoutText = static_cast<std::int32_t>(inspection.PagesWithoutText.size());
    // Zero is tested first, so a document with no pages passes instead of failing for having 0 of
    // 0 pages with text.
    checks.push_back({"text",
                      withoutText == 0                  ? PdfCheckStatus::Pass
                      : withoutText == inspection.Pages ? PdfCheckStatus::Fail
                                                        : PdfCheckStatus::Warning,
                      std::to_string(withoutText)});

    std::string notEmbedded;
    // The detail names at most five fonts, while the flag covers them all: with seven fonts not
    // embedded the status is a warning and five names are listed.
    int listed = 0;
    bool anyNotEmbedded = false;
    for (const auto& font : inspection.Fonts) {
        if (font.Embedded) continue;
        anyNotEmbedded = true;
        if (listed == 5) continue;
        if (listed++ > 0) notEmbedded += ", ";
        notEmbedded += font.Name;
    }
    checks.push_back({"fonts", anyNotEmbedded ? PdfCheckStatus::Warning : PdfCheckStatus::Pass, notEmbedded});

    // A set, so that entries sharing a field name count once. Push buttons are left out of this
    // check.
    std::set<std::string> undescribed;
    for (const auto& field : fields)
        if (field.Tooltip.empty() && field.Type != PdfFieldType::PushButton) undescribed.insert(field.Name);
    checks.push_back({"fieldNames", !undescribed.empty() ? PdfCheckStatus::Warning : PdfCheckStatus::Pass,
                      std::to_string(undescribed.size())});

    // The warning starts at 20 pages; a 19-page document without bookmarks passes.
    checks.push_back(
        {"bookmarks",
         inspection.Pages >= 20 && inspection.Bookmarks == 0 ? PdfCheckStatus::Warning : PdfCheckStatus::Pass,
         ""});
    return checks;
}

namespace {

// The caller holds the engine lock.
int AttachmentCount(DocumentHandle document) {
    // A negative count becomes 0, so callers can loop up to the result without a test of their
    // own.
    return std::clamp(Pdfium::FPDFDoc_GetAttachmentCount(document), 0, MaxAttachments);
}

// One embedded file; none when the library gives no attachment at the index. The caller holds the engine
// lock.
std::optional<PdfAttachment> ReadAttachment(DocumentHandle document, int index, bool withData) {
    const AttachmentHandle attachment = Pdfium::FPDFDoc_GetAttachment(document, index);
    if (attachment == nullptr) return std::nullopt;
    PdfAttachment entry;
    // The first call passes no buffer and only asks for the length; the second fills a buffer of
    // that size. A length out of range leaves the name empty but keeps the attachment.
    const unsigned long nameBytes = Pdfium::FPDFAttachment_GetName(attachment, nullptr, 0);
    if (nameBytes >= MinAttachmentNameBytes && nameBytes <= MaxAttachmentNameBytes) {
        // The extra unit makes room for an odd byte count: 5 bytes need 3 units, where 5 / 2 alone
        // would give 2.
        std::vector<char16_t> units(nameBytes / 2 + 1, u'\0');
        Pdfium::FPDFAttachment_GetName(attachment, units.data(), nameBytes);
        // The terminator is dropped: "a.txt" is reported as 12 bytes, and 12 / 2 - 1 gives its 5
        // units.
        entry.Name = Utf16UnitsToUtf8(units, nameBytes / 2 - 1);
    }
    unsigned long size = 0;
    // A failure here still returns the entry, with its name and the default size, so the
    // attachment is not lost from the report.
    if (!Pdfium::FPDFAttachment_GetFile(attachment, nullptr, 0, &size)) return entry;
    entry.Size = static_cast<std::int64_t>(size);
    // Data stays unset for an empty or oversized file, after a failed allocation and after a short
    // read. ExtractAttachments relies on this to tell what it can write.
    if (withData && entry.Size > 0 && entry.Size <= MaxAttachmentBytes) {
        std::vector<std::uint8_t> data;
        try {
            data.resize(size);
        } catch (const std::bad_alloc&) {
            return entry;
        }
        unsigned long read = 0;
        if (Pdfium::FPDFAttachment_GetFile(attachment, data.data(), size, &read) && read == size)
            entry.Data = std::move(data);
    }
    return entry;
}

// The caller holds the engine lock.
std::vector<PdfAttachment> ReadAttachmentsLocked(DocumentHandle document, bool withData) {
    // Indexes for which the library gives no attachment are skipped, so a position in the result
    // need not be the library's index.
    std::vector<PdfAttachment> result;
    const int count = AttachmentCount(document);
    for (int i = 0; i < count; ++i)
        if (auto entry = ReadAttachment(document, i, withData)) result.push_back(std::move(*entry));
    return result;
}

}  // namespace

std::vector<PdfAttachment> PdfDocument::ReadAttachments(bool withData) {
    const DocumentHandle document = state_->Handle();
    SyncLock lock(Pdfium::Sync());
    return ReadAttachmentsLocked(document, withData);
}

// Cancellation is looked at once per page and leaves by exception, so no partial report is
// returned. The steps after the page loop do not look at the token.
PdfInspection PdfDocument::Inspect(const std::optional<fs::path>& path, std::stop_token token) {
    const DocumentHandle document = state_->Handle();
    PdfInspection inspection;
    const PdfDocumentInfo info = GetInfo();
    inspection.Version = info.Version;
    inspection.Encrypted = info.IsEncrypted;
    inspection.Title = info.Title;
    inspection.Author = info.Author;
    inspection.Producer = info.Producer;
    inspection.Signatures = info.SignatureCount;
    // When the size cannot be read, FileSize keeps its default and the report goes on.
    if (path) {
        std::error_code error;
        const std::uintmax_t length = fs::file_size(*path, error);
        if (!error) inspection.FileSize = static_cast<std::int64_t>(length);
    }
    {
        SyncLock lock(Pdfium::Sync());
        inspection.Pages = CountPages(document);
        inspection.Tagged = Pdfium::FPDFCatalog_IsTagged(document);
        inspection.JavaScripts = std::max(Pdfium::FPDFDoc_GetJavaScriptActionCount(document), 0);
        // Without data, so only names and sizes are read, however large the attachments are.
        for (auto& attachment : ReadAttachmentsLocked(document, false))
            inspection.Attachments.push_back({std::move(attachment.Name), attachment.Size});
    }
    inspection.ScannedPages = std::min(inspection.Pages, MaxInspectedPages);

    // The vector keeps the order and the counts, the map finds a key's place in it. Pages of sizes
    // A, B, A give A with 2 and B with 1.
    std::vector<std::pair<std::string, std::int32_t>> sizes;  // in order of first appearance
    std::unordered_map<std::string, std::size_t> sizeIndex;
    std::map<std::string, PdfFontInfo> fonts;
    for (std::int32_t i = 0; i < inspection.Pages; ++i) {
        if (token.stop_requested()) throw OperationCanceledException();
        const std::string key = SizeKey(GetPageSize(i));
        const auto [at, added] = sizeIndex.emplace(key, sizes.size());
        if (added) sizes.emplace_back(key, 0);
        ++sizes[at->second].second;

        const TextCounts counts = CountText(GetPageText(i));
        inspection.Characters += counts.Characters;
        inspection.Words += counts.Words;
        // Ten letters or digits are needed to count as text, so a scanned page bearing only a page
        // number is listed here. The list holds page numbers from 1, not indexes.
        if (counts.LettersOrDigits < 10) inspection.PagesWithoutText.push_back(i + 1);

        // Past the limit a page still adds to sizes, characters, words and pages without text;
        // only fonts, images, links and annotations stop being counted.
        if (i >= MaxInspectedPages) continue;
        SyncLock lock(Pdfium::Sync());
        ScopedPage page(state_->LoadPage(i));
        std::set<std::string> seenOnPage;
        const int objects = Pdfium::FPDFPage_CountObjects(page.Get());
        for (int k = 0; k < objects; ++k) {
            const PageObjectHandle object = Pdfium::FPDFPage_GetObject(page.Get(), k);
            if (object == nullptr) continue;
            const int type = Pdfium::FPDFPageObj_GetType(object);
            if (type == PageObjectImage) {
                ++inspection.Images;
            } else if (type == PageObjectText) {
                const FontHandle font = Pdfium::FPDFTextObj_GetFont(object);
                if (font == nullptr) continue;
                std::string name = FontName(font);
                // A font counts once per page however many text objects use it, which makes its
                // Pages a number of pages.
                if (name.empty() || !seenOnPage.insert(name).second) continue;
                // Fonts are told apart by name alone, so the Embedded flag comes from the first
                // text object that showed the name.
                auto [entry, created] = fonts.try_emplace(name);
                if (created) {
                    entry->second.Name = name;
                    entry->second.Embedded = Pdfium::FPDFFont_GetIsEmbedded(font) != 0;
                }
                ++entry->second.Pages;
            }
        }
        const int annotations = Pdfium::FPDFPage_GetAnnotCount(page.Get());
        for (int k = 0; k < annotations; ++k) {
            ScopedAnnotation annotation(Pdfium::FPDFPage_GetAnnot(page.Get(), k));
            if (!annotation) continue;
            const int subtype = Pdfium::FPDFAnnot_GetSubtype(annotation.Get());
            // Form widgets are left out of both counts; fields are counted further down by their
            // names.
            if (subtype == AnnotationLink)
                ++inspection.Links;
            else if (subtype != AnnotationWidget)
                ++inspection.Annotations;
        }
    }

    // The most frequent size comes first. The stable sort keeps equally frequent sizes in order of
    // first appearance.
    std::stable_sort(sizes.begin(), sizes.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [key, count] : sizes)
        inspection.PageSizes.push_back(key + " (" + std::to_string(count) + ")");

    // The map yields names in byte order, and the stable sort keeps that order for names that
    // differ only in case, so the list does not depend on where the fonts were met. Moving the
    // values out empties them, so the map is not read after this.
    for (auto& [name, font] : fonts) inspection.Fonts.push_back(std::move(font));
    std::stable_sort(
        inspection.Fonts.begin(), inspection.Fonts.end(),
        [](const PdfFontInfo& a, const PdfFontInfo& b) { return LessIgnoringCase(a.Name, b.Name); });

    const std::vector<PdfFormField> fields = info.HasForm ? GetFormFields() : std::vector<PdfFormField>{};
    // Entries with the same name are one field here, as in the fieldNames check.
    std::set<std::string> fieldNames;
    for (const auto& field : fields) fieldNames.insert(field.Name);
    inspection.FormFields = static_cast<std::int32_t>(fieldNames.size());

    inspection.Bookmarks = CountOutline(GetOutline());
    // Must run before Checks, since it can supply the language and the title that two of the
    // checks look at.
    ReadCatalog(path, inspection);
    inspection.Accessibility = Checks(inspection, fields);
    return inspection;
}

// Turns an attachment's name into a single file name: the part after the last "/", without dots
// and spaces at either end. "../../ .notes. " becomes "notes", while ".." and "a/" leave nothing
// and become "file".
std::string PdfDocument::SafeName(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    std::string safe(slash == std::string_view::npos ? name : name.substr(slash + 1));
    std::replace(safe.begin(), safe.end(), '\0', '_');
    const auto trimmable = [](char c) { return c == ' ' || c == '.'; };
    const auto begin = std::find_if_not(safe.begin(), safe.end(), trimmable);
    // The backward search stops at begin, so a name made only of dots and spaces gives an empty
    // range and not a crossed one.
    const auto end = std::find_if_not(safe.rbegin(), std::make_reverse_iterator(begin), trimmable).base();
    safe = std::string(begin, end);
    if (safe.empty()) return "file";
    // At most 120 characters, cut at a character boundary.
    std::size_t at = 0;
    // NextCodePoint moves at past one whole character, so at ends on a byte offset that never
    // splits a UTF-8 sequence.
    for (std::size_t characters = 0; at < safe.size() && characters < MaxSafeNameCharacters; ++characters)
        NextCodePoint(safe, at);
    safe.resize(at);
    return safe;
}

fs::path PdfDocument::UniquePath(const fs::path& folder, const std::string& name) {
    // Anything at the path counts as taken (a folder or a dangling link as well as a file), so that the
    // write never lands on something that is there.
    const auto taken = [](const fs::path& path) {
        std::error_code error;
        return fs::symlink_status(path, error).type() != fs::file_type::not_found;
    };
    fs::path candidate = folder / name;
    if (!taken(candidate)) return candidate;
    const fs::path asPath(name);
    const std::string stem = asPath.stem().string();
    const std::string extension = asPath.extension().string();
    // Numbering starts at 2 and goes before the last extension: "a.pdf" gives "a (2).pdf", and
    // "a.tar.gz" gives "a.tar (2).gz".
    for (std::uint64_t n = 2;; ++n) {
        candidate = folder / (stem + " (" + std::to_string(n) + ")" + extension);
        if (!taken(candidate)) return candidate;
    }
}

// Returns the paths written, in attachment order. If a write throws, the files already written
// stay in the folder but their paths are not returned.
std::vector<fs::path> PdfDocument::ExtractAttachments(const fs::path& folder) {
    const DocumentHandle document = state_->Handle();
    int count = 0;
    {
        SyncLock lock(Pdfium::Sync());
        // Counted once; the lock is released between attachments, and ReadAttachment returns none
        // if an index no longer yields one.
        count = AttachmentCount(document);
    }
    fs::create_directories(folder);
    std::vector<fs::path> written;
    // One file's data at a time: thousands of large attachments never sit in memory together.
    for (int i = 0; i < count; ++i) {
        std::optional<PdfAttachment> attachment;
        {
            SyncLock lock(Pdfium::Sync());
            attachment = ReadAttachment(document, i, true);
        }
        if (!attachment || !attachment->Data) continue;
        // Attachments without a name, or with the same one, do not overwrite each other: the
        // second nameless one becomes "attachment (2)".
        const fs::path path =
            UniquePath(folder, SafeName(attachment->Name.empty() ? "attachment" : attachment->Name));
        const auto& data = *attachment->Data;
        WriteFileAtomically(path, [&](OutputStream& stream) { stream.Write(data.data(), data.size()); });
        written.push_back(path);
    }
    return written;
}

// The page loop has no bound of its own: it ends when the page count, read under the lock, is
// reached. A document without pictures still gets its folder and returns an empty list.
std::vector<fs::path> PdfDocument::ExtractImages(const fs::path& folder, const std::string& stem,
                                                 std::stop_token token) {
    const DocumentHandle document = state_->Handle();
    fs::create_directories(folder);
    std::vector<fs::path> written;
    struct Collected {
        std::int32_t Width = 0;
        std::int32_t Height = 0;
        std::vector<std::uint8_t> Bgra;
    };
    for (std::int32_t p = 0;; ++p) {
        if (token.stop_requested()) throw OperationCanceledException();
        // A page's pictures are collected under the lock and written after it. A page of many large pictures
        // is taken in rounds, each holding at most about one cap's worth of pixels, so that a hostile page
        // cannot hold all its decoded pictures in memory at once.
        int next = 0;
        // Declared outside the rounds, like next, so that a page read in several rounds resumes at
        // the following object and numbers its pictures without a break.
        std::int32_t number = 0;
        for (bool more = true; more;) {
            std::vector<Collected> pictures;
            {
                SyncLock lock(Pdfium::Sync());
                if (p >= CountPages(document)) return written;
                ScopedPage page(state_->LoadPage(p));
                const int objects = Pdfium::FPDFPage_CountObjects(page.Get());
                std::int64_t held = 0;
                // The total is tested before a picture is taken, so each round moves on by at
                // least one object, and the last picture may carry the total past the cap.
                while (next < objects && held < PdfDocument::MaxRenderPixels) {
                    const PageObjectHandle object = Pdfium::FPDFPage_GetObject(page.Get(), next++);
                    if (object == nullptr || Pdfium::FPDFPageObj_GetType(object) != PageObjectImage) continue;
                    // The size the picture declares is checked before anything is decoded, so that a hostile
                    // picture cannot make the library allocate past the cap.
                    unsigned int declaredWidth = 0, declaredHeight = 0;
                    // Widened to 64 bits before multiplying, since 65536 by 65536 would wrap to 0
                    // in 32 bits. If the library cannot tell the size, the picture goes on to the
                    // check after decoding.
                    if (Pdfium::FPDFImageObj_GetImagePixelSize(object, &declaredWidth, &declaredHeight) &&
                        static_cast<std::uint64_t>(declaredWidth) * declaredHeight >
                            static_cast<std::uint64_t>(PdfDocument::MaxRenderPixels))
                        continue;
                    ScopedBitmap bitmap(Pdfium::FPDFImageObj_GetBitmap(object));
                    if (!bitmap) continue;
                    const int width = Pdfium::FPDFBitmap_GetWidth(bitmap.Get());
                    const int height = Pdfium::FPDFBitmap_GetHeight(bitmap.Get());
                    // Checks the bitmap itself, as the declared size may have been unavailable or
                    // may differ from what was decoded.
                    if (width <= 0 || height <= 0 ||
                        static_cast<std::int64_t>(width) * height > PdfDocument::MaxRenderPixels)
                        continue;
                    std::vector<std::uint8_t> bgra;
                    try {
                        bgra = ToBgra(bitmap.Get(), width, height);
                    } catch (const std::bad_alloc&) {
                        // Running out of memory here ends the whole extraction, unlike in
                        // ReadAttachment, where only the one file is passed over.
                        throw InvalidOperationException("Unable to allocate pixels for the bitmap.");
                    }
                    // Pictures dropped here or above never reach the list and so use up no number,
                    // unlike one that fails to encode.
                    if (bgra.empty()) continue;
                    held += static_cast<std::int64_t>(width) * height;
                    pictures.push_back({width, height, std::move(bgra)});
                }
                // False once the last object has been visited, which ends this page after its
                // pictures are written.
                more = next < objects;
            }
            for (Collected& picture : pictures) {
                // A picture that does not encode leaves its number unused.
                const std::int32_t k = ++number;
                std::vector<std::uint8_t> png;
                try {
                    // The last argument is the length of a row in bytes, four for each BGRA pixel
                    // with no padding.
                    png = PictureCodec::EncodePng(picture.Bgra, picture.Width, picture.Height,
                                                  static_cast<std::size_t>(picture.Width) * 4);
                } catch (const PdfException&) {
                }
                picture.Bgra = {};
                if (png.empty()) continue;
                // The second picture of the third page, with the stem "scan", becomes
                // "scan-p3-2.png".
                const fs::path path = UniquePath(
                    folder, stem + "-p" + std::to_string(p + 1) + "-" + std::to_string(k) + ".png");
                WriteFileAtomically(path,
                                    [&](OutputStream& stream) { stream.Write(png.data(), png.size()); });
                written.push_back(path);
            }
        }
    }
}

}  // namespace vantle::pdfengine
