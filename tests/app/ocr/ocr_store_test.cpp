// "ocr.json" through OcrStore: the file's cases and hostile files as one table (each gives the values it
// states or the defaults, and stays on disk until a save replaces it with exactly the compact form), the
// folder and model folder, and saving where nothing exists yet or where a folder takes the file's place.
#include "app/ocr/ocr_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "common/errors.h"
#include "core/async.h"
#include "support/temp_dir.h"

namespace vantle::pdfvantle {
namespace {

namespace fs = std::filesystem;
using vantle::testing::ReadFile;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

const std::string Saved = R"({"tesseractPath":"","languages":["eng","deu"],"dpi":300})";

// No file left behind but ocr.json itself (no ".partial").
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct LoadCase {
    const char* what;
    std::string bytes;
    OcrSettings expected;
};

TEST(OcrStore, EachFileLoadsAsItSaysOrAsTheDefaultsAndStaysUntilASaveReplacesIt) {
    const OcrSettings defaults;
    std::string deep;
    for (int i = 0; i < 70; ++i) deep += "[";
    for (int i = 0; i < 70; ++i) deep += "]";
    const std::vector<LoadCase> cases = {
        {"empty file", "", defaults},
        {"literal null", "null", defaults},
        {"empty object", "{}", defaults},
        {"only dpi", R"({"dpi":400})", {"", {}, 400}},
        {"everything",
         R"({"tesseractPath":"/opt/tess","languages":["deu","eng"],"dpi":200})",
         {"/opt/tess", {"deu", "eng"}, 200}},
        {"a dpi the dialog does not offer", R"({"dpi":250})", {"", {}, 250}},
        {"unknown members are skipped",
         R"({"version":3,"extra":{"a":[1,2]},"languages":["fra"],"dpi":300})",
         {"", {"fra"}, 300}},
        {"byte-order mark", "\xEF\xBB\xBF{\"languages\":[\"eng\"]}", {"", {"eng"}, 300}},
        {"escaped characters", R"({"tesseractPath":"/opt/T\u00e9sseract"})", {"/opt/Tésseract", {}, 300}},
        {"names match exactly", R"({"TesseractPath":"/x","Dpi":200,"dpi":400})", {"", {}, 400}},
        {"null path and list are the defaults",
         R"({"tesseractPath":null,"languages":null,"dpi":200})",
         {"", {}, 200}},
        {"null codes are dropped", R"({"languages":[null,"eng",null]})", {"", {"eng"}, 300}},
        // Rejected files: all three values are the defaults.
        {"quoted dpi", R"({"tesseractPath":"/x","languages":["eng"],"dpi":"400"})", defaults},
        {"fractional dpi", R"({"languages":["eng"],"dpi":1.5})", defaults},
        {"integral dpi written as a fraction", R"({"dpi":300.0})", defaults},
        {"dpi beyond 32 bits", R"({"languages":["eng"],"dpi":2147483648})", defaults},
        {"dpi below 32 bits", R"({"dpi":-2147483649})", defaults},
        {"null dpi", R"({"dpi":null})", defaults},
        {"a code that is no string", R"({"languages":["eng",7]})", defaults},
        {"a path that is no string", R"({"tesseractPath":["/x"]})", defaults},
        {"comment", "{\"languages\":[\"eng\"] // chosen\n}", defaults},
        {"trailing comma", R"({"languages":["eng"],})", defaults},
        {"nesting past the limit", R"({"extra":)" + deep + "}", defaults},
        {"invalid UTF-8", "{\"tesseractPath\":\"/opt/\xC3\x28\"}", defaults},
        {"truncated", R"({"languages":["eng")", defaults},
        {"not an object", R"(["eng"])", defaults},
        {"two documents", R"({} {})", defaults},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const OcrStore store(dir / "ocr");
        WriteFile(store.FilePath(), c.bytes);
        EXPECT_EQ(store.Load(), c.expected);
        // The bad file stays until a save replaces it completely, leaving no work file behind.
        EXPECT_EQ(ReadFile(store.FilePath()), c.bytes);
        WaitFor(store.SaveAsync({"", {"eng", "deu"}, 300}));
        EXPECT_EQ(ReadFile(store.FilePath()), Saved);
        EXPECT_EQ(FilesIn(store.Folder()), (std::vector<std::string>{"ocr.json"}));
    }
}

TEST(OcrStore, PathsAndTheFirstSaveCreateTheFolderWithItsParents) {
    TempDir dir;
    const fs::path folder = OcrStore::FolderIn(dir / "data");
    EXPECT_EQ(folder, dir / "data" / "pdf" / "ocr");
    const OcrStore store(folder);
    EXPECT_EQ(store.ModelFolder(), folder / "tessdata");
    EXPECT_EQ(store.FilePath(), folder / "ocr.json");
    EXPECT_FALSE(fs::exists(dir / "data"));

    // Nothing on disk: the defaults, and nothing is created by loading.
    EXPECT_EQ(store.Load(), OcrSettings{});
    EXPECT_FALSE(fs::exists(dir / "data"));

    OcrSettings settings{"/usr/local/bin", {"chi_sim", "eng"}, 400};
    WaitFor(store.SaveAsync(settings));
    EXPECT_EQ(ReadFile(store.FilePath()),
              R"({"tesseractPath":"/usr/local/bin","languages":["chi_sim","eng"],"dpi":400})");
    EXPECT_EQ(store.Load(), settings);
    // Characters outside ASCII are kept as UTF-8 and read back.
    settings.TesseractPath = "/home/zoë/Tesseract \"OCR\"";
    WaitFor(store.SaveAsync(settings));
    EXPECT_EQ(ReadFile(store.FilePath()),
              R"({"tesseractPath":"/home/zoë/Tesseract \"OCR\"","languages":["chi_sim","eng"],"dpi":400})");
    EXPECT_EQ(store.Load(), settings);
    EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"ocr.json"}));
}

TEST(OcrStore, AFolderOrAPipeInTheFilesPlaceLoadsAsTheDefaults) {
    TempDir dir;
    const OcrStore piped(dir / "piped");
    fs::create_directories(piped.Folder());
    ASSERT_EQ(mkfifo(piped.FilePath().c_str(), 0600), 0);
    EXPECT_EQ(piped.Load(), OcrSettings{});

    // A folder stays until the user removes it: saving fails with an I/O error and leaves nothing behind.
    const OcrStore store(dir / "ocr");
    fs::create_directories(store.FilePath() / "inside");
    EXPECT_EQ(store.Load(), OcrSettings{});
    EXPECT_THROW(WaitFor(store.SaveAsync({"", {"eng"}, 300})), IOException);
    EXPECT_TRUE(fs::is_directory(store.FilePath() / "inside"));
    EXPECT_EQ(FilesIn(store.Folder()), (std::vector<std::string>{"ocr.json"}));
}

TEST(OcrStore, LocateSearchesOnlyWhenNoPathIsChosen) {
    TempDir dir;
    fs::create_directories(dir / "tess");
    WriteFile(dir / "tess" / "tesseract", "#!/bin/sh\n");
    // A chosen folder that holds "tesseract" gives that file.
    EXPECT_EQ(OcrStore::Locate({(dir / "tess").string(), {}, 300}), dir / "tess" / "tesseract");
    // Nothing chosen: the usual places (here Debian's /usr/bin on the search path).
    const auto searched = OcrStore::Locate({});
    ASSERT_TRUE(searched.has_value());
    EXPECT_EQ(searched->filename(), "tesseract");
}

}  // namespace
}  // namespace vantle::pdfvantle
