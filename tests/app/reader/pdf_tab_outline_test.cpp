// The bookmarks outline of a tab: the manuals' outlines through the real worker against qpdf's, the filter
// over an outline a scripted worker answers, and loads that fail.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <filesystem>
#include <string>
#include <vector>

#include "app/reader/reader_test_support.h"
#include "app/worker/pdf_worker_async.h"
#include "common/json.h"
#include "engine/engine_fixtures.h"
#include "engine/pdf_exception.h"
#include "engine/worker/pdf_worker_host.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantle::pdfvantle {
namespace {

namespace fs = std::filesystem;
using pdfengine::PdfError;
using pdfengine::PdfOutlineItem;
using pdfengine::PdfWireWriter;
using pdfengine::PdfWorkerHost;
using pdfengine::testing::MakeTextPdf;
using pdfengine::testing::TextPage;
using pdfengine::testing::ThirdPartyFixture;
using testing::OpenTab;
using testing::OpenTabFor;
using testing::WorkerProcesses;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// Writes one successful reply as the worker would: the status byte first, then the items in the
// host's own encoding. The order matters, as the reader takes the status before anything else.
void OutlineReply(PdfWireWriter& w, const std::vector<PdfOutlineItem>& items) {
    w.WriteByte(PdfWorkerHost::StatusOk);
    PdfWorkerHost::WriteOutline(w, items);
}

// Titles to filter: chapters in two letter cases, an accented word deep down, an empty title.
std::vector<PdfOutlineItem> FilterOutlineItems() {
    // Each entry is title, 0-based page, children, with -1 for no page. The filter test reads
    // entries 0, 2 and 3 by position and counts the nodes under the first, so adding or moving an
    // item changes its expectations.
    return {
        {"Chapter 2",
         0,
         {{"Intro", 0, {}},
          {"Deep", -1, {{"Deeper", -1, {{"R\u00e9sum\u00e9 of it", 0, {{"Leaf", 0, {}}}}}}}}}},
        {"CHAPTER 3", 0, {{"Section A", 0, {}}}},
        {"", -1, {}},
        {"Appendix", 0, {{"Notes", 0, {}}}},
    };
}

// Each script is everything one worker says. A second script is used when the first worker is
// given up and another has to be started.
OpenTab ScriptedTab(std::vector<std::string> scripts) {
    return OpenTabFor(PdfWorkerClient::Create(testing::ScriptedWorkers(std::move(scripts))), "/scripted.pdf");
}

// A node as "Title[+/-](children)", + for expanded.
std::string Shape(const OutlineNode& node) {
    // A collapsed node gets no mark at all, so "Deep+(Deeper)" is an expanded node with one
    // collapsed child. A leaf ends before the parentheses are added.
    std::string shape = node.Title().toStdString() + (node.Expanded() ? "+" : "");
    if (node.Children().empty()) return shape;
    shape += "(";
    for (std::size_t i = 0; i < node.Children().size(); ++i) {
        shape += (i > 0 ? " " : "") + Shape(node.Children()[i]);
    }
    return shape + ")";
}

// Joins the top level with spaces. An empty list gives an empty string, which is what the filter
// cases without a match compare with.
std::string Shape(const std::vector<OutlineNode>& nodes) {
    std::string shape;
    for (std::size_t i = 0; i < nodes.size(); ++i) shape += (i > 0 ? " " : "") + Shape(nodes[i]);
    return shape;
}

// The 0-based page an outline item of qpdf's JSON leads to: its page position, or the page object its
// destination (an array, or a dictionary's /D array) names, looked up in qpdf's page list; -1 for none.
int QpdfTarget(const Json& item, const Json& pages) {
    // qpdf counts page positions from 1, the nodes from 0: position 1 becomes 0.
    if (item["destpageposfrom1"].is_number()) return item["destpageposfrom1"].get<int>() - 1;
    Json dest = item["dest"];
    if (dest.is_object() && dest.contains("/D")) dest = dest["/D"];
    // The first element of a destination array names the page object. A destination still in
    // another form here, such as a plain string, counts as leading nowhere.
    if (!dest.is_array() || dest.empty() || !dest[0].is_string()) return -1;
    for (const Json& page : pages) {
        if (page["object"] == dest[0]) return page["pageposfrom1"].get<int>() - 1;
    }
    return -1;
}

// qpdf's outline items as nodes would show them: titles, nesting, 0-based target pages.
std::string QpdfShape(const Json& items, const Json& pages) {
    // Builds the same text as PagedShape, "Title@page(children)", so that two trees can be
    // compared as strings. A change of format in one has to be made in the other.
    std::string shape;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Json& item = items[i];
        std::string title = item["title"].get<std::string>();
        // Nodes show an empty title as a dash, so the expected text needs the same replacement.
        shape += (i > 0 ? " " : "") + (title.empty() ? std::string("\u2014") : title);
        shape += "@" + std::to_string(QpdfTarget(item, pages));
        if (!item["kids"].empty()) shape += "(" + QpdfShape(item["kids"], pages) + ")";
    }
    return shape;
}

std::string PagedShape(const std::vector<OutlineNode>& nodes) {
    std::string shape;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        shape +=
            (i > 0 ? " " : "") + nodes[i].Title().toStdString() + "@" + std::to_string(nodes[i].PageIndex());
        if (!nodes[i].Children().empty()) shape += "(" + PagedShape(nodes[i].Children()) + ")";
    }
    return shape;
}

// A node's Count includes the node itself and everything below it, so summing the top level covers
// the whole tree.
int CountAll(const std::vector<OutlineNode>& nodes) {
    int count = 0;
    for (const OutlineNode& node : nodes) count += node.Count();
    return count;
}

TEST(PdfTabOutline, TheManualsOutlinesAreQpdfs) {
    WorkerProcesses workers;
    auto client = PdfWorkerClient::Create(workers.Starter());
    const struct {
        const char* manual;
        int items;
    } cases[] = {{"debian/fontconfig-user.pdf", 52}, {"debian/shared-mime-info-spec.pdf", 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manual);
        const fs::path manual = ThirdPartyFixture(c.manual);
        OpenTab tab = OpenTabFor(client, manual);
        // Attached before the load, so that the changes made by loading and filtering are checked
        // as well. In Fatal mode a broken model rule aborts the test.
        QAbstractItemModelTester tester(tab->VisibleOutlineModel(),
                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Opening a tab does not fetch the outline; it takes the explicit load below.
        EXPECT_FALSE(tab->HasOutline());
        WaitFor(tab->LoadOutlineAsync());
        EXPECT_TRUE(tab->HasOutline());
        // The pages key is needed besides the outlines: it is the list in which page objects are
        // looked up to get positions.
        const Json qpdf = Json::parse(vantle::testing::RunToolChecked(
            {"qpdf", "--json=2", "--json-key=outlines", "--json-key=pages", manual.string()}));
        EXPECT_EQ(PagedShape(tab->Outline()), QpdfShape(qpdf["outlines"], qpdf["pages"]));
        // The fixed count keeps the comparison above from passing with two empty trees.
        EXPECT_EQ(CountAll(tab->Outline()), c.items);
        EXPECT_EQ(Shape(tab->VisibleOutline()), Shape(tab->Outline()));

        // The tree model shows the same tree.
        const OutlineTreeModel& model = *tab->VisibleOutlineModel();
        ASSERT_EQ(model.rowCount(), static_cast<int>(tab->Outline().size()));
        const QModelIndex first = model.index(0, 0);
        EXPECT_EQ(model.data(first, Qt::DisplayRole).toString(), tab->Outline()[0].Title());
        const auto node = model.data(first, OutlineTreeModel::NodeRole).value<OutlineNode>();
        // The text shown is the page number counted from 1, one more than the index.
        EXPECT_EQ(node.PageText(), QString::number(tab->Outline()[0].PageIndex() + 1));
        EXPECT_EQ(model.rowCount(first), static_cast<int>(tab->Outline()[0].Children().size()));

        // Loaded once.
        WaitFor(tab->LoadOutlineAsync());
        // A second load that appended its items would double this count.
        EXPECT_EQ(CountAll(tab->Outline()), c.items);
        tab->SetOutlineFilter(QStringLiteral("the"));
        // Filtering changes the shape by leaving nodes out or by expanding the ancestors of a
        // match; clearing the filter must undo both.
        EXPECT_NE(Shape(tab->VisibleOutline()), Shape(tab->Outline()));
        tab->SetOutlineFilter({});
        EXPECT_EQ(Shape(tab->VisibleOutline()), Shape(tab->Outline()));
        tab.Dispose();
    }

    // A document without bookmarks.
    TempDir dir;
    WriteFile(dir / "plain.pdf", MakeTextPdf({TextPage{{"No bookmarks"}}}));
    OpenTab plain = OpenTabFor(client, dir / "plain.pdf");
    WaitFor(plain->LoadOutlineAsync());
    EXPECT_FALSE(plain->HasOutline());
    // With no outline there is nothing to search, so a filter must not claim that it found no
    // matches.
    plain->SetOutlineFilter(QStringLiteral("x"));
    EXPECT_FALSE(plain->HasNoOutlineMatches());
    plain.Dispose();
    // The client is shared by all the tabs above and therefore goes last.
    WaitFor(DisposeAsync(client));
}

TEST(PdfTabOutline, TheFilter) {
    OpenTab tab = ScriptedTab({testing::Script([](PdfWireWriter& w) {
        testing::OpenReply(w);
        OutlineReply(w, FilterOutlineItems());
    })});
    QAbstractItemModelTester tester(tab->VisibleOutlineModel(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    WaitFor(tab->LoadOutlineAsync());
    const std::string whole =
        "Chapter 2(Intro Deep(Deeper(R\u00e9sum\u00e9 of it(Leaf)))) CHAPTER 3(Section A) \u2014 "
        "Appendix(Notes)";
    ASSERT_EQ(Shape(tab->Outline()), whole);

    // A node that matches keeps its whole subtree and stays collapsed; one kept for a match below
    // it is expanded and loses its other children. So "resume" drops Intro, expands Chapter 2,
    // Deep and Deeper, and keeps Leaf under the match. Case, accents and outer spaces do not
    // count, blank text filters nothing, and "ch.*2" is taken literally.
    const struct {
        const char* filter;
        std::string shown;
        bool noMatches;
    } cases[] = {
        {"chapter", "Chapter 2(Intro Deep(Deeper(R\u00e9sum\u00e9 of it(Leaf)))) CHAPTER 3(Section A)",
         false},
        {"  CHAPTER 3 ", "CHAPTER 3(Section A)", false},
        {"resume", "Chapter 2+(Deep+(Deeper+(R\u00e9sum\u00e9 of it(Leaf))))", false},
        {"R\u00c9SUM\u00c9", "Chapter 2+(Deep+(Deeper+(R\u00e9sum\u00e9 of it(Leaf))))", false},
        {"notes", "Appendix+(Notes)", false},
        {"\u2014", "\u2014", false},
        {"   ", whole, false},
        {"", whole, false},
        {"ch.*2", "", true},
        {"missing", "", true},
    };
    // The filters follow each other without a reset, so each must start from the full outline:
    // "resume" finds its chapter although the filter before it had hidden that chapter.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        tab->SetOutlineFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(Shape(tab->VisibleOutline()), c.shown);
        EXPECT_EQ(tab->HasNoOutlineMatches(), c.noMatches);
        EXPECT_EQ(tab->VisibleOutlineModel()->rowCount(), static_cast<int>(tab->VisibleOutline().size()));
    }

    // Nodes: the empty title, a bookmark without a target, counts of kept subtrees.
    const OutlineNode& empty = tab->Outline()[2];
    EXPECT_EQ(empty.Title(), QStringLiteral("\u2014"));
    EXPECT_FALSE(empty.HasPage());
    EXPECT_EQ(empty.PageText(), "");
    // Chapter 2, Intro, Deep, Deeper, the accented title and Leaf make 6.
    EXPECT_EQ(tab->Outline()[0].Count(), 6);
    EXPECT_EQ(tab->Outline()[3].PageText(), "1");
    const std::optional<OutlineNode> kept = tab->Outline()[0].Filter(QStringLiteral("leaf"));
    ASSERT_TRUE(kept.has_value());
    // The path down to Leaf is kept and Intro is dropped, which leaves 5 of the 6.
    EXPECT_EQ(kept->Count(), 5);
    // "Section A" sits under another chapter, so nothing of this subtree remains and there is no
    // node to return.
    EXPECT_FALSE(tab->Outline()[0].Filter(QStringLiteral("section")).has_value());
    EXPECT_TRUE(tab.reports->empty());
    tab.Dispose();
}

TEST(PdfTabOutline, ALoadThatFailsShowsNothingAndALaterOneSucceeds) {
    const std::vector<PdfOutlineItem> good{{"One", 0, {}}, {"Two", 0, {}}};
    // Writes a chain of single items. After an item's title and page comes its child count, which
    // is the leading 1 of the next level or the closing 0. Counting down to 0 inclusive gives
    // levels + 1 levels, so 32 writes 33.
    const auto nested = [](PdfWireWriter& w, int levels) {
        std::function<void(int)> level = [&](int left) {
            w.WriteInt32(1);
            w.WriteText("x");
            w.WriteInt32(0);
            if (left == 0) {
                w.WriteInt32(0);
            } else {
                level(left - 1);
            }
        };
        level(levels);
    };
    // Begins with an open reply because a replacement worker has to open the document again before
    // it is asked for the outline.
    const std::string retried = testing::Script([&](PdfWireWriter& w) {
        testing::OpenReply(w);
        OutlineReply(w, good);
    });
    const struct {
        const char* name;
        std::vector<std::string> scripts;
    } cases[] = {
        {"10,001 items on a level",
         {testing::Script([](PdfWireWriter& w) {
              testing::OpenReply(w);
              w.WriteByte(PdfWorkerHost::StatusOk);
              // Just the count is sent, with no items behind it.
              w.WriteInt32(10001);
          }),
          retried}},
        {"33 levels",
         {testing::Script([&](PdfWireWriter& w) {
              testing::OpenReply(w);
              w.WriteByte(PdfWorkerHost::StatusOk);
              nested(w, 32);
          }),
          retried}},
        {"the worker stops", {testing::Script(testing::OpenReply), retried}},
        {"the engine fails", {testing::Script([&](PdfWireWriter& w) {
             testing::OpenReply(w);
             // An error is a complete reply, so the worker stays in use and the second load is
             // answered from the same script. The other cases need a second worker.
             w.WriteError(PdfError::InvalidFormat, "No outline here.");
             OutlineReply(w, good);
         })}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OpenTab tab = ScriptedTab(c.scripts);
        WaitFor(tab->LoadOutlineAsync());
        EXPECT_FALSE(tab->HasOutline());
        EXPECT_TRUE(tab->Outline().empty());
        EXPECT_TRUE(tab->VisibleOutline().empty());
        // A failed load must not count as loaded, unlike a successful one: this call has to ask
        // again.
        WaitFor(tab->LoadOutlineAsync());
        EXPECT_TRUE(tab->HasOutline());
        EXPECT_EQ(Shape(tab->VisibleOutline()), "One Two");
        // The failure stays quiet; the user gets no message for a missing outline.
        EXPECT_TRUE(tab.reports->empty());
        tab.Dispose();
        // Each case has a client of its own, released once its tab is gone.
        WaitFor(DisposeAsync(tab.client));
    }
}

}  // namespace
}  // namespace vantle::pdfvantle
