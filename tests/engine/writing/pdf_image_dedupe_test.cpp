/*
 * Builds small PDFs, merges their repeated pictures in place and judges the result with qpdf's
 * check and a list of the images left. The fixture's tests go through
 * PdfSecurity::MergeDuplicatePictures on a file; its return value counts the objects replaced, and
 * 0 goes with an unchanged file. The remaining tests hand JSON straight to the steps of
 * PdfImageDedupe: reading a qpdf dump, grouping equal pictures into a replacement map, and
 * applying that map to dictionaries.
 */
#include "engine/writing/pdf_image_dedupe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "common/errors.h"
#include "engine/engine_fixtures.h"
#include "engine/operations/pdf_security.h"
#include "engine/writing/picture_pdfs.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using namespace vantle::pdfengine::testing;
using vantle::testing::ReadFile;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;
using Json = PdfImageDedupe::Json;

// Work folders go to a test folder of their own, so the test can see that none is left.
class PdfImageDedupeTest : public ::testing::Test {
protected:
    // TMPDIR belongs to the whole process, so it has to be set before a merge asks for a work
    // folder; the final 1 replaces a value already present.
    void SetUp() override { ::setenv("TMPDIR", temp_.Path().c_str(), 1); }
    void TearDown() override {
        ::unsetenv("TMPDIR");
        // TearDown runs before the members are destroyed, so the folder still exists here and
        // anything a merge left in it shows up.
        EXPECT_TRUE(std::filesystem::is_empty(temp_.Path()));
    }

    // Kept apart from dir_, where the tests put their PDFs, or the emptiness check would trip over
    // them.
    TempDir temp_;
    TempDir dir_;
};

struct Merged {
    int result = 0;
    std::vector<ListedImage> images;
};

Merged MergeAndList(const std::filesystem::path& path) {
    Merged merged;
    merged.result = PdfSecurity::MergeDuplicatePictures(path);
    // qpdf exits with 3 for mere warnings, so demanding 0 rejects those too.
    const ToolResult check = RunTool({"qpdf", "--check", path.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    merged.images = ListImages(path.string());
    return merged;
}

// Uses of one object collapse in the set: two pages showing a merged picture give two list entries
// but one object number.
std::set<int> Objects(const std::vector<ListedImage>& images, const std::string& type = "image") {
    std::set<int> objects;
    for (const auto& image : images)
        if (image.Type == type) objects.insert(image.Object);
    return objects;
}

TEST_F(PdfImageDedupeTest, MergesPicturesStoredMoreThanOnce) {
    const std::string samples = PictureSamples(64, 64, 3);
    struct Case {
        const char* name;
        int copies;
        std::string secondExtra;  // dictionary entries of the copies after the first
        int expectedResult;
        std::size_t expectedObjects;
    };
    // Three copies leave one object and replace two, hence result 2. The /Decode array inverts the
    // colours, so equal samples under a different dictionary must stay two objects.
    for (const Case& c : {Case{"twice", 2, "", 1, 1}, Case{"three times", 3, "", 2, 1},
                          Case{"other decode", 2, "/Decode [1 0 1 0 1 0]", 0, 2}}) {
        SCOPED_TRACE(c.name);
        PicturePdf pdf;
        std::vector<int> pictures;
        for (int i = 0; i < c.copies; ++i)
            pictures.push_back(pdf.AddPicture(64, 64, "/DeviceRGB", samples, i == 0 ? "" : c.secondExtra));
        for (int picture : pictures) pdf.AddPage({{picture}});
        const auto path = dir_ / (std::string(c.name) + ".pdf");
        WriteFile(path, pdf.Build());
        const Merged merged = MergeAndList(path);
        EXPECT_EQ(merged.result, c.expectedResult);
        ASSERT_EQ(merged.images.size(), static_cast<std::size_t>(c.copies));  // every page still shows one
        EXPECT_EQ(Objects(merged.images).size(), c.expectedObjects);
    }
}

// The pictures differ only in the number of their soft mask, so they become equal once the masks
// are one; comparing a single time would leave both. The result 2 is one mask plus one picture.
TEST_F(PdfImageDedupeTest, IdenticalSoftMasksMergeFirstThenTheirPictures) {
    const std::string samples = PictureSamples(64, 64, 3);
    const std::string mask = PictureSamples(64, 64, 1, 5);
    PicturePdf pdf;
    const int mask1 = pdf.AddPicture(64, 64, "/DeviceGray", mask);
    const int mask2 = pdf.AddPicture(64, 64, "/DeviceGray", mask);
    const int first =
        pdf.AddPicture(64, 64, "/DeviceRGB", samples, "/SMask " + std::to_string(mask1) + " 0 R");
    const int second =
        pdf.AddPicture(64, 64, "/DeviceRGB", samples, "/SMask " + std::to_string(mask2) + " 0 R");
    pdf.AddPage({{first}});
    pdf.AddPage({{second}});
    const auto path = dir_ / "masks.pdf";
    WriteFile(path, pdf.Build());
    const Merged merged = MergeAndList(path);
    EXPECT_EQ(merged.result, 2);
    EXPECT_EQ(Objects(merged.images).size(), 1u);
    EXPECT_EQ(Objects(merged.images, "smask").size(), 1u);
    // A second merge finds nothing more and leaves the file as it is.
    const std::string before = ReadFile(path);
    EXPECT_EQ(PdfSecurity::MergeDuplicatePictures(path), 0);
    EXPECT_EQ(ReadFile(path), before);
}

// The result is 0 both when there is nothing to merge and when the file can't be read, so the
// return value alone doesn't tell the two apart.
TEST_F(PdfImageDedupeTest, DistinctPicturesAndFailuresLeaveTheFileByteForByte) {
    PicturePdf pdf;
    const int a = pdf.AddPicture(32, 32, "/DeviceGray", PictureSamples(32, 32, 1, 1));
    const int b = pdf.AddPicture(32, 32, "/DeviceGray", PictureSamples(32, 32, 1, 2));
    pdf.AddPage({{a}, {b, 300, 300, 100, 100}});
    WriteFile(dir_ / "distinct.pdf", pdf.Build());
    WriteFile(dir_ / "junk.pdf", "%PDF-1.7\nthis is no document\n");
    for (const char* name : {"distinct.pdf", "junk.pdf"}) {
        SCOPED_TRACE(name);
        const std::string before = ReadFile(dir_ / name);
        EXPECT_EQ(PdfSecurity::MergeDuplicatePictures(dir_ / name), 0);
        EXPECT_EQ(ReadFile(dir_ / name), before);
    }
    // Nothing but the two files is left beside them (no partial file).
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.Path()), {}), 2);
}

// The first two entries are equal in data and dictionary yet stay out of the map because their
// data is marked empty. The last two merge although /Length is a reference in one and a number in
// the other. The map leads from the later reference to the earlier one.
TEST(PdfImageDedupeGroupTest, PicturesWithoutDataNeverMerge) {
    const Json dict = Json::parse(R"({"/Subtype":"/Image","/Width":4,"/Length":"9 0 R"})");
    Json otherLength = dict;
    otherLength["/Length"] = 16;
    const std::vector<PdfImageDedupe::Picture> pictures{{"1 0 R", "empty", dict},
                                                        {"2 0 R", "empty", dict},
                                                        {"3 0 R", "AB", dict},
                                                        {"4 0 R", "AB", otherLength}};
    const auto map = PdfImageDedupe::Group(pictures, {});
    EXPECT_EQ(map, (PdfImageDedupe::ReplacementMap{{"4 0 R", "3 0 R"}}));
}

TEST(PdfImageDedupeGroupTest, CanonicalFormAndRewriteFollowTheMap) {
    const PdfImageDedupe::ReplacementMap map{{"7 0 R", "5 0 R"}};
    const Json a = Json::parse(R"({"/W":[1,2.5,true,null],"/SMask":"7 0 R","/Length":3,"/D":{"/Length":1}})");
    const Json b =
        Json::parse(R"({"/Length":99,"/D":{"/Length":1},"/SMask":"5 0 R","/W":[1,2.5,true,null]})");
    // Canonical sorts the keys, drops /Length at the top level only and swaps references through
    // the map, so 7 0 R and 5 0 R compare equal here. The nested /Length stays.
    EXPECT_EQ(PdfImageDedupe::Canonical(a, map), PdfImageDedupe::Canonical(b, map));
    EXPECT_EQ(PdfImageDedupe::Canonical(a, map), "{/D:{/Length:1,},/SMask:\"5 0 R\",/W:[1,2.5,true,null,],}");
    EXPECT_TRUE(PdfImageDedupe::Refers(a, map));
    // 5 0 R is a target of the map, not a key, and a string that merely begins with a reference
    // doesn't count as one.
    EXPECT_FALSE(PdfImageDedupe::Refers(b, map));
    EXPECT_FALSE(PdfImageDedupe::Refers(Json("7 0 R x"), map));
    // Unlike the canonical form, the rewritten dictionary keeps its key order and its /Length.
    const Json rewritten = PdfImageDedupe::Rewrite(a, map);
    EXPECT_EQ(rewritten.dump(),
              R"({"/W":[1,2.5,true,null],"/SMask":"5 0 R","/Length":3,"/D":{"/Length":1}})");
}

TEST(PdfImageDedupeGroupTest, DumpIsReadEntryByEntryAndBadDumpsAreInvalidData) {
    std::istringstream good(
        R"({"version":2,"qpdf":[{"jsonversion":2},{"obj:1 0 R":{"value":[1,{"a":[]}]},"trailer":{"value":{}}}],)"
        R"("pages":[{"x":[[[]]]}]})");
    std::vector<std::string> keys;
    Json header;
    // The first element of the qpdf array goes to the header callback, the entries of the second
    // one by one to the other; version and pages are passed over.
    PdfImageDedupe::ReadDump(
        good, [&](Json&& h) { header = std::move(h); },
        [&](const std::string& key, Json&& value) { keys.push_back(key + "=" + value.dump()); });
    EXPECT_EQ(header.dump(), R"({"jsonversion":2})");
    EXPECT_EQ(keys,
              (std::vector<std::string>{R"(obj:1 0 R={"value":[1,{"a":[]}]})", R"(trailer={"value":{}})"}));

    // Well-formed JSON, so nothing but its 1100 levels of arrays can make it fail.
    std::string deep =
        R"({"qpdf":[{},{"obj:1 0 R":)" + std::string(1100, '[') + std::string(1100, ']') + "}]}";
    for (const std::string& bad :
         {std::string(R"({"qpdf":[{},{"obj:1 0 R":{)"), std::string(R"({"other":1})"),
          std::string(R"({"qpdf":[{},[1,2]]})"), std::string(R"({"qpdf":{}})"), std::string("[]"), deep}) {
        std::istringstream input(bad);
        EXPECT_THROW(PdfImageDedupe::ReadDump(
                         input, [](Json&&) {}, [](const std::string&, Json&&) {}),
                     InvalidDataException)
            << bad.substr(0, 60);
    }
}

}  // namespace
}  // namespace vantle::pdfengine
