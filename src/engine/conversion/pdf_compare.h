// Page-by-page comparison of two documents: a word diff of each page pair's text, and the regions whose
// rendered pixels differ where no changed word explains them. The records travel to the compare page as JSON.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pdf_rect.h"

namespace vantle::pdfengine {

class PdfDocument;
struct PdfPageLayout;

// Left, bottom, right, top in page points, y up.
using PdfBox = std::array<double, 4>;

// The arguments of the comparison: the second file and its password (empty: none).
struct PdfCompareRequest {
    std::string Other;
    std::string Password;

    bool operator==(const PdfCompareRequest&) const = default;
    // Compact JSON, every member written.
    std::string ToJson() const;
    // Members matched by exact name, unknown ones skipped, missing ones keep their defaults; the JSON text
    // null gives none. A value of the wrong JSON type or text that is no JSON throws JsonException.
    static std::optional<PdfCompareRequest> FromJson(std::string_view json);
};

struct PdfPageDiff {
    std::int32_t PageA = -1;      // -1 when the first document has no such page
    std::int32_t PageB = -1;      // -1 when the second document has no such page
    std::vector<PdfBox> Removed;  // words of A's page that B's page lacks, A's page space
    std::vector<PdfBox> Added;    // words of B's page that A's page lacks, B's page space
    std::vector<std::string> RemovedText;
    std::vector<std::string> AddedText;
    std::vector<PdfBox> Visual;  // pixel differences no changed word explains, B's page space
    double VisualChange = 0;     // share of differing pixels, 0 .. 1
    bool SizeChanged = false;

    bool HasChanges() const {
        return PageA < 0 || PageB < 0 || !Removed.empty() || !Added.empty() || !Visual.empty() || SizeChanged;
    }
    bool operator==(const PdfPageDiff&) const = default;
};

struct PdfComparison {
    std::vector<PdfPageDiff> Pages;
    std::int32_t PagesA = 0;
    std::int32_t PagesB = 0;

    std::int32_t ChangedPages() const;
    bool operator==(const PdfComparison&) const = default;
    // Compact JSON with the computed members; reading ignores them.
    std::string ToJson() const;
    static std::optional<PdfComparison> FromJson(std::string_view json);
};

class PdfCompare {
public:
    static constexpr std::int32_t MaxWords = 6000;
    static constexpr std::int32_t Dpi = 50;
    static constexpr std::int32_t Cell = 8;
    static constexpr std::int32_t MaxPages = 5000;
    // Sum of the blue, green and red differences above which a pixel counts as changed.
    static constexpr std::int32_t PixelThreshold = 96;
    static constexpr double SizeTolerance = 1;
    // Entries of the diff table above which the diff falls back to a set difference.
    static constexpr std::int64_t MaxTable = 25000000;

    struct Word {
        std::string Text;
        PdfRect Box;
    };
    struct WordDiff {
        std::vector<std::int32_t> Removed;  // ascending indexes into the first list
        std::vector<std::int32_t> Added;    // ascending indexes into the second list
    };

    static PdfComparison Compare(PdfDocument* a, PdfDocument* b, std::stop_token token = {});
    static PdfPageDiff ComparePage(PdfDocument& a, PdfDocument& b, std::int32_t index);
    // The layout's words line by line, at most MaxWords.
    static std::vector<Word> Words(const PdfPageLayout& layout);
    static WordDiff Diff(const std::vector<Word>& a, const std::vector<Word>& b);
    // The rectangle rounded to two decimals.
    static PdfBox Box(const PdfRect& rect);
    // The boxes intersect; touching edges count.
    static bool Covers(const PdfBox& a, const PdfBox& b);

    // The pixel comparison of two renderings of width x height BGRA pixels, the second page pageHeight points
    // high: the changed regions in page space and the share of changed pixels.
    struct PixelDiff {
        std::vector<PdfBox> Regions;
        double Change = 0;
    };
    static PixelDiff ComparePixels(const std::uint8_t* a, const std::uint8_t* b, std::int32_t width,
                                   std::int32_t height, double pageHeight);
};

}  // namespace vantle::pdfengine
