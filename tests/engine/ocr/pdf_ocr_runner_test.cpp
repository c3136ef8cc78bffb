/*
 * Drives PdfOcrRunner::Run with scripted page steps, so that page selection, pixel sizes, progress
 * reports, failure order and the concurrency limit can be checked without a PDF or an OCR process.
 * Each test fills the fake's settings before Run, and the fake records what it is asked under one
 * mutex, because pages may be recognized on several threads at once. Tests that need an exact
 * interleaving block inside beforeRecognize and wake each other through the fake's condition
 * variable. The assertions read the records after Run has returned or thrown.
 */
#include "engine/ocr/pdf_ocr_runner.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

#include "common/errors.h"
#include "engine/pdf_exception.h"

namespace vantle::pdfengine {
namespace {

// The page steps of a made-up document, recording what the runner asks of them.
class FakeSteps : public OcrRunSteps {
public:
    struct Rendered {
        std::int32_t page, width, height;
        bool operator==(const Rendered&) const = default;
    };

    // Pages are zero-based, so the default accepts 0 to 4 and page 5 is the first one outside the
    // document.
    std::int32_t pageCount = 5;
    std::map<std::int32_t, std::string> texts;
    std::map<std::int32_t, PdfPageSize> sizes;
    std::map<std::int32_t, std::int32_t> words;  // per page; 1 when absent
    std::set<std::int32_t> failing;
    // Runs without the mutex held, so a hook may take it; std::mutex is not recursive.
    std::function<void(std::int32_t)> beforeRecognize;

    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> calls;
    std::vector<Rendered> renders;
    std::map<std::int32_t, std::int32_t> dpis;
    // Counts the pages between entering Recognize and the end of their hook.
    int inFlight = 0;
    int maxInFlight = 0;

    // Takes the mutex itself, so it must not be called with it held; Render holds it already and
    // appends to calls directly.
    void Note(std::string call) {
        std::lock_guard guard(lock);
        calls.push_back(std::move(call));
    }
    void PrepareModels(const std::vector<std::string>& languages, std::stop_token) override {
        Note("prepare " + languages.at(0));
    }
    std::int32_t PageCount() override {
        Note("count");
        return pageCount;
    }
    std::string PageText(std::int32_t page) override {
        Note("text " + std::to_string(page));
        return texts[page];
    }
    PdfPageSize PageSize(std::int32_t page) override {
        std::lock_guard guard(lock);
        // 72 points are one inch, so a page without an entry renders as 300 x 300 pixels at 300
        // dpi.
        return sizes.contains(page) ? sizes[page] : PdfPageSize{72, 72};
    }
    std::vector<std::uint8_t> Render(std::int32_t page, std::int32_t width, std::int32_t height,
                                     std::stop_token) override {
        std::lock_guard guard(lock);
        calls.push_back("render " + std::to_string(page));
        renders.push_back({page, width, height});
        return std::vector<std::uint8_t>(4, 255);  // the runner passes the pixels on as they are
    }
    OcrPageResult Recognize(std::int32_t page, std::span<const std::uint8_t> bgra, std::int32_t, std::int32_t,
                            const OcrOptions& options, std::stop_token) override {
        {
            std::lock_guard guard(lock);
            dpis[page] = options.Dpi;
            // Raising the count and updating the peak under one lock means no peak is missed.
            maxInFlight = std::max(maxInFlight, ++inFlight);
        }
        changed.notify_all();
        if (beforeRecognize) beforeRecognize(page);
        {
            std::lock_guard guard(lock);
            // The count drops before a failure can be thrown, so a failing page does not stay
            // counted.
            --inFlight;
        }
        EXPECT_EQ(bgra.size(), 4u);
        if (failing.contains(page))
            throw PdfException(PdfError::Unknown,
                               "Tesseract could not read page " + std::to_string(page + 1) + ".");
        // Asking contains first keeps operator[] from inserting a 0, which would alter the shared
        // map and turn an absent entry into a blank page.
        const std::int32_t count = words.contains(page) ? words[page] : 1;
        // Each result carries values derived from its page, so a mix-up shows: page 4 gives a
        // one-byte layer holding 4, the text "page 4" and confidence 54.
        return {page, std::make_shared<const std::vector<std::uint8_t>>(1, static_cast<std::uint8_t>(page)),
                count ? "page " + std::to_string(page) : "", 50.0 + page, count};
    }
};

OcrRunRequest Request(std::vector<std::int32_t> pages, bool includeText = false) {
    return {std::move(pages), {{"eng"}, 300, 3}, includeText};
}

// Returns the message for the caller to compare. An exception of another type passes through and
// fails the test, and a run that throws nothing is recorded as a failure.
template <typename F>
std::string FailureOf(F&& run, PdfError expected) {
    try {
        run();
    } catch (const PdfException& e) {
        EXPECT_EQ(e.Error(), expected) << e.what();
        return e.what();
    }
    ADD_FAILURE() << "no PdfException";
    return {};
}

TEST(PdfOcrRunner, SizesAndGate) {
    // A point is 1/72 inch: 595 * 300 / 72 = 2479.17, rounded to 2479.
    EXPECT_EQ(PdfOcrRunner::Pixels(300, 595), 2479);
    EXPECT_EQ(PdfOcrRunner::Pixels(300, 842), 3508);
    EXPECT_EQ(PdfOcrRunner::Pixels(72, 2.5), 2);  // halves go to even
    EXPECT_EQ(PdfOcrRunner::Pixels(72, 3.5), 4);
    // An empty side still gets one pixel, and a huge one is clamped to the largest 32-bit value
    // instead of overflowing.
    EXPECT_EQ(PdfOcrRunner::Pixels(300, 0), 1);
    EXPECT_EQ(PdfOcrRunner::Pixels(300, 1e12), 2147483647);
    EXPECT_EQ(PdfOcrRunner::RenderDpi(300, {595, 842}), 300);
    // At 300 dpi this page would be 20833 pixels a side; at 144 dpi it is 10000.
    EXPECT_EQ(PdfOcrRunner::RenderDpi(300, {5000, 5000}), 144);
    // Half the processors, rounded down and held between 1 and 4. A count of 0 is what the
    // standard library may report when the number is unknown.
    const std::vector<std::pair<unsigned, std::int32_t>> slots = {{0, 1}, {1, 1}, {3, 1}, {4, 2}, {5, 2},
                                                                  {6, 3}, {7, 3}, {8, 4}, {16, 4}};
    for (auto [processors, expected] : slots) EXPECT_EQ(PdfOcrRunner::GateSlots(processors), expected);
    // Counted are a, b, 1, 2, é and 漢; blanks, the comma, the dash and the surrogate halves of the
    // last character are not.
    EXPECT_EQ(PdfOcrRunner::LettersAndDigits("ab 1,2 — é漢\xF0\x9D\x90\x80"),
              6);  // U+1D400 is two code units
}

TEST(PdfOcrRunner, PartitionsPagesAndComputesTheResult) {
    FakeSteps steps;
    steps.texts[0] = "123456789";       // 9: recognized
    steps.texts[2] = "12345 67890 ..";  // 10: skipped
    steps.words[3] = 0;
    steps.sizes[4] = {5000, 5000};
    std::vector<std::int32_t> reports;
    // The request is unsorted and names page 3 twice; the result must be in page order with each
    // page once.
    const auto result =
        PdfOcrRunner::Run(steps, Request({3, 1, 3, 0, 2, 4}), [&](std::int32_t n) { reports.push_back(n); });

    EXPECT_EQ(steps.calls.at(0), "prepare eng");
    ASSERT_EQ(result.Pages.size(), 4u);
    std::vector<std::int32_t> pages;
    for (const auto& page : result.Pages) pages.push_back(page.Page);
    EXPECT_EQ(pages, (std::vector<std::int32_t>{0, 1, 3, 4}));
    EXPECT_EQ(result.SkippedWithText, (std::vector<std::int32_t>{2}));
    // Reports carry the number of pages done so far, not page numbers, and the skipped page is not
    // counted.
    EXPECT_EQ(reports, (std::vector<std::int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(steps.renders.size(), 4u);
    EXPECT_NE(std::find(steps.renders.begin(), steps.renders.end(), FakeSteps::Rendered{4, 10000, 10000}),
              steps.renders.end());
    // Recognition must be told the lowered resolution too, so that it matches the pixels it
    // receives.
    EXPECT_EQ(steps.dpis[4], 144);
    EXPECT_EQ(steps.dpis[0], 300);

    // Page 3 found no word: recognized, but neither with text nor an edit.
    const auto withText = result.WithText();
    ASSERT_EQ(withText.size(), 3u);
    const auto edits = result.Edits();
    // Page 4 is edit 2 but result 3, because the blank page 3 lies between them.
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(edits[2]->Page, 4);
    EXPECT_EQ(*edits[2]->Pages(), (std::vector<std::int32_t>{4}));
    EXPECT_EQ(edits[2]->Layer, result.Pages[3].Layer);
    // The mean covers pages with words: 155 / 3, without the 53 of the blank page 3.
    EXPECT_DOUBLE_EQ(result.Confidence(), (50.0 + 51.0 + 54.0) / 3);
    EXPECT_EQ(result.Text(), "page 0\n\npage 1\n\npage 4");

    // With pages that have text included, nothing is asked of their text.
    FakeSteps all;
    all.texts[2] = "plenty of existing text";
    const auto included = PdfOcrRunner::Run(all, Request({2}, true));
    EXPECT_EQ(included.Pages.size(), 1u);
    EXPECT_TRUE(included.SkippedWithText.empty());
    EXPECT_EQ(std::count(all.calls.begin(), all.calls.end(), "text 2"), 0);

    // Blank pages: no edits, no confidence, no text.
    FakeSteps blank;
    blank.words = {{0, 0}, {1, 0}};
    const auto empty = PdfOcrRunner::Run(blank, Request({0, 1}));
    EXPECT_TRUE(empty.Edits().empty());
    EXPECT_EQ(empty.Confidence(), 0.0);
    EXPECT_EQ(empty.Text(), "");
}

TEST(PdfOcrRunner, APageOutsideTheDocumentFailsBeforeAnyRender) {
    FakeSteps steps;
    // Page 1 is valid and comes first, yet it is not rendered, so the whole list is checked up
    // front. Messages count pages from one.
    EXPECT_EQ(FailureOf(
                  [&] {
                      PdfOcrRunner::Run(steps, Request({1, 5}));
                  },
                  PdfError::PageNotFound),
              "Page 6 does not exist.");
    EXPECT_EQ(FailureOf([&] { PdfOcrRunner::Run(steps, Request({-1})); }, PdfError::PageNotFound),
              "Page 0 does not exist.");
    EXPECT_TRUE(steps.renders.empty());
}

TEST(PdfOcrRunner, TheEarliestFailingPageWinsOnceEveryPageHasEnded) {
    FakeSteps steps;
    steps.failing = {1, 3};
    // Page 1 fails only after page 3 has failed, so the later page's failure comes first.
    bool threeDone = false;
    // Page 1 holds one slot while it waits, so page 3 needs another. The 4 processors passed below
    // give two slots; with one slot this test would hang.
    steps.beforeRecognize = [&](std::int32_t page) {
        std::unique_lock guard(steps.lock);
        if (page == 3) {
            threeDone = true;
            steps.changed.notify_all();
        } else if (page == 1) {
            // The predicate covers page 3 having failed before page 1 starts waiting, and wake-ups
            // caused by other pages.
            steps.changed.wait(guard, [&] { return threeDone; });
        }
    };
    std::vector<std::int32_t> reports;
    EXPECT_EQ(FailureOf(
                  [&] {
                      PdfOcrRunner::Run(
                          steps, Request({0, 1, 2, 3, 4}), [&](auto n) { reports.push_back(n); }, {}, 4u);
                  },
                  PdfError::Unknown),
              "Tesseract could not read page 2.");
    // The pages that did not fail all ran to their end.
    EXPECT_EQ(reports, (std::vector<std::int32_t>{1, 2, 3}));

    // A failure outranks a stop; a stop alone ends the run cancelled, with waiting pages never rendered.
    FakeSteps stopped;
    std::stop_source stop;
    stopped.beforeRecognize = [&](std::int32_t) { stop.request_stop(); };
    // Two processors give one slot, so the other pages are still waiting when the first one
    // requests the stop.
    EXPECT_THROW(PdfOcrRunner::Run(stopped, Request({0, 1, 2, 3}), {}, stop.get_token(), 2u),
                 OperationCanceledException);
    EXPECT_EQ(stopped.renders.size(), 1u);
    FakeSteps failedAndStopped;
    std::stop_source stopToo;
    failedAndStopped.failing = {0};
    // The hook runs before the failure is thrown, so the stop is already requested when page 0
    // fails.
    failedAndStopped.beforeRecognize = [&](std::int32_t) { stopToo.request_stop(); };
    EXPECT_EQ(FailureOf(
                  [&] {
                      PdfOcrRunner::Run(failedAndStopped, Request({0, 1, 2}), {}, stopToo.get_token(), 2u);
                  },
                  PdfError::Unknown),
              "Tesseract could not read page 1.");
}

TEST(PdfOcrRunner, NeverMorePagesAtOnceThanGateSlots) {
    for (auto [processors, slots] : {std::pair{2u, 1}, std::pair{4u, 2}, std::pair{16u, 4}}) {
        FakeSteps steps;
        steps.pageCount = 8;
        // Each page waits until the gate is full (or it is one of the last pages), so a full gate is seen.
        int started = 0;
        steps.beforeRecognize = [&, slots = slots](std::int32_t) {
            std::unique_lock guard(steps.lock);
            // With 4 slots, the first four calls form round 0 and wait for started to reach 4; the
            // next four wait for 8. The mutex guards started.
            const int round = started++ / slots;
            steps.changed.wait(guard, [&] { return started >= (round + 1) * slots || started >= 8; });
            // Recognize notifies before started rises, so the page that completes a round must
            // wake the others here.
            steps.changed.notify_all();
        };
        const auto result = PdfOcrRunner::Run(steps, Request({0, 1, 2, 3, 4, 5, 6, 7}), {}, {}, processors);
        EXPECT_EQ(result.Pages.size(), 8u);
        // Equality checks both directions: the limit is never passed, and the gate really fills.
        EXPECT_EQ(steps.maxInFlight, slots) << processors;
    }
}

}  // namespace
}  // namespace vantle::pdfengine
