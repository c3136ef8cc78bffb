// Search in a tab against the real worker program: hits against poppler's words, highlights through zoom and
// rotation, the summary and hit navigation, the hit limit, and searches that overtake, clear or outlive each
// other, also while a request waits for the worker's gate or the worker dies.
#include <gtest/gtest.h>
#include <signal.h>

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/reader/reader_test_support.h"
#include "app/worker/pdf_worker_async.h"
#include "common/text.h"
#include "engine/engine_fixtures.h"
#include "engine/page_checks.h"
#include "engine/worker/pdf_worker_host.h"
#include "localization/localizer.h"
#include "support/temp_dir.h"
#include "ui/shell/ui_task.h"

namespace vantle::pdfvantle {
namespace {

namespace fs = std::filesystem;
using pdfengine::PdfRect;
using pdfengine::testing::BboxWord;
using pdfengine::testing::BboxWords;
using pdfengine::testing::MakeTextPdf;
using pdfengine::testing::PdfinfoBoxes;
using pdfengine::testing::TextPage;
using pdfengine::testing::ThirdPartyFixture;
using testing::OpenTab;
using testing::OpenTabFor;
using testing::WaitUntil;
using testing::WorkerProcesses;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// How often the (lower-case) query occurs in a word, ignoring case.
int Occurrences(const std::string& word, const std::string& query) {
    // Only the word is folded to lower case, so a query with capitals would never match. The scan
    // resumes one character after the last hit, so overlapping occurrences count too: "aa" in
    // "aaa" gives 2.
    const std::string lower = ToLowerAscii(word);
    int count = 0;
    for (std::size_t at = lower.find(query); at != std::string::npos; at = lower.find(query, at + 1)) ++count;
    return count;
}

// Runs the event loop for a while.
void Settle(int ms) {
    // Spins a real event loop instead of sleeping, so worker replies and started tasks make
    // progress during the wait. The loop ends only when the timer fires.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The tests share one client whose worker processes are started through workers_, so a test can
// look up a process id or count how many workers were started.
class PdfTabSearch : public ::testing::Test {
protected:
    void TearDown() override {
        // The handler is set through a free function and would outlast the test that installed it.
        // Clearing it first keeps a lambda that fails one test from judging the next. The client
        // is then disposed to completion while workers_ and dir_ still exist.
        SetUiFailureHandler({});
        WaitFor(DisposeAsync(client_));
    }

    // Ten pages; the word "needle" on pages 2, 5 and 9, "opening" near the top of page 1.
    fs::path NeedlePdf() {
        // The vector is zero-based while the page numbers in the loop count from 1, so pages 2, 5
        // and 9 land at indexes 1, 4 and 8. The tests meet those indexes again in the Page field
        // of the hits.
        std::vector<TextPage> pages(10, TextPage{{"Nothing to find here"}});
        pages[0] = TextPage{{"opening words"}};
        for (int page : {2, 5, 9})
            pages[static_cast<std::size_t>(page - 1)] = TextPage{{"a needle in a haystack"}};
        const fs::path file = dir_ / "needle.pdf";
        WriteFile(file, MakeTextPdf(pages));
        return file;
    }

    TempDir dir_;
    WorkerProcesses workers_;
    // Must stay below workers_: its initializer calls workers_.Starter(), and members are built in
    // declaration order and destroyed in reverse.
    std::shared_ptr<PdfWorkerClient> client_ = PdfWorkerClient::Create(workers_.Starter());
};

// poppler's word list is the reference. The expected total sums the occurrences inside single
// words, so a query that broke across two lines would be undercounted. The test then checks the
// place of each hit as well as the number.
TEST_F(PdfTabSearch, HitsLieOnPopplersWordsAndCountThem) {
    const struct {
        const char* manual;
        std::vector<std::string> queries;  // words never split across lines there
    } cases[] = {
        {"debian/fontconfig-user.pdf", {"pattern", "config", "file", "match", "element"}},
        {"debian/shared-mime-info-spec.pdf", {"mime", "type", "glob", "magic", "xml"}},
    };
    for (const auto& c : cases) {
        const fs::path manual = ThirdPartyFixture(c.manual);
        OpenTab tab = OpenTabFor(client_, manual);
        // Both vectors are indexed by the zero-based page, as hit.Page is, although the helpers
        // that fill them take page numbers from 1.
        std::vector<std::vector<BboxWord>> words;
        std::vector<double> heights;
        for (int page = 1; page <= tab->PageCount(); ++page) {
            words.push_back(BboxWords(manual, page));
            heights.push_back(PdfinfoBoxes(manual, page).Media.Top);
        }
        for (const std::string& query : c.queries) {
            SCOPED_TRACE(std::string(c.manual) + ": " + query);
            WaitFor(tab->SearchAsync(QString::fromStdString(query), false));
            int expected = 0;
            for (const auto& page : words) {
                for (const BboxWord& word : page) expected += Occurrences(word.Text, query);
            }
            // A query that poppler does not find either would compare 0 with 0 and prove nothing.
            ASSERT_GT(expected, 0);
            EXPECT_EQ(static_cast<int>(tab->SearchHits().size()), expected);
            for (const auto& hit : tab->SearchHits()) {
                // Without a rectangle the loop below would have nothing to test and the hit would
                // pass unseen.
                ASSERT_FALSE(hit.Rects.empty());
                const double height = heights.at(static_cast<std::size_t>(hit.Page));
                for (const PdfRect& rect : hit.Rects) {
                    // poppler measures from the top of the page, y down.
                    const auto inside = [&](const BboxWord& word) {
                        // On a page 792 points high, a word with YMin 100 and YMax 112 covers 680
                        // to 692 in PDF coordinates. With one point of tolerance the rectangle
                        // must lie within 679 to 693. The word must also contain the query, so a
                        // rectangle over a neighbouring word fails.
                        return Occurrences(word.Text, query) > 0 && rect.Left >= word.XMin - 1 &&
                               rect.Right <= word.XMax + 1 && rect.Bottom >= height - word.YMax - 1 &&
                               rect.Top <= height - word.YMin + 1;
                    };
                    const auto& page = words.at(static_cast<std::size_t>(hit.Page));
                    EXPECT_TRUE(std::any_of(page.begin(), page.end(), inside))
                        << "page " << hit.Page + 1 << " " << rect.ToString();
                }
            }
        }
        EXPECT_TRUE(tab.reports->empty());
        tab.Dispose();
    }
}

// Highlights are in view coordinates, which change with each step. The check converts them back to
// page space and compares them with the hits' own rectangles, so the same lambda holds at any zoom
// or rotation.
TEST_F(PdfTabSearch, HighlightsFollowZoomAndRotationAndKeepTheCurrentHit) {
    const fs::path manual = ThirdPartyFixture("debian/shared-mime-info-spec.pdf");
    OpenTab tab = OpenTabFor(client_, manual);
    tab->SetViewport(1000, 800);
    // Page geometry is awaited for the whole document first, so no late arrival shifts the layout
    // between two checks.
    for (int i = 0; i < tab->PageCount(); ++i) WaitFor(tab->EnsureGeometryAsync(tab.Page(i)));
    WaitFor(tab->SearchAsync(QStringLiteral("glob"), false));
    // With more than ten hits, the two steps forward cannot wrap round. The search begins at hit 0
    // because the tab is on its first page, so the index ends at 2.
    ASSERT_GT(tab->SearchHits().size(), 10u);
    tab->NextHit();
    tab->NextHit();
    const int current = tab->CurrentHit();
    ASSERT_EQ(current, 2);

    const auto check = [&](const char* step) {
        SCOPED_TRACE(step);
        // Each page's highlights are its hits' rectangles in order.
        std::vector<int> used(static_cast<std::size_t>(tab->PageCount()), 0);
        for (std::size_t i = 0; i < tab->SearchHits().size(); ++i) {
            const auto& hit = tab->SearchHits()[i];
            const PdfPageViewModel& page = *tab.Page(hit.Page);
            for (const PdfRect& rect : hit.Rects) {
                // used holds, per page, the index of the next highlight to read. If a page has a
                // hit with one rectangle and then one with two, they read highlights 0, then 1 and
                // 2.
                const int at = used[static_cast<std::size_t>(hit.Page)]++;
                ASSERT_LT(at, page.Highlights()->Count());
                const PageHighlight& h = page.Highlights()->At(at);
                // A hit may have several rectangles, and the flag must be set on all of them for
                // the current hit and on none of the others.
                EXPECT_EQ(h.IsCurrent, static_cast<int>(i) == current);
                const QPointF a = tab->ToPdf(page, h.Left, h.Top);
                const QPointF b = tab->ToPdf(page, h.Left + h.Width, h.Top + h.Height);
                // After a turn the view's top-left corner is a different corner of the page
                // rectangle, so the two converted corners are sorted with min and max. Page y
                // grows upwards, hence the smaller y is Bottom.
                EXPECT_NEAR(std::min(a.x(), b.x()), rect.Left, 1e-6);
                EXPECT_NEAR(std::max(a.x(), b.x()), rect.Right, 1e-6);
                EXPECT_NEAR(std::min(a.y(), b.y()), rect.Bottom, 1e-6);
                EXPECT_NEAR(std::max(a.y(), b.y()), rect.Top, 1e-6);
            }
        }
        // The loop above proves that expected highlights exist; this one proves there are no extra
        // ones, including on pages without hits.
        for (int p = 0; p < tab->PageCount(); ++p) {
            EXPECT_EQ(tab.Page(p)->Highlights()->Count(), used[static_cast<std::size_t>(p)]);
        }
    };
    check("fit width");
    // Held by reference on purpose: after ZoomIn the same list is read again and must show the new
    // sizes. The width beside it is copied, because it has to keep the old value.
    const PageHighlightList& firstPage = *tab.Page(tab->SearchHits()[0].Page)->Highlights();
    const double width = firstPage.At(0).Width;
    tab->ZoomIn();
    check("zoomed in");
    EXPECT_GT(firstPage.At(0).Width, width);
    tab->Rotate(1);
    check("turned");
    tab->SetSinglePage(true);
    check("single page");
    EXPECT_EQ(tab->CurrentHit(), current);
    tab.Dispose();
}

TEST_F(PdfTabSearch, SummaryAndMovingBetweenHits) {
    OpenTab tab = OpenTabFor(client_, NeedlePdf());
    tab->SetViewport(900, 900);
    double scrolled = -1;
    // Keeps only the latest offset. The initial -1 cannot be mistaken for a real one, since
    // scrolling stops at 0.
    QObject::connect(tab.tab.get(), &PdfTabViewModel::scrollRequested,
                     [&](PdfTabViewModel*, double offset) { scrolled = offset; });
    EXPECT_EQ(tab->SearchSummary(), "");

    // GoToPage counts from 1, so the current index becomes 5. The hits are on indexes 1, 4 and 8,
    // and the first one not before 5 is the third.
    tab->GoToPage(6);
    auto searching = tab->SearchAsync(QStringLiteral("needle"), false);
    // No event loop has run since the call, so the searching state must be set before SearchAsync
    // first suspends.
    EXPECT_TRUE(tab->IsSearching());
    EXPECT_EQ(tab->SearchSummary(), QStringLiteral("Searching\u2026"));
    WaitFor(std::move(searching));
    EXPECT_FALSE(tab->IsSearching());
    ASSERT_EQ(tab->SearchHits().size(), 3u);
    EXPECT_EQ(tab->SearchHits()[0].Page, 1);
    EXPECT_EQ(tab->SearchHits()[1].Page, 4);
    EXPECT_EQ(tab->SearchHits()[2].Page, 8);
    // The first hit at or after the current page.
    EXPECT_EQ(tab->CurrentHit(), 2);
    EXPECT_EQ(tab->CurrentPage(), 9);
    EXPECT_EQ(tab->SearchSummary(), "3 of 3");
    const PageHighlight shown = tab.Page(8)->Highlights()->At(0);
    EXPECT_TRUE(shown.IsCurrent);
    // The hit is placed 300 below the top edge of the 900 high viewport. For a hit less than 300
    // from the start of the document this would be negative, which is the case the "opening"
    // search covers.
    EXPECT_DOUBLE_EQ(scrolled, tab->OffsetOf(8) + shown.Top - 300);

    // Moving wraps at both ends: from index 2 forward to 0, shown as "1 of 3", then back from 0 to
    // 2, and on to 1.
    tab->NextHit();
    EXPECT_EQ(tab->SearchSummary(), "1 of 3");
    EXPECT_EQ(tab->CurrentPage(), 2);
    EXPECT_TRUE(tab.Page(1)->Highlights()->At(0).IsCurrent);
    EXPECT_FALSE(tab.Page(8)->Highlights()->At(0).IsCurrent);
    tab->PreviousHit();
    EXPECT_EQ(tab->SearchSummary(), "3 of 3");
    tab->PreviousHit();
    EXPECT_EQ(tab->SearchSummary(), "2 of 3");

    // A hit near the top of page 1 scrolls to the top, never above it.
    WaitFor(tab->SearchAsync(QStringLiteral("OPENING"), false));
    EXPECT_EQ(tab->SearchSummary(), "1 of 1");
    EXPECT_EQ(scrolled, 0);
    // The second argument turns on case sensitivity: the same capitals that just matched "opening"
    // now find nothing.
    WaitFor(tab->SearchAsync(QStringLiteral("OPENING"), true));
    EXPECT_EQ(tab->SearchSummary(), "No matches");
    EXPECT_FALSE(tab->HasSearchResults());
    // A search without hits must also remove the highlights that the previous search left behind.
    for (int p = 0; p < tab->PageCount(); ++p) EXPECT_EQ(tab.Page(p)->Highlights()->Count(), 0);
    // With no hits there is nothing to wrap round to, so the index stays at -1.
    tab->NextHit();
    EXPECT_EQ(tab->CurrentHit(), -1);

    // A query is plain text.
    WaitFor(tab->SearchAsync(QStringLiteral("n.*e"), false));
    EXPECT_EQ(tab->SearchSummary(), "No matches");

    WaitFor(tab->SearchAsync(QStringLiteral("needle"), false));
    // Confirms that highlights are there before ClearSearch, so the zero counts afterwards mean
    // something.
    EXPECT_EQ(tab.Page(1)->Highlights()->Count() + tab.Page(4)->Highlights()->Count(), 2);
    tab->ClearSearch();
    EXPECT_EQ(tab->SearchSummary(), "");
    EXPECT_EQ(tab->LastQuery(), "");
    EXPECT_EQ(tab->CurrentHit(), -1);
    for (int p = 0; p < tab->PageCount(); ++p) EXPECT_EQ(tab.Page(p)->Highlights()->Count(), 0);

    // The summary follows the interface language.
    WaitFor(tab->SearchAsync(QStringLiteral("needle"), false));
    int announced = 0;
    // Connected only after the search has ended, so its own summary changes are not counted and
    // exactly one signal is due to RaiseTexts.
    QObject::connect(tab.tab.get(), &PdfTabViewModel::searchSummaryChanged, [&] { ++announced; });
    Localizer::Current()->SetCulture("de");
    tab->RaiseTexts();
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(tab->SearchSummary(), "1 von 3");
    // The localizer is shared by the tests in this process, so German must not stay in force after
    // this one.
    testing::LoadProductTexts();
    EXPECT_TRUE(tab.reports->empty());
    tab.Dispose();
}

TEST_F(PdfTabSearch, AOneLetterQueryOnAThousandPagesStopsAtTheLimit) {
    OpenTab tab = OpenTabFor(client_, testing::ManualRepeated(dir_.Path(), 1000));
    WaitFor(tab->SearchAsync(QStringLiteral("e"), false));
    EXPECT_TRUE(tab->SearchTruncated());
    // The limit applies to hits, not pages. Stopping there sets the truncated flag, and the
    // summary's plus sign shows that 5000 is a lower bound.
    EXPECT_EQ(tab->SearchHits().size(), PdfTabViewModel::MaxSearchHits);
    EXPECT_EQ(tab->SearchSummary(), "1 of 5000+");
    tab.Dispose();
}

// The scripted worker sends 5001 hits and claims that nothing was cut. The tab has to apply the
// limit and set the truncated flag by itself instead of relying on the reply.
TEST_F(PdfTabSearch, AReplyBeyondTheLimitIsCutThere) {
    // The write order is the reply format: status, truncated flag, number of hits, then for each
    // hit its page, its number of rectangles and four coordinates. Changing the order would make
    // the client read the wrong fields.
    const std::string script = testing::Script([](pdfengine::PdfWireWriter& w) {
        testing::OpenReply(w);
        w.WriteByte(pdfengine::PdfWorkerHost::StatusOk);
        w.WriteBool(false);  // not truncated
        w.WriteInt32(5001);
        for (int i = 0; i < 5001; ++i) {
            w.WriteInt32(0);
            w.WriteInt32(1);
            // The coordinates are left, bottom, right and top. The modulo keeps the right edge
            // between 80 and 479, so it stays to the right of 72 however large i gets.
            for (const double v : {72.0, 700.0, 80.0 + i % 400, 710.0}) w.WriteFloat64(v);
        }
    });
    OpenTab tab = OpenTabFor(PdfWorkerClient::Create(testing::ScriptedWorkers({script})), "/scripted.pdf");
    WaitFor(tab->SearchAsync(QStringLiteral("x"), false));
    EXPECT_EQ(tab->SearchHits().size(), PdfTabViewModel::MaxSearchHits);
    EXPECT_TRUE(tab->SearchTruncated());
    EXPECT_EQ(tab->SearchSummary(), "1 of 5000+");
    // Each hit has one rectangle on page 0, so the number of highlights shows that the 5001st hit
    // was not drawn either.
    EXPECT_EQ(tab.Page(0)->Highlights()->Count(), 5000);
    tab.Dispose();
    // This client was made for this test alone, and TearDown disposes only client_.
    WaitFor(DisposeAsync(tab.client));
}

TEST_F(PdfTabSearch, OlderSearchesChangeNothing) {
    // Tasks given to StartUiTask have no caller to catch what they throw. The handler turns an
    // escaped exception, such as one from a cancelled search, into a test failure.
    SetUiFailureHandler(
        [](const std::exception& failure) { ADD_FAILURE() << "safety net: " << failure.what(); });
    OpenTab tab = OpenTabFor(client_, testing::ManualRepeated(dir_.Path(), 300));
    std::vector<bool> searching;
    int hitChanges = 0;
    // Records the state at each change, so a brief flicker to false between two searches would
    // show up as extra entries.
    QObject::connect(tab.tab.get(), &PdfTabViewModel::isSearchingChanged,
                     [&] { searching.push_back(tab->IsSearching()); });
    QObject::connect(tab.tab.get(), &PdfTabViewModel::searchHitsChanged, [&] { ++hitChanges; });

    // A second search before the first answers: the first answer is dropped, the state stays "searching"
    // until the second one ends.
    auto first = tab->SearchAsync(QStringLiteral("zzqq"), false);
    // Started without running the event loop in between, so the first search cannot have been
    // answered yet.
    auto second = tab->SearchAsync(QStringLiteral("Azerbaijani"), false);
    WaitFor(std::move(first));
    // The first task has finished but was overtaken, so it may not end a state that now belongs to
    // the second.
    EXPECT_TRUE(tab->IsSearching());
    WaitFor(std::move(second));
    EXPECT_EQ(searching, (std::vector<bool>{true, false}));
    EXPECT_EQ(hitChanges, 1);
    EXPECT_EQ(tab->LastQuery(), "Azerbaijani");
    ASSERT_EQ(tab->SearchHits().size(), 20u);  // once in every 15 pages
    const auto keith = tab->SearchHits();

    // An empty query while a search is outstanding ends the searching state at once, and the answer that
    // comes later is dropped.
    searching.clear();
    // The one change expected below is the empty query removing the 20 hits. The late "fontconfig"
    // answer must not add another.
    hitChanges = 0;
    auto outstanding = tab->SearchAsync(QStringLiteral("fontconfig"), false);
    WaitFor(tab->SearchAsync(QString(), false));
    EXPECT_FALSE(tab->IsSearching());
    EXPECT_EQ(tab->SearchSummary(), "");
    EXPECT_TRUE(tab->SearchHits().empty());
    WaitFor(std::move(outstanding));
    EXPECT_FALSE(tab->IsSearching());
    EXPECT_TRUE(tab->SearchHits().empty());
    EXPECT_EQ(searching, (std::vector<bool>{true, false}));
    EXPECT_EQ(hitChanges, 1);

    // Searches superseded or cleared while another request holds the worker's gate end quietly, as the search
    // commands start them.
    WaitFor(tab->SearchAsync(QStringLiteral("Azerbaijani"), false));
    // The test takes the gate itself, so searches queue behind it and cannot reach the worker
    // until Leave.
    client_->Gate().Enter({});
    // Awaiting the search here would never return, since the gate it needs is held by this same
    // test.
    StartUiTask(tab->SearchAsync(QStringLiteral("pattern"), false));
    StartUiTask(tab->SearchAsync(QStringLiteral("element"), false));
    // Leaves time for a superseded search to end the searching state wrongly before the state is
    // checked.
    Settle(50);
    EXPECT_TRUE(tab->IsSearching());
    tab->ClearSearch();
    Settle(50);
    EXPECT_FALSE(tab->IsSearching());
    // After the clear, two more searches queue up while the gate is still held. Only the last may
    // deliver, so the final hits must equal those of the earlier "Azerbaijani" search.
    StartUiTask(tab->SearchAsync(QStringLiteral("match"), false));
    StartUiTask(tab->SearchAsync(QStringLiteral("Azerbaijani"), false));
    client_->Gate().Leave();
    ASSERT_TRUE(WaitUntil([&] { return !tab->IsSearching(); }));
    EXPECT_EQ(tab->SearchHits(), keith);
    EXPECT_EQ(tab->SearchSummary(), "1 of 20");
    EXPECT_TRUE(tab.reports->empty());
    tab.Dispose();
}

TEST_F(PdfTabSearch, AWorkerKilledDuringASearchIsReportedAndTheHitsStay) {
    OpenTab tab = OpenTabFor(client_, testing::ManualRepeated(dir_.Path(), 300));
    WaitFor(tab->SearchAsync(QStringLiteral("Azerbaijani"), false));
    const auto hits = tab->SearchHits();
    ASSERT_FALSE(hits.empty());
    // Moves off hit 0, so that a failed search resetting the position would be noticed.
    tab->NextHit();
    const int current = tab->CurrentHit();

    auto searching = tab->SearchAsync(QStringLiteral("zzqq"), false);
    // Gives the request time to reach the worker, so that the kill strikes during the search over
    // 300 pages and not before it.
    Settle(100);
    ASSERT_EQ(::kill(workers_.Pid(0), SIGKILL), 0);
    // The task ends normally: the failure goes to the reports and not to whoever awaits the
    // search.
    WaitFor(std::move(searching));
    ASSERT_EQ(tab.reports->size(), 1u);
    EXPECT_EQ(tab.reports->front().Title, "Search failed");
    EXPECT_EQ(tab.reports->front().Message, QString::fromUtf8(pdfengine::PdfWorkerException::Stopped));
    EXPECT_FALSE(tab->IsSearching());
    EXPECT_EQ(tab->SearchHits(), hits);
    EXPECT_EQ(tab->CurrentHit(), current);
    int highlighted = 0;
    for (int p = 0; p < tab->PageCount(); ++p) highlighted += tab.Page(p)->Highlights()->Count();
    EXPECT_GT(highlighted, 0);

    // The next search runs on a new worker.
    WaitFor(tab->SearchAsync(QStringLiteral("Azerbaijani"), false));
    EXPECT_EQ(tab->SearchHits(), hits);
    // One worker was killed and one was started in its place; a higher count would mean needless
    // restarts.
    EXPECT_EQ(workers_.Count(), 2u);
    tab.Dispose();
}

TEST_F(PdfTabSearch, DisposalCancelsTheSearchQuietly) {
    SetUiFailureHandler(
        [](const std::exception& failure) { ADD_FAILURE() << "safety net: " << failure.what(); });
    OpenTab tab = OpenTabFor(client_, NeedlePdf());
    client_->Gate().Enter({});
    StartUiTask(tab->SearchAsync(QStringLiteral("needle"), false));
    // The search is still waiting at the gate, so disposal meets it before its request has been
    // sent. Leaving the gate afterwards lets the task run to its end, which must bring neither
    // hits nor a report.
    tab->DisposeAsync();
    client_->Gate().Leave();
    ASSERT_TRUE(WaitUntil([&] { return !tab->IsSearching(); }));
    EXPECT_TRUE(tab->SearchHits().empty());
    // A search started on a tab already disposed must still complete, or this wait would hang, and
    // it finds nothing.
    WaitFor(tab->SearchAsync(QStringLiteral("needle"), false));
    EXPECT_TRUE(tab->SearchHits().empty());
    EXPECT_TRUE(tab.reports->empty());
}

}  // namespace
}  // namespace vantle::pdfvantle
