// The hand signature store against files read and written from outside (python3's json, the bytes on disk):
// the file's form, strict reading, damaged files moved aside by the next save, saves in call order, and the
// derived previews.
#include "app/signing/signature_store.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainterPath>
#include <filesystem>
#include <fstream>

#include "app/ocr/ocr_test_support.h"
#include "app/pdf_module.h"
#include "common/base64.h"
#include "core/app_paths.h"
#include "core/async.h"
#include "engine/pictures/picture_codec.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantle::pdfvantle {
namespace {

namespace fs = std::filesystem;
using testing::ScopedVariable;
using vantle::testing::ReadFile;
using vantle::testing::RunTool;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// Every byte is 0x80, at four bytes per pixel and width * 4 bytes per row. The width is widened
// before the multiplication, so the size is computed as size_t and not as int.
std::vector<std::uint8_t> SmallPng(int width, int height) {
    std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * height * 4, 0x80);
    return pdfengine::PictureCodec::EncodePng(bgra, width, height, static_cast<std::size_t>(width) * 4);
}

// Strokes are flat lists of x and y in turn. The second stroke is a single point, and 110.5 stands
// beside whole numbers to show how both are written. The kind is left at its default, which is a
// drawn signature.
HandSignature Drawn() {
    HandSignature entry;
    entry.Strokes = std::vector<std::vector<double>>{{10, 20, 110.5, 70}, {5, 5}};
    entry.Width = 520;
    entry.Height = 180;
    return entry;
}

// Width and height stay 0 here, so the saved entry has no such members.
HandSignature Typed(std::string name) {
    HandSignature entry;
    entry.Kind = "type";
    entry.Text = std::move(name);
    entry.Color = HandSignature::Black;
    return entry;
}

HandSignature Picture(std::vector<std::uint8_t> bytes) {
    HandSignature entry;
    entry.Kind = "image";
    entry.Image = std::move(bytes);
    entry.Width = 480;
    entry.Height = 240;
    return entry;
}

// Each test gets its own data root in a temporary folder, so that nothing touches the signatures
// of the user running the tests. Members are built in the order they stand in, and that order
// matters here.
class SignatureStoreTest : public ::testing::Test {
protected:
    TempDir root;
    ScopedVariable dataRoot{AppPaths::RootOverrideVariable, QByteArray::fromStdString(root.Path().string())};
    // The folder is worked out from the environment at this point, so the variable above must
    // already be set and the temporary folder must already exist.
    SignatureStore store{SignatureStore::FolderIn(AppPaths::FromEnvironment(PdfModule::ProductId).Data())};

    // Waits for the save to end, and lets a failure of the task come out as an exception, which
    // the failing-save test relies on.
    void Save(const std::vector<HandSignature>& list) { WaitFor(store.SaveAsync(list)); }
    // python3 reads the file as JSON and prints what the test asks of it.
    std::string Python(const std::string& expression) {
        // The path is passed as an argument and the expression is pasted into the script. print
        // ends with a newline and puts a blank between several values, which is why the expected
        // texts look as they do.
        const auto result =
            RunTool({"python3", "-c",
                     "import json,sys\nraw=open(sys.argv[1],'rb').read()\ndata=json.loads(raw)\n"
                     "print(" +
                         expression + ")",
                     store.FilePath().string()});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output;
    }
};

TEST_F(SignatureStoreTest, WritesOneCompactLineThatOutsideReadersReadAndLoadReturns) {
    const std::vector<std::uint8_t> png = SmallPng(30, 12);
    const std::vector<HandSignature> list{Drawn(), Typed("Zoë Ångström 署名"), Picture(png)};
    Save(list);
    EXPECT_TRUE(store.FilePath().string().ends_with("/pdf/signatures.json"));
    EXPECT_EQ(store.FilePath().string().rfind(root.Path().string(), 0), 0u) << "under the data root";
    const std::string text = ReadFile(store.FilePath());
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find("\", \""), std::string::npos) << "no white space between tokens";
    EXPECT_EQ(text.find(": "), std::string::npos);
    // The search ignores case because JSON allows the hex digits of an escape in either case.
    EXPECT_NE(QString::fromStdString(text).indexOf("\\u00eb", 0, Qt::CaseInsensitive), -1)
        << "non-ASCII as \\u escapes";
    // The loop variable is unsigned on purpose: where char is signed, a byte such as 0xC3 would be
    // negative and pass the comparison.
    for (unsigned char c : text) EXPECT_LT(c, 0x80);
    // Both the order of the members and the omissions are fixed here. The typed entry lacks the
    // width and height that are 0, and only the picture has an image, but strokes are written for
    // all three entries.
    EXPECT_EQ(Python("[list(e.keys()) for e in data]"),
              "[['id', 'kind', 'strokes', 'width', 'height', 'text', 'color'], "
              "['id', 'kind', 'strokes', 'text', 'color'], "
              "['id', 'kind', 'strokes', 'width', 'height', 'text', 'image', 'color']]\n");
    // 4280171146 is 0xFF1E3A8A, opaque dark blue as alpha, red, green and blue. The drawn entry
    // and the picture did not set a colour, so this is the default.
    EXPECT_EQ(Python("data[0]['strokes'], data[0]['width'], data[0]['color'], data[2]['color']"),
              "[[10, 20, 110.5, 70], [5, 5]] 520 4280171146 4280171146\n");
    EXPECT_NE(text.find("\"width\":520,"), std::string::npos) << "integral doubles without .0";
    // 4279308561 is 0xFF111111, so the Black of a signature is a very dark grey and not zero.
    EXPECT_EQ(Python("data[1]['text'] == 'Zoë Ångström 署名', data[1]['color']"), "True 4279308561\n");
    // Python decodes the Base64 itself and compares with a plain file, so a mistake shared by the
    // store's own writing and reading would still show.
    WriteFile(root / "picture.png", std::string(png.begin(), png.end()));
    EXPECT_EQ(Python("__import__('base64').b64decode(data[2]['image']) == open('" +
                     (root / "picture.png").string() + "','rb').read()"),
              "True\n");
    EXPECT_EQ(Python("len(data[0]['id']), data[0]['id'] == data[0]['id'].lower()"), "32 True\n");

    const std::vector<HandSignature> loaded = store.Load();
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].Id, list[0].Id);
    EXPECT_EQ(loaded[0].Strokes, list[0].Strokes);
    EXPECT_EQ(loaded[1].Text, list[1].Text);
    EXPECT_EQ(loaded[1].Color, HandSignature::Black);
    EXPECT_EQ(loaded[1].Width, 0);
    EXPECT_EQ(loaded[2].Image, png);
    EXPECT_TRUE(loaded[2].IsImage());
    // The picture of 30 by 12 pixels grows by 5 on both sides. The entry's stored size of 480 by
    // 240 has another shape and would have given a height of 75.
    EXPECT_EQ(loaded[2].ImagePreview().width(), 150);
    EXPECT_EQ(loaded[2].ImagePreview().height(), 60);
}

TEST_F(SignatureStoreTest, ReadsMissingMembersAsDefaultsAndSkipsOthers) {
    EXPECT_TRUE(store.Load().empty()) << "no file";
    fs::create_directories(store.FilePath().parent_path());
    // A JSON null counts as an empty list, also behind a UTF-8 byte order mark.
    for (const char* empty : {"null", "[]", "\xEF\xBB\xBFnull"}) {
        WriteFile(store.FilePath(), empty);
        EXPECT_TRUE(store.Load().empty()) << empty;
    }
    WriteFile(store.FilePath(),
              R"([{"kind":"type","text":"Ann","Color":1,"extra":{"a":[1]}},{"color":0,"strokes":null}])");
    const auto loaded = store.Load();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].Text, "Ann");
    EXPECT_TRUE(loaded[0].IsTyped());
    // An entry without an id is given one when read, and the last check of this group shows that
    // two such entries do not share it.
    EXPECT_EQ(loaded[0].Id->size(), 32u);
    EXPECT_EQ(loaded[0].Color, HandSignature::DarkBlue) << "\"Color\" is another member";
    // Missing strokes read as an empty list, while a stored null, as in the second entry, reads as
    // no list at all. Code that uses Strokes has to cope with both.
    EXPECT_TRUE(loaded[0].Strokes && loaded[0].Strokes->empty());
    EXPECT_EQ(loaded[0].Width, 0);
    EXPECT_TRUE(loaded[1].IsDrawn()) << "no kind reads as draw";
    EXPECT_EQ(loaded[1].Color, 0u) << "a stored 0 is read as it stands";
    EXPECT_FALSE(loaded[1].Strokes);
    EXPECT_NE(loaded[0].Id, loaded[1].Id);

    // Colour 0 is the number's default: it is left out and reads back dark blue.
    HandSignature black = Drawn();
    // A zero colour therefore does not survive a save and a load, although the reader accepts a
    // written 0.
    black.Color = 0;
    Save({black});
    EXPECT_EQ(ReadFile(store.FilePath()).find("color"), std::string::npos);
    EXPECT_EQ(store.Load().at(0).Color, HandSignature::DarkBlue);
}

TEST_F(SignatureStoreTest, ADamagedFileReadsAsEmptyAndStaysUntilTheNextSaveMovesItAside) {
    fs::create_directories(store.FilePath().parent_path());
    // The brackets are balanced, so this is well-formed JSON and has to be refused for its depth
    // or for what it contains, not for its syntax.
    const std::string nested = std::string(200, '[') + std::string(200, ']');
    // One wrong member makes the whole file unreadable, not just its entry. The values sit close
    // to valid ones: 4294967296 is 2 to the power of 32, one more than an unsigned 32-bit number
    // holds.
    const std::vector<std::string> damaged{
        R"([{"kind":"draw","width":"520"}])",  // a quoted number
        R"([{"kind":"draw"} /* note */])",     // a comment
        R"([{"kind":"draw"},])",               // a trailing comma
        R"([{"color":4294967296}])",           // beyond 32 bits
        R"([{"color":-1}])",
        R"([{"color":12.5}])",
        R"([{"width":null}])",
        R"([{"image":"AAA"}])",  // bad Base64
        R"([{"image":"A A="}])",
        R"([{"strokes":[[1,"2"]]}])",
        R"({"kind":"draw"})",
        nested,
        "[{\"kind\":\"dr",  // truncated
        "\xFF\xFE[]",
    };
    for (const std::string& text : damaged) {
        WriteFile(store.FilePath(), text);
        EXPECT_TRUE(store.Load().empty()) << text;
        EXPECT_EQ(ReadFile(store.FilePath()), text) << "Load leaves the file as it is";
    }
    // One bad byte must not cost the ten signatures the file holds: the next save moves it aside.
    const std::string last = damaged.back();
    // The loop left its last text on disk, so this save meets a damaged file. It must keep those
    // bytes under the other name before it writes its own.
    Save({Typed("New")});
    EXPECT_EQ(ReadFile(store.FilePath().parent_path() / SignatureStore::BrokenFileName), last);
    ASSERT_EQ(store.Load().size(), 1u);
    // A readable file is simply replaced.
    Save({Typed("Newer")});
    // The copy set aside still holds the old bytes: a save over a readable file must not replace
    // it.
    EXPECT_EQ(ReadFile(store.FilePath().parent_path() / SignatureStore::BrokenFileName), last);
    EXPECT_EQ(store.Load().at(0).Text, "Newer");
}

TEST_F(SignatureStoreTest, AFileLargerThanTenPicturesReadsAsEmpty) {
    fs::create_directories(store.FilePath().parent_path());
    {
        // Seeking past the end and writing one byte gives a file of MaxFileBytes + 1 bytes without
        // building that text in memory. The inner block closes the file before Load looks at it.
        std::ofstream file(store.FilePath(), std::ios::binary);
        file << "[";
        file.seekp(static_cast<std::streamoff>(SignatureStore::MaxFileBytes));
        file << "]";
    }
    EXPECT_TRUE(store.Load().empty());
}

TEST_F(SignatureStoreTest, SavesTheFirstTenInCallOrderAndCopiesTheListAtOnce) {
    std::vector<HandSignature> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back(Typed("n" + std::to_string(i)));
    // Many overlapping saves, the longest list last: the file holds what was asked last.
    std::vector<QCoro::Task<void>> saves;
    for (int round = 0; round < 8; ++round) {
        // Round 0 saves one name, round 1 two, and so on up to round 6 with seven; round 7 saves
        // all twelve. Each result has its own length, so an older save that finished last would be
        // noticed.
        std::vector<HandSignature> list(twelve.begin(), twelve.begin() + round + 1);
        if (round == 7) list = twelve;
        saves.push_back(store.SaveAsync(list));
        // The list is emptied while the save may still be under way, so the store must have taken
        // its own copy before SaveAsync returned.
        list.clear();
    }
    twelve.clear();  // changes after the call do not reach the saves
    for (auto& save : saves) WaitFor(std::move(save));
    const auto loaded = store.Load();
    // Of the twelve names asked for last, n0 to n9 remain: the limit keeps the front of the list
    // and drops the end.
    ASSERT_EQ(loaded.size(), 10u);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(loaded[i].Text, "n" + std::to_string(i));
    for (const auto& entry : fs::directory_iterator(store.FilePath().parent_path()))
        EXPECT_FALSE(entry.path().filename().string().ends_with(".partial"));
}

TEST_F(SignatureStoreTest, AFailedSaveFaultsItsTaskAndLeavesNoPartialFile) {
    // A folder where the file should be: the replacement fails, and the task reports it.
    fs::create_directories(store.FilePath() / "occupied");
    EXPECT_ANY_THROW(Save({Typed("Lost")}));
    EXPECT_TRUE(fs::is_directory(store.FilePath() / "occupied"));
    for (const auto& entry : fs::directory_iterator(store.FilePath().parent_path()))
        EXPECT_FALSE(entry.path().filename().string().ends_with(".partial"));
    // A folder that cannot be made faults the task, not the call.
    WriteFile(root / "plain-file", "x");
    SignatureStore blocked(root / "plain-file" / "below");
    // The call stands outside the expectation, so an exception thrown here would fail the test;
    // the error has to arrive when the task is awaited.
    auto saving = blocked.SaveAsync({Typed("x")});
    EXPECT_ANY_THROW(WaitFor(std::move(saving)));
}

TEST(HandSignatureTest, PreviewGeometryScalesUniformlyFromTheTopLeftCorner) {
    HandSignature entry;
    entry.Width = 520;
    entry.Height = 180;
    // The points span 100 by 50, starting at (10, 20). The box allows 150 / 100 = 1.5 across and
    // 44 / 50 = 0.88 down, and the smaller factor is used for both, so the end lands at (88, 44).
    // The pad's 520 by 180 does not enter into the scale.
    entry.Strokes = std::vector<std::vector<double>>{{10, 20, 110, 70}};
    auto path = entry.PreviewGeometry(150, 44);
    ASSERT_TRUE(path);
    ASSERT_EQ(path->elementCount(), 2);
    EXPECT_DOUBLE_EQ(path->elementAt(0).x, 0);
    EXPECT_DOUBLE_EQ(path->elementAt(0).y, 0);
    EXPECT_DOUBLE_EQ(path->elementAt(1).x, 88);
    EXPECT_DOUBLE_EQ(path->elementAt(1).y, 44);
    EXPECT_TRUE(entry.Preview());

    // One point spans nothing in either direction, so there is no extent to divide the box by, and
    // a path must come out all the same.
    entry.Strokes = std::vector<std::vector<double>>{{5, 5}};
    path = entry.PreviewGeometry(150, 44);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->elementCount(), 1) << "a single point is a figure without a segment";

    entry.Strokes = std::vector<std::vector<double>>{{1, 2, 3}, {}};
    EXPECT_TRUE(entry.PreviewGeometry(150, 44))
        << "a trailing odd number and an empty stroke are passed over";
    entry.Width = 0;
    EXPECT_FALSE(entry.PreviewGeometry(150, 44));
    // The width is put back so that the next refusal can only come from the kind.
    entry.Width = 520;
    entry.Kind = "type";
    EXPECT_FALSE(entry.PreviewGeometry(150, 44));
    // An entry whose kind was removed is none of the three, whereas an entry read from a file
    // without a kind is a drawn one.
    entry.Kind.reset();
    EXPECT_FALSE(entry.IsDrawn() || entry.IsTyped() || entry.IsImage());

    // With an odd count the x values are one more than the y values, so code that pairs them has
    // to stop at the shorter list.
    EXPECT_EQ(HandSignature::Xs({1, 2, 3, 4, 5}), (std::vector<double>{1, 3, 5}));
    EXPECT_EQ(HandSignature::Ys({1, 2, 3, 4, 5}), (std::vector<double>{2, 4}));
    EXPECT_EQ(entry.Brush(), QColor(0x1E, 0x3A, 0x8A));
}

TEST(HandSignatureTest, ImagePreviewIsNoneForOtherKindsAndForBytesThatAreNoPicture) {
    HandSignature entry;
    // The kind is still the default, so the bytes are a good picture but the entry is not an image
    // entry.
    entry.Image = SmallPng(10, 10);
    EXPECT_TRUE(entry.ImagePreview().isNull()) << "a drawn entry";
    entry.Kind = "image";
    EXPECT_FALSE(entry.ImagePreview().isNull());
    entry.Image = std::vector<std::uint8_t>{'n', 'o', 't'};
    EXPECT_TRUE(entry.ImagePreview().isNull());
    // A header that claims more pixels than a picture mark may have is refused before decoding.
    std::vector<std::uint8_t> lying = SmallPng(10, 10);
    // In a PNG the width is at bytes 16 to 19 and the height at 20 to 23, highest byte first, so
    // 00 01 00 00 is 65536. The product is 2 to the power of 32, which would wrap to 0 in 32-bit
    // arithmetic and seem to be within a limit.
    lying[16] = 0x00, lying[17] = 0x01, lying[18] = 0x00, lying[19] = 0x00;  // width 65536
    lying[20] = 0x00, lying[21] = 0x01, lying[22] = 0x00, lying[23] = 0x00;  // height 65536
    entry.Image = lying;
    EXPECT_TRUE(entry.ImagePreview().isNull());
}

}  // namespace
}  // namespace vantle::pdfvantle
