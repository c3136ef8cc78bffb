// The compress dialog's model without a window, over compress and preview functions of the test's own that
// write files of chosen sizes and answer with chosen crops, and that the test can hold back or fail: the size
// and result texts at their limits, the levels a target runs through, the preview's states, what discards a
// trial file, failures of either function, and trials that end after the window closed. The real worker's
// trials are in security_dialogs_worker_test.cpp.
#include "app/security/compress_view_model.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include <QBuffer>
#include <QPointer>
#include <QSignalSpy>
#include <filesystem>
#include <stdexcept>

#include "app/ocr/ocr_test_support.h"
#include "common/errors.h"
#include "engine/pdf_exception.h"
#include "support/temp_dir.h"
#include "ui/shell/shell_test_support.h"
#include "ui/shell/ui_task.h"

namespace vantle::pdfvantle {
namespace {

namespace fs = std::filesystem;
using pdfengine::PdfError;
using pdfengine::PdfException;
using pdfengine::PdfQualityPreview;
using testing::ProductTexts;
using vantle::testing::PumpUntil;
using vantle::testing::TempDir;

std::vector<std::uint8_t> Png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {bytes.begin(), bytes.end()};
}

// The compress and preview functions: each call writes a new file of the level's size; a call may be held
// until the test lets it go, and may fail.
struct Functions {
    const TempDir& dir;
    std::array<std::int64_t, 4> sizes{5000, 4000, 3000, 2000};
    std::vector<int> levels;  // of each call, in order
    std::vector<bool> metadata;
    int hold = -1;  // the call (counted from 0) that waits for release
    bool release = false;
    int failAt = -1;         // the call that fails ...
    bool failOther = false;  // ... with something other than a PdfException
    PdfQualityPreview preview{true, 2, Png(300, 210), Png(300, 210)};
    bool previewFails = false, previewFailsOther = false, holdPreview = false;
    int previews = 0;

    CompressViewModel::CompressFunction Compress() {
        return [this](std::int32_t level, bool removeMetadata,
                      std::stop_token stop) -> QCoro::Task<CompressTrial> {
            EXPECT_FALSE(stop.stop_possible());
            const int call = static_cast<int>(levels.size());
            levels.push_back(level);
            metadata.push_back(removeMetadata);
            while (call == hold && !release) {
                auto pause = QCoro::sleepFor(std::chrono::milliseconds(5));
                co_await pause;
            }
            if (call == failAt) {
                if (failOther) throw std::runtime_error("the pool broke");
                throw PdfException(PdfError::WriteFailed, "The copy could not be written.");
            }
            const fs::path path = dir / ("trial-" + std::to_string(call) + ".pdf");
            vantle::testing::WriteFile(path, std::string(static_cast<std::size_t>(sizes[level]), 'x'));
            co_return CompressTrial{QString::fromStdString(path.string()), sizes[level]};
        };
    }
    CompressViewModel::PreviewFunction Preview() {
        return [this](QString path, std::stop_token) -> QCoro::Task<PdfQualityPreview> {
            ++previews;
            EXPECT_TRUE(fs::exists(path.toStdString()));
            while (holdPreview) {
                auto pause = QCoro::sleepFor(std::chrono::milliseconds(5));
                co_await pause;
            }
            if (previewFailsOther) throw std::logic_error("the preview broke");
            if (previewFails) throw PdfException(PdfError::InvalidFormat, "The file is damaged.");
            co_return preview;
        };
    }
};

std::size_t FilesIn(const TempDir& dir) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()));
}

// Runs a trial through the command, as the Try button does, and waits for its end.
void RunTrial(CompressViewModel& vm) {
    ASSERT_TRUE(vm.TryCommand()->CanExecute());
    vm.TryCommand()->Execute();
    ASSERT_TRUE(PumpUntil([&] { return !vm.TryCommand()->IsRunning(); }));
    EXPECT_FALSE(vm.IsWorking());
}

TEST(CompressViewModel, SizeAndResultTextsAtTheirLimits) {
    ProductTexts texts("en");
    const std::pair<std::int64_t, const char*> sizes[] = {
        {0, "0 KB"}, {1023, "1 KB"}, {1048575, "1024 KB"}, {1048576, "1.0 MB"}, {5347738, "5.1 MB"}};
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(CompressViewModel::Size(bytes).toStdString(), text) << bytes;
    {
        ProductTexts german("de");
        EXPECT_EQ(CompressViewModel::Size(1048576).toStdString(), "1,0 MB");
    }

    struct Case {
        std::int64_t original, result;
        int level;
        const char* text;
    };
    const Case cases[] = {
        {10000, 9995, 1, "10 KB — no smaller (Balanced); the document is already compact."},
        {1000, 997, 1, "1 KB — 0% smaller (Balanced)"},
        {1000, 999, 0, "1 KB — 0% smaller (Lossless)"},  // just above a tenth of a percent
        {1000, 1000, 2, "1 KB — no smaller (Strong); the document is already compact."},
        {1000, 4000, 3, "4 KB — no smaller (Smallest); the document is already compact."},
        {0, 500, 1, "0 KB — no smaller (Balanced); the document is already compact."},
        {-7, 500, 1, "0 KB — no smaller (Balanced); the document is already compact."},
        {4194304, 1048576, 1, "1.0 MB — 75% smaller (Balanced)"},
        {3000000, 1000000, 2, "977 KB — 67% smaller (Strong)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TempDir dir;
        Functions f{dir};
        f.sizes[c.level] = c.result;
        CompressViewModel vm(QStringLiteral("a.pdf"), c.original, f.Compress());
        vm.SetLevelIndex(c.level);
        RunTrial(vm);
        EXPECT_TRUE(vm.HasResult());
        EXPECT_EQ(vm.ResultText().toStdString(), c.text);
        EXPECT_EQ(vm.ResultSize(), c.result);
        EXPECT_EQ(vm.OriginalText(), CompressViewModel::Size(c.original));
    }

    // An empty trial file is no result: nothing to show, nothing to save.
    TempDir dir;
    Functions f{dir};
    f.sizes[1] = 0;
    CompressViewModel vm(QStringLiteral("a.pdf"), 1000, f.Compress());
    RunTrial(vm);
    EXPECT_FALSE(vm.ResultPath().isEmpty());
    EXPECT_FALSE(vm.HasResult());
    EXPECT_EQ(vm.ResultText(), "");
    EXPECT_FALSE(vm.SaveCommand()->CanExecute());
}

TEST(CompressViewModel, ATargetRunsUpTheLevelsToTheFirstThatFits) {
    ProductTexts texts("en");
    const std::int64_t mb = 1048576;
    struct Case {
        const char* name;
        int level;
        std::optional<double> target;
        std::vector<int> calls;
        const char* problem;
    };
    const Case cases[] = {
        {"no target", 1, std::nullopt, {1}, ""},
        {"target 0 is none", 0, 0.0, {0}, ""},
        {"met at the chosen level", 1, 4.0, {1}, ""},
        {"met higher up", 1, 2.5, {1, 2}, ""},
        {"met exactly at the smallest", 0, 2.0, {0, 1, 2, 3}, ""},
        {"missed", 1, 0.5, {1, 2, 3}, "Even the smallest setting is above the target size."},
        {"missed from the smallest", 3, 1.0, {3}, "Even the smallest setting is above the target size."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Functions f{dir};
        f.sizes = {5 * mb, 3 * mb, 2 * mb + mb / 2, 2 * mb};
        CompressViewModel vm(QStringLiteral("a.pdf"), 6 * mb, f.Compress());
        vm.SetLevelIndex(c.level);
        vm.SetTargetMegabytes(c.target);
        vm.SetRemoveMetadata(true);
        RunTrial(vm);
        EXPECT_EQ(f.levels, c.calls);
        EXPECT_EQ(f.metadata, std::vector<bool>(c.calls.size(), true));
        EXPECT_EQ(vm.Problem().toStdString(), c.problem);
        EXPECT_EQ(vm.LevelIndex(), c.level);  // never moved by a trial
        // Only the last level's file is left, and it is the result.
        EXPECT_EQ(FilesIn(dir), 1u);
        EXPECT_TRUE(fs::exists(vm.ResultPath().toStdString()));
        EXPECT_EQ(vm.ResultSize(), f.sizes[c.calls.back()]);
        const char* names[] = {"(Lossless)", "(Balanced)", "(Strong)", "(Smallest)"};
        EXPECT_TRUE(vm.ResultText().contains(QString::fromUtf8(names[c.calls.back()])))
            << vm.ResultText().toStdString();
        EXPECT_TRUE(vm.SaveCommand()->CanExecute());  // a missed target still saves the smallest
    }
}

TEST(CompressViewModel, PreviewShowsTheCropsOrTheirAbsence) {
    ProductTexts texts("en");
    TempDir dir;
    Functions f{dir};
    CompressViewModel vm(QStringLiteral("a.pdf"), 9000, f.Compress(), f.Preview());
    RunTrial(vm);
    EXPECT_EQ(f.previews, 1);
    EXPECT_TRUE(vm.HasPreview());
    EXPECT_EQ(vm.PreviewBefore().size(), QSize(300, 210));
    EXPECT_EQ(vm.PreviewAfter().size(), QSize(300, 210));
    EXPECT_EQ(vm.PreviewCaption(),
              "The largest picture (page 3), enlarged to show detail: compare before you save.");
    EXPECT_FALSE(vm.NoPictures());

    // A target change keeps result and preview; a level or option change deletes both, and keeps Problem.
    vm.SetTargetMegabytes(1.0);
    EXPECT_TRUE(vm.HasPreview());
    EXPECT_TRUE(vm.HasResult());
    for (const auto& change : std::vector<std::function<void()>>{[&] { vm.SetLevelIndex(2); },
                                                                 [&] { vm.SetRemoveMetadata(true); }}) {
        vm.SetTargetMegabytes(std::nullopt);
        RunTrial(vm);
        ASSERT_TRUE(vm.HasResult());
        const QString path = vm.ResultPath();
        QSignalSpy hasResult(&vm, &CompressViewModel::hasResultChanged);
        change();
        EXPECT_GE(hasResult.count(), 1);
        EXPECT_FALSE(fs::exists(path.toStdString()));
        EXPECT_FALSE(vm.HasResult() || vm.HasPreview());
        EXPECT_EQ(vm.ResultPath(), "");
        EXPECT_EQ(vm.PreviewCaption(), "");
        EXPECT_FALSE(vm.SaveCommand()->CanExecute());
    }
    EXPECT_EQ(FilesIn(dir), 0u);

    struct Case {
        const char* name;
        std::function<void(Functions&)> set;
        bool noPictures;
    };
    const Case empties[] = {
        {"no picture", [](Functions& g) { g.preview = {}; }, true},
        {"bytes that do not decode", [](Functions& g) { g.preview.After = {0x89, 'P', 'N', 'G', 1, 2, 3}; },
         false},
        {"no bytes", [](Functions& g) { g.preview.Before.clear(); }, false},
        {"engine failure", [](Functions& g) { g.previewFails = true; }, false},
    };
    for (const Case& c : empties) {
        SCOPED_TRACE(c.name);
        Functions g{dir};
        c.set(g);
        CompressViewModel other(QStringLiteral("a.pdf"), 9000, g.Compress(), g.Preview());
        RunTrial(other);
        EXPECT_TRUE(other.HasResult());
        EXPECT_FALSE(other.HasPreview());
        EXPECT_TRUE(other.PreviewAfter().isNull());
        EXPECT_EQ(other.NoPictures(), c.noPictures);
        EXPECT_EQ(other.PreviewCaption(), "");
        EXPECT_EQ(other.Problem(), "");
        EXPECT_TRUE(other.SaveCommand()->CanExecute());
        other.Discard();
    }

    // Without a preview function nothing of it shows.
    Functions h{dir};
    CompressViewModel plain(QStringLiteral("a.pdf"), 9000, h.Compress());
    RunTrial(plain);
    EXPECT_TRUE(plain.HasResult());
    EXPECT_FALSE(plain.HasPreview() || plain.NoPictures());
    plain.Discard();
    EXPECT_EQ(FilesIn(dir), 0u);
}

TEST(CompressViewModel, APreviewForADiscardedTrialIsDropped) {
    ProductTexts texts("en");
    TempDir dir;
    Functions f{dir};
    f.holdPreview = true;
    CompressViewModel vm(QStringLiteral("a.pdf"), 9000, f.Compress(), f.Preview());
    vm.TryCommand()->Execute();
    ASSERT_TRUE(PumpUntil([&] { return f.previews == 1; }));
    EXPECT_TRUE(vm.IsWorking());
    EXPECT_TRUE(vm.HasResult());
    EXPECT_FALSE(vm.TryCommand()->CanExecute());
    EXPECT_FALSE(vm.SaveCommand()->CanExecute());  // not while the trial runs
    EXPECT_TRUE(vm.CancelCommand()->CanExecute());
    vm.SetLevelIndex(0);
    f.holdPreview = false;
    ASSERT_TRUE(PumpUntil([&] { return !vm.IsWorking(); }));
    EXPECT_FALSE(vm.HasPreview() || vm.NoPictures() || vm.HasResult());
    EXPECT_EQ(FilesIn(dir), 0u);
}

TEST(CompressViewModel, FailuresEndTheTrialAndKeepWhatWasThere) {
    ProductTexts texts("en");
    std::vector<std::string> failures;
    SetUiFailureHandler([&](const std::exception& e) { failures.emplace_back(e.what()); });
    TempDir dir;
    Functions f{dir};
    CompressViewModel vm(QStringLiteral("a.pdf"), 9000, f.Compress(), f.Preview());
    RunTrial(vm);
    const QString first = vm.ResultPath();

    // The first call of a trial fails: the earlier trial's result and preview stay.
    f.failAt = 1;
    RunTrial(vm);
    EXPECT_EQ(vm.Problem(), "The copy could not be written.");
    EXPECT_EQ(vm.ResultPath(), first);
    EXPECT_TRUE(vm.HasPreview());
    EXPECT_TRUE(vm.SaveCommand()->CanExecute());

    // A later level fails: the level before it stays, without a preview, and can be saved.
    vm.SetTargetMegabytes(0.001);
    f.failAt = 3;
    RunTrial(vm);
    EXPECT_EQ(f.levels, (std::vector<int>{1, 1, 1, 2}));
    EXPECT_EQ(vm.Problem(), "The copy could not be written.");
    EXPECT_EQ(vm.ResultSize(), f.sizes[1]);
    EXPECT_FALSE(vm.HasPreview());
    EXPECT_TRUE(vm.SaveCommand()->CanExecute());
    EXPECT_EQ(FilesIn(dir), 1u);
    EXPECT_TRUE(failures.empty());
    // Discarding leaves the problem showing; the next trial clears it.
    vm.Discard();
    EXPECT_TRUE(vm.HasProblem());

    // Other failures reach the safety net; the trial still ends.
    f.failAt = 4;
    f.failOther = true;
    vm.SetTargetMegabytes(std::nullopt);
    RunTrial(vm);
    EXPECT_EQ(failures, std::vector<std::string>{"the pool broke"});
    EXPECT_FALSE(vm.HasProblem());
    EXPECT_FALSE(vm.HasResult());
    EXPECT_EQ(FilesIn(dir), 0u);
    f.failAt = -1;
    f.previewFailsOther = true;
    RunTrial(vm);
    EXPECT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures.back(), "the preview broke");
    EXPECT_TRUE(vm.HasResult());
    EXPECT_TRUE(vm.TryCommand()->CanExecute());
    SetUiFailureHandler({});
}

TEST(CompressViewModel, NoTrialFileOutlivesTheDialog) {
    ProductTexts texts("en");
    TempDir dir;
    {
        // Cancel after a trial: the file stays for the caller's Discard.
        Functions f{dir};
        CompressViewModel vm(QStringLiteral("a.pdf"), 9000, f.Compress());
        RunTrial(vm);
        QSignalSpy closed(&vm, &DialogViewModel::CloseRequested);
        vm.CancelCommand()->Execute();
        EXPECT_EQ(closed.count(), 1);
        vm.OnClosed();
        EXPECT_FALSE(vm.SaveRequested());
        EXPECT_EQ(FilesIn(dir), 1u);
        vm.Discard();
        EXPECT_EQ(FilesIn(dir), 0u);
    }
    {
        // Save: the caller reads the path and the line, then discards.
        Functions f{dir};
        CompressViewModel vm(QStringLiteral("a.pdf"), 9000, f.Compress());
        EXPECT_FALSE(vm.SaveCommand()->CanExecute());
        RunTrial(vm);
        vm.SaveCommand()->Execute();
        EXPECT_TRUE(vm.SaveRequested());
        EXPECT_TRUE(fs::exists(vm.ResultPath().toStdString()));
        EXPECT_EQ(vm.ResultText(), "4 KB — 56% smaller (Balanced)");
        vm.Discard();
        EXPECT_EQ(FilesIn(dir), 0u);
    }
    {
        // A trial that ends after the window closed (and after the caller's Discard) deletes its own file
        // and goes no further up the levels; the model is released once it has ended.
        Functions f{dir};
        f.hold = 0;
        auto* vm = new CompressViewModel(QStringLiteral("a.pdf"), 9000, f.Compress(), f.Preview());
        QPointer<CompressViewModel> alive(vm);
        vm->SetTargetMegabytes(0.001);
        vm->TryCommand()->Execute();
        ASSERT_TRUE(PumpUntil([&] { return f.levels.size() == 1; }));
        vm->CancelCommand()->Execute();
        vm->OnClosed();
        vm->Discard();
        vm->ReleaseWhenIdle();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(alive.isNull());
        f.release = true;
        ASSERT_TRUE(PumpUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return alive.isNull();
        }));
        EXPECT_EQ(f.levels, std::vector<int>{1});
        EXPECT_EQ(f.previews, 0);
        EXPECT_EQ(FilesIn(dir), 0u);
    }
    {
        // A model dropped with its file still held deletes it.
        Functions f{dir};
        auto vm = std::make_unique<CompressViewModel>(QStringLiteral("a.pdf"), 9000, f.Compress());
        RunTrial(*vm);
        vm.reset();
        EXPECT_EQ(FilesIn(dir), 0u);
    }
    EXPECT_THROW(CompressViewModel(QStringLiteral("a.pdf"), 1, {}), ArgumentNullException);
}

}  // namespace
}  // namespace vantle::pdfvantle
