// The export-images dialog's model without a window: the request for each choice (defaults, formats,
// resolutions, quality cut or emptied, scopes and ranges), the range problem and the export command.
#include "app/security/export_images_view_model.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/ocr/ocr_test_support.h"

namespace vantle::pdfvantle {
namespace {

using pdfengine::PdfImageExportRequest;
using pdfengine::PdfImageFormat;
using testing::ProductTexts;

// The expected page lists count from 0, and an empty list stands for every page. That is why a
// range that cannot be read and a scope index beyond the last both expect {}.
TEST(ExportImagesViewModel, RequestFollowsEachChoice) {
    ProductTexts texts("en");
    struct Case {
        const char* name;
        int format, resolution;
        std::optional<double> quality;
        int scope;
        const char* range;
        PdfImageExportRequest expected;
    };
    const Case cases[] = {
        {"defaults", 0, 1, 90.0, 0, "", {{}, PdfImageFormat::Png, 150, 90}},
        {"jpeg at 72", 1, 0, 75.0, 0, "", {{}, PdfImageFormat::Jpeg, 72, 75}},
        {"webp at 600", 2, 3, 40.0, 0, "", {{}, PdfImageFormat::WebP, 600, 40}},
        {"tiff at 300 keeps the quality", 3, 2, 55.0, 0, "", {{}, PdfImageFormat::Tiff, 300, 55}},
        {"indices outside are clamped", 9, -4, 90.0, 0, "", {{}, PdfImageFormat::Tiff, 72, 90}},
        {"negative indices", -1, 7, 90.0, 0, "", {{}, PdfImageFormat::Png, 600, 90}},
        {"emptied quality", 1, 1, std::nullopt, 0, "", {{}, PdfImageFormat::Jpeg, 150, 90}},
        {"fractional quality is cut", 1, 1, 85.9, 0, "", {{}, PdfImageFormat::Jpeg, 150, 85}},
        {"negative fraction toward zero", 1, 1, -2.7, 0, "", {{}, PdfImageFormat::Jpeg, 150, -2}},
        {"a quality far beyond int", 1, 1, 1e30, 0, "", {{}, PdfImageFormat::Jpeg, 150, 2147483647}},
        {"current page", 0, 1, 90.0, 1, "", {{4}, PdfImageFormat::Png, 150, 90}},
        {"range", 0, 1, 90.0, 2, "2-4", {{1, 2, 3}, PdfImageFormat::Png, 150, 90}},
        {"open range", 0, 1, 90.0, 2, "8-", {{7, 8, 9}, PdfImageFormat::Png, 150, 90}},
        {"overlaps once, ascending", 0, 1, 90.0, 2, "2, 1-3", {{0, 1, 2}, PdfImageFormat::Png, 150, 90}},
        {"bad range: every page", 0, 1, 90.0, 2, "0-2", {{}, PdfImageFormat::Png, 150, 90}},
        {"scope beyond: every page", 0, 1, 90.0, 5, "2", {{}, PdfImageFormat::Png, 150, 90}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ten pages with page 5 current, so the current-page scope gives {4}, and the open range
        // "8-" runs to the last page as {7, 8, 9}.
        ExportImagesViewModel vm(10, 5);
        // Indices beyond either end are taken without complaint and land on the nearest entry in
        // the request: format 9 becomes Tiff and resolution −4 becomes 72.
        vm.SetFormatIndex(c.format);
        vm.SetResolutionIndex(c.resolution);
        // The request cuts the fraction toward zero (85.9 gives 85, −2.7 gives −2) and falls back
        // to 90 when the box is empty. 1e30 must end at the largest int, because a plain cast of a
        // double outside int's range is undefined in C++.
        vm.SetQuality(c.quality);
        vm.SetScopeIndex(c.scope);
        vm.SetRangeText(QString::fromUtf8(c.range));
        EXPECT_EQ(vm.Request(), c.expected);
    }
    // The resolution index picks from this table, so its order is part of the contract: index 2
    // must stay 300.
    EXPECT_EQ(ExportImagesViewModel::Resolutions, (std::array<double, 4>{72, 150, 300, 600}));
}

TEST(ExportImagesViewModel, TheRangeProblemGatesExport) {
    ProductTexts texts("en");
    ExportImagesViewModel vm(10, 1);
    EXPECT_EQ(vm.PageCount(), 10);
    EXPECT_FALSE(vm.Accepted());
    QSignalSpy problem(&vm, &ExportImagesViewModel::problemChanged);
    QSignalSpy enabled(vm.ExportCommand(), &Command::canExecuteChanged);
    EXPECT_TRUE(vm.ExportCommand()->CanExecute());

    // The range text is still empty, so choosing the range scope is enough to raise the problem
    // and disable the command.
    vm.SetScopeIndex(2);
    EXPECT_TRUE(vm.IsRange());
    EXPECT_EQ(vm.Problem(), "Enter pages like 1-3, 5, 8- (between 1 and 10).");
    EXPECT_FALSE(vm.ExportCommand()->CanExecute());
    // Executing a disabled command must do nothing, so the dialog cannot be accepted by a caller
    // that skips CanExecute.
    vm.ExportCommand()->Execute();
    EXPECT_FALSE(vm.Accepted());
    EXPECT_EQ(problem.count(), 1);
    EXPECT_EQ(enabled.count(), 1);
    // In turn: blank, not a number, below page 1, beyond page 10, reversed, a doubled dash, a
    // sign, and two numbers without a comma.
    for (const char* bad : {" ", "x", "0", "11", "3-2", "1--2", "+1", "1 2"}) {
        vm.SetRangeText(QString::fromUtf8(bad));
        EXPECT_TRUE(vm.HasProblem()) << bad;
    }
    vm.SetRangeText(QStringLiteral("2-4"));
    EXPECT_EQ(vm.Problem(), "");
    EXPECT_TRUE(vm.ExportCommand()->CanExecute());
    // Another scope removes the problem at once, whatever the range says.
    vm.SetRangeText(QStringLiteral("99"));
    EXPECT_TRUE(vm.HasProblem());
    // The text "99" stays in place; it just no longer counts once the scope is not a range.
    vm.SetScopeIndex(0);
    EXPECT_FALSE(vm.HasProblem());
    EXPECT_FALSE(vm.IsRange());

    QSignalSpy closed(&vm, &DialogViewModel::CloseRequested);
    vm.ExportCommand()->Execute();
    EXPECT_TRUE(vm.Accepted());
    EXPECT_EQ(closed.count(), 1);
}

TEST(ExportImagesViewModel, NoticesOnlyForChangesAndQualityFollowsTheFormat) {
    ProductTexts texts("en");
    ExportImagesViewModel vm(3, 1);
    QSignalSpy format(&vm, &ExportImagesViewModel::formatIndexChanged);
    QSignalSpy hasQuality(&vm, &ExportImagesViewModel::hasQualityChanged);
    QSignalSpy quality(&vm, &ExportImagesViewModel::qualityChanged);
    // The first entry is the default format, so four calls make only three changes.
    const std::pair<int, bool> formats[] = {{0, false}, {1, true}, {2, true}, {3, false}};
    for (const auto& [index, shows] : formats) {
        vm.SetFormatIndex(index);
        EXPECT_EQ(vm.HasQuality(), shows) << index;
    }
    EXPECT_EQ(format.count(), 3);
    // The quality notice goes out with each format change, even from 1 to 2 where HasQuality stays
    // true. Counting real flips alone would give 2.
    EXPECT_EQ(hasQuality.count(), 3);
    // 90 is the starting value, so setting it again is no change.
    vm.SetQualityValue(QVariant(90));
    EXPECT_EQ(quality.count(), 0);
    vm.SetQualityValue(QVariant());
    vm.SetQualityValue(QVariant());
    EXPECT_EQ(quality.count(), 1);
    // An emptied box reads back as an invalid QVariant; the 90 that stands in for it appears only
    // in the request.
    EXPECT_FALSE(vm.QualityValue().isValid());
    vm.SetQualityValue(QVariant(70.5));
    // The box keeps the fraction as typed, since the cut to a whole number belongs to the request.
    EXPECT_EQ(vm.QualityValue().toDouble(), 70.5);
    EXPECT_EQ(quality.count(), 2);

    QSignalSpy closed(&vm, &DialogViewModel::CloseRequested);
    vm.CancelCommand()->Execute();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(vm.Accepted());
}

}  // namespace
}  // namespace vantle::pdfvantle
