// "workflows.json" and "watch.json": their exact form, how damaged files load, and saves that fail or replace
// a damaged file.
#include "app/batch/workflow_store.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/async.h"
#include "support/temp_dir.h"

namespace vantle::pdfvantle {
namespace {

namespace fs = std::filesystem;
using vantle::testing::ReadFile;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// Builds a workflow with one step that uses the default action. The step's inputs, folder and
// suffix are set to empty values on purpose: left unset they would be absent and appear as null in
// the golden file.
std::shared_ptr<SavedWorkflow> CompressWorkflow() {
    auto workflow = std::make_shared<SavedWorkflow>();
    workflow->Name = "Shrink";
    workflow->Suffix = "-small";
    PdfBatchPayload step;
    step.Inputs = std::vector<std::string>{};
    step.OutputFolder = "";
    step.Suffix = "";
    workflow->Steps = std::vector<PdfBatchPayload>{step};
    return workflow;
}

TEST(WorkflowStore, WritesTheGoldenFiles) {
    TempDir dir;
    // The "pdf" folder does not exist yet, so the first save also has to create it.
    const WorkflowStore store(dir / "pdf");
    // Saving is asynchronous. WaitFor blocks until the file is in place and passes on an exception
    // from the save, so the read that follows sees the finished file.
    WaitFor(store.SaveWorkflowsAsync({CompressWorkflow()}));
    // The step has the same members in the same order as in a stored job, here indented by two
    // spaces. The file ends at the bracket without a newline.
    EXPECT_EQ(ReadFile(store.WorkflowsPath()),
              "[\n"
              "  {\n"
              "    \"Name\": \"Shrink\",\n"
              "    \"Suffix\": \"-small\",\n"
              "    \"Steps\": [\n"
              "      {\n"
              "        \"Action\": \"Compress\",\n"
              "        \"Inputs\": [],\n"
              "        \"OutputFolder\": \"\",\n"
              "        \"Suffix\": \"\",\n"
              "        \"Existing\": \"Skip\",\n"
              "        \"Level\": 1,\n"
              "        \"RemoveMetadata\": false,\n"
              "        \"ImageFormat\": 0,\n"
              "        \"Dpi\": 150,\n"
              "        \"Quality\": 90,\n"
              "        \"Text\": \"\",\n"
              "        \"Position\": 0,\n"
              "        \"FontSize\": 10,\n"
              "        \"Color\": 4473924,\n"
              "        \"Opacity\": 1,\n"
              "        \"Rotation\": 0,\n"
              "        \"PrintIndex\": 0,\n"
              "        \"AllowCopy\": true,\n"
              "        \"AllowEdit\": true,\n"
              "        \"SecretKey\": \"\",\n"
              "        \"Languages\": null,\n"
              "        \"Tesseract\": \"\",\n"
              "        \"ModelFolder\": \"\",\n"
              "        \"OcrDpi\": 300,\n"
              "        \"Steps\": null\n"
              "      }\n"
              "    ]\n"
              "  }\n"
              "]");
    // Default settings hold an empty workflow, not an absent one, so the file shows a nested
    // object whose Steps is [] and not null.
    WaitFor(store.SaveWatchAsync(WatchSettings{}));
    EXPECT_EQ(ReadFile(store.WatchPath()),
              "{\n"
              "  \"Enabled\": false,\n"
              "  \"Folder\": \"\",\n"
              "  \"OutputFolder\": \"\",\n"
              "  \"IntervalMinutes\": 5,\n"
              "  \"Workflow\": {\n"
              "    \"Name\": \"\",\n"
              "    \"Suffix\": \"\",\n"
              "    \"Steps\": []\n"
              "  }\n"
              "}");
    // An empty list is written as two characters with no line break between them, and it replaces
    // the earlier content completely.
    WaitFor(store.SaveWorkflowsAsync({}));
    EXPECT_EQ(ReadFile(store.WorkflowsPath()), "[]");
    // Non-ASCII and HTML-sensitive characters are escaped.
    auto named = CompressWorkflow();
    named->Name = "Ärger & <Co>";
    WaitFor(store.SaveWorkflowsAsync({named}));
    EXPECT_NE(ReadFile(store.WorkflowsPath()).find(R"("Name": "\u00C4rger \u0026 \u003CCo\u003E")"),
              std::string::npos);
    const auto loaded = store.LoadWorkflows();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0]->Name, "Ärger & <Co>");
    EXPECT_EQ(loaded[0]->toString(), QStringLiteral("Ärger & <Co>"));
}

TEST(WorkflowStore, ReadingCases) {
    struct Case {
        std::string name;
        std::string workflows;  // empty: no file
        std::function<void(const SavedWorkflowList&)> check;
    };
    // Loading never throws in these cases: content that cannot be read gives an empty list. One
    // unknown action in one step is enough to drop the whole list, because entries are not rescued
    // one by one.
    const std::vector<Case> workflowCases = {
        {"no file", "", [](const auto& list) { EXPECT_TRUE(list.empty()); }},
        {"null", "null", [](const auto& list) { EXPECT_TRUE(list.empty()); }},
        {"blank", " ", [](const auto& list) { EXPECT_TRUE(list.empty()); }},
        {"object", R"({"Name":"x"})", [](const auto& list) { EXPECT_TRUE(list.empty()); }},
        {"comment", R"([/* x */])", [](const auto& list) { EXPECT_TRUE(list.empty()); }},
        {"trailing comma", R"([{"Name":"x"},])", [](const auto& list) { EXPECT_TRUE(list.empty()); }},
        {"unknown action", R"([{"Steps":[{"Action":"Shred"}]}])",
         [](const auto& list) { EXPECT_TRUE(list.empty()); }},
        {"action by number is written back by name", R"([{"Name":"n","Steps":[{"Action":0}]}])",
         [](const auto& list) {
             ASSERT_EQ(list.size(), 1u);
             ASSERT_TRUE(list[0]->Steps);
             EXPECT_EQ(list[0]->Steps->at(0).Action, PdfBatchAction::Compress);
             // Reading accepts the number 0, but writing uses the name, so a file with numeric
             // actions changes form at its next save.
             EXPECT_NE(WorkflowJson::WriteWorkflows(list).find(R"("Action": "Compress")"), std::string::npos);
         }},
        {"name in the wrong case skipped", R"([{"name":"n","Suffix":"-s"}])",
         [](const auto& list) {
             ASSERT_EQ(list.size(), 1u);
             // Member names are case-sensitive, so "name" is skipped as unknown and Name keeps its
             // default. Steps left out gives an empty list, unlike the explicit null in the next
             // case, which stays absent.
             EXPECT_EQ(list[0]->Name, "");
             EXPECT_EQ(list[0]->Suffix, "-s");
             EXPECT_EQ(list[0]->Steps, std::vector<PdfBatchPayload>{});
         }},
        {"null members stay absent", R"([{"Name":null,"Steps":null}])",
         [](const auto& list) {
             ASSERT_EQ(list.size(), 1u);
             EXPECT_FALSE(list[0]->Name);
             EXPECT_FALSE(list[0]->Steps);
             EXPECT_NE(WorkflowJson::WriteWorkflows(list).find(R"("Steps": null)"), std::string::npos);
         }},
        {"byte-order mark", "\xEF\xBB\xBF[{\"Name\":\"bom\"}]",
         [](const auto& list) {
             // The three bytes EF BB BF are skipped before parsing. In the literal the bracket
             // after \xBF also ends the hex escape, where a hex digit would have become part of
             // it.
             ASSERT_EQ(list.size(), 1u);
             EXPECT_EQ(list[0]->Name, "bom");
         }},
    };
    for (const Case& c : workflowCases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so a file from an earlier case cannot stand in for one
        // that should not exist.
        TempDir dir;
        const WorkflowStore store(dir.Path());
        if (!c.workflows.empty()) WriteFile(store.WorkflowsPath(), c.workflows);
        c.check(store.LoadWorkflows());
    }

    struct WatchCase {
        std::string name;
        std::string watch;
        std::function<void(const WatchSettings&)> check;
    };
    // Shared by the cases without a file and those whose file is refused, since both must give the
    // same defaults. The workflow pointer is asserted before it is followed.
    const auto isDefault = [](const WatchSettings& w) {
        EXPECT_FALSE(w.Enabled);
        EXPECT_EQ(w.Folder, "");
        EXPECT_EQ(w.OutputFolder, "");
        EXPECT_EQ(w.IntervalMinutes, 5);
        ASSERT_TRUE(w.Workflow);
        EXPECT_EQ(w.Workflow->Name, "");
        EXPECT_EQ(w.Workflow->Steps, std::vector<PdfBatchPayload>{});
    };
    // A refused member discards the whole file. With "/w" as folder and "5" as interval, the
    // folder is valid by itself, yet the result has an empty folder and the interval 5 from the
    // defaults.
    const std::vector<WatchCase> watchCases = {
        {"no file", "", isDefault},
        {"null", "null", isDefault},
        {"array", "[]", isDefault},
        {"interval as a string", R"({"Folder":"/w","IntervalMinutes":"5"})", isDefault},
        {"interval as a fraction", R"({"IntervalMinutes":1.5})", isDefault},
        {"only the folder", R"({"Folder":"/w"})",
         [](const WatchSettings& w) {
             EXPECT_EQ(w.Folder, "/w");
             EXPECT_EQ(w.IntervalMinutes, 5);
             EXPECT_FALSE(w.Enabled);
             ASSERT_TRUE(w.Workflow);
         }},
        {"workflow null stays absent", R"({"Enabled":true,"Workflow":null,"IntervalMinutes":30})",
         [](const WatchSettings& w) {
             EXPECT_TRUE(w.Enabled);
             EXPECT_EQ(w.IntervalMinutes, 30);
             // An explicit null is kept as absent and written back as null, while leaving the
             // member out gives an empty workflow. Code using the settings has to test the
             // pointer.
             EXPECT_FALSE(w.Workflow);
             EXPECT_NE(WorkflowJson::WriteWatch(w).find("\"Workflow\": null"), std::string::npos);
         }},
    };
    for (const WatchCase& c : watchCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const WorkflowStore store(dir.Path());
        if (!c.watch.empty()) WriteFile(store.WatchPath(), c.watch);
        c.check(store.LoadWatch());
    }
    // A folder in the file's place reads as no file.
    TempDir dir;
    const WorkflowStore store(dir.Path());
    fs::create_directories(store.WorkflowsPath());
    EXPECT_TRUE(store.LoadWorkflows().empty());
}

TEST(WorkflowStore, AFailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile) {
    TempDir dir;
    const WorkflowStore store(dir / "pdf");
    WaitFor(store.SaveWorkflowsAsync({CompressWorkflow()}));
    const std::string before = ReadFile(store.WorkflowsPath());
    // A full disk, as far as this process can tell (root writes into read-only folders): files may not grow
    // past a few kilobytes while the second save writes.
    auto second = CompressWorkflow();
    // The name alone takes 20000 bytes, well over the 8192 allowed below, so the save must hit the
    // limit partway through.
    second->Name = std::string(20000, 'n');
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write crosses the limit. Ignoring it makes the
    // write return an error, which the save can report. This has to happen before the limit is
    // lowered.
    const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, because a process without privileges
    // could not raise it again.
    small.rlim_cur = 8192;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_ANY_THROW(WaitFor(store.SaveWorkflowsAsync({second})));
    // The limit applies to the whole process, so it is restored before anything else writes. It
    // goes back before the signal handler, so that no write meets the small limit with the default
    // action in force.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(ReadFile(store.WorkflowsPath()), before);
    // The count is 1 when just workflows.json is there. A temporary file left by the failed save
    // would make it 2.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir / "pdf")) ++files;
    EXPECT_EQ(files, 1);
    // A store folder that cannot be created fails the save too.
    WriteFile(dir / "blocked", "x");
    // "blocked" is an ordinary file, so no folder can be created beneath it, not even by root.
    EXPECT_ANY_THROW(WaitFor(WorkflowStore(dir / "blocked" / "pdf").SaveWatchAsync(WatchSettings{})));
}

TEST(WorkflowStore, ABrokenFileIsKeptBesideByTheNextSave) {
    TempDir dir;
    const WorkflowStore store(dir.Path());
    // The first entry is complete, but the array is never closed. Loading gives nothing from it,
    // so keeping the exact bytes is what lets a user recover the workflow by hand.
    const std::string broken = R"([{"Name":"Lost", "Steps":[{"Action":"Compress"}]},)";
    WriteFile(store.WorkflowsPath(), broken);
    EXPECT_TRUE(store.LoadWorkflows().empty());
    EXPECT_EQ(ReadFile(store.WorkflowsPath()), broken);  // loading leaves it alone
    // This save finds content it cannot read, so it keeps that under the ".broken" name before the
    // new list takes its place.
    WaitFor(store.SaveWorkflowsAsync({CompressWorkflow()}));
    EXPECT_EQ(ReadFile(dir / "workflows.json.broken"), broken);
    ASSERT_EQ(store.LoadWorkflows().size(), 1u);
    // A file that reads is replaced without a copy; so is the watch file's own broken form.
    WaitFor(store.SaveWorkflowsAsync({}));
    // The copy still holds the first broken text. Had the save also copied readable files, the
    // valid list would have overwritten it.
    EXPECT_EQ(ReadFile(dir / "workflows.json.broken"), broken);
    // This is well-formed JSON with a value of the wrong type. It counts as broken too, because
    // the test is whether the settings can be read and not whether the syntax is valid.
    WriteFile(store.WatchPath(), R"({"IntervalMinutes":"5"})");
    WaitFor(store.SaveWatchAsync(WatchSettings{}));
    EXPECT_EQ(ReadFile(dir / "watch.json.broken"), R"({"IntervalMinutes":"5"})");
    EXPECT_EQ(store.LoadWatch().IntervalMinutes, 5);
}

}  // namespace
}  // namespace vantle::pdfvantle
