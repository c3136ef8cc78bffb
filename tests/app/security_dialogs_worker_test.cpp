// What the export-images, protect and compress dialogs hand the reader, carried through the real worker
// program and checked from outside: identify for the page pictures, qpdf --show-encryption and pdfinfo for
// the protected copies, pdfimages and the files on disk for the compression trials, which run through
// compress and preview functions built over the worker as the reader builds them.
#include <gtest/gtest.h>

#include <QImage>
#include <QPointer>
#include <algorithm>
#include <filesystem>
#include <sstream>

#include "app/ocr/ocr_test_support.h"
#include "app/security/compress_view_model.h"
#include "app/security/export_images_view_model.h"
#include "app/security/protect_view_model.h"
#include "app/worker/pdf_worker_async.h"
#include "common/json.h"
#include "engine/engine_fixtures.h"
#include "engine/operations/pdf_security.h"
#include "engine/pdf_exception.h"
#include "engine/worker/pdf_tool_json.h"
#include "engine/worker/pdf_worker_client.h"
#include "engine/worker/remote_pdf_document.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "ui/shell/shell_test_support.h"

namespace vantle::pdfvantle {
namespace {

namespace fs = std::filesystem;
using namespace pdfengine;
using pdfengine::testing::MakePagesPdf;
using pdfengine::testing::MakeTextPdf;
using pdfengine::testing::TypesetManualPdfs;
using testing::ProductTexts;
using vantle::testing::PumpUntil;
using vantle::testing::RunTool;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Dropping empty lines removes the blank tail a tool may print, so a caller can compare the whole
// vector with the lines it expects.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// A directory iterator gives entries in no fixed order. Sorting lets tests compare whole vectors
// and gives PhotoDocument its pages in order. A folder that does not exist makes the iterator
// throw.
std::vector<std::string> FileNames(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Gives each test its own temporary folder and a client for the real worker program, plus builders
// for the two functions a CompressViewModel is made with. Documents are opened through client_,
// and the compress and preview functions send their work through that same client.
class SecurityDialogsWorkerTest : public ::testing::Test {
protected:
    std::shared_ptr<RemotePdfDocument> Open(const fs::path& path) { return client_->Open(path.string(), {}); }

    // The reader's compress function: a new file in the trial folder per call, deleted again when the worker
    // fails; and its preview function, the worker's "quality-preview" tool. Each records the levels asked.
    CompressViewModel::CompressFunction CompressOver(std::shared_ptr<RemotePdfDocument> document,
                                                     fs::path folder, std::vector<int>& levels) {
        // The coroutine holds its own shared reference to the document but only a reference to
        // levels and the fixture's this, so both of those must outlive every trial, including one
        // still running after its view model was cancelled.
        return [this, document, folder, &levels](std::int32_t level, bool removeMetadata,
                                                 std::stop_token stop) -> QCoro::Task<CompressTrial> {
            // Recorded before any work starts, so a trial that later fails or is cancelled still
            // counts as asked.
            levels.push_back(level);
            // The counter belongs to the fixture, not to one view model, so names never repeat
            // within a test: trial-1.pdf, then trial-2.pdf, even when several view models share
            // the folder.
            const std::string path = (folder / ("trial-" + std::to_string(++trials_) + ".pdf")).string();
            std::int64_t size = 0;
            try {
                // Captures by value, so the job keeps the document and the path alive on its own
                // and needs nothing from the coroutine's locals.
                auto work = [document, path, level, removeMetadata] {
                    return document->Client()->Compress(document.get(), path,
                                                        static_cast<PdfCompression>(level), removeMetadata);
                };
                auto compressing = WithWorkerAsync(client_, stop, std::move(work));
                size = co_await std::move(compressing);
            } catch (const PdfException&) {
                // The error_code overload keeps a failed removal, such as a file that was never
                // written, from throwing in place of the PdfException, which is then passed on to
                // the view model.
                std::error_code ignored;
                fs::remove(path, ignored);
                throw;
            }
            co_return CompressTrial{QString::fromStdString(path), size};
        };
    }
    CompressViewModel::PreviewFunction PreviewOver(std::shared_ptr<RemotePdfDocument> document) {
        return [this, document](QString path, std::stop_token stop) -> QCoro::Task<PdfQualityPreview> {
            std::string arguments = "{";
            PdfToolJson::AppendName(arguments, "input");
            PdfToolJson::AppendText(arguments, path.toStdString());
            arguments += "}";
            auto work = [document, arguments] { return document->RunTool("quality-preview", arguments); };
            auto previewing = WithWorkerAsync(client_, stop, std::move(work));
            const std::string json = co_await std::move(previewing);
            // value() throws when the answer could not be read as a preview, so a malformed reply
            // surfaces as a failure of this task and not as an empty picture.
            co_return PdfToolJson::ReadQualityPreview(json).value();
        };
    }

    // Starts one trial and waits for its end. A failed ASSERT here leaves only this helper, not
    // the calling test, so callers that need a result check HasResult themselves afterwards.
    static void RunTrial(CompressViewModel& vm) {
        ASSERT_TRUE(vm.TryCommand()->CanExecute());
        vm.TryCommand()->Execute();
        // Execute only starts the coroutine; the event loop has to turn for it to finish. One
        // command run may go through several levels when a target is set, and the time limit
        // covers them all.
        ASSERT_TRUE(PumpUntil([&] { return !vm.TryCommand()->IsRunning(); }, std::chrono::minutes(3)));
        EXPECT_FALSE(vm.IsWorking());
        // The size shown is the size of the file kept.
        if (!vm.ResultPath().isEmpty()) {
            // Also holds after a failed trial that kept an earlier result: path and size must
            // still belong to the same file.
            EXPECT_EQ(vm.ResultSize(),
                      static_cast<std::int64_t>(fs::file_size(vm.ResultPath().toStdString())));
        }
    }

    // The first pages of a typeset manual as 300 dpi JPEG photos, one per page (pdftoppm, then img2pdf).
    fs::path PhotoDocument(int pages) {
        // The result has pictures and no text, which gives every lossy level something to shrink.
        // The scans get a folder of their own because every file in it becomes a page.
        const fs::path scans = dir_ / "scans";
        fs::create_directories(scans);
        RunToolChecked({"pdftoppm", "-jpeg", "-r", "300", "-f", "1", "-l", std::to_string(pages),
                        TypesetManualPdfs().front().string(), (scans / "page").string()});
        std::vector<std::string> arguments{"img2pdf"};
        // pdftoppm pads page numbers to equal width, so the sorted names are in page order.
        for (const std::string& name : FileNames(scans)) arguments.push_back((scans / name).string());
        const fs::path out = dir_ / "photos.pdf";
        arguments.insert(arguments.end(), {"-o", out.string()});
        RunToolChecked(arguments);
        return out;
    }

    ProductTexts texts_{"en"};
    TempDir dir_;
    // Declared after dir_, so it is destroyed first: the fixture lets go of the worker client
    // before the temporary folder is removed.
    std::shared_ptr<PdfWorkerClient> client_ =
        PdfWorkerClient::Create(PdfWorkerClient::ProcessStarter(FOLVARY_PROGRAM));
    int trials_ = 0;
};

TEST_F(SecurityDialogsWorkerTest, ExportImagesRequestGivesThePicturesChosen) {
    // Three A4 pages.
    std::vector<pdfengine::testing::RawPage> pages;
    for (int i = 1; i <= 3; ++i)
        pages.push_back(
            {"/MediaBox [0 0 595 842]", "BT /F1 24 Tf 72 700 Td (Page " + std::to_string(i) + ") Tj ET"});
    WriteFile(dir_ / "a4.pdf", MakePagesPdf(pages));
    const auto document = Open(dir_ / "a4.pdf");
    // The escaped newline is for identify itself, which prints the format once per image in the
    // file. A TIFF of three pages therefore gives three lines.
    const auto identify = [](const std::string& format, const fs::path& file) {
        return RunToolChecked({"identify", "-format", format + "\\n", file.string()});
    };

    // Untouched settings mean PNG, all pages and 150 dpi. A page of 595 by 842 points becomes 595
    // * 150 / 72 = 1239.6 and 842 * 150 / 72 = 1754.2, so 1240 by 1754 pixels.
    ExportImagesViewModel defaults(document->PageCount(), 1);
    const auto png = document->ExportImages(defaults.Request(), (dir_ / "png").string(), "doc");
    ASSERT_EQ(png.size(), 3u);
    for (const std::string& file : png) EXPECT_EQ(identify("%m %w %h", file), "PNG 1240 1754\n") << file;

    ExportImagesViewModel jpeg(3, 2);
    jpeg.SetFormatIndex(1);
    // The first resolution is 72 dpi, one pixel per point, which is why the picture measures 595
    // by 842.
    jpeg.SetResolutionIndex(0);
    // The fraction is cut off, not rounded: 65.8 must reach the file as quality 65.
    jpeg.SetQuality(65.8);
    // Scope 1 is the current page, the second constructor argument, so only page 2 of the three is
    // written.
    jpeg.SetScopeIndex(1);
    const auto jpegs = document->ExportImages(jpeg.Request(), (dir_ / "jpeg").string(), "doc");
    EXPECT_EQ(FileNames(dir_ / "jpeg"), std::vector<std::string>{"doc-page-2.jpg"});
    ASSERT_EQ(jpegs.size(), 1u);
    EXPECT_EQ(identify("%m %w %h %Q", jpegs.front()), "JPEG 595 842 65\n");

    ExportImagesViewModel tiff(3, 1);
    // TIFF differs from the other formats here: all three pages go into a single file.
    tiff.SetFormatIndex(3);
    const auto tiffs = document->ExportImages(tiff.Request(), (dir_ / "tiff").string(), "doc");
    ASSERT_EQ(tiffs.size(), 1u);
    EXPECT_EQ(Lines(identify("%m %w %h", tiffs.front())), std::vector<std::string>(3, "TIFF 1240 1754"));

    ExportImagesViewModel range(3, 1);
    // Scope 2 takes the pages from the range text, counted from 1 with both ends included.
    range.SetScopeIndex(2);
    range.SetRangeText(QStringLiteral("2-3"));
    document->ExportImages(range.Request(), (dir_ / "range").string(), "doc");
    EXPECT_EQ(FileNames(dir_ / "range"), (std::vector<std::string>{"doc-page-2.png", "doc-page-3.png"}));
    document->Dispose();
}

TEST_F(SecurityDialogsWorkerTest, ProtectionOpensOnlyWithItsPasswordsAndCarriesThePermissions) {
    WriteFile(dir_ / "in.pdf", MakeTextPdf({{{"Secret page"}}}));
    const auto document = Open(dir_ / "in.pdf");
    struct Case {
        const char* name;
        const char* open;
        const char* owner;
        // Index of the printing choice: 0 allows full resolution, 1 only low resolution, 2 no
        // printing at all.
        int print;
        bool copy;
        // The permission lines qpdf shows, opened with the permissions password (else the one to open).
        std::vector<const char*> lines;
    };
    // Several passwords look like command line syntax: a leading "--" reads as an option and a
    // leading "@" as an argument file in qpdf. Others hold spaces and letters outside ASCII. They
    // must arrive unchanged. An empty password to open means anyone can open the copy and only the
    // permissions are restricted.
    const Case cases[] = {
        {"low-resolution printing",
         "open it",
         "perm",
         1,
         true,
         {"print low resolution: allowed", "print high resolution: not allowed",
          "extract for any purpose: allowed"}},
        {"copying off",
         "",
         "--owner",
         0,
         false,
         {"print high resolution: allowed", "extract for any purpose: not allowed", "modify other: allowed"}},
        {"everything allowed under a permissions password",
         "",
         "@perm file",
         0,
         true,
         {"print high resolution: allowed", "extract for any purpose: allowed",
          "modify document assembly: allowed", "modify forms: allowed", "modify annotations: allowed",
          "modify other: allowed"}},
        {"passwords of any letters",
         " @args Pässwörd 密码 ",
         "--encrypt Ёжик",
         2,
         true,
         {"print low resolution: not allowed", "print high resolution: not allowed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProtectViewModel vm;
        vm.SetOpenPassword(QString::fromUtf8(c.open));
        vm.SetOpenConfirm(QString::fromUtf8(c.open));
        vm.SetPermissionsPassword(QString::fromUtf8(c.owner));
        vm.SetPermissionsConfirm(QString::fromUtf8(c.owner));
        vm.SetPrintIndex(c.print);
        vm.SetAllowCopy(c.copy);
        ASSERT_EQ(vm.Problem(), "");
        // The command only accepts the dialog; no file is written until the test passes the
        // resulting protection to the worker client, as the caller of the dialog would.
        vm.ProtectCommand()->Execute();
        ASSERT_TRUE(vm.Accepted());
        const fs::path out = dir_ / "out.pdf";
        const PdfProtection protection = vm.Protection();
        client_->Protect(document.get(), out.string(), &protection);

        // Joining the password to the option in one argument keeps qpdf from reading a leading
        // "--" or "@" as syntax. R = 6 with AESv3 is the 256-bit AES encryption of PDF 2.0.
        const std::string shown =
            RunToolChecked({"qpdf", "--show-encryption", std::string("--password=") + c.owner, out.string()});
        EXPECT_TRUE(Has(shown, "R = 6")) << shown;
        EXPECT_TRUE(Has(shown, "file encryption method: AESv3")) << shown;
        EXPECT_TRUE(Has(shown, "Supplied password is owner password")) << shown;
        for (const char* line : c.lines) EXPECT_TRUE(Has(shown, line)) << line << "\n" << shown;
        if (*c.open != '\0') {
            // The password to open opens it in qpdf; nothing opens it in pdfinfo without one.
            EXPECT_EQ(
                RunTool({"qpdf", "--check", std::string("--password=") + c.open, out.string()}).exitCode, 0);
            EXPECT_NE(RunTool({"pdfinfo", out.string()}).exitCode, 0);
            EXPECT_EQ(RunTool({"pdfinfo", "-upw", c.open, out.string()}).exitCode, 0);
        } else {
            EXPECT_EQ(RunTool({"pdfinfo", out.string()}).exitCode, 0);
        }
        // Each case writes the same path, so the copy is removed to keep a later case from being
        // checked against an earlier one's file.
        fs::remove(out);
    }
    document->Dispose();
}

// The pictures of a file as pdfimages lists them: their horizontal resolution each.
std::vector<double> PictureResolutions(const fs::path& pdf) {
    std::vector<double> ppi;
    const auto lines = Lines(RunToolChecked({"pdfimages", "-list", pdf.string()}));
    // The first two lines are the column titles and the dashed rule below them.
    for (std::size_t i = 2; i < lines.size(); ++i) {
        std::istringstream words(lines[i]);
        std::vector<std::string> columns{std::istream_iterator<std::string>(words), {}};
        // Column 2 is the type and column 12 the horizontal ppi. Asking for "image" leaves out
        // masks, which are listed as separate rows.
        if (columns.size() > 12 && columns[2] == "image") ppi.push_back(std::stod(columns[12]));
    }
    return ppi;
}

TEST_F(SecurityDialogsWorkerTest, CompressTrialsThroughTheWorker) {
    const fs::path photos = PhotoDocument(2);
    const auto original = static_cast<std::int64_t>(fs::file_size(photos));
    const auto document = Open(photos);
    const fs::path trials = dir_ / "trials";
    fs::create_directories(trials);
    std::vector<int> levels;

    // Each level once, without a target: sizes to aim between, and the preview of the largest picture.
    std::array<std::int64_t, 4> sizes{};
    // A new view model per level keeps one level's result from affecting the next. Without a
    // target each run must try exactly the level chosen, which the check of levels after the loop
    // confirms.
    for (int level = 0; level <= 3; ++level) {
        SCOPED_TRACE(level);
        CompressViewModel vm(QStringLiteral("photos.pdf"), original, CompressOver(document, trials, levels),
                             PreviewOver(document));
        vm.SetLevelIndex(level);
        RunTrial(vm);
        ASSERT_TRUE(vm.HasResult()) << vm.Problem().toStdString();
        sizes[level] = vm.ResultSize();
        EXPECT_TRUE(
            vm.ResultText().startsWith(CompressViewModel::Size(vm.ResultSize()) + QStringLiteral(" — ")))
            << vm.ResultText().toStdString();
        EXPECT_EQ(vm.OriginalText(), CompressViewModel::Size(original));
        EXPECT_TRUE(vm.HasPreview());
        EXPECT_EQ(vm.PreviewBefore().size(), QSize(300, 210));
        EXPECT_EQ(vm.PreviewAfter().size(), QSize(300, 210));
        EXPECT_TRUE(vm.PreviewCaption().contains(QStringLiteral("(page 1)")))
            << vm.PreviewCaption().toStdString();
        // Deletes the trial file; the empty folder expected after the loop depends on it.
        vm.Discard();
    }
    EXPECT_EQ(levels, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(FileNames(trials).empty());
    // The target below relies on this. With sizes[3] under sizes[1], their midpoint is below
    // Balanced and not below Smallest, so the search for a fitting level ends at 3 at the latest.
    ASSERT_LT(sizes[3], sizes[1]);

    // A target between the Balanced and Smallest sizes: from Balanced up to the first level that fits.
    {
        levels.clear();
        const std::int64_t target = (sizes[1] + sizes[3]) / 2;
        // Works out the expected answer from the measured sizes. With Balanced 900, Strong 700 and
        // Smallest 300 the target is 600, so fits ends at 3 and the levels asked must be 1, 2, 3.
        // With Strong at 500 it ends at 2.
        int fits = 1;
        while (sizes[fits] > target) ++fits;
        CompressViewModel vm(QStringLiteral("photos.pdf"), original, CompressOver(document, trials, levels),
                             PreviewOver(document));
        // A megabyte is 1048576 bytes here. Dividing by a power of two loses nothing in a double,
        // so the byte target can be recovered exactly.
        vm.SetTargetMegabytes(static_cast<double>(target) / 1048576.0);
        RunTrial(vm);
        std::vector<int> expected;
        for (int level = 1; level <= fits; ++level) expected.push_back(level);
        EXPECT_EQ(levels, expected);
        EXPECT_EQ(vm.Problem(), "");
        const char* names[] = {"Lossless", "Balanced", "Strong", "Smallest"};
        EXPECT_TRUE(vm.ResultText().contains(QString::fromUtf8(names[fits])))
            << vm.ResultText().toStdString();
        // The levels that missed the target wrote files too; only the one shown as the result may
        // remain.
        EXPECT_EQ(FileNames(trials),
                  std::vector<std::string>{fs::path(vm.ResultPath().toStdString()).filename()});
        // Allows 15 percent over the level's target resolution plus one: a target of 100 would
        // accept up to 116 ppi.
        for (double ppi : PictureResolutions(vm.ResultPath().toStdString()))
            EXPECT_LE(ppi, 1.15 * PdfSecurity::TargetDpi(fits) + 1);
        vm.Discard();
    }

    // A target below every level: the Smallest result stays and can be saved.
    {
        levels.clear();
        CompressViewModel vm(QStringLiteral("photos.pdf"), original, CompressOver(document, trials, levels));
        // About 1049 bytes, far below what two photo pages can reach. The search still starts at
        // Balanced and never tries Lossless.
        vm.SetTargetMegabytes(0.001);
        RunTrial(vm);
        EXPECT_EQ(levels, (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(vm.Problem(), "Even the smallest setting is above the target size.");
        EXPECT_TRUE(vm.ResultText().contains(QStringLiteral("Smallest")));
        EXPECT_TRUE(vm.SaveCommand()->CanExecute());
        EXPECT_EQ(FileNames(trials).size(), 1u);

        // A level change deletes the trial file.
        vm.SetLevelIndex(2);
        EXPECT_TRUE(FileNames(trials).empty());
        EXPECT_FALSE(vm.HasResult());
    }

    // Cancel, then the caller's Discard, leave nothing; a trial that ends after the window closed neither.
    {
        CompressViewModel vm(QStringLiteral("photos.pdf"), original, CompressOver(document, trials, levels),
                             PreviewOver(document));
        RunTrial(vm);
        vm.CancelCommand()->Execute();
        vm.OnClosed();
        EXPECT_FALSE(vm.SaveRequested());
        // Cancelling and closing do not delete a finished trial; the file stays until the caller
        // calls Discard.
        EXPECT_EQ(FileNames(trials).size(), 1u);
        vm.Discard();
        EXPECT_TRUE(FileNames(trials).empty());
    }
    {
        // On the heap because ReleaseWhenIdle has the view model delete itself once its trial has
        // ended. The QPointer turns null at that moment, which is what the wait looks for.
        auto* vm = new CompressViewModel(QStringLiteral("photos.pdf"), original,
                                         CompressOver(document, trials, levels), PreviewOver(document));
        QPointer<CompressViewModel> alive(vm);
        vm->TryCommand()->Execute();
        // No events are pumped between Execute and these calls, so the window closes while the
        // trial is still unfinished and its file must be cleaned up later.
        vm->CancelCommand()->Execute();
        vm->OnClosed();
        vm->Discard();
        vm->ReleaseWhenIdle();
        ASSERT_TRUE(PumpUntil(
            [&] {
                // Qt holds back deferred deletions until control returns to a suitable event loop
                // level, which may not happen inside this wait, so they are delivered by hand.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return alive.isNull();
            },
            std::chrono::minutes(3)));
        EXPECT_TRUE(FileNames(trials).empty());
    }
    document->Dispose();
}

TEST_F(SecurityDialogsWorkerTest, CompressFailuresAndTextOnlyFiles) {
    WriteFile(dir_ / "text.pdf", MakeTextPdf({{{"Only words here"}}, {{"And on page two"}}}));
    const auto original = static_cast<std::int64_t>(fs::file_size(dir_ / "text.pdf"));
    const auto document = Open(dir_ / "text.pdf");
    const fs::path trials = dir_ / "trials";
    fs::create_directories(trials);
    std::vector<int> levels;
    CompressViewModel vm(QStringLiteral("text.pdf"), original, CompressOver(document, trials, levels),
                         PreviewOver(document));
    RunTrial(vm);
    ASSERT_TRUE(vm.HasResult()) << vm.Problem().toStdString();
    // A file without pictures still gives a result that can be kept; there is just no picture to
    // compare before and after.
    EXPECT_TRUE(vm.NoPictures());
    EXPECT_FALSE(vm.HasPreview());
    // Copied before the second run so that the path after the failure can be compared with it.
    const QString kept = vm.ResultPath();

    // The document's file is gone: the failure's message shows and the earlier result stays.
    fs::remove(dir_ / "text.pdf");
    RunTrial(vm);
    EXPECT_TRUE(vm.HasProblem());
    EXPECT_FALSE(vm.Problem().startsWith(QStringLiteral("⟦")));
    EXPECT_EQ(vm.ResultPath(), kept);
    EXPECT_TRUE(vm.HasResult());
    // The failed run asked for a new file name, so it could not overwrite the kept result, and
    // nothing of its own may be left beside it.
    EXPECT_EQ(FileNames(trials), std::vector<std::string>{fs::path(kept.toStdString()).filename()});
    vm.Discard();
    EXPECT_TRUE(FileNames(trials).empty());
    document->Dispose();
}

}  // namespace
}  // namespace vantle::pdfvantle
