// The document report: sizes and counts, text coverage, fonts, pictures, annotations, links, form fields,
// bookmarks, signatures, encryption, tagging, language, title, the PDF/A claim, document JavaScript,
// attachments and seven accessibility checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantle::pdfengine {

struct PdfFontInfo {
    std::string Name;  // the base name without a subset tag
    bool Embedded = false;
    std::int32_t Pages = 0;  // scanned pages on which text uses the font

    bool operator==(const PdfFontInfo&) const = default;
};

struct PdfAttachmentInfo {
    std::string Name;
    std::int64_t Size = 0;  // bytes

    bool operator==(const PdfAttachmentInfo&) const = default;
};

enum class PdfCheckStatus : std::int32_t { Pass = 0, Warning = 1, Fail = 2 };

struct PdfCheck {
    std::string Id;  // "tagged", "language", "title", "text", "fonts", "fieldNames", "bookmarks"
    PdfCheckStatus Status = PdfCheckStatus::Pass;
    std::string Detail;

    bool operator==(const PdfCheck&) const = default;
};

// One embedded file as read from the document; Data is none when it was not asked for, could not be read,
// is empty or is larger than the extraction limit.
struct PdfAttachment {
    std::string Name;
    std::optional<std::vector<std::uint8_t>> Data;
    std::int64_t Size = 0;
};

struct PdfInspection {
    std::int64_t FileSize = 0;  // 0 without a path or a file
    std::string Version;
    std::int32_t Pages = 0;
    // "595 × 842 pt (3)": one line per distinct size, the most frequent first.
    std::vector<std::string> PageSizes;
    std::int64_t Words = 0;
    std::int64_t Characters = 0;                 // not white space, in UTF-16 units
    std::vector<std::int32_t> PagesWithoutText;  // one-based
    std::int32_t Images = 0;
    std::int32_t Annotations = 0;  // neither links nor form-field widgets
    std::int32_t Links = 0;
    std::int32_t FormFields = 0;  // distinct field names
    std::int32_t Bookmarks = 0;
    std::int32_t Signatures = 0;
    bool Encrypted = false;
    bool Tagged = false;
    std::string Language;
    std::string Title;
    std::string Author;
    std::string Producer;
    std::string PdfAClaim;  // "2B"; empty without a claim
    std::int32_t JavaScripts = 0;
    std::vector<PdfFontInfo> Fonts;  // by name, ignoring case
    std::vector<PdfAttachmentInfo> Attachments;
    std::vector<PdfCheck> Accessibility;
    std::int32_t ScannedPages = 0;  // pages examined object by object

    bool operator==(const PdfInspection&) const = default;
};

}  // namespace vantle::pdfengine
