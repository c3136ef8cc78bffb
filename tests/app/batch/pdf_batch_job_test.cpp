// The batch handler as the program runs it: real jobs on the real queue and job store, the real worker
// program, real Tesseract; every output checked from outside with qpdf, poppler, ImageMagick and libtiff.
#include "app/batch/pdf_batch_job.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/batch/batch_test_support.h"
#include "app/ocr/ocr_test_support.h"
#include "common/json.h"
#include "engine/engine_fixtures.h"
#include "engine/worker/pdf_pipe_streams.h"
#include "support/run_tool.h"
#include "support/sqlite_cli.h"
#include "support/temp_dir.h"

namespace vantle::pdfvantle {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::Batch;
using testing::BatchRig;
using testing::WriteTextPdf;
using vantle::testing::RunTool;
using vantle::testing::RunToolChecked;
using vantle::testing::WriteFile;

// The layout mode keeps words roughly where they stand on the page, so the spacing in the result
// follows the geometry; a test that looks for a short stamp has to remove the blanks first. The
// final "-" sends the text to standard output instead of a file.
std::string Text(const fs::path& pdf) {
    return RunToolChecked({"pdftotext", "-layout", pdf.string(), "-"});
}

// A directory iterator gives its entries in no particular order, so they are sorted to let callers
// compare the result with a fixed list. A folder that does not exist makes the iterator throw,
// which is why callers that expect none check for it first.
std::vector<fs::path> FilesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// Looks only at the folder's direct entries and at the last extension, so "a.pdf.partial" counts,
// while a leftover inside an image subfolder would not be seen.
bool HasPartialFiles(const fs::path& folder) {
    return std::any_of(fs::directory_iterator(folder), fs::directory_iterator(),
                       [](const auto& entry) { return entry.path().extension() == ".partial"; });
}

// A form whose text field "name" holds "Kept value", with a widget on page 1.
std::string FormPdf() {
    pdfengine::testing::PdfBuilder pdf;
    const auto ref = [](int number) { return std::to_string(number) + " 0 R"; };
    // Catalog, page tree and page refer to one another, so their object numbers are reserved
    // before any of them has content; Set fills them in once the numbers they mention are known.
    const int catalog = pdf.Reserve();
    const int tree = pdf.Reserve();
    const int page = pdf.Reserve();
    const int helv = pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // Field and widget share one dictionary. It has no /AP entry, so the file itself holds no
    // drawn form of the value: "Kept value" stands only in /V until an appearance is made from it.
    const int field = pdf.Add(
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Kept value) "
        "/Rect [72 600 272 620] /P " +
        ref(page) + " >>");
    // The page names the field under /Annots and the AcroForm names it under /Fields; both
    // references are needed for it to be a form field that also shows on the page.
    pdf.Set(page, "<< /Type /Page /Parent " + ref(tree) +
                      " /MediaBox [0 0 612 792] /Resources << /Font << /F1 " + ref(helv) +
                      " >> >> /Contents " +
                      ref(pdf.AddStream("", "BT /F1 12 Tf 72 700 Td (Form page) Tj ET")) + " /Annots [" +
                      ref(field) + "] >>");
    pdf.Set(tree, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
    // The field has no /DA of its own and takes this one. Its name /Helv is resolved through /DR
    // to the same font object that the page uses as /F1, and a size of 0 means that the size is
    // fitted to the field.
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + ref(tree) + " /AcroForm << /Fields [" + ref(field) +
                         "] /DA (/Helv 0 Tf 0 g) /DR << /Font << /Helv " + ref(helv) +
                         " >> >> /NeedAppearances true >> >>");
    return pdf.Build(catalog);
}

// Each test gets a new fixture and with it a rig of its own. The two paths are computed from rig_,
// so rig_ must stay declared before them.
class PdfBatchJobTest : public ::testing::Test {
protected:
    BatchRig rig_;
    fs::path in_ = rig_.Folder() / "in";
    fs::path out_ = rig_.Folder() / "out";
};

// The jobs run one after the other into one output folder. Each has its own suffix, so no output
// collides with an earlier one, and a later job can take an earlier output as its input, as
// RemovePassword does with the protected file.
TEST_F(PdfBatchJobTest, TheTenActionsAsJobs) {
    const fs::path doc = WriteTextPdf(in_ / "report.pdf");
    // Runs one payload to its end and expects exactly one finished file. A workflow also counts
    // once per input, not once per step. The checks are EXPECTs, so a failing action still lets
    // the following ones run and shows the job's log.
    const auto run = [&](PdfBatchPayload p) {
        const JobSnapshot done = rig_.Run(p);
        EXPECT_EQ(done.State, JobState::Completed) << done.Error.value_or("") << "\n"
                                                   << ::testing::PrintToString(rig_.Log(done.Id));
        EXPECT_EQ(done.StatusMessage, "1 done, 0 skipped, 0 failed");
    };

    run(Batch(PdfBatchAction::Compress, {doc}, out_, "-compressed"));
    RunToolChecked({"qpdf", "--check", (out_ / "report-compressed.pdf").string()});

    auto protect = Batch(PdfBatchAction::Protect, {doc}, out_, "-protected");
    protect.PrintIndex = 1;
    protect.AllowCopy = false;
    protect.AllowEdit = true;
    // The payload carries only the key that Keep returns; the passwords themselves stay in
    // PdfBatchSecrets. Here the second argument becomes the password that opens the output and the
    // third the permissions password.
    protect.SecretKey = PdfBatchSecrets::Keep("", "open-secret", "owner-secret");
    run(protect);
    EXPECT_FALSE(PdfBatchSecrets::Get(*protect.SecretKey));  // forgotten once the job completed
    const fs::path protectedPdf = out_ / "report-protected.pdf";
    const std::string encryption =
        RunToolChecked({"qpdf", "--show-encryption", "--password=owner-secret", protectedPdf.string()});
    // Revision 6 together with AESv3 is the 256-bit encryption of PDF 2.0. The lines after it tie
    // the payload to the permission bits: PrintIndex 1 allows printing in low resolution only, and
    // AllowCopy and AllowEdit show up as extraction and modification.
    EXPECT_NE(encryption.find("R = 6"), std::string::npos) << encryption;
    EXPECT_NE(encryption.find("AESv3"), std::string::npos) << encryption;
    EXPECT_NE(encryption.find("print low resolution: allowed"), std::string::npos) << encryption;
    EXPECT_NE(encryption.find("print high resolution: not allowed"), std::string::npos) << encryption;
    EXPECT_NE(encryption.find("extract for any purpose: not allowed"), std::string::npos) << encryption;
    EXPECT_NE(encryption.find("modify other: allowed"), std::string::npos) << encryption;
    EXPECT_NE(RunTool({"qpdf", "--check", protectedPdf.string()}).exitCode,
              0);  // the open password is needed

    auto unlock = Batch(PdfBatchAction::RemovePassword, {protectedPdf}, out_, "-open");
    // A first RemovePassword step opens and unlocks with the permissions password.
    unlock.SecretKey = PdfBatchSecrets::Keep("open-secret", "", "owner-secret");
    run(unlock);
    EXPECT_NE(RunToolChecked({"qpdf", "--show-encryption", (out_ / "report-protected-open.pdf").string()})
                  .find("File is not encrypted"),
              std::string::npos);

    // An image export makes a folder named after the input plus the suffix, with one numbered
    // picture per page. 1275 by 1650 pixels is a Letter page at 150 dpi: 8.5 * 150 = 1275 and 11 *
    // 150 = 1650.
    run(Batch(PdfBatchAction::ExportImages, {doc}, out_, "-images"));
    for (const char* name : {"report-page-1.png", "report-page-2.png", "report-page-3.png"}) {
        const std::string identified = RunToolChecked({"identify", (out_ / "report-images" / name).string()});
        EXPECT_NE(identified.find("PNG 1275x1650"), std::string::npos) << identified;
    }
    auto tiff = Batch(PdfBatchAction::ExportImages, {doc}, out_, "-tiff");
    // With this format the pages go into a single file, "report.tif", instead of one file per
    // page.
    tiff.ImageFormat = 3;
    tiff.Dpi = 72;
    run(tiff);
    const std::string tiffInfo = RunToolChecked({"tiffinfo", (out_ / "report-tiff" / "report.tif").string()});
    EXPECT_EQ(std::count(tiffInfo.begin(), tiffInfo.end(), '\n') > 0, true);
    // A TIFF holds one directory per page, and tiffinfo prints a heading for each. The search goes
    // on one character past the last hit, so three pages give three hits.
    size_t directories = 0;
    for (size_t at = tiffInfo.find("TIFF Directory"); at != std::string::npos;
         at = tiffInfo.find("TIFF Directory", at + 1))
        ++directories;
    EXPECT_EQ(directories, 3u) << tiffInfo;

    auto numbers = Batch(PdfBatchAction::PageNumbers, {doc}, out_, "-numbered");
    // {n} becomes the number of the page and {total} the number of pages, so the three-page report
    // must show "1/3" on its first page and "3/3" on its last once the blanks are gone.
    numbers.Text = "{n} / {total}";
    numbers.Position = 5;
    run(numbers);
    std::string numbered = Text(out_ / "report-numbered.pdf");
    std::erase(numbered, ' ');  // the layout mode closes up the blanks of a small stamp
    EXPECT_NE(numbered.find("1/3"), std::string::npos) << numbered;
    EXPECT_NE(numbered.find("3/3"), std::string::npos) << numbered;

    auto watermark = Batch(PdfBatchAction::Watermark, {doc}, out_, "-watermarked");
    watermark.Text = "CONFIDENTIAL";
    watermark.FontSize = 48;
    watermark.Opacity = 0.35;
    watermark.Position = 3;
    run(watermark);
    // The watermark has to be real text in the page, not a picture of it, for pdftotext to find
    // it.
    EXPECT_NE(Text(out_ / "report-watermarked.pdf").find("CONFIDENTIAL"), std::string::npos);

    run(Batch(PdfBatchAction::RotateRight, {doc}, out_, "-right"));
    run(Batch(PdfBatchAction::RotateLeft, {doc}, out_, "-left"));
    // PDF counts page rotation clockwise in the range 0 to 270, so a turn to the left is reported
    // as 270 rather than -90.
    for (const auto& [name, rotation] : {std::pair{"report-right.pdf", 90}, {"report-left.pdf", 270}}) {
        const std::string info = RunToolChecked({"pdfinfo", "-f", "1", "-l", "3", (out_ / name).string()});
        for (const char* page : {"Page    1 rot:", "Page    2 rot:", "Page    3 rot:"}) {
            const auto at = info.find(page);
            ASSERT_NE(at, std::string::npos) << info;
            // The label ends at the colon; stoi skips the padding after it and stops at the end of
            // the line, so the rest of the report does not matter.
            EXPECT_EQ(std::stoi(info.substr(at + std::string(page).size())), rotation) << info;
        }
    }

    // The stamp's {file} is the input's name also in a later step of a workflow.
    auto stamped = Batch(PdfBatchAction::Watermark, {doc}, out_, "-flow");
    stamped.Text = "From {file}";
    auto flow = stamped;
    // The copy was taken before Steps is set, so the stamped step inside the list has no steps of
    // its own. The outer payload supplies the input and the "-flow" suffix of the one output.
    flow.Steps = std::vector<PdfBatchPayload>{Batch(PdfBatchAction::RotateRight, {}, out_, ""), stamped};
    run(flow);
    EXPECT_NE(Text(out_ / "report-flow.pdf").find("From report.pdf"), std::string::npos);

    const fs::path form = in_ / "form.pdf";
    WriteFile(form, FormPdf());
    run(Batch(PdfBatchAction::Flatten, {form}, out_, "-flat"));
    EXPECT_NE(Text(out_ / "form-flat.pdf").find("Kept value"), std::string::npos);
    // No page keeps a widget (qpdf lists the form's widgets page by page).
    const auto widgets = [](const fs::path& pdf) {
        return ParseJson(RunToolChecked({"qpdf", "--json", "--json-key=acroform", pdf.string()}))
            .at("acroform")
            .at("fields")
            .size();
    };
    // The source must count one widget first; otherwise a count of zero after flattening could
    // just as well come from a query that finds nothing in either file.
    EXPECT_EQ(widgets(form), 1u);
    EXPECT_EQ(widgets(out_ / "form-flat.pdf"), 0u);

    // The scan is made through the handler's own worker, so this too falls under the check at the
    // end that a single worker process was used.
    const fs::path scan = testing::MakeScan(rig_.Handler().Worker(), in_, {"Recognized words", "on a scan"});
    auto ocr = Batch(PdfBatchAction::Ocr, {scan}, out_, "-ocr");
    ocr.ModelFolder = (rig_.Folder() / "tessdata").string();
    run(ocr);
    EXPECT_NE(Text(out_ / "scan-ocr.pdf").find("Recognized"), std::string::npos);
    // The source has no text to extract, so the word found in the output can only come from the
    // recognition.
    EXPECT_EQ(Text(scan).find("Recognized"), std::string::npos);

    EXPECT_FALSE(HasPartialFiles(out_));
    // One worker process served every job.
    EXPECT_EQ(rig_.Handler().Worker()->Generation(), 1);
}

// A table of payloads run in order on one rig. Every case writes to its own folder except the two
// in "same": the first of them must leave both inputs untouched, because the second reads them
// again and lists the folder's full contents.
TEST_F(PdfBatchJobTest, TheHandlersRules) {
    const fs::path a = WriteTextPdf(in_ / "a.pdf", 1);
    const fs::path c = WriteTextPdf(in_ / "c.pdf", 1);
    const fs::path damaged = in_ / "damaged.pdf";
    // The header is right and nothing after it is, so the file exists and is accepted as an input
    // but fails when it is opened.
    WriteFile(damaged, "%PDF-1.7\nthis is no PDF at all");
    const std::string key = PdfBatchSecrets::Keep("", "open", "owner");
    // Builds a payload with one step per action. The passwords' key sits on the outer payload
    // only, not on the steps, and the outer action is that of the last step, so the list must not
    // be empty.
    const auto workflow = [&](std::vector<PdfBatchAction> actions, fs::path folder, std::string secretKey) {
        PdfBatchPayload p = Batch(actions.back(), {a}, folder, "-flow");
        p.Text = "CONFIDENTIAL";
        p.SecretKey = std::move(secretKey);
        std::vector<PdfBatchPayload> steps;
        for (PdfBatchAction action : actions) {
            PdfBatchPayload step = Batch(action, {}, folder, "");
            step.Text = "CONFIDENTIAL";
            steps.push_back(step);
        }
        p.Steps = std::move(steps);
        return p;
    };
    struct Case {
        std::string name;
        PdfBatchPayload payload;
        JobState state;
        std::string message;               // the summary of a completed job, or the failed job's error
        std::vector<std::string> log;      // the job's own lines
        std::vector<std::string> outputs;  // the file names in the output folder afterwards
    };
    // All three policies meet the same collision: "a.pdf" with the suffix "-x" gives "a-x.pdf",
    // which is already there. The text "old" is no PDF, so the checks after the run can tell a
    // kept file from a written one.
    WriteFile(rig_.Folder() / "skip" / "a-x.pdf", "old");
    WriteFile(rig_.Folder() / "replace" / "a-x.pdf", "old");
    WriteFile(rig_.Folder() / "rename" / "a-x.pdf", "old");
    // With the suffix "-x" the output of "b.pdf" is the other input "b-x.pdf".
    const fs::path b = WriteTextPdf(rig_.Folder() / "same" / "b.pdf", 1);
    const fs::path bx = WriteTextPdf(rig_.Folder() / "same" / "b-x.pdf", 1);
    // A job fails as a whole only if it had inputs and each of them failed: two done and one
    // failed is Completed, one skipped is Completed, no inputs is Completed, three failed is
    // Failed. Rename takes the first free number for each output, so the same input given twice
    // beside an existing "a-x.pdf" yields "a-x (1).pdf" and then "a-x (2).pdf". An output that
    // would land on any input of the batch is refused even under Replace, and the remaining inputs
    // still run.
    const std::vector<Case> cases = {
        {"a vanished middle input",
         Batch(PdfBatchAction::Compress, {a, in_ / "gone.pdf", c}, rig_.Folder() / "o1", "-x"),
         JobState::Completed,
         "2 done, 0 skipped, 1 failed",
         {"Done: a.pdf", "Failed: gone.pdf: The file no longer exists.", "Done: c.pdf"},
         {"a-x.pdf", "c-x.pdf"}},
        {"a folder, a damaged file and a missing one all fail",
         Batch(PdfBatchAction::RotateRight, {in_.string(), damaged, in_ / "gone.pdf"}, rig_.Folder() / "o2",
               "-x"),
         JobState::Failed,
         "No file could be processed (3 failed; see the job's log).",
         {"Failed: in: The file no longer exists.", "", "Failed: gone.pdf: The file no longer exists."},
         {}},
        {"skip",
         Batch(PdfBatchAction::Compress, {a}, rig_.Folder() / "skip", "-x"),
         JobState::Completed,
         "0 done, 1 skipped, 0 failed",
         {"Skipped (output exists): a.pdf"},
         {"a-x.pdf"}},
        {"replace",
         Batch(PdfBatchAction::Compress, {a}, rig_.Folder() / "replace", "-x", PdfBatchExisting::Replace),
         JobState::Completed,
         "1 done, 0 skipped, 0 failed",
         {"Done: a.pdf"},
         {"a-x.pdf"}},
        {"rename",
         Batch(PdfBatchAction::Compress, {a, a}, rig_.Folder() / "rename", "-x", PdfBatchExisting::Rename),
         JobState::Completed,
         "2 done, 0 skipped, 0 failed",
         {"Done: a.pdf", "Done: a.pdf"},
         {"a-x (1).pdf", "a-x (2).pdf", "a-x.pdf"}},
        {"the output is the input itself",
         Batch(PdfBatchAction::Compress, {bx}, rig_.Folder() / "same", "", PdfBatchExisting::Replace),
         JobState::Failed,
         "No file could be processed (1 failed; see the job's log).",
         {"Failed: b-x.pdf: The output would replace the source: choose another folder or name."},
         {"b-x.pdf", "b.pdf"}},
        {"the output is another input",
         Batch(PdfBatchAction::Compress, {b, bx}, rig_.Folder() / "same", "-x", PdfBatchExisting::Replace),
         JobState::Completed,
         "1 done, 0 skipped, 1 failed",
         {"Failed: b.pdf: The output would replace the source: choose another folder or name.",
          "Done: b-x.pdf"},
         {"b-x-x.pdf", "b-x.pdf", "b.pdf"}},
        {"compress, watermark, protect",
         workflow({PdfBatchAction::Compress, PdfBatchAction::Watermark, PdfBatchAction::Protect},
                  rig_.Folder() / "o3", PdfBatchSecrets::Keep("", "open", "owner")),
         JobState::Completed,
         "1 done, 0 skipped, 0 failed",
         {"Done: a.pdf"},
         {"a-flow.pdf"}},
        {"protect without passwords",
         workflow({PdfBatchAction::Compress, PdfBatchAction::Watermark, PdfBatchAction::Protect},
                  rig_.Folder() / "o4", ""),
         JobState::Failed,
         "No file could be processed (1 failed; see the job's log).",
         {""},
         {}},
        {"protect before compress",
         workflow({PdfBatchAction::Protect, PdfBatchAction::Compress}, rig_.Folder() / "o5", key),
         JobState::Failed,
         "No file could be processed (1 failed; see the job's log).",
         {"Failed: a.pdf: Saving pictures and adding a password must be the last step."},
         {}},
        {"a key the store does not hold",
         [&] {
             auto p = Batch(PdfBatchAction::Protect, {a}, rig_.Folder() / "never", "-x");
             p.SecretKey = "00000000000000000000000000000000";
             return p;
         }(),
         JobState::Failed,
         "The passwords of this batch are not kept after the app closes. Start the batch again.",
         {},
         {}},
        {"no inputs",
         Batch(PdfBatchAction::Compress, {}, rig_.Folder() / "o6", "-x"),
         JobState::Completed,
         "0 done, 0 skipped, 0 failed",
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Guid id = rig_.Start(c.payload);
        const JobSnapshot done = rig_.Wait(id);
        EXPECT_EQ(done.State, c.state);
        // A completed job carries its summary in StatusMessage and a failed one its reason in
        // Error. A missing value turns into an empty text and shows up as a mismatch instead of an
        // exception.
        EXPECT_EQ(c.state == JobState::Completed ? done.StatusMessage.value_or("") : done.Error.value_or(""),
                  c.message);
        // The queue adds its own lines around the handler's; those of the handler come in file order.
        std::vector<std::string> own;
        for (const std::string& line : rig_.Log(id))
            if (line.starts_with("Done: ") || line.starts_with("Failed: ") || line.starts_with("Skipped "))
                own.push_back(line);
        // This has to be an ASSERT because the loop below uses the same index for both lists. It
        // ends the whole test, so the cases after a mismatch do not run.
        ASSERT_EQ(own.size(), c.log.size()) << ::testing::PrintToString(own);
        for (size_t i = 0; i < own.size(); ++i) {
            // An entry with text must match exactly. An entry without text asks only that the file
            // failed, for causes whose wording this table does not fix.
            if (!c.log[i].empty()) {
                EXPECT_EQ(own[i], c.log[i]);
            } else {
                EXPECT_TRUE(own[i].starts_with("Failed: ")) << own[i];
            }
        }
        const fs::path folder = *c.payload.OutputFolder;
        std::vector<std::string> names;
        // A job that wrote nothing may not have created its folder, and listing a missing folder
        // throws; the names then stay empty, as such a case expects.
        if (fs::exists(folder))
            for (const fs::path& file : FilesIn(folder)) names.push_back(file.filename().string());
        // The whole listing is compared, so a leftover partial file or an unexpected extra output
        // fails the case as well.
        EXPECT_EQ(names, c.outputs);
        // The missing key is noticed before any file work, so not even the output folder may have
        // been created.
        if (c.name == "a key the store does not hold") {
            EXPECT_FALSE(fs::exists(folder));
        }
        if (c.name == "skip") {
            EXPECT_EQ(vantle::testing::ReadFile(folder / "a-x.pdf"), "old");
        }
        // The previous content would not pass this check, so passing it means that the file was
        // really replaced.
        if (c.name == "replace") RunToolChecked({"qpdf", "--check", (folder / "a-x.pdf").string()});
        if (c.name == "rename") {
            EXPECT_EQ(vantle::testing::ReadFile(folder / "a-x.pdf"), "old");
            RunToolChecked({"qpdf", "--check", (folder / "a-x (2).pdf").string()});
        }
        if (c.name == "compress, watermark, protect") {
            const fs::path output = folder / "a-flow.pdf";
            EXPECT_NE(RunToolChecked({"qpdf", "--show-encryption", "--password=owner", output.string()})
                          .find("AESv3"),
                      std::string::npos);
            // Opening with the user password and finding the stamp shows that the watermark step
            // and the protection both reached the one output.
            EXPECT_NE(
                RunToolChecked({"pdftotext", "-upw", "open", output.string(), "-"}).find("CONFIDENTIAL"),
                std::string::npos);
        }
    }
    // The lines as the job store keeps them, read from outside: time of day, a blank, the text.
    const std::string stored = vantle::testing::Sqlite3(
        rig_.DatabasePath(), "SELECT line FROM job_logs WHERE line LIKE '%Failed: gone.pdf%' ORDER BY seq;");
    EXPECT_NE(stored.find(" Failed: gone.pdf: The file no longer exists."), std::string::npos) << stored;
    // The time comes first and starts with a two-digit hour, so in a line such as "12:34" the
    // first colon stands at index 2.
    EXPECT_EQ(stored.find(':'), 2u) << stored;
    // The store is reached through static calls and outlives this rig, so a key kept by the test
    // itself is given back here.
    PdfBatchSecrets::Forget(key);
}

// The payloads go to the queue as raw text, past the helpers that build valid ones. Each must end
// as a failed job with a message.
TEST_F(PdfBatchJobTest, HostilePayloadsAndInputsThatAreNoFiles) {
    struct Case {
        std::string name;
        std::string json;
        std::string error;  // empty: the reader's own message
    };
    // Each round opens an object and an array inside it, so 40 rounds and the innermost object
    // nest 81 levels deep. The closing loop has to undo them in reverse, the array before its
    // object.
    std::string deep;
    for (int i = 0; i < 40; ++i) deep += R"({"Steps":[)";
    deep += "{}";
    for (int i = 0; i < 40; ++i) deep += "]}";
    // Two kinds of failure are told apart. JSON that reads well but lacks a needed member, or has
    // null in its place, gives "Invalid batch."; a wrong type, too much depth or broken syntax
    // gives the message of the JSON reader.
    const std::vector<Case> cases = {
        {"null", "null", "Invalid batch."},
        {"no inputs member", R"({"OutputFolder":"/tmp/x","Suffix":""})", "Invalid batch."},
        {"null suffix", R"({"Inputs":[],"OutputFolder":"/tmp/x","Suffix":null})", "Invalid batch."},
        {"null text in a step",
         R"({"Inputs":[],"OutputFolder":"/tmp/x","Suffix":"","Steps":[{"Text":null}]})", "Invalid batch."},
        {"a number as a string", R"({"Inputs":[],"OutputFolder":"/tmp/x","Suffix":"","Dpi":"150"})", ""},
        {"steps past the depth limit", deep, ""},
        {"malformed", R"({"Inputs":[)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Guid id = rig_.Queue().Enqueue(JobDefinition(PdfBatchJob::JobKind, "hostile", c.json));
        const JobSnapshot done = rig_.Wait(id);
        EXPECT_EQ(done.State, JobState::Failed);
        if (!c.error.empty()) {
            EXPECT_EQ(done.Error, c.error);
        } else {
            // The same text is read once more here, and the message of that exception is what the
            // job must report. This keeps the reader's wording out of the table; a payload that
            // reads without an exception is itself a failure.
            try {
                PdfBatchJson::Read(c.json);
                ADD_FAILURE() << "the payload read";
            } catch (const JsonException& e) {
                EXPECT_EQ(done.Error, e.what());
            }
        }
    }
    // A pipe or a device in an input's place fails as gone without being opened (opening a pipe would block);
    // the job still does the file that is one.
    const fs::path pipe = in_ / "pipe.pdf";
    // No PDF has been written to this folder yet, and mkfifo does not create missing parents.
    fs::create_directories(in_);
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const fs::path good = WriteTextPdf(in_ / "good.pdf", 1);
    // Reading /dev/zero would never reach an end and opening the pipe would wait for a writer, so
    // the limit on the wait below turns either mistake into a failure. The log names an input by
    // its last path part, hence "zero".
    const Guid id = rig_.Start(Batch(PdfBatchAction::Compress, {pipe, "/dev/zero", good}, out_, "-x"));
    const JobSnapshot done = rig_.Wait(id, 60s);
    EXPECT_EQ(done.State, JobState::Completed);
    const std::vector<std::string> expected = {"Failed: pipe.pdf: The file no longer exists.",
                                               "Failed: zero: The file no longer exists.", "Done: good.pdf"};
    std::vector<std::string> own;
    for (const std::string& line : rig_.Log(id))
        if (line.starts_with("Done: ") || line.starts_with("Failed: ")) own.push_back(line);
    EXPECT_EQ(own, expected);
}

// The first half pauses a running job, checks that it stands still and resumes it to the end. The
// second half cancels a job while it is paused, without resuming it.
TEST_F(PdfBatchJobTest, PauseHoldsTheNextFileAndCancelEndsAPausedJob) {
    std::vector<std::string> inputs;
    // Six files of 20 pages keep the job busy long enough for the pause to arrive before the last
    // one starts.
    for (int i = 0; i < 6; ++i) inputs.push_back(WriteTextPdf(in_ / ("f" + std::to_string(i) + ".pdf"), 20));
    // Polls in short steps because the running state may be brief. A job that has already gone
    // past it is not recognised, and the result is then false after 60 seconds.
    const auto waitRunning = [&](const Guid& id) {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < end) {
            const auto s = rig_.Queue().Get(id);
            if (s && s->State == JobState::Running) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    };
    const Guid id = rig_.Start(Batch(PdfBatchAction::Watermark, inputs, out_, "-held"));
    ASSERT_TRUE(waitRunning(id));
    ASSERT_TRUE(rig_.Queue().Pause(id));
    std::this_thread::sleep_for(1500ms);
    // Progress is reported as a file starts: the file it names may still finish, and then nothing more runs.
    const double held = rig_.Queue().Get(id)->Progress;
    // Counts finished outputs only: a file still being written has the extension ".partial" and is
    // left out.
    const auto doneFiles = [&] {
        int count = 0;
        for (const auto& entry : fs::directory_iterator(out_)) count += entry.path().extension() == ".pdf";
        return count;
    };
    // Held before the first file, nothing was reported yet.
    const int heldFiles =
        rig_.Queue().Get(id)->StatusMessage ? static_cast<int>(std::lround(held * 6)) + 1 : 0;
    // A held progress of 0.5 means that the fourth file had started: lround(0.5 * 6) = 3 files
    // before it, plus that file itself, makes 4 outputs. The loop gives this last file time to
    // finish, since a pause does not interrupt it.
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (doneFiles() < heldFiles && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(doneFiles(), heldFiles);
    // The second look after a further wait is what proves the hold: state, progress and number of
    // outputs must all be the same as before.
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(rig_.Queue().Get(id)->State, JobState::Paused);
    EXPECT_EQ(rig_.Queue().Get(id)->Progress, held);
    EXPECT_EQ(doneFiles(), heldFiles);
    // If all six files were done, the pause would have come too late and the checks above would
    // prove nothing.
    EXPECT_LT(heldFiles, 6);
    ASSERT_TRUE(rig_.Queue().Resume(id));
    const JobSnapshot resumed = rig_.Wait(id);
    EXPECT_EQ(resumed.State, JobState::Completed);
    // The summary covers the whole job, including the files finished before the pause.
    EXPECT_EQ(resumed.StatusMessage, "6 done, 0 skipped, 0 failed");

    // A folder of its own is needed: existing outputs are skipped by default, so in the first
    // folder this job would have no work left.
    const Guid second = rig_.Start(Batch(PdfBatchAction::Watermark, inputs, rig_.Folder() / "out2", "-held"));
    ASSERT_TRUE(waitRunning(second));
    ASSERT_TRUE(rig_.Queue().Pause(second));
    std::this_thread::sleep_for(500ms);
    const auto cancelledAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(rig_.Queue().Cancel(second));
    EXPECT_EQ(rig_.Wait(second, 30s).State, JobState::Cancelled);
    // Much tighter than the 30 seconds allowed for the wait, so a paused job that notices the
    // cancel only late fails here.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, 5s);
    EXPECT_FALSE(HasPartialFiles(rig_.Folder() / "out2"));
}

// The inputs of the two jobs differ in their first letter, so outputs such as "a0-p.pdf" and
// "b0-p.pdf" can share a folder and a suffix. Both jobs are started before either is waited for,
// so that they can overlap.
TEST_F(PdfBatchJobTest, TwoParallelJobsShareOneWorkerProcess) {
    std::vector<std::string> first, second;
    for (int i = 0; i < 4; ++i) {
        first.push_back(WriteTextPdf(in_ / ("a" + std::to_string(i) + ".pdf"), 5));
        second.push_back(WriteTextPdf(in_ / ("b" + std::to_string(i) + ".pdf"), 5));
    }
    const Guid one = rig_.Start(Batch(PdfBatchAction::RotateLeft, first, out_, "-p"));
    const Guid two = rig_.Start(Batch(PdfBatchAction::Compress, second, out_, "-p"));
    EXPECT_EQ(rig_.Wait(one).StatusMessage, "4 done, 0 skipped, 0 failed");
    EXPECT_EQ(rig_.Wait(two).StatusMessage, "4 done, 0 skipped, 0 failed");
    EXPECT_EQ(rig_.Handler().Worker()->Generation(), 1);
    // Replies mixed up between the two jobs could leave a damaged file behind although both
    // summaries look right, so every output is checked.
    for (const fs::path& file : FilesIn(out_)) RunToolChecked({"qpdf", "--check", file.string()});
}

// A worker that takes every request and never answers; killing it ends its reply stream.
class SilentWorker final : public pdfengine::PdfWorkerLifetime {
public:
    SilentWorker() {
        // The read end of the request pipe stays open but is never read, so a small request is
        // written without an error and simply gets no answer. O_CLOEXEC keeps programs started
        // meanwhile from inheriting a copy of the reply pipe's write end, which would prevent the
        // stream from ending when Kill closes it.
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        requests_ = in[0];
        requestsIn_ = in[1];
        replies_ = out[0];
        repliesIn_ = out[1];
    }
    ~SilentWorker() override {
        for (int fd : {requests_, requestsIn_, replies_, repliesIn_})
            if (fd >= 0) close(fd);
    }
    // The connection receives the shared pointer as its worker's lifetime object, so the
    // descriptors stay open at least as long as the connection holds it.
    pdfengine::PdfWorkerConnection Connection(std::shared_ptr<SilentWorker> self) {
        return {std::make_shared<pdfengine::PdfPipeOutputStream>(requestsIn_),
                std::make_shared<pdfengine::PdfPipeInputStream>(replies_), std::move(self)};
    }
    void Dispose() override { Kill(); }
    void Kill() override {
        // Closing the last write end gives a reader blocked on the reply pipe an end of file.
        // Dispose comes here too, so the lock and the exchange to -1 make repeated or simultaneous
        // calls close the descriptor once; a second close could hit an unrelated descriptor that
        // got the same number.
        std::lock_guard lock(lock_);
        if (repliesIn_ >= 0) close(std::exchange(repliesIn_, -1));
    }

private:
    std::mutex lock_;
    int requests_ = -1, requestsIn_ = -1, replies_ = -1, repliesIn_ = -1;
};

TEST(PdfBatchJobCancel, ACancelReachesARequestThatNeverEnds) {
    // The rig gets this factory in place of the real worker program. Once the lambda returns, the
    // connection alone keeps the silent worker alive.
    BatchRig rig(1, [] {
        auto worker = std::make_shared<SilentWorker>();
        return worker->Connection(worker);
    });
    const fs::path input = WriteTextPdf(rig.Folder() / "in" / "stuck.pdf", 1);
    const Guid id = rig.Start(Batch(PdfBatchAction::Compress, {input}, rig.Folder() / "out", "-x"));
    // The request can be stuck only once the job runs, so the cancel waits for that state, for at
    // most 10 seconds.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (rig.Queue().Get(id)->State != JobState::Running && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(300ms);  // the open request is on the wire
    const auto cancelledAt = std::chrono::steady_clock::now();
    ASSERT_TRUE(rig.Queue().Cancel(id));
    // Cancel returns at once: the grace is waited on a pool thread, not the cancelling one.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, 500ms);
    EXPECT_EQ(rig.Wait(id, 30s).State, JobState::Cancelled);
    // Since no answer ever comes, the job can end only after the grace has passed and the worker
    // is killed, which ends its reply stream. The extra 3 seconds leave room for that and for the
    // queue to record the state.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelledAt, pdfengine::PdfWorkerClient::Grace + 3s);
}

}  // namespace
}  // namespace vantle::pdfvantle
