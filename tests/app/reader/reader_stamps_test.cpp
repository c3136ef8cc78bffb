// Stamps through the real worker: a ready-made word placed at a click (pdftotext finds it there), picture
// stamps scaled down once when chosen or kept as they are (qpdf shows the image and the annotation's box),
// the pictures refused before or while decoding, and a click on a turned view that keeps the stamp armed.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <fstream>

#include "app/reader/reader_test_fixture.h"
#include "core/async.h"
#include "engine/pdf_mark.h"
#include "engine/pictures/picture_codec.h"
#include "support/run_tool.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using pdfengine::PdfMarkKind;
using pdfengine::PictureCodec;

// A one-colour picture of the size as a PNG file's bytes.
std::string PngOf(int width, int height) {
    // Four bytes a pixel in the order red, green, blue, alpha. The cast on the width comes first
    // so that the whole product is computed in size_t and not in int.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 0x30;
        pixels[i + 1] = 0x80;
        pixels[i + 2] = 0xC0;
        pixels[i + 3] = 0xFF;
    }
    // The last argument is the length of one row in bytes: rows follow each other without padding,
    // so it is four times the width.
    const auto png = PictureCodec::EncodePng(pixels, width, height, static_cast<std::size_t>(width) * 4);
    return std::string(png.begin(), png.end());
}

// A PNG signature and header chunk claiming a size, with nothing after it.
std::string PngHeader(std::uint32_t width, std::uint32_t height) {
    // The type name opens the string because a PNG chunk's checksum covers the type and the data,
    // but not the length in front of them.
    std::string chunk = "IHDR";
    // PNG stores numbers with the highest byte first, so 20000 (0x4E20) becomes 00 00 4E 20.
    for (const std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) chunk += static_cast<char>((v >> shift) & 0xFF);
    // The length 5 is given because the text holds zero bytes; without it the string would end
    // after the first two. With the two sizes this completes the 13 data bytes: 8 bits a channel,
    // colour with alpha, then three zero fields.
    chunk += std::string("\x08\x06\x00\x00\x00", 5);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), static_cast<uInt>(chunk.size()));
    std::string file = "\x89PNG\r\n\x1a\n";
    // The chunk length is 13 (0x0D), which counts the data alone: 4 + 4 + 5 bytes, without the
    // type name or the checksum.
    file += std::string("\x00\x00\x00\x0d", 4) + chunk;
    // The checksum is a correct one, so the header itself is well formed and only its claimed size
    // and the lack of picture data set the file apart.
    for (int shift = 24; shift >= 0; shift -= 8) file += static_cast<char>((crc >> shift) & 0xFF);
    return file;
}

class ReaderStampsTest : public ReaderFixture {
protected:
    // Puts the bytes under the test's temporary folder and returns the path. Creating a folder
    // that exists already is no error, so a test can call this for many files.
    fs::path File(const std::string& name, const std::string& bytes) {
        const fs::path path = dir_.Path() / "files" / name;
        fs::create_directories(path.parent_path());
        vantle::testing::WriteFile(path, bytes);
        return path;
    }

    // The reader over a one-page A4 document at zoom 1.
    PdfTabViewModel* OpenA4(ReaderPageViewModel& reader) {
        // The result can be null when opening failed, so callers assert on it before using the
        // tab.
        PdfTabViewModel* tab = Open(reader, File("a4.pdf", A4Pdf()));
        if (tab != nullptr) tab->SetZoom(1);
        return tab;
    }

    // The streams with /Subtype /Image as (width, height), and the annotations' rectangles, as qpdf shows
    // them.
    struct PdfParts {
        std::vector<std::pair<int, int>> Images;
        std::vector<QJsonArray> Rects;
    };
    // Reads the saved file with a tool that shares no code with the reader, so the tests check
    // what was written and not what the view model believes. In qpdf's JSON the "qpdf" array holds
    // a header first and then the map of all objects, hence index 1.
    static PdfParts Parts(const QString& path) {
        const std::string json = vantle::testing::RunToolChecked({"qpdf", "--json", path.toStdString()});
        const QJsonObject objects =
            QJsonDocument::fromJson(QByteArray::fromStdString(json)).object()["qpdf"].toArray()[1].toObject();
        PdfParts parts;
        for (const auto& object : objects) {
            // An object has either a "stream" or a "value". Qt returns an empty object for a
            // missing key, so the wrong kind falls through both checks below without a test of its
            // own.
            const QJsonObject dict = object.toObject()["stream"].toObject()["dict"].toObject();
            if (dict["/Subtype"].toString() == QStringLiteral("/Image"))
                parts.Images.emplace_back(dict["/Width"].toInt(), dict["/Height"].toInt());
            const QJsonObject value = object.toObject()["value"].toObject();
            // Having both a subtype and a rectangle is what marks an annotation here; other
            // dictionaries, such as fonts, have a subtype but no /Rect.
            if (value.contains("/Subtype") && value.contains("/Rect"))
                parts.Rects.push_back(value["/Rect"].toArray());
        }
        return parts;
    }

    void ChoosePicture(ReaderPageViewModel& reader, const fs::path& path) {
        // The list is replaced and not extended, so each call offers the fake file dialog exactly
        // this one picture.
        dialogs_->filesToOpen = {QString::fromStdString(path.string())};
        WaitFor(reader.ChooseStampPicture());
    }
};

// Calls the static reading function directly, so neither a reader nor a worker is started. Usable
// files must come back with the right size and bytes, refused ones with a size of 0 by 0.
TEST_F(ReaderStampsTest, PicturesAreReadWithinTheirLimits) {
    // Each file with whether it is usable and the size it is carried at.
    const std::string small = PngOf(100, 400);
    std::string exactLimit = small;
    // Zero bytes after the end of the PNG make the file exactly as long as the limit, which is
    // still allowed. The picture stays 100 by 400 and keeps its padding, as its bytes are compared
    // with the whole file.
    exactLimit.resize(ReaderPageViewModel::StampPictureMaxBytes, '\0');
    // One byte more than the limit with the same picture inside, so only the length can be the
    // reason for refusing it.
    std::string overLimit = exactLimit + '\0';
    struct Case {
        std::string name;
        std::string bytes;
        bool usable;
        int width;
        int height;
        bool keepsBytes;
    };
    // 4000 by 2000 shrinks by 0.4 to 1600 by 800, while 1600 by 3 already fits and keeps its
    // bytes. The huge header claims 20000 * 10001 = 200,020,000 pixels, and the cut file has its
    // beginning but loses half of its bytes.
    const std::vector<Case> cases = {
        {"wide.png", PngOf(4000, 2000), true, 1600, 800, false},
        {"tall.png", small, true, 100, 400, true},
        {"side.png", PngOf(1600, 3), true, 1600, 3, true},
        {"limit.png", exactLimit, true, 100, 400, true},
        {"over-limit.png", overLimit, false, 0, 0, false},
        {"huge.png", PngHeader(20000, 10001), false, 0, 0, false},
        {"cut.png", small.substr(0, small.size() / 2), false, 0, 0, false},
        {"text.png", "not a picture at all", false, 0, 0, false},
    };
    for (const Case& c : cases) {
        const auto read = ReaderPageViewModel::ReadStampPicture(File(c.name, c.bytes));
        EXPECT_EQ(read.Usable, c.usable) << c.name;
        EXPECT_EQ(read.Width, c.width) << c.name;
        EXPECT_EQ(read.Height, c.height) << c.name;
        // Refused files have had their zero size checked above and carry no picture to look into.
        if (!read.Usable) continue;
        // The size is read again from the carried bytes, so the reported numbers are also held
        // against the picture that would really be placed.
        const auto size = PictureCodec::ReadSize(read.Bytes);
        ASSERT_TRUE(size) << c.name;
        EXPECT_EQ(size->Format, pdfengine::PictureFormat::Png) << c.name;
        EXPECT_EQ(size->Width, c.width) << c.name;
        EXPECT_EQ(size->Height, c.height) << c.name;
        // Pictures small enough keep the file's own bytes; larger ones become a new PNG.
        EXPECT_EQ(std::string(read.Bytes.begin(), read.Bytes.end()) == c.bytes, c.keepsBytes) << c.name;
    }
    // A path with no file behind it must give an unusable result and not an exception.
    EXPECT_FALSE(ReaderPageViewModel::ReadStampPicture(dir_.Path() / "missing.png").Usable);
}

TEST_F(ReaderStampsTest, AReadyMadeStampGoesWhereTheClickWas) {
    auto reader = StartReader();
    PdfTabViewModel* tab = OpenA4(*reader);
    ASSERT_NE(tab, nullptr);
    // A fatal check, because the entries at the front and at index 3 are used below.
    ASSERT_EQ(reader->Stamps().size(), 6u);
    const StampChoice approved = reader->Stamps().front();
    EXPECT_EQ(approved.Text(), QStringLiteral("APPROVED"));
    EXPECT_EQ(approved.Brush(), QColor(0x2E, 0x7D, 0x32));
    EXPECT_EQ(approved, StampChoice(QStringLiteral("pdf.stamp.approved"), 0xFF2E7D32u));
    // A choice also unpacks into its text key and its colour as 0xAARRGGBB, the same two values
    // the constructor above takes.
    const auto [key, color] = approved;
    EXPECT_EQ(key, QStringLiteral("pdf.stamp.approved"));
    EXPECT_EQ(color, 0xFF2E7D32u);

    // Choosing another stamp while one waits replaces it, and says so again.
    reader->UseStampCommand()->Execute(QVariant::fromValue(reader->Stamps()[3]));
    reader->UseStampCommand()->Execute(QVariant::fromValue(approved));
    EXPECT_EQ(reader->Tool(), MarkTool::Signature);
    ASSERT_TRUE(reader->PendingStamp());
    EXPECT_EQ(reader->PendingStamp()->Text, "APPROVED");
    EXPECT_EQ(reader->PendingStamp()->Color, 0xFF2E7D32u);
    EXPECT_EQ(reader->PendingStamp()->Border, 0xFF2E7D32u);
    EXPECT_TRUE(reader->PendingStamp()->Bold);
    EXPECT_EQ(reader->PendingStamp()->FontSize, 18);
    // The list runs from oldest to newest, so the last two entries belong to the two choices
    // above. At least two are asked for, since start-up or opening may add notices of their own.
    const auto notices = Notifications(NotificationSeverity::Info);
    ASSERT_GE(notices.size(), 2u);
    EXPECT_EQ(notices.back()->Title(), Text("pdf.stamp.place.title"));
    EXPECT_EQ(notices[notices.size() - 2]->Title(), Text("pdf.stamp.place.title"));

    PdfPageViewModel* page = tab->Page(0);
    // PDF points count up from the bottom left corner of the page; the click has to be given in
    // view coordinates, so the point is converted first.
    const QPointF view = tab->ToView(*page, 200, 500);
    // A placed stamp is used up: the tool returns to selecting, nothing waits any longer and the
    // new mark is the selected one.
    ASSERT_TRUE(WaitFor(reader->PlaceSignatureAsync(page, view.x(), view.y())));
    EXPECT_EQ(reader->Tool(), MarkTool::Select);
    EXPECT_FALSE(reader->PendingStamp());
    ASSERT_TRUE(reader->SelectedMark());
    EXPECT_EQ(reader->SelectedMark()->Kind, PdfMarkKind::TextBox);

    // pdftotext measures from the top edge: the word starts just right of and below the click.
    const std::string words = vantle::testing::RunToolChecked(
        {"pdftotext", "-bbox", reader->SelectedDocument()->WorkingPath().toStdString(), "-"});
    // The raw string needs its own delimiter because the pattern contains a closing bracket
    // followed by a quote, which would end a plain raw string early.
    const char* pattern =
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">APPROVED</word>)re";
    const QRegularExpression word(QString::fromLatin1(pattern));
    const auto match = word.match(QString::fromStdString(words));
    ASSERT_TRUE(match.hasMatch()) << words;
    // The page is 841.89 points high, so a click 500 above the bottom lies 341.89 below the top.
    // The word's top may then be anywhere from 341.89 up to 353.89.
    const double top = 841.89 - 500;
    EXPECT_GE(match.captured(1).toDouble(), 200);
    EXPECT_LT(match.captured(1).toDouble(), 212);
    EXPECT_GE(match.captured(2).toDouble(), top);
    EXPECT_LT(match.captured(2).toDouble(), top + 12);
    EndReader(reader);
}

TEST_F(ReaderStampsTest, PictureStampsFillAtMost180By120Points) {
    auto reader = StartReader();
    // The tab pointer is only checked and not kept, because placing the first picture replaces
    // that tab.
    ASSERT_NE(OpenA4(*reader), nullptr);
    // Each picture with its size in the file and its box on the page (points).
    struct Case {
        std::string name;
        int width;
        int height;
        int imageWidth;
        int imageHeight;
        double boxWidth;
        double boxHeight;
    };
    // The wide picture is bound by the width: 180 / 4000 * 2000 = 90. The tall one is bound by the
    // height: 120 / 400 * 100 = 30, so it is enlarged or reduced by one factor for both sides and
    // keeps its shape.
    const std::vector<Case> cases = {{"wide.png", 4000, 2000, 1600, 800, 180, 90},
                                     {"tall.png", 100, 400, 100, 400, 30, 120}};
    // The first box reaches from 800 down to 710 and the second from 600 down to 480, so the two
    // stamps neither overlap nor leave the page.
    double y = 800;
    for (const Case& c : cases) {
        const fs::path file = File(c.name, PngOf(c.width, c.height));
        ChoosePicture(*reader, file);
        ASSERT_TRUE(reader->PendingStamp()) << c.name;
        EXPECT_EQ(reader->PendingStamp()->Kind, PdfMarkKind::Image);
        // While the stamp waits, its right and top edges hold the picture's size in pixels; the
        // box in points is known only once it is placed.
        EXPECT_EQ(reader->PendingStamp()->Right, c.imageWidth);
        EXPECT_EQ(reader->PendingStamp()->Top, c.imageHeight);
        // Each change puts a new tab in the old one's place.
        PdfTabViewModel* current = reader->SelectedDocument();
        PdfPageViewModel* page = current->Page(0);
        const QPointF view = current->ToView(*page, 100, y);
        ASSERT_TRUE(WaitFor(reader->PlaceSignatureAsync(page, view.x(), view.y()))) << c.name;
        ASSERT_TRUE(reader->SelectedMark());
        // The click becomes the top left corner of the box, which then extends right and down.
        EXPECT_NEAR(reader->SelectedMark()->Left, 100, 0.01);
        EXPECT_NEAR(reader->SelectedMark()->Top, y, 0.01);
        EXPECT_NEAR(reader->SelectedMark()->BoxWidth(), c.boxWidth, 0.01);
        EXPECT_NEAR(reader->SelectedMark()->BoxHeight(), c.boxHeight, 0.01);
        y -= 200;

        // On the second round the document holds both stamps, so the checks look for one matching
        // image and one matching box instead of comparing whole lists.
        const PdfParts parts = Parts(reader->SelectedDocument()->WorkingPath());
        EXPECT_NE(std::find(parts.Images.begin(), parts.Images.end(), std::pair(c.imageWidth, c.imageHeight)),
                  parts.Images.end())
            << c.name;
        const bool boxFound =
            std::any_of(parts.Rects.begin(), parts.Rects.end(), [&](const QJsonArray& rect) {
                // A rectangle is stored as left, bottom, right, top, so the differences of entries
                // 2 and 0 and of 3 and 1 are its width and height.
                return rect.size() == 4 &&
                       std::abs(rect[2].toDouble() - rect[0].toDouble() - c.boxWidth) < 0.01 &&
                       std::abs(rect[3].toDouble() - rect[1].toDouble() - c.boxHeight) < 0.01;
            });
        EXPECT_TRUE(boxFound) << c.name;
    }
    EndReader(reader);
}

TEST_F(ReaderStampsTest, UnusablePicturesAndTurnedViewsPlaceNothing) {
    auto reader = StartReader();
    PdfTabViewModel* tab = OpenA4(*reader);
    ASSERT_NE(tab, nullptr);
    // The refused picture must leave the reader as if nothing had been chosen, with one warning as
    // the only trace.
    ChoosePicture(*reader, File("huge.png", PngHeader(20000, 10001)));
    EXPECT_EQ(reader->Tool(), MarkTool::Select);
    EXPECT_FALSE(reader->PendingStamp());
    const auto warnings = Notifications(NotificationSeverity::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings.front()->Message(), Text("pdf.stamp.picture.invalid"));

    // A quarter-turned view: nothing is placed, the stamp stays armed, the document is as it was.
    reader->UseStamp(reader->Stamps()[1]);
    reader->RotateClockwise();
    // Taken after the turn, so the comparison below covers the click alone.
    const QString before = reader->SelectedDocument()->WorkingPath();
    EXPECT_FALSE(WaitFor(reader->PlaceSignatureAsync(tab->Page(0), 50, 50)));
    EXPECT_TRUE(reader->PendingStamp());
    EXPECT_EQ(reader->Tool(), MarkTool::Signature);
    EXPECT_EQ(reader->SelectedDocument()->WorkingPath(), before);
    // Any other tool forgets it.
    reader->SetTool(MarkTool::Pen);
    EXPECT_FALSE(reader->PendingStamp());
    EndReader(reader);
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
