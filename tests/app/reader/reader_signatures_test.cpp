// Hand signatures through the real worker: the marks drawn, typed and picture signatures become (their size
// on the page, an ink line of 0.85 points for the pad's full width), the three placed on a page as qpdf shows
// them, and the saved list kept to ten in "signatures.json" under the test's data root, newest first.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

#include "app/reader/reader_test_fixture.h"
#include "app/signing/signature_view_model.h"
#include "core/async.h"
#include "engine/pdf_mark.h"
#include "engine/pictures/picture_codec.h"
#include "support/run_tool.h"
#include "ui/shell/ui_text.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using pdfengine::PdfMarkKind;

// A stroke is a flat list of x, y, x, y in pad units, so {0, 0, 520, 180} is two points, the pad's
// opposite corners. The pad's size goes along as the signature's width and height.
HandSignature Drawn(std::vector<std::vector<double>> strokes) {
    HandSignature signature;
    signature.Kind = "draw";
    signature.Strokes = std::move(strokes);
    signature.Width = SignatureViewModel::PadWidth;
    signature.Height = SignatureViewModel::PadHeight;
    return signature;
}

HandSignature Typed(const std::string& name) {
    HandSignature signature;
    signature.Kind = "type";
    signature.Text = name;
    return signature;
}

HandSignature Picture(double width, double height) {
    HandSignature signature;
    signature.Kind = "image";
    // Eight by four pixels of four bytes each, hence a row length of 8 * 4. The stated width and
    // height are independent of these pixels, so a test can try any proportions, even none, with
    // one small picture.
    std::vector<std::uint8_t> pixels(8 * 4 * 4, 0x80);
    signature.Image = pdfengine::PictureCodec::EncodePng(pixels, 8, 4, 8 * 4);
    signature.Width = width;
    signature.Height = height;
    return signature;
}

class ReaderSignaturesTest : public ReaderFixture {
protected:
    PdfTabViewModel* OpenA4(ReaderPageViewModel& reader) {
        const fs::path path = dir_.Path() / "files" / "a4.pdf";
        fs::create_directories(path.parent_path());
        vantle::testing::WriteFile(path, A4Pdf());
        return Open(reader, path);
    }

    // The annotations of a PDF with the subtype, as qpdf shows them.
    static std::vector<QJsonObject> Annotations(const QString& path, const QString& subtype) {
        const std::string json = vantle::testing::RunToolChecked({"qpdf", "--json", path.toStdString()});
        // In qpdf's JSON the "qpdf" member is an array of two: a header and then the map of
        // objects, so the objects are at index 1.
        const QJsonObject objects =
            QJsonDocument::fromJson(QByteArray::fromStdString(json)).object()["qpdf"].toArray()[1].toObject();
        std::vector<QJsonObject> found;
        for (const auto& object : objects) {
            // Stream objects have "stream" in place of "value". For them this gives an empty
            // object, whose missing "/Subtype" does not match, so they need no test of their own.
            const QJsonObject value = object.toObject()["value"].toObject();
            if (value["/Subtype"].toString() == subtype) found.push_back(value);
        }
        return found;
    }

    // The create-signature dialog answers with a typed name (saved for next time).
    void AnswerWithName(const QString& name) {
        // The name is captured by value because the script runs later, when CreateSignature opens
        // the dialog and this function has returned. A dialog with another model is left
        // unanswered.
        dialogs_->dialogScript = [name](QObject* model) -> QCoro::Task<> {
            auto* dialog = qobject_cast<SignatureViewModel*>(model);
            if (dialog == nullptr) co_return;
            // Mode 1 is the typed signature. The mode and the name are set before the command
            // runs, since the command takes the dialog's state as it is then.
            dialog->SetModeIndex(1);
            dialog->SetTypedName(name);
            dialog->UseCommand()->Execute({});
            co_return;
        };
    }

    // The names in the saved file, in file order, read by python's json module.
    std::vector<std::string> SavedNames() {
        std::vector<fs::path> files;
        // The whole test folder is searched, so a second list written to another place fails the
        // count below instead of going unnoticed.
        for (const auto& entry : fs::recursive_directory_iterator(dir_.Path()))
            if (entry.path().filename() == "signatures.json") files.push_back(entry.path());
        EXPECT_EQ(files.size(), 1u);
        if (files.empty()) return {};
        EXPECT_EQ(files.front().parent_path().filename(), "pdf");
        // Python reads the file independently of the program's own JSON code. It prints one line
        // for each entry, and an entry without a text gives an empty line, so the number of names
        // is still the number of entries.
        const std::string out = vantle::testing::RunToolChecked(
            {"python3", "-c",
             "import json,sys\nfor e in json.load(open(sys.argv[1])): print(e.get('text',''))",
             files.front().string()});
        std::vector<std::string> names;
        std::size_t start = 0;
        // Takes what stands before each line break and goes on after it. "Name 2\nName 1\n" gives
        // two names and no empty third one, because nothing follows the last break.
        for (std::size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
            names.push_back(out.substr(start, end - start));
        return names;
    }
};

TEST_F(ReaderSignaturesTest, EachKindBecomesAMarkOfItsSize) {
    auto reader = StartReader();
    PdfTabViewModel* tab = OpenA4(*reader);
    ASSERT_NE(tab, nullptr);
    PdfPageViewModel* page = tab->Page(0);
    // The page's geometry has to be there first, because ToView needs it to turn page points into
    // view coordinates.
    WaitFor(tab->EnsureGeometryAsync(page));
    // Each signature with the mark's kind, width and height in points and its line width; a zoom that does
    // not change the size on the page.
    struct Case {
        const char* name;
        HandSignature signature;
        PdfMarkKind kind;
        double width;
        double height;
        double line;
    };
    // Ink is scaled to at most 170 by 64 points. The full pad gets 170 / 520, about 0.327, so it
    // is 58.8 high and its 2.6 line becomes 0.85. The 10 by 10 scribble is bound by its height, 64
    // / 10 = 6.4. The dot has no extent, counts as 1 unit and gets 64.
    const std::vector<Case> cases = {
        {"full pad", Drawn({{0, 0, 520, 180}}), PdfMarkKind::Ink, 170, 180 * 170.0 / 520, 0.85},
        {"scribble", Drawn({{100, 100, 110, 110}}), PdfMarkKind::Ink, 64, 64, 3.5},
        {"dot", Drawn({{50, 60}, {7}}), PdfMarkKind::Ink, 0.3, 0, 2.6 * 64},
        {"wide picture", Picture(600, 200), PdfMarkKind::Image, 170, 170.0 / 3, 0},
        {"tall picture", Picture(100, 300), PdfMarkKind::Image, 32, 96, 0},
        {"picture of no size", Picture(0, 0), PdfMarkKind::Image, 170, 68, 0},
    };
    for (const double zoom : {1.0, 1.5}) {
        tab->SetZoom(zoom);
        // The click is worked out anew for each zoom from the same page point, so the expected
        // position and sizes hold for both without change.
        const QPointF click = tab->ToView(*page, 100, 700);
        for (const Case& c : cases) {
            const auto mark =
                ReaderPageViewModel::SignatureMark(c.signature, *tab, *page, click.x(), click.y());
            ASSERT_TRUE(mark) << c.name;
            EXPECT_EQ(mark->Kind, c.kind) << c.name;
            // Pictures keep their proportions within 170 by 96 points: 600 by 200 gives 170 by
            // 56.7, and 100 by 300 is bound by its height and gives 32 by 96. Without a size the
            // box falls back to 170 by 68.
            if (c.kind == PdfMarkKind::Image) {
                EXPECT_NEAR(mark->Left, 100, 0.01) << c.name;
                EXPECT_NEAR(mark->Top, 700, 0.01) << c.name;
                EXPECT_NEAR(mark->BoxWidth(), c.width, 0.3) << c.name;
                EXPECT_NEAR(mark->BoxHeight(), c.height, 0.3) << c.name;
                continue;
            }
            // Starts with the limits reversed, so the first point sets all four. A mark without
            // points would keep them reversed and fail the checks.
            double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
            for (const auto& stroke : mark->Strokes) {
                for (std::size_t i = 0; i + 1 < stroke.size(); i += 2) {
                    minX = std::min(minX, stroke[i]);
                    maxX = std::max(maxX, stroke[i]);
                    minY = std::min(minY, stroke[i + 1]);
                    maxY = std::max(maxY, stroke[i + 1]);
                }
            }
            // The click is the upper left corner of the ink. Page coordinates grow upwards, so the
            // top edge is the largest y and not the smallest.
            EXPECT_NEAR(minX, 100, 0.01) << c.name;
            EXPECT_NEAR(maxY, 700, 0.01) << c.name;
            EXPECT_NEAR(maxX - minX, c.width, 0.01) << c.name;
            EXPECT_NEAR(maxY - minY, c.height, 0.01) << c.name;
            // The line grows with the ink but stays between 0.8 and 3.5 points. The dot's 2.6 * 64
            // = 166.4 is cut to 3.5, while the full pad's 0.85 passes unchanged.
            EXPECT_NEAR(mark->Width, std::clamp(c.line, 0.8, 3.5), 0.005) << c.name;
            EXPECT_EQ(mark->Color, HandSignature::DarkBlue) << c.name;
        }
    }
    // The dot keeps only its stroke of one point; strokes without a point place nothing.
    EXPECT_EQ(ReaderPageViewModel::SignatureMark(Drawn({{50, 60}, {7}}), *tab, *page, 10, 10)->Strokes.size(),
              1u);
    // A lone number is half a point and the other stroke is empty, so nothing is left to draw and
    // no mark comes back.
    EXPECT_FALSE(ReaderPageViewModel::SignatureMark(Drawn({{1}, {}}), *tab, *page, 10, 10));
    const auto typed = ReaderPageViewModel::SignatureMark(Typed("Ann Smith"), *tab, *page, 10, 10);
    ASSERT_TRUE(typed);
    EXPECT_EQ(typed->Kind, PdfMarkKind::TextBox);
    EXPECT_EQ(typed->Font, "Hand");
    EXPECT_EQ(typed->FontSize, 26);
    EndReader(reader);
}

TEST_F(ReaderSignaturesTest, DrawnTypedAndPictureSignaturesArePlacedAtTheClick) {
    auto reader = StartReader();
    PdfTabViewModel* tab = OpenA4(*reader);
    ASSERT_NE(tab, nullptr);
    tab->SetZoom(1);
    PdfPageViewModel* page = tab->Page(0);

    // A stamp that waits is dropped by a signature armed after it.
    reader->UseStamp(reader->Stamps().front());
    // Three points on the pad's diagonal, passed through the command as a QVariant in the way a
    // view would call it. The middle point lets the test check that the stroke is written whole.
    reader->UseSignatureCommand()->Execute(QVariant::fromValue(Drawn({{0, 0, 260, 90, 520, 180}})));
    EXPECT_FALSE(reader->PendingStamp());
    ASSERT_TRUE(reader->PendingSignature());
    EXPECT_EQ(reader->Tool(), MarkTool::Signature);
    EXPECT_EQ(Notifications(NotificationSeverity::Info).back()->Message(), Text("pdf.sign.place"));
    QPointF click = tab->ToView(*page, 100, 700);
    ASSERT_TRUE(WaitFor(reader->PlaceSignatureAsync(page, click.x(), click.y())));
    // An armed signature is good for one placement. Afterwards the tool returns to Select and the
    // new mark is selected.
    EXPECT_EQ(reader->Tool(), MarkTool::Select);
    EXPECT_FALSE(reader->PendingSignature());
    ASSERT_TRUE(reader->SelectedMark());
    EXPECT_EQ(reader->SelectedMark()->Kind, PdfMarkKind::Ink);

    const QString working = reader->SelectedDocument()->WorkingPath();
    const auto inks = Annotations(working, QStringLiteral("/Ink"));
    ASSERT_EQ(inks.size(), 1u);
    // The third entry of /Border is the line width. It is the 0.85 points that the full pad's
    // scale gives.
    EXPECT_NEAR(inks.front()["/Border"].toArray()[2].toDouble(), 0.85, 0.001);
    const QJsonArray line = inks.front()["/InkList"].toArray()[0].toArray();
    // Three points make six numbers, so index 4 and 5 are the last point. It lies at 100 + 170 =
    // 270 and 700 - 58.8 = 641.2, since the pad counts y downwards and the page upwards.
    ASSERT_EQ(line.size(), 6);
    EXPECT_NEAR(line[0].toDouble(), 100, 0.01);
    EXPECT_NEAR(line[1].toDouble(), 700, 0.01);
    EXPECT_NEAR(line[4].toDouble(), 270, 0.01);
    EXPECT_NEAR(line[5].toDouble(), 700 - 180 * 170.0 / 520, 0.01);

    // Each change puts a new tab in the old one's place.
    tab = reader->SelectedDocument();
    page = tab->Page(0);
    reader->UseSignature(Typed("Ann Smith"));
    click = tab->ToView(*page, 100, 500);
    ASSERT_TRUE(WaitFor(reader->PlaceSignatureAsync(page, click.x(), click.y())));
    // Text boxes are stamp annotations; the typed one is the stamp that holds the name.
    std::vector<QJsonObject> texts;
    for (const QJsonObject& stamp :
         Annotations(reader->SelectedDocument()->WorkingPath(), QStringLiteral("/Stamp")))
        if (stamp["/Contents"].toString() == QStringLiteral("u:Ann Smith")) texts.push_back(stamp);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NEAR(texts.front()["/Rect"].toArray()[0].toDouble(), 100, 0.01);
    // /Rect holds left, bottom, right and top, so index 3 is the upper edge. Typed text hangs from
    // the click just as ink does.
    EXPECT_NEAR(texts.front()["/Rect"].toArray()[3].toDouble(), 500, 0.01);

    tab = reader->SelectedDocument();
    page = tab->Page(0);
    reader->UseSignature(Picture(600, 200));
    click = tab->ToView(*page, 300, 300);
    ASSERT_TRUE(WaitFor(reader->PlaceSignatureAsync(page, click.x(), click.y())));
    ASSERT_TRUE(reader->SelectedMark());
    EXPECT_EQ(reader->SelectedMark()->Kind, PdfMarkKind::Image);
    EXPECT_NEAR(reader->SelectedMark()->BoxWidth(), 170, 0.01);
    EXPECT_NEAR(reader->SelectedMark()->BoxHeight(), 170.0 / 3, 0.01);
    EXPECT_NEAR(reader->SelectedMark()->Top, 300, 0.01);

    // Without a pending signature a click places nothing.
    EXPECT_FALSE(WaitFor(reader->PlaceSignatureAsync(page, 10, 10)));
    EndReader(reader);
}

TEST_F(ReaderSignaturesTest, TheSavedListKeepsTheTenNewest) {
    auto reader = StartReader();
    reader->LoadSignatures();
    EXPECT_FALSE(reader->HasSavedSignatures());
    // Eleven names for a list of ten: adding "Name 11" at the front pushes "Name 1" off the end,
    // which leaves "Name 11" to "Name 2".
    for (int i = 1; i <= 11; ++i) {
        AnswerWithName(QStringLiteral("Name %1").arg(i));
        WaitFor(reader->CreateSignature());
        ASSERT_TRUE(reader->PendingSignature()) << i;
        EXPECT_EQ(reader->PendingSignature()->TypedText(), QStringLiteral("Name %1").arg(i));
    }
    EXPECT_TRUE(reader->HasSavedSignatures());
    ASSERT_EQ(reader->SavedSignatures().size(), 10u);
    EXPECT_EQ(reader->SavedSignatureList().size(), 10);
    std::vector<std::string> names = SavedNames();
    ASSERT_EQ(names.size(), 10u);
    EXPECT_EQ(names.front(), "Name 11");
    EXPECT_EQ(names.back(), "Name 2");

    // Forgetting the armed signature keeps it armed; a new reader reads the shorter list.
    const HandSignature newest = reader->SavedSignatures().front();
    reader->UseSignatureCommand()->Execute(QVariant::fromValue(newest));
    // Run as an AsyncCommand so that the test can wait until the entry is gone and the file is
    // written. Execute returns without anything to wait for.
    WaitFor(qobject_cast<AsyncCommand*>(reader->ForgetSignatureCommand())
                ->ExecuteAsync(QVariant::fromValue(newest)));
    EXPECT_EQ(reader->SavedSignatures().size(), 9u);
    ASSERT_TRUE(reader->PendingSignature());
    // The pending signature is compared by its id, which shows that it is the forgotten one and
    // not the new front of the list.
    EXPECT_EQ(reader->PendingSignature()->Id, newest.Id);
    names = SavedNames();
    ASSERT_EQ(names.size(), 9u);
    EXPECT_EQ(names.front(), "Name 10");
    EndReader(reader);

    auto again = StartReader();
    again->LoadSignatures();
    EXPECT_EQ(again->SavedSignatures().size(), 9u);
    // A signature not kept for next time is armed and not saved.
    dialogs_->dialogScript = [](QObject* model) -> QCoro::Task<> {
        auto* dialog = qobject_cast<SignatureViewModel*>(model);
        dialog->SetModeIndex(1);
        dialog->SetTypedName(QStringLiteral("Once"));
        // With Remember off the signature is armed like any other, but the file keeps its nine
        // entries. There is room for a tenth, so the count would rise if it were saved.
        dialog->SetRemember(false);
        dialog->UseCommand()->Execute({});
        co_return;
    };
    WaitFor(again->CreateSignature());
    EXPECT_EQ(again->PendingSignature()->TypedText(), QStringLiteral("Once"));
    EXPECT_EQ(SavedNames().size(), 9u);
    EndReader(again);
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
