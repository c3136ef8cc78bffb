// Reading page objects: bitmaps of every format the library hands out as BGRA, and font names as pdffonts
// reports them, without their subset tags.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "engine/engine_fixtures.h"
#include "engine/internal/page_objects.h"
#include "engine/native/pdfium.h"
#include "engine/native/scoped_handles.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using namespace native;
using vantle::testing::RunToolChecked;

TEST(PageObjects, ToBgraReadsEveryBitmapFormatWithItsStride) {
    Pdfium::EnsureInitialized();
    SyncLock lock(Pdfium::Sync());
    // Two pixels a row, rows padded to 12 bytes; the second row's pixels carry distinct values.
    const struct {
        int Format;
        std::vector<std::uint8_t> Row1;
        std::vector<std::uint8_t> Expected;
    } cases[] = {
        {BitmapGray, {7, 9}, {7, 7, 7, 255, 9, 9, 9, 255}},
        {BitmapBgr, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 255, 4, 5, 6, 255}},
        {BitmapBgrx, {1, 2, 3, 0, 4, 5, 6, 0}, {1, 2, 3, 255, 4, 5, 6, 255}},
        {BitmapBgra, {1, 2, 3, 40, 4, 5, 6, 50}, {1, 2, 3, 40, 4, 5, 6, 50}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Format);
        std::vector<std::uint8_t> buffer(24, 0xEE);
        std::copy(c.Row1.begin(), c.Row1.end(), buffer.begin() + 12);
        ScopedBitmap bitmap(Pdfium::FPDFBitmap_CreateEx(2, 2, c.Format, buffer.data(), 12));
        ASSERT_TRUE(bitmap);
        const std::vector<std::uint8_t> pixels = ToBgra(bitmap.Get(), 2, 2);
        ASSERT_EQ(pixels.size(), 16u);
        EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin() + 8, pixels.end()), c.Expected);
        // A size the bitmap does not hold is refused rather than read past its buffer.
        EXPECT_TRUE(ToBgra(bitmap.Get(), 3, 2).empty());
    }
    EXPECT_TRUE(ToBgra(nullptr, 2, 2).empty());
}

TEST(PageObjects, SubsetTagIsDroppedOnlyWhenItIsOne) {
    const struct {
        const char* Name;
        const char* Expected;
    } cases[] = {
        {"ABCDEF+Times", "Times"},        {"ÀBCDEF+Times", "Times"},  // Unicode upper case counts
        {"ABCdEF+Times", "ABCdEF+Times"}, {"ABCDEFG+Times", "ABCDEFG+Times"},
        {"ABCDEF-Times", "ABCDEF-Times"}, {"ABCDEF+", "ABCDEF+"},
        {"Helvetica", "Helvetica"},       {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(WithoutSubsetTag(c.Name), c.Expected) << c.Name;
}

TEST(PageObjects, FontNamesMatchPdffontsOfATypesetFile) {
    const auto path = testing::TypesetManualPdfs().front();
    // pdffonts: name, type..., one font a line after two heading lines; names carry their subset tags.
    std::set<std::string> expected;
    std::istringstream lines(RunToolChecked({"pdffonts", "-l", "1", path.string()}));
    std::string line;
    for (int skip = 0; skip < 2 && std::getline(lines, line); ++skip) {
    }
    while (std::getline(lines, line)) {
        const std::string name = line.substr(0, line.find(' '));
        ASSERT_EQ(name.size() > 7 ? name[6] : ' ', '+') << name;
        expected.insert(name.substr(7));
    }
    ASSERT_FALSE(expected.empty());

    Pdfium::EnsureInitialized();
    SyncLock lock(Pdfium::Sync());
    ScopedMemoryDocument document(vantle::testing::ReadFile(path));
    ASSERT_TRUE(document);
    ScopedPage page(Pdfium::FPDF_LoadPage(document.Get(), 0));
    ScopedTextPage textPage(Pdfium::FPDFText_LoadPage(page.Get()));
    std::set<std::string> seen;
    std::string text;
    for (int i = 0; i < Pdfium::FPDFPage_CountObjects(page.Get()); ++i) {
        PageObjectHandle object = Pdfium::FPDFPage_GetObject(page.Get(), i);
        if (Pdfium::FPDFPageObj_GetType(object) != ObjText) continue;
        seen.insert(FontName(Pdfium::FPDFTextObj_GetFont(object)));
        text += pdfengine::ObjectText(object, textPage.Get());
        EXPECT_EQ(pdfengine::ObjectText(object, nullptr), "");
    }
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(FontName(nullptr), "");
}

}  // namespace
}  // namespace vantle::pdfengine
