// The page edit settings: their defaults, the tool flags and titles, the two stamp positions, the token and
// preset commands, the texts that follow the UI language, and the edit records (or refusals) they make for a
// list of target pages.
#include "app/editing/page_edit_options.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QSignalSpy>
#include <cmath>
#include <functional>
#include <limits>

#include "app/ocr/ocr_test_support.h"

namespace vantle::pdfvantle {
namespace {

using pdfengine::PdfCropEdit;
using pdfengine::PdfPageEdit;
using pdfengine::PdfPageSize;
using pdfengine::PdfResizeEdit;
using pdfengine::PdfTextStampEdit;
using pdfengine::StampPosition;
using testing::ProductTexts;

// Sizes are in points, 72 to the inch, while the settings are in millimetres: 210 mm is 210 * 72 /
// 25.4 = 595.28.
constexpr PdfPageSize A4{595.28, 841.89};
constexpr PdfPageSize A4Landscape{841.89, 595.28};
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The index counts from zero, as in the edit records, while refusals count pages from one: index 3
// is reported as page 4.
PageTarget Target(int index, PdfPageSize size = A4, std::optional<QString> file = {}) {
    return PageTarget{index, size, std::move(file)};
}

// Rounding keeps the expected lines short enough to write by hand: 5 mm is 14.1732 points and
// prints as 14.17.
QString Number(double value) {
    return QString::number(value, 'f', 2);
}

// The edit must carry a page list. Repeats are printed as they stand, so "[0,0]" shows that a page
// targeted twice was kept twice.
QString Pages(const PdfPageEdit& edit) {
    QStringList pages;
    for (const int page : *edit.Pages()) pages.append(QString::number(page));
    return QLatin1Char('[') + pages.join(QLatin1Char(',')) + QLatin1Char(']');
}

// One line per record, lengths to two decimals; the date is checked on its own.
QString Describe(const PdfPageEdit& edit) {
    if (const auto* crop = dynamic_cast<const PdfCropEdit*>(&edit)) {
        // An automatic crop prints its padding alone, so the cases do not compare its margin
        // fields.
        if (crop->Auto) return QStringLiteral("crop %1 auto %2").arg(Pages(edit), Number(crop->Padding));
        return QStringLiteral("crop %1 %2 %3 %4 %5 pad %6")
            .arg(Pages(edit), Number(crop->Left), Number(crop->Top), Number(crop->Right), Number(crop->Bottom),
                 Number(crop->Padding));
    }
    if (const auto* resize = dynamic_cast<const PdfResizeEdit*>(&edit))
        return QStringLiteral("resize %1 %2x%3").arg(Pages(edit), Number(resize->Width), Number(resize->Height));
    // The reference cast throws std::bad_cast for any other kind of edit, so a new kind fails the
    // test here instead of being printed as a stamp.
    const auto& stamp = dynamic_cast<const PdfTextStampEdit&>(edit);
    // Each arg call fills the lowest markers still open, so the calls must stay in the order of %1
    // to %10. The colour is padded to six hex digits to keep its leading zeros.
    return QStringLiteral("stamp %1 '%2' at %3 size %4 colour %5 opacity %6 margin %7 turn %8 from %9 file '%10'")
        .arg(Pages(edit), QString::fromStdString(stamp.Template))
        .arg(static_cast<int>(stamp.Position))
        .arg(Number(stamp.FontSize))
        .arg(stamp.Color, 6, 16, QLatin1Char('0'))
        .arg(Number(stamp.Opacity), Number(stamp.Margin), Number(stamp.Rotation))
        .arg(stamp.StartNumber)
        .arg(QString::fromStdString(stamp.FileName));
}

// Runs a table of cases, each on a fresh PageEditOptions, so no setting leaks from one case to the
// next. A case expects either a list of described records or the message of a refusal; a non-empty
// refusal decides which of the two is checked.
TEST(PageEditOptions, BuildEditsTurnsTheSettingsIntoRecordsOrRefusals) {
    // The texts must be in place before an instance is made, because the default watermark text is
    // taken from the language at construction.
    ProductTexts texts{"en"};
    const QString failed = QStringLiteral("Could not change the pages");
    struct Case {
        const char* name;
        std::function<void(PageEditOptions&)> settings;
        std::vector<PageTarget> targets;
        QStringList records;
        QString refusal;
    };
    // Top and bottom are left at their default of 10 mm, which is the 28.35 in the second and
    // fourth place of each expected margin crop. The inner lambda copies its values because it
    // runs later, in the loop, when these parameters are gone.
    const auto crop = [](double left, double right) {
        return [=](PageEditOptions& o) {
            o.SetCropAuto(false);
            o.SetCropLeft(left);
            o.SetCropRight(right);
        };
    };
    // Tool 1 is resize and paper 5 is the last entry, "Custom"; with any other paper the two
    // lengths would not decide the size.
    const auto paper = [](std::optional<double> width, std::optional<double> height) {
        return [=](PageEditOptions& o) {
            o.SetToolIndex(1);
            o.SetPaperIndex(5);
            o.SetPaperWidth(width);
            o.SetPaperHeight(height);
        };
    };
    // Sets the page numbers tool and leaves position, size and margin alone, so these cases share
    // "at 5 size 10.00" and a margin of 28.35, the default 10 mm.
    const auto numbers = [](const char* text, std::optional<double> start) {
        return [=](PageEditOptions& o) {
            o.SetToolIndex(2);
            o.SetNumbersTemplate(QString::fromUtf8(text));
            o.SetNumbersStart(start);
        };
    };
    // The limits sit close to the values tried. Margins of 105 mm on both sides take 595.276 of
    // A4's 595.28 points and are refused although a sliver remains, while 100 mm each take 566.93
    // and leave 28.35. Paper 13 mm wide passes and 12 mm does not. Resizing groups pages by
    // resulting size even when they are not neighbours, as in [0,2] and [1], and a square page
    // counts as upright. A margin crop shows pad 12.00, not 14.17, so the padding setting is not
    // carried into it.
    const std::vector<Case> cases = {
        {"no targets, even with an empty text", [](PageEditOptions& o) { o.SetToolIndex(2), o.SetNumbersTemplate({}); },
         {}, {}, "There are no pages to change."},
        {"automatic crop is never refused", [](PageEditOptions&) {}, {Target(0, {5, 5}), Target(2)},
         {"crop [0,2] auto 14.17"}, {}},
        {"margins of 105 mm leave nothing of an A4 page", crop(105, 105), {Target(0), Target(3)}, {},
         "The margins are larger than page 1."},
        {"the first page too small is named", crop(100, 100), {Target(0), Target(3, {400, 842})}, {},
         "The margins are larger than page 4."},
        {"margins of 100 mm leave 28.35 points", crop(100, 100), {Target(1)},
         {"crop [1] 283.46 28.35 283.46 28.35 pad 12.00"}, {}},
        {"a NaN margin counts as none", crop(NaN, 10), {Target(0, {60, 842})},
         {"crop [0] 0.00 28.35 28.35 28.35 pad 12.00"}, {}},
        {"negative margins count as none", crop(-50, -50), {Target(0, {20, 842})},
         {"crop [0] 0.00 28.35 0.00 28.35 pad 12.00"}, {}},
        {"custom paper 12 mm wide", paper(12, 100), {Target(0)}, {}, "Choose a paper size between 13 mm and 5 m."},
        {"custom paper 13 mm wide", paper(13, 100), {Target(0)}, {"resize [0] 36.85x283.46"}, {}},
        {"custom paper with an empty width", paper(std::nullopt, 100), {Target(0)}, {},
         "Choose a paper size between 13 mm and 5 m."},
        {"custom paper over 5 m", paper(100, 5081), {Target(0)}, {}, "Choose a paper size between 13 mm and 5 m."},
        {"a negative paper index names no paper", [](PageEditOptions& o) { o.SetToolIndex(1), o.SetPaperIndex(-1); },
         {Target(0)}, {}, "Choose a paper size between 13 mm and 5 m."},
        {"A4 keeping each page's orientation", [](PageEditOptions& o) { o.SetToolIndex(1); },
         {Target(0), Target(1, A4Landscape), Target(2)}, {"resize [0,2] 595.28x841.89", "resize [1] 841.89x595.28"},
         {}},
        {"only upright pages give one record", [](PageEditOptions& o) { o.SetToolIndex(1); },
         {Target(0), Target(2, {500, 500})}, {"resize [0,2] 595.28x841.89"}, {}},
        {"landscape Letter without keeping orientation",
         [](PageEditOptions& o) { o.SetToolIndex(1), o.SetPaperIndex(1), o.SetKeepOrientation(false); },
         {Target(0, A4Landscape), Target(0)}, {"resize [0,0] 612.00x792.00"}, {}},
        {"page numbers over targets 4, 5, 9", numbers("{n} / {total}", 1), {Target(4), Target(5), Target(9)},
         {"stamp [4,5,9] '{n} / {total}' at 5 size 10.00 colour 222222 opacity 1.00 margin 28.35 turn 0.00 from 1 "
          "file ''"},
         {}},
        {"a start of 2.9 gives 2", numbers("{n}", 2.9), {Target(0)},
         {"stamp [0] '{n}' at 5 size 10.00 colour 222222 opacity 1.00 margin 28.35 turn 0.00 from 2 file ''"}, {}},
        {"a start of -3 gives -3", numbers("{n}", -3), {Target(0)},
         {"stamp [0] '{n}' at 5 size 10.00 colour 222222 opacity 1.00 margin 28.35 turn 0.00 from -3 file ''"}, {}},
        {"a start of 5,000,000 gives 1,000,000", numbers("{n}", 5000000), {Target(0)},
         {"stamp [0] '{n}' at 5 size 10.00 colour 222222 opacity 1.00 margin 28.35 turn 0.00 from 1000000 file ''"},
         {}},
        {"an empty start gives 1", numbers("{n}", std::nullopt), {Target(0)},
         {"stamp [0] '{n}' at 5 size 10.00 colour 222222 opacity 1.00 margin 28.35 turn 0.00 from 1 file ''"}, {}},
        {"the text is sent trimmed", numbers("  Page {n}\t ", 1), {Target(0)},
         {"stamp [0] 'Page {n}' at 5 size 10.00 colour 222222 opacity 1.00 margin 28.35 turn 0.00 from 1 file ''"},
         {}},
        {"a text of spaces only", numbers("   ", 1), {Target(0)}, {}, "Enter the text to add."},
        {"a header with {file} gives one record per run of a file",
         [](PageEditOptions& o) {
             // The file name is stored once per record, so a change of file starts a new one, and
             // a.pdf coming back after b.pdf does not rejoin its first record. The start number
             // moves on by the pages already covered: 7 for two pages, then 7 + 2 = 9, then 10.
             o.SetToolIndex(3), o.SetHeaderTemplate(QStringLiteral("{file} {date}")), o.SetNumbersStart(7);
             // The size is cut to 400 points, and an empty margin box means 0 rather than the
             // default 10 mm.
             o.SetAtBottomRight(true), o.SetStampFontSize(500), o.SetStampMargin(std::nullopt);
         },
         {Target(0, A4, "a.pdf"), Target(1, A4, "a.pdf"), Target(5, A4, "b.pdf"), Target(2, A4, "a.pdf")},
         {"stamp [0,1] '{file} {date}' at 6 size 400.00 colour 222222 opacity 1.00 margin 0.00 turn 0.00 from 7 "
          "file 'a.pdf'",
          "stamp [5] '{file} {date}' at 6 size 400.00 colour 222222 opacity 1.00 margin 0.00 turn 0.00 from 9 "
          "file 'b.pdf'",
          "stamp [2] '{file} {date}' at 6 size 400.00 colour 222222 opacity 1.00 margin 0.00 turn 0.00 from 10 "
          "file 'a.pdf'"},
         {}},
        {"a page of no file counts as a file of its own",
         [](PageEditOptions& o) { o.SetToolIndex(3); }, {Target(0, A4, "a.pdf"), Target(1)},
         {"stamp [0] '{file}' at 0 size 10.00 colour 222222 opacity 1.00 margin 28.35 turn 0.00 from 1 file 'a.pdf'",
          "stamp [1] '{file}' at 0 size 10.00 colour 222222 opacity 1.00 margin 28.35 turn 0.00 from 2 file ''"},
         {}},
        {"without {file} the file names are left out",
         [](PageEditOptions& o) { o.SetToolIndex(3), o.SetHeaderTemplate(QStringLiteral("{n}")); },
         {Target(0, A4, "a.pdf"), Target(1, A4, "b.pdf")},
         {"stamp [0,1] '{n}' at 0 size 10.00 colour 222222 opacity 1.00 margin 28.35 turn 0.00 from 1 file ''"}, {}},
        {"the default watermark, tool index 7", [](PageEditOptions& o) { o.SetToolIndex(7); }, {Target(0)},
         {"stamp [0] 'CONFIDENTIAL' at 3 size 60.00 colour d32f2f opacity 0.30 margin 0.00 turn 45.00 from 1 file ''"},
         {}},
        {"watermark opacity 2, indexes out of range, empty size",
         [](PageEditOptions& o) {
             // Opacity is a percentage with a floor, so 2 becomes 0.05 and not 0.02. The
             // out-of-range indexes still give a record, with 90 degrees and 6b6b6b instead of the
             // default 45 and d32f2f.
             o.SetToolIndex(4), o.SetWatermarkOpacity(2), o.SetWatermarkAngleIndex(9), o.SetWatermarkColorIndex(-4);
             // Unlike an empty margin, an empty size cannot count as zero; it falls back to the
             // default of 60, as NaN does in the next case.
             o.SetWatermarkFontSize(std::nullopt);
         },
         {Target(0)},
         {"stamp [0] 'CONFIDENTIAL' at 3 size 60.00 colour 6b6b6b opacity 0.05 margin 0.00 turn 90.00 from 1 file ''"},
         {}},
        {"watermark opacity 100, size NaN",
         [](PageEditOptions& o) { o.SetToolIndex(4), o.SetWatermarkOpacity(100), o.SetWatermarkFontSize(NaN); },
         {Target(0)},
         {"stamp [0] 'CONFIDENTIAL' at 3 size 60.00 colour d32f2f opacity 1.00 margin 0.00 turn 45.00 from 1 file ''"},
         {}},
    };
    // Stamp records carry the date as a field of their own, whether or not the template has
    // {date}, so it is compared here and kept out of the fixed expected lines.
    const std::string today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    for (const Case& c : cases) {
        PageEditOptions options;
        c.settings(options);
        const PageEditResult result = options.BuildEdits(c.targets);
        // Comparing the two flags for inequality demands exactly one of them: a result with both
        // edits and a problem fails, and so does one with neither.
        EXPECT_NE(result.Edits.has_value(), result.Problem.has_value()) << c.name;
        if (!c.refusal.isEmpty()) {
            // Comparing the optional with a plain value is fine when it is empty: it counts as
            // unequal and the case fails without a dereference.
            EXPECT_EQ(result.Problem, (EditProblem{failed, c.refusal})) << c.name;
            continue;
        }
        // An assertion, not an expectation, because the loop below dereferences the optional. It
        // ends the whole test, so later cases do not run.
        ASSERT_TRUE(result.Edits) << c.name;
        QStringList records;
        for (const auto& edit : *result.Edits) {
            records.append(Describe(*edit));
            if (const auto* stamp = dynamic_cast<const PdfTextStampEdit*>(edit.get())) {
                EXPECT_EQ(stamp->Date, today) << c.name;
            }
        }
        // The lists are compared whole, which checks the number and order of the records as well
        // as their contents.
        EXPECT_EQ(records, c.records) << c.name;
    }
}

// Checks a new instance before anything is set. The lengths here are in millimetres and the
// opacity in percent, unlike the points and fractions of the records: a padding of 5.0 here is
// 14.17 there.
TEST(PageEditOptions, ANewInstanceHasTheDefaults) {
    ProductTexts texts{"en"};
    PageEditOptions o;
    EXPECT_TRUE(o.IsCropTool());
    EXPECT_TRUE(o.CropAuto());
    EXPECT_FALSE(o.CropMargins());
    EXPECT_EQ(o.ScopeIndex(), 0);
    EXPECT_FALSE(o.IsRangeScope());
    EXPECT_FALSE(o.ShowScopeChoice());
    EXPECT_TRUE(o.HasScopeText());
    EXPECT_TRUE(o.IsIdle());
    EXPECT_EQ(o.ApplyCommand(), nullptr);
    EXPECT_EQ(o.CropPadding(), 5.0);
    EXPECT_EQ(o.CropLeft(), 10.0);
    EXPECT_EQ(o.CropBottom(), 10.0);
    EXPECT_EQ(o.PaperIndex(), 0);
    EXPECT_FALSE(o.IsCustomPaper());
    EXPECT_EQ(o.PaperWidth(), 210.0);
    EXPECT_EQ(o.PaperHeight(), 297.0);
    EXPECT_TRUE(o.KeepOrientation());
    EXPECT_EQ(o.NumbersTemplate(), QStringLiteral("{n} / {total}"));
    EXPECT_EQ(o.NumbersStart(), 1.0);
    EXPECT_EQ(o.HeaderTemplate(), QStringLiteral("{file}"));
    EXPECT_EQ(o.WatermarkText(), QStringLiteral("CONFIDENTIAL"));
    EXPECT_EQ(o.StampFontSize(), 10.0);
    EXPECT_EQ(o.WatermarkFontSize(), 60.0);
    EXPECT_EQ(o.WatermarkOpacity(), 30.0);
    // Compares the value the index picks, not the index, so entries may move within the list as
    // long as the default still means 45 degrees.
    EXPECT_EQ(PageEditOptions::WatermarkAngles[static_cast<std::size_t>(o.WatermarkAngleIndex())], 45.0);
    EXPECT_EQ(PageEditOptions::WatermarkColors[static_cast<std::size_t>(o.WatermarkColorIndex())], 0xD32F2Fu);
    // Numbers at bottom centre, the header at top left.
    o.SetToolIndex(2);
    EXPECT_TRUE(o.AtBottomCenter());
    o.SetToolIndex(3);
    EXPECT_TRUE(o.AtTopLeft());
    EXPECT_EQ(o.ToolTitle(), QStringLiteral("Header & footer"));

    // The later ProductTexts takes over while the English one is still alive, and an instance made
    // after it starts with the German word.
    ProductTexts german{"de"};
    EXPECT_EQ(PageEditOptions().WatermarkText(), QStringLiteral("VERTRAULICH"));
}

// An index beyond either end is clamped: 7 becomes the last tool, watermark, and -1 the first,
// crop.
TEST(PageEditOptions, ToolIndexOutsideTheListSelectsTheNearestTool) {
    ProductTexts texts{"en"};
    PageEditOptions o;
    // The last two flags cover groups of tools. The watermark is a stamp tool without a choice of
    // position; page numbers are both a stamp and a position tool.
    const auto flags = [&o] {
        return std::vector<bool>{o.IsCropTool(), o.IsResizeTool(), o.IsNumbersTool(), o.IsHeaderTool(),
                                 o.IsWatermarkTool(), o.IsStampTool(), o.IsPositionTool()};
    };
    QSignalSpy tool(&o, &PageEditOptions::toolIndexChanged);
    QSignalSpy title(&o, &PageEditOptions::toolTitleChanged);
    QSignalSpy positions(&o, &PageEditOptions::positionsChanged);
    o.SetToolIndex(7);
    EXPECT_EQ(o.Tool(), PageTool::Watermark);
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, false, false, true, true, false}));
    EXPECT_EQ(o.ToolTitle(), QStringLiteral("Watermark"));
    // The clamped index is what gets compared: 7 gives watermark again, which is already selected,
    // so none of the three signals is sent a second time.
    o.SetToolIndex(7);
    EXPECT_EQ(tool.count(), 1);
    EXPECT_EQ(title.count(), 1);
    EXPECT_EQ(positions.count(), 1);
    o.SetToolIndex(-1);
    EXPECT_EQ(o.Tool(), PageTool::Crop);
    EXPECT_EQ(flags(), (std::vector<bool>{true, false, false, false, false, false, false}));
    EXPECT_EQ(o.ToolTitle(), QStringLiteral("Crop"));
    o.SetToolIndex(2);
    EXPECT_EQ(flags(), (std::vector<bool>{false, false, true, false, false, true, true}));
    // TitleKey takes the enum directly, without the clamping of SetToolIndex, and must itself cope
    // with a value outside the enum; 12 gets the watermark's key. EXPECT_STREQ compares the
    // characters, not the pointers.
    EXPECT_STREQ(PageEditOptions::TitleKey(static_cast<PageTool>(12)), "pdf.edit.watermark");
}

// The position flags read and write the place of the tool on show. Switching back and forth shows
// that page numbers stay at top right while the header moves to bottom left.
TEST(PageEditOptions, NumbersAndHeaderKeepTheirOwnPositions) {
    ProductTexts texts{"en"};
    PageEditOptions o;
    o.SetToolIndex(2);
    o.SetAtTopRight(true);
    EXPECT_EQ(o.GetStampPosition(), StampPosition::TopRight);
    o.SetToolIndex(3);
    EXPECT_TRUE(o.AtTopLeft());
    o.SetAtBottomLeft(true);
    o.SetToolIndex(2);
    EXPECT_TRUE(o.AtTopRight());
    o.SetToolIndex(3);
    EXPECT_TRUE(o.AtBottomLeft());

    QSignalSpy positions(&o, &PageEditOptions::positionsChanged);
    // The header is on show at bottom left. Setting a place to false does nothing, and choosing
    // the current place again is no change, so a place is left only by choosing another.
    o.SetAtTopRight(false);
    o.SetAtBottomLeft(true);
    EXPECT_EQ(positions.count(), 0);
    EXPECT_TRUE(o.AtBottomLeft());
    // The crop tool on show edits the page numbers' position.
    o.SetToolIndex(0);
    o.SetAtTopCenter(true);
    o.SetToolIndex(2);
    EXPECT_TRUE(o.AtTopCenter());
}

// A token goes to the end of the text of the tool on show, with a space put before it only where
// one is needed: "Page" gains a space, "Report " already ends in one, and an empty text gets none.
TEST(PageEditOptions, TokensAndPresetsEditTheTextOnShow) {
    ProductTexts texts{"en"};
    PageEditOptions o;
    o.SetToolIndex(2);
    o.SetNumbersTemplate(QStringLiteral("Page"));
    o.InsertTokenCommand()->Execute(QStringLiteral("{date}"));
    EXPECT_EQ(o.NumbersTemplate(), QStringLiteral("Page {date}"));
    o.SetToolIndex(3);
    o.SetHeaderTemplate(QStringLiteral("Report "));
    o.InsertToken(QStringLiteral("{n}"));
    EXPECT_EQ(o.HeaderTemplate(), QStringLiteral("Report {n}"));
    o.SetToolIndex(4);
    o.SetWatermarkText({});
    o.InsertToken(QStringLiteral("{file}"));
    EXPECT_EQ(o.WatermarkText(), QStringLiteral("{file}"));
    // Crop and resize have no text of their own, so the token must be dropped; the three checks
    // after the loop show that it did not land in another tool's text.
    for (const int tool : {0, 1}) {
        o.SetToolIndex(tool);
        o.InsertToken(QStringLiteral("{total}"));
    }
    EXPECT_EQ(o.NumbersTemplate(), QStringLiteral("Page {date}"));
    EXPECT_EQ(o.HeaderTemplate(), QStringLiteral("Report {n}"));
    EXPECT_EQ(o.WatermarkText(), QStringLiteral("{file}"));

    // Presets replace the page numbers' text whatever the tool on show; names are compared exactly.
    const std::vector<std::pair<QString, QString>> presets = {
        {"word", "Page {n}"}, {"Word", "{n}"}, {"dash", QStringLiteral("\u2013 {n} \u2013")},
        {"total", "{n} / {total}"}, {"plain", "{n}"}, {"", "{n}"}};
    // The resize tool is still selected here. "Word" follows "word" so that the fallback to "{n}"
    // is seen to replace "Page {n}", where an ignored name would leave it standing.
    for (const auto& [preset, expected] : presets) {
        o.NumbersPresetCommand()->Execute(preset);
        EXPECT_EQ(o.NumbersTemplate(), expected) << preset.toStdString();
    }
    // Repeated calls must return the same command object, not a new one each time.
    EXPECT_EQ(o.InsertTokenCommand(), o.InsertTokenCommand());
    EXPECT_TRUE(o.NumbersPresetCommand()->CanExecute());
}

// An instance does not take up a new language by itself: its holder calls RaiseTexts after the
// switch, and the titles and paper names are then read again.
TEST(PageEditOptions, PapersAndTextsFollowTheLanguageOnlyWhenRaised) {
    auto english = std::make_unique<ProductTexts>("en");
    PageEditOptions o;
    o.SetPaperIndex(5);
    EXPECT_TRUE(o.IsCustomPaper());
    o.SetPaperIndex(4);
    EXPECT_FALSE(o.IsCustomPaper());
    EXPECT_EQ(o.PaperNames(), (QStringList{"A4", "Letter", "Legal", "A3", "A5", "Custom"}));

    // The spies start before the language switch, so a count of one covers the switch and
    // RaiseTexts together.
    QSignalSpy title(&o, &PageEditOptions::toolTitleChanged);
    QSignalSpy papers(&o, &PageEditOptions::paperNamesChanged);
    QSignalSpy watermark(&o, &PageEditOptions::watermarkTextChanged);
    ProductTexts german{"de"};
    o.RaiseTexts();
    EXPECT_EQ(title.count(), 1);
    EXPECT_EQ(papers.count(), 1);
    EXPECT_EQ(o.ToolTitle(), QStringLiteral("Zuschneiden"));
    EXPECT_EQ(o.PaperNames().last(), QStringLiteral("Benutzerdefiniert"));
    // The watermark text is a setting the user may have edited, so a language switch leaves it
    // alone and sends no signal for it. Its language is fixed when the instance is made.
    EXPECT_EQ(o.WatermarkText(), QStringLiteral("CONFIDENTIAL"));
    EXPECT_EQ(watermark.count(), 0);
}

// Each optional number has two setters over one value: a typed one, and a QVariant one in which an
// invalid variant stands for the empty box.
TEST(PageEditOptions, OptionalNumbersKeepDecimalsAndTellOnlyChanges) {
    ProductTexts texts{"en"};
    PageEditOptions o;
    QSignalSpy left(&o, &PageEditOptions::cropLeftChanged);
    o.SetCropLeftValue(2.5);
    EXPECT_EQ(o.CropLeft(), 2.5);
    EXPECT_EQ(o.CropLeftValue(), QVariant(2.5));
    // The same number through the other setter is no change, so the count stays at one.
    o.SetCropLeft(2.5);
    EXPECT_EQ(left.count(), 1);
    // An empty box is none, distinct from zero; a non-finite number is none too.
    o.SetCropLeftValue(QVariant());
    EXPECT_EQ(o.CropLeft(), std::nullopt);
    EXPECT_FALSE(o.CropLeftValue().isValid());
    // Infinity is turned into none before the comparison. The value is already none, so the count
    // stays at the two signals from 2.5 and from the emptied box.
    o.SetCropLeft(std::numeric_limits<double>::infinity());
    EXPECT_EQ(left.count(), 2);
    o.SetCropLeft(0);
    EXPECT_EQ(o.CropLeft(), 0.0);
    EXPECT_EQ(left.count(), 3);

    QSignalSpy scope(&o, &PageEditOptions::scopeIndexChanged);
    QSignalSpy busy(&o, &PageEditOptions::isBusyChanged);
    QSignalSpy crop(&o, &PageEditOptions::cropAutoChanged);
    o.SetScopeIndex(2);
    o.SetScopeIndex(2);
    EXPECT_TRUE(o.IsRangeScope());
    o.SetIsBusy(true);
    EXPECT_FALSE(o.IsIdle());
    // CropMargins is the opposite of CropAuto, not a second setting. Turning it on turns CropAuto
    // off and sends cropAutoChanged once; the repeat below sends nothing.
    o.SetCropMargins(true);
    EXPECT_FALSE(o.CropAuto());
    o.SetCropMargins(true);
    EXPECT_EQ(scope.count(), 1);
    EXPECT_EQ(busy.count(), 1);
    EXPECT_EQ(crop.count(), 1);

    // 25.4 mm is one inch, hence 72 points. NaN gives 0 here, which is why a NaN margin counts as
    // none in the crop cases.
    EXPECT_DOUBLE_EQ(PageEditOptions::Mm(25.4), 72.0);
    EXPECT_EQ(PageEditOptions::Mm(NaN), 0.0);
    // The first argument is the fallback and the second the size asked for: 2 is raised to the
    // minimum of 4, and NaN gives the fallback of 60.
    EXPECT_EQ(PageEditOptions::Pt(10, 2), 4.0);
    EXPECT_EQ(PageEditOptions::Pt(60, NaN), 60.0);
}

TEST(PageEditOptions, ValueRecordsCompareAndPrintTheirMembers) {
    EXPECT_EQ(Target(1, A4, "a.pdf"), Target(1, {595.28, 841.89}, "a.pdf"));
    // File names are compared with case, so a.pdf and A.pdf count as two files.
    EXPECT_NE(Target(1, A4, "a.pdf"), Target(1, A4, "A.pdf"));
    EXPECT_NE(Target(1, A4), Target(1, A4, ""));
    EXPECT_TRUE(Target(3, A4, "x.pdf").ToString().contains(QStringLiteral("x.pdf")));
    EXPECT_EQ((EditProblem{"T", "M"}).ToString(), QStringLiteral("EditProblem { Title = T, Message = M }"));
    std::vector<std::int32_t> pages;
    // An open end runs to the last page, and the typed numbers count from one while the result
    // counts from zero: "2-" of 5 pages is pages 2 to 5, stored as 1 to 4.
    EXPECT_TRUE(PageEditOptions::TryParseRange(QStringLiteral("2-"), 5, pages));
    EXPECT_EQ(pages, (std::vector<std::int32_t>{1, 2, 3, 4}));
    // A page beyond the end makes the parse fail; it is not pulled back to page 3.
    EXPECT_FALSE(PageEditOptions::TryParseRange(QStringLiteral("9"), 3, pages));
}

}  // namespace
}  // namespace vantle::pdfvantle
