// The print records and the placement of a page on a printable area: one table of placements (actual size and
// fitted, turned and not, rounding, and sizes that saturate the 32-bit range or are no number, which the
// sanitizer build runs too), the request's page list from first and last page, equality by identity of the
// lists, and the sheet's text form.
#include "app/printing/print_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/printing/print_job.h"

namespace vantle::pdfvantle {
namespace {

// Saturated sides in the table end at this value, and it also serves as the largest dpi, area side
// and page number.
constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t Min = std::numeric_limits<std::int32_t>::min();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A page is turned once when it and the area differ in orientation, and a square counts as
// portrait: the square page is turned on the 6600 × 4800 area but not on the 2400 × 2400 one. A
// side that comes out as 0, negative or NaN becomes 1, so a placement has no empty side.
TEST(PrintLayoutTest, PlacesPagesAsTheTableSays) {
    struct Case {
        const char* what;
        // Area sides are device pixels while page sides are points, 72 to the inch: at 600 dpi a
        // Letter page is 612 * 600 / 72 = 5100 pixels wide.
        std::int32_t areaWidth, areaHeight, dpi;
        // ActualSize rounds halves to even (2.5 gives 2, 3.5 gives 4). Fit takes the smaller of
        // the two side ratios and cuts the result down, and dpi plays no part in it.
        PrintScale scale;
        double pageWidth, pageHeight;
        // Left, top, width, height and quarter turns. The offsets are half the space left over,
        // cut toward zero: A4 fitted leaves 6779 - 6736 = 43 rows, so top is 21. The subtraction
        // needs more than 32 bits, since the smallest area gives Min - 1 before halving.
        PrintPlacement expected;
    };
    // clang-format off
    const Case cases[] = {
        {"Letter, actual size", 4800, 6600, 600, PrintScale::ActualSize, 612, 792, {-150, 0, 5100, 6600, 0}},
        {"A4 fitted", 4760, 6779, 600, PrintScale::Fit, 595, 842, {0, 21, 4760, 6736, 0}},
        {"landscape page turned", 4760, 6779, 600, PrintScale::Fit, 842, 595, {0, 21, 4760, 6736, 1}},
        {"square page, landscape area", 6600, 4800, 600, PrintScale::Fit, 500, 500, {900, 0, 4800, 4800, 1}},
        {"square page, square area", 2400, 2400, 300, PrintScale::Fit, 300, 300, {0, 0, 2400, 2400, 0}},
        {"halves to even", 1000, 2000, 144, PrintScale::ActualSize, 1.25, 1.75, {499, 998, 2, 4, 0}},
        {"sides rounding to 0", 1000, 2000, 72, PrintScale::ActualSize, 0.25, 0.4, {499, 999, 1, 1, 0}},
        {"a side flooring to 0", 100, 100, 72, PrintScale::Fit, 1, 1000, {49, 0, 1, 100, 0}},
        {"10^12 pt", 4800, 6600, 600, PrintScale::ActualSize, 1e12, 1e12, {-1073739423, -1073738523, Max, Max, 0}},
        {"10^12 pt fitted", 4800, 6600, 600, PrintScale::Fit, 1e12, 2e12, {750, 0, 3300, 6600, 0}},
        {"largest dpi", 4800, 6600, Max, PrintScale::ActualSize, 612, 792, {-1073739423, -1073738523, Max, Max, 0}},
        {"negative dpi", 4800, 6600, -600, PrintScale::ActualSize, 612, 792, {2399, 3299, 1, 1, 0}},
        {"NaN size", 4800, 6600, 600, PrintScale::ActualSize, NaN, NaN, {2399, 3299, 1, 1, 0}},
        {"NaN size fitted", 4800, 6600, 600, PrintScale::Fit, NaN, 792, {2399, 3299, 1, 1, 0}},
        {"infinite page", 4800, 6600, 600, PrintScale::ActualSize, INFINITY, INFINITY,
         {-1073739423, -1073738523, Max, Max, 0}},
        {"largest area", Max, Max, 600, PrintScale::Fit, 1, 1, {0, 0, Max, Max, 0}},
        {"smallest area", Min, Min, 600, PrintScale::Fit, 1, 1, {-1073741824, -1073741824, 1, 1, 0}},
        {"zero page, zero area", 0, 0, 600, PrintScale::Fit, 0, 0, {0, 0, 1, 1, 0}},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The label is streamed because all rows fail at this same line.
        EXPECT_EQ(PrintLayout::Place(c.areaWidth, c.areaHeight, c.dpi, c.scale, c.pageWidth, c.pageHeight),
                  c.expected)
            << c.what;
    }
    // Fit alone, for a page turned or not.
    EXPECT_EQ(PrintLayout::Fit(4760, 6779, false, 595, 842), (PixelSize{4760, 6736}));
    // With the flag set the page's sides trade places before the ratios are taken, so 842 × 595 is
    // fitted as 595 × 842: the ratio is min(4760 / 595, 6779 / 842) = 8, which gives 4760 × 6736.
    EXPECT_EQ(PrintLayout::Fit(4760, 6779, true, 842, 595), (PixelSize{4760, 6736}));
}

TEST(PrintLayoutTest, RequestsListTheirPagesAndRecordsCompareListsByIdentity) {
    const PrintRequest threeToFive(42, 3, 5);
    EXPECT_EQ(threeToFive.DeviceContext, 42);
    // First and last are 1-based and both included, while the list holds 0-based indexes.
    EXPECT_EQ(*threeToFive.Pages, (std::vector<std::int32_t>{2, 3, 4}));
    EXPECT_EQ(threeToFive.Scale, PrintScale::Fit);
    // A last page before the first gives an empty list, not a null pointer.
    EXPECT_TRUE(PrintRequest(42, 5, 3).Pages->empty());
    // The ends of the range count without overflowing.
    EXPECT_EQ(*PrintRequest(1, Max, Max).Pages, (std::vector<std::int32_t>{Max - 1}));
    // Worked out in 32 bits, the count Min - Max + 1 would overflow, and wrapped round it would be
    // 2 pages instead of none.
    EXPECT_TRUE(PrintRequest(1, Max, Min).Pages->empty());

    // Equal lists that are not the same list make different records; the same list makes equal ones.
    const PrintRequest again(42, 3, 5);
    EXPECT_NE(threeToFive, again);
    // This constructor takes the list itself, so both records point to the same one.
    EXPECT_EQ(threeToFive, PrintRequest(42, threeToFive.Pages, PrintScale::Fit));
    EXPECT_NE(threeToFive, PrintRequest(42, threeToFive.Pages, PrintScale::ActualSize));

    const auto pages = std::make_shared<const std::vector<std::int32_t>>(std::vector<std::int32_t>{0, 1});
    const auto settings = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2});
    const PrintJob job{"Office", settings, pages, PrintScale::ActualSize};
    EXPECT_EQ(job, (PrintJob{"Office", settings, pages, PrintScale::ActualSize}));
    // The copied settings hold the same bytes at another address, which is enough to make the jobs
    // differ.
    EXPECT_NE(job, (PrintJob{"Office", std::make_shared<const std::vector<std::uint8_t>>(*settings), pages,
                             PrintScale::ActualSize}));
    EXPECT_NE(job, (PrintJob{"Office", settings, std::make_shared<const std::vector<std::int32_t>>(*pages),
                             PrintScale::ActualSize}));
    EXPECT_NE(job, (PrintJob{"Front desk", settings, pages, PrintScale::ActualSize}));
}

TEST(PrintLayoutTest, TheSheetKnowsItsOrientationAndWritesItsFields) {
    // The offsets are the margins: 150 + 4800 + 150 = 5100 across and 150 + 6300 + 150 = 6600
    // down.
    const PaperGeometry letter{5100, 6600, 150, 150, 4800, 6300, 600};
    EXPECT_EQ(letter.ToString(),
              "PaperGeometry { PhysicalWidth = 5100, PhysicalHeight = 6600, OffsetX = 150, OffsetY = 150, "
              "PrintableWidth = 4800, PrintableHeight = 6300, Dpi = 600, IsLandscape = False }");
    // Landscape means strictly wider than high, so a square sheet is not.
    EXPECT_FALSE((PaperGeometry{2400, 2400, 0, 0, 2400, 2400, 300}.IsLandscape()));
    const PaperGeometry turned{6600, 5100, 150, 150, 6300, 4800, 600};
    EXPECT_TRUE(turned.IsLandscape());
    EXPECT_NE(turned.ToString().find("IsLandscape = True"), std::string::npos);
    EXPECT_EQ(letter, (PaperGeometry{5100, 6600, 150, 150, 4800, 6300, 600}));
    // Sheets compare by value, field by field; here the dpi alone differs.
    EXPECT_NE(letter, (PaperGeometry{5100, 6600, 150, 150, 4800, 6300, 300}));
}

}  // namespace
}  // namespace vantle::pdfvantle
