// The document report's model without a window: the twelve facts and the size texts, the check rows and
// their summary, the texts derived from the report, the converters, and the work commands (IsWorking reset on
// every path, the structure section's three states, a model released while a check runs).
#include "app/conversion/inspect_view_model.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>
#include <qcoro/qcorotimer.h>

#include <stdexcept>

#include "app/ocr/ocr_test_support.h"
#include "common/errors.h"
#include "core/async.h"
#include "ui/shell/shell_test_support.h"
#include "ui/shell/ui_task.h"

namespace vantle::pdfvantle {
namespace {

using pdfengine::PdfCheck;
using pdfengine::PdfCheckStatus;
using pdfengine::PdfInspection;
using pdfengine::PdfStructureCheck;
using pdfengine::PdfStructureStatus;
using testing::ProductTexts;
using vantle::testing::PumpUntil;

// Work that ends without ever suspending, for tests in which the action itself does not matter.
InspectViewModel::Work Nothing() {
    return []() -> QCoro::Task<> { co_return; };
}

// A check whose result the test hands over when it likes.
struct PendingCheck {
    // The outer optional says whether the test has handed over an answer. The inner one is the
    // answer, which may itself be empty when the check gives no result.
    std::optional<std::optional<PdfStructureCheck>> result;
    bool fail = false;
    // Lets a test wait until the check has really begun before it looks at the model.
    int calls = 0;
    // The returned function keeps a pointer to this object, so the PendingCheck has to stay in
    // place and outlive the model. The tests declare it before the model for that reason.
    InspectViewModel::CheckWork Function() {
        return [this]() -> QCoro::Task<std::optional<PdfStructureCheck>> {
            ++calls;
            // Suspends for 5 ms between looks, so the event loop keeps running and the test can
            // set result or fail meanwhile.
            while (!result && !fail) {
                auto pause = QCoro::sleepFor(std::chrono::milliseconds(5));
                co_await pause;
            }
            if (fail) throw std::runtime_error("the worker failed");
            auto answer = *result;
            // The answer is used up, so the next call waits for a new one. fail is not reset: once
            // set, every later call throws.
            result.reset();
            co_return answer;
        };
    }
};

// Builds a model in which one work function serves the three actions besides the structure check.
// The defaults suit tests that look only at texts and never start the check.
std::unique_ptr<InspectViewModel> Make(PdfInspection report, InspectViewModel::CheckWork check = {},
                                       InspectViewModel::Work work = Nothing()) {
    return std::make_unique<InspectViewModel>(QStringLiteral("report.pdf"), std::move(report), work, work,
                                              std::move(check), work);
}

TEST(InspectViewModel, SizeTexts) {
    ProductTexts texts("en");
    // Zero and negative sizes give a dash, and a single byte already counts as 1 KB. Kilobytes are
    // cut, not rounded: 1048575 is just under 1024 KB and shows 1023. Megabytes are rounded to one
    // decimal: 1415577 is 1.3499994 and gives 1.3, while 1415578 is 1.3500004 and gives 1.4. The
    // exact tie 1.25 goes to 1.2. There is no larger unit, so five billion bytes stay in MB.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "\u2014"},       {-5, "\u2014"},          {1, "1 KB"},          {1048575, "1023 KB"},
        {1048576, "1.0 MB"}, {1310720, "1.2 MB"},     {1415577, "1.3 MB"}, {1415578, "1.4 MB"},  {2621440, "2.5 MB"},
        {5000000000, "4768.4 MB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(InspectViewModel::Size(bytes).toStdString(), text) << bytes;
    // The second set of texts takes over while the first still exists, and the decimal sign
    // follows the language.
    ProductTexts german("de");
    EXPECT_EQ(InspectViewModel::Size(1310720).toStdString(), "1,2 MB");
}

TEST(InspectViewModel, FactsTextsAndChecksComeFromTheReport) {
    ProductTexts texts("en");
    PdfInspection report;
    report.Pages = 2500;
    // Fewer pages scanned than the document has, which is what brings up the note about the first
    // 2000 pages.
    report.ScannedPages = 2000;
    report.Words = 1234567;
    report.FileSize = 2048;
    report.Images = 3;
    report.Fonts = {{"Alpha", true, 1}, {"Beta", false, 3}};
    report.Annotations = 4;
    report.Links = 5;
    report.FormFields = 6;
    report.Bookmarks = 7;
    report.Signatures = 8;
    report.JavaScripts = 1;
    report.PdfAClaim = "2B";
    report.PageSizes = {"612 × 792 pt (2000)", "595 × 842 pt (500)"};
    // Four of the seven rows pass: language, title, fieldNames and bookmarks. A warning does not
    // count as passed, so the summary reads 4 of 7. The third value of a row goes into its
    // message, such as the language code, the title or the number of pages.
    report.Accessibility = {{"tagged", PdfCheckStatus::Fail, ""},     {"language", PdfCheckStatus::Pass, "en-US"},
                            {"title", PdfCheckStatus::Pass, "Report"}, {"text", PdfCheckStatus::Warning, "3"},
                            {"fonts", PdfCheckStatus::Warning, "Beta"}, {"fieldNames", PdfCheckStatus::Pass, ""},
                            {"bookmarks", PdfCheckStatus::Pass, ""}};
    const auto vm = Make(report);
    // The report sets neither a version nor attachments: a missing version shows a dash, a missing
    // count shows 0.
    const std::vector<ReportFact> facts{
        {"Pages", "2,500"},   {"Words", "1,234,567"},   {"File size", "2 KB"},  {"PDF version", "\u2014"},
        {"Pictures", "3"},    {"Fonts", "2"},           {"Comments", "4"},      {"Links", "5"},
        {"Form fields", "6"}, {"Bookmarks", "7"},       {"Signatures", "8"},    {"Attachments", "0"}};
    EXPECT_EQ(vm->Facts(), facts);
    EXPECT_EQ(vm->ScannedNote(), "Fonts and pictures were counted on the first 2000 pages.");
    EXPECT_TRUE(vm->HasScannedNote());
    EXPECT_EQ(vm->Scripts(), "1 JavaScript action (never run by Folvary; Remove hidden info deletes it)");
    EXPECT_TRUE(vm->HasScripts());
    EXPECT_EQ(vm->PdfA(), "Claims PDF/A-2B (not validated here)");
    EXPECT_EQ(vm->ChecksSummary(), "4 of 7 passed");
    ASSERT_EQ(vm->Checks()->Count(), 7);
    const auto* tagged = vm->Checks()->At<ReportCheck>(0);
    EXPECT_EQ(tagged->Title(), "Tagged structure");
    EXPECT_TRUE(tagged->IsFail());
    EXPECT_NE(tagged->Icon(), nullptr);
    EXPECT_EQ(vm->Checks()->At<ReportCheck>(1)->Message(), "Set to en-US: text is read with the right voice.");
    EXPECT_EQ(vm->Checks()->At<ReportCheck>(2)->Message(), "\u201cReport\u201d");
    EXPECT_EQ(vm->Checks()->At<ReportCheck>(3)->Message(),
              "3 pages are pictures without text: Recognize text makes them readable.");
    // The icon depends on the status, so a passed row must not share the failed row's icon.
    EXPECT_NE(vm->Checks()->At<ReportCheck>(1)->Icon(), tagged->Icon());
    EXPECT_TRUE(vm->HasFonts());
    EXPECT_FALSE(vm->HasAttachments());
    EXPECT_TRUE(vm->HasImages());
    EXPECT_EQ(JoinConverter::Convert(vm->PageSizes()), "612 × 792 pt (2000), 595 × 842 pt (500)");

    // A report with nothing set takes every text to its fallback, including a summary of 0 of 0.
    PdfInspection empty;
    const auto plain = Make(empty);
    EXPECT_EQ(plain->ChecksSummary(), "0 of 0 passed");
    EXPECT_EQ(plain->Scripts(), "No JavaScript");
    EXPECT_FALSE(plain->HasScripts());
    EXPECT_EQ(plain->PdfA(), "Not a PDF/A file");
    EXPECT_FALSE(plain->HasScannedNote());
    EXPECT_FALSE(plain->HasImages() || plain->HasFonts() || plain->HasAttachments());
    EXPECT_EQ(JoinConverter::Convert(plain->PageSizes()), "");
}

TEST(InspectViewModel, ConvertersConvertOneWay) {
    ProductTexts texts("en");
    EXPECT_EQ(JoinConverter::Convert(QStringList{"a", "b"}), "a, b");
    // Lists arrive either as string lists or as variant lists, and both are joined alike. Any
    // other type, like the number below, gives an empty text and does not throw.
    EXPECT_EQ(JoinConverter::Convert(QVariantList{"a", "b"}), "a, b");
    EXPECT_EQ(JoinConverter::Convert(42), "");
    EXPECT_EQ(PagesConverter::Convert(1), "on 1 page");
    EXPECT_EQ(PagesConverter::Convert(3), "on 3 pages");
    // A whole number held as a double is accepted, but the string "3" is not, even though it could
    // be converted.
    EXPECT_EQ(PagesConverter::Convert(3.0), "on 3 pages");
    EXPECT_EQ(PagesConverter::Convert(QStringLiteral("3")), "");
    EXPECT_EQ(EmbeddedConverter::Convert(true), "Embedded");
    EXPECT_EQ(EmbeddedConverter::Convert(false), "Not embedded");
    // Only a real boolean true counts as embedded; a text does not, whatever it says.
    EXPECT_EQ(EmbeddedConverter::Convert(QStringLiteral("yes")), "Not embedded");
    EXPECT_THROW(JoinConverter::ConvertBack(QString()), NotSupportedException);
    EXPECT_THROW(PagesConverter::ConvertBack(1), NotSupportedException);
    EXPECT_THROW(EmbeddedConverter::ConvertBack(true), NotSupportedException);
}

TEST(InspectViewModel, TheStructureSectionFollowsEachCheckThatGivesAResult) {
    ProductTexts texts("en");
    PendingCheck check;
    const auto vm = Make({}, check.Function());
    AsyncCommand* command = vm->CheckStructureCommand();
    // Runs one check to its end. The answer is set before Execute, so the check finds it on its
    // first look and never has to sleep.
    const auto run = [&](std::optional<PdfStructureCheck> result) {
        // The parameter's type matters: an empty result becomes a filled outer optional with
        // nothing inside, so the check ends with no result. Assigning std::nullopt directly would
        // clear the outer one, and the check would wait on.
        check.result = std::move(result);
        command->Execute();
        // The model's flag and the command's own state are separate, so both must be back before
        // the next run starts.
        ASSERT_TRUE(PumpUntil([&] { return !vm->IsWorking() && !command->IsRunning(); }));
    };
    run(std::nullopt);
    EXPECT_FALSE(vm->HasStructure());
    EXPECT_FALSE(vm->CanRepair());

    // Seven problems are counted in the heading, but only the first five are listed.
    run(PdfStructureCheck{PdfStructureStatus::Repairable, {"p1", "p2", "p3", "p4", "p5", "p6", "p7"}});
    EXPECT_EQ(vm->StructureText(), "7 problems that can be repaired:\np1\np2\np3\np4\np5");
    EXPECT_FALSE(vm->StructureSound());
    EXPECT_TRUE(vm->CanRepair());
    EXPECT_TRUE(vm->HasStructure());

    // A check without a result keeps the previous one, so the repair stays on offer.
    run(std::nullopt);
    EXPECT_TRUE(vm->CanRepair());

    // A new result replaces the old one entirely, and a sound file takes the repair away again.
    run(PdfStructureCheck{PdfStructureStatus::Sound, {}});
    EXPECT_EQ(vm->StructureText(), "No problems found.");
    EXPECT_TRUE(vm->StructureSound());
    EXPECT_FALSE(vm->CanRepair());

    // A damaged file can still be repaired, with a more cautious text. One problem also takes the
    // singular form.
    run(PdfStructureCheck{PdfStructureStatus::Damaged, {"broken xref"}});
    EXPECT_EQ(vm->StructureText(), "1 serious problem (a repair may save part of it):\nbroken xref");
    EXPECT_TRUE(vm->CanRepair());
}

TEST(InspectViewModel, WorkDisablesEveryWorkCommandAndAFailureStillEndsIt) {
    ProductTexts texts("en");
    PendingCheck check;
    const auto vm = Make({}, check.Function());
    const std::vector<AsyncCommand*> work{vm->ExtractImagesCommand(), vm->ExtractAttachmentsCommand(),
                                          vm->CheckStructureCommand(), vm->RepairCommand()};
    std::vector<std::string> failures;
    SetUiFailureHandler([&](const std::exception& e) { failures.push_back(e.what()); });
    vm->CheckStructureCommand()->Execute();
    // The check has started and is now held open, so the states below are read in the middle of
    // the work.
    ASSERT_TRUE(PumpUntil([&] { return check.calls == 1; }));
    EXPECT_TRUE(vm->IsWorking());
    for (AsyncCommand* command : work) EXPECT_FALSE(command->CanExecute());
    // Closing is not work, so it stays possible while a check runs.
    EXPECT_TRUE(vm->CloseCommand()->CanExecute());

    // The check fails: its failure reaches the safety net after IsWorking is reset.
    check.fail = true;
    ASSERT_TRUE(PumpUntil([&] { return !vm->CheckStructureCommand()->IsRunning(); }));
    // The handler refers to the local list of failures, so it is removed as soon as the failure
    // has been collected.
    SetUiFailureHandler({});
    EXPECT_EQ(failures, std::vector<std::string>{"the worker failed"});
    EXPECT_FALSE(vm->IsWorking());
    EXPECT_FALSE(vm->HasStructure());
    for (AsyncCommand* command : work) EXPECT_TRUE(command->CanExecute());

    // Run passes a failure on to whoever awaits it.
    bool failed = false;
    // Model and flag are passed as parameters because the coroutine keeps its parameters in its
    // own frame. Captures would live in the lambda object, a temporary that is gone at the end of
    // this statement, while the coroutine may still be suspended.
    [](InspectViewModel& model, bool& failed) -> QCoro::Task<> {
        // The co_return after the throw is never reached, but it makes this lambda a coroutine.
        // The exception is then stored in the task and appears at the co_await, not at the call.
        InspectViewModel::Work failing = []() -> QCoro::Task<> {
            throw std::runtime_error("no");
            co_return;
        };
        try {
            auto running = model.Run(failing);
            co_await running;
        } catch (const std::runtime_error&) {
            failed = true;
        }
    }(*vm, failed);
    ASSERT_TRUE(PumpUntil([&] { return failed; }));
    EXPECT_FALSE(vm->IsWorking());
}

TEST(InspectViewModel, AModelReleasedWhileACheckRunsLivesUntilItEnds) {
    ProductTexts texts("en");
    PendingCheck check;
    auto owned = Make({}, check.Function());
    // The test gives up ownership here. The QPointer turns null when the model is deleted, which
    // is how the test sees its end.
    QPointer<InspectViewModel> vm = owned.release();
    vm->CheckStructureCommand()->Execute();
    ASSERT_TRUE(PumpUntil([&] { return check.calls == 1; }));
    vm->ReleaseWhenIdle();
    QCoreApplication::processEvents();
    // Deferred deletions are sent explicitly, since processEvents alone may leave them waiting
    // here. Without this a model already marked for deletion would still look alive to the next
    // check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(vm.isNull());
    check.result = PdfStructureCheck{PdfStructureStatus::Sound, {}};
    // The deletion is posted only once the check has ended, so every round of the wait delivers
    // deferred deletions again.
    ASSERT_TRUE(PumpUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return vm.isNull();
    }));
}

}  // namespace
}  // namespace vantle::pdfvantle
