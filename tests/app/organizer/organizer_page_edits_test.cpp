// The organizer's page edits over the real worker on pages of a real manual: edited cards in place of the chosen
// ones, the written file read back with qpdf and poppler, undo and redo, refusals, a worker killed while it
// composes, and the working copies deleted when the user starts over.
#include <gtest/gtest.h>
#include <signal.h>

#include <QSignalSpy>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <set>
#include <sstream>

#include "app/organizer/organizer_page_view_model.h"
#include "app/reader/reader_test_fixture.h"
#include "common/byte_stream.h"
#include "core/async.h"
#include "engine/worker/pdf_worker_host.h"
#include "support/run_tool.h"

namespace vantle::pdfvantle::testing {
namespace {

namespace fs = std::filesystem;
using pdfengine::PdfWorkerHost;
using vantle::testing::RunTool;
using vantle::testing::RunToolChecked;

// Drives the organizer's view model through add, select, turn, edit, undo and clear, then judges
// the result from the cards' identity, the temp folder's listing and the written PDF. Each test
// first calls Start with the worker it wants, since the fixture makes no organizer by itself.
// Cards are compared as pointers: a card that an edit leaves alone stays the same object, and undo
// must bring the earlier objects back. Squeezed and Shapes read the saved file through poppler's
// tools, independently of the engine under test.
QString Q(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// A page's text without white space: pdftotext runs a stamp's narrow spaces together.
std::string Squeezed(const fs::path& file, int page) {
    // pdftotext counts pages from 1, so the card at index 1 is page 2 here; the final "-" sends
    // the text to standard output.
    std::string text = RunToolChecked({"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page),
                                       file.string(), "-"});
    // The parameter is unsigned char because std::isspace is undefined for negative values, which
    // bytes of UTF-8 text can be where char is signed.
    std::erase_if(text, [](unsigned char c) { return std::isspace(c); });
    return text;
}

// "width x height rotation" of each page as pdfinfo reports them.
std::vector<std::string> Shapes(const fs::path& file) {
    // Giving a page range makes pdfinfo print size and rotation per page; 999 merely lies beyond
    // the last page of these short files.
    std::istringstream info(RunToolChecked({"pdfinfo", "-f", "1", "-l", "999", file.string()}));
    std::vector<std::string> shapes;
    for (std::string line; std::getline(info, line);) {
        // The trailing space matters: it skips the "Pages:" count line.
        if (!line.starts_with("Page ")) continue;
        std::string value = line.substr(line.find(':') + 1);
        value.erase(0, value.find_first_not_of(' '));
        // Cutting at " pts" also drops a paper name such as "(A4)" that pdfinfo may append.
        if (line.find(" size:") != std::string::npos) shapes.push_back(value.substr(0, value.find(" pts")));
        // A page's rotation line comes after its size line, so back() is that page's entry: size
        // "593.051 x 838.744 pts" and rotation 90 give "593.051 x 838.744 90".
        if (line.find(" rot:") != std::string::npos) shapes.back() += " " + value;
    }
    return shapes;
}

// Passes requests on; once armed, the worker is killed right after the compose request reached it.
class KillingOutput final : public OutputStream {
public:
    KillingOutput(std::shared_ptr<OutputStream> inner, std::shared_ptr<PdfWorkerLifetime> lifetime,
                  std::shared_ptr<std::atomic<bool>> armed)
        : inner_(std::move(inner)), lifetime_(std::move(lifetime)), armed_(std::move(armed)) {}
    // Recognises the request by the first byte of a single write, so it relies on the opcode
    // starting a write of its own or leading its buffer.
    void Write(const void* data, std::size_t size) override {
        inner_->Write(data, size);
        // The order of the conditions counts: the size check guards data[0], and exchange comes
        // last so that other requests leave the trigger armed. It also disarms, so a worker
        // started afterwards is not killed.
        if (size > 0 && static_cast<const std::uint8_t*>(data)[0] == PdfWorkerHost::OpCompose &&
            armed_->exchange(false)) {
            // Without the flush the request could still sit in a buffer when the process dies, and
            // the worker would never have received it.
            inner_->Flush();
            ::kill(lifetime_->ProcessId(), SIGKILL);
        }
    }
    using OutputStream::Write;
    void Flush() override { inner_->Flush(); }

private:
    std::shared_ptr<OutputStream> inner_;
    std::shared_ptr<PdfWorkerLifetime> lifetime_;
    // Shared with the test, which arms it long after the connection was wrapped.
    std::shared_ptr<std::atomic<bool>> armed_;
};

class OrganizerPageEditsTest : public ReaderFixture {
protected:
    // Clear is awaited while the base fixture's worker and context still exist. The pointer may
    // already be null, because a test with its own worker releases the organizer itself.
    void TearDown() override {
        if (organizer_) WaitFor(organizer_->Clear());
        organizer_.reset();
        ReaderFixture::TearDown();
    }
    void Start(std::shared_ptr<PdfWorkerClient> worker) {
        organizer_ = std::make_unique<OrganizerPageViewModel>(context_.get(), std::move(worker), nullptr);
    }
    // The first pages of the pdfTeX manual, each with its own text.
    fs::path Pages(const std::string& name, int count) {
        // The prefix keeps the whole manual's name apart from that of the shortened file.
        const fs::path manual = Manual("whole-" + name);
        const fs::path target = dir_ / "files" / name;
        RunToolChecked({"qpdf", "--empty", "--pages", manual.string(), "1-" + std::to_string(count), "--",
                        target.string()});
        return target;
    }
    bool Add(const fs::path& file) { return WaitFor(organizer_->AddFilesAsync({Q(file)}, false)); }
    std::vector<OrganizerPage*> Cards() const {
        std::vector<OrganizerPage*> cards;
        for (int i = 0; i < organizer_->PageCount(); ++i) cards.push_back(organizer_->PageAt(i));
        return cards;
    }
    // Lists names directly under the temp root; equal sets before and after a refused or failed
    // edit show that nothing was left behind.
    std::set<std::string> TempFiles() {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(context_->Temp().Root()))
            names.insert(entry.path().filename().string());
        return names;
    }

    std::unique_ptr<OrganizerPageViewModel> organizer_;
};

TEST_F(OrganizerPageEditsTest, TurnedCardsGetPageNumbersThenACropAsUndoableSteps) {
    Start(worker_);
    const fs::path five = Pages("five.pdf", 5);
    ASSERT_TRUE(Add(five));
    PageEditOptions* edit = organizer_->Edit();
    EXPECT_FALSE(edit->ShowScopeChoice());
    ASSERT_NE(edit->ApplyCommand(), nullptr);
    EXPECT_EQ(edit->ScopeText(), QStringLiteral("Applies to all pages (5)"));

    organizer_->Click(organizer_->PageAt(1), false, false);
    // The second argument adds to the selection instead of replacing it, hence the count of 2
    // below.
    organizer_->Click(organizer_->PageAt(3), true, false);
    EXPECT_EQ(edit->ScopeText(), QStringLiteral("Applies to the selected pages (2)"));
    organizer_->RotateRight();
    // Taken after the turn, so this is the state that undoing both edits must restore.
    const std::vector<OrganizerPage*> before = Cards();

    QSignalSpy busy(edit, &PageEditOptions::isBusyChanged);
    edit->SetToolIndex(2);
    WaitFor(qobject_cast<AsyncCommand*>(edit->ApplyCommand())->ExecuteAsync());
    // Two changes: busy on, then off again.
    EXPECT_EQ(busy.count(), 2);
    const std::vector<OrganizerPage*> numbered = Cards();
    ASSERT_EQ(numbered.size(), 5u);
    ASSERT_EQ(organizer_->Sources().size(), 2u);
    const OrganizerSource& working = organizer_->Sources().back();
    EXPECT_TRUE(working.IsIntermediate);
    EXPECT_EQ(working.Name, QStringLiteral("Edited pages"));
    EXPECT_EQ(organizer_->Originals().size(), 1u);
    for (int i = 0; i < 5; ++i) {
        const bool chosen = i == 1 || i == 3;
        // Cards 1 and 3 must be new objects, while 0, 2 and 4 must be the very same ones.
        EXPECT_EQ(numbered[i] == before[i], !chosen) << i;
        if (!chosen) continue;
        EXPECT_TRUE(numbered[i]->IsEdited());
        EXPECT_EQ(numbered[i]->Turns(), 0);
        EXPECT_TRUE(numbered[i]->IsSelected());
        // The chosen cards point at pages 1 and 3 of the working copy, not 0 and 1, so the copy
        // keeps the arrangement's page positions.
        EXPECT_EQ(numbered[i]->Page(), i);
        EXPECT_EQ(numbered[i]->Source(), working);
        // The replaced cards can still be read here because the undo history brings these same
        // objects back later.
        EXPECT_EQ(numbered[i]->OriginName(), before[i]->OriginName());
        EXPECT_EQ(numbered[i]->OriginPage(), before[i]->OriginPage());
        // The turn is now the working copy's own.
        EXPECT_GT(numbered[i]->Size().Width, numbered[i]->Size().Height);
    }
    EXPECT_EQ(edit->ScopeText(), QStringLiteral("Applies to the selected pages (2)"));

    // An automatic crop of the same two cards.
    edit->SetToolIndex(0);
    ASSERT_TRUE(WaitFor(organizer_->ApplyEditAsync()));
    ASSERT_EQ(organizer_->Sources().size(), 3u);
    const std::vector<OrganizerPage*> cropped = Cards();

    const fs::path out = dir_ / "files" / "out.pdf";
    ASSERT_EQ(WaitFor(organizer_->WriteAsync(cropped, Q(out), false)), std::optional<QString>(Q(out)));
    EXPECT_EQ(RunTool({"qpdf", "--check", out.string()}).exitCode, 0);
    // The number counts the stamped cards and the total counts the whole arrangement: cards 2 and
    // 4 of five read "1/5" and "2/5".
    EXPECT_NE(Squeezed(out, 2).find("1/5"), std::string::npos) << Squeezed(out, 2);
    EXPECT_NE(Squeezed(out, 4).find("2/5"), std::string::npos) << Squeezed(out, 4);
    for (const int page : {1, 3, 5}) EXPECT_EQ(Squeezed(out, page).find("/5"), std::string::npos) << page;
    const std::vector<std::string> original = Shapes(five);
    const std::vector<std::string> shapes = Shapes(out);
    ASSERT_EQ(shapes.size(), 5u);
    // These indices start at 0, unlike the page numbers passed to Squeezed above.
    for (const int page : {0, 2, 4}) EXPECT_EQ(shapes[page], original[page]) << page;
    for (const int page : {1, 3}) {
        // Trimmed to the content: a page of less than the original's area.
        double width = 0, height = 0;
        ASSERT_EQ(std::sscanf(shapes[page].c_str(), "%lf x %lf", &width, &height), 2) << shapes[page];
        // Area is compared because it does not depend on the turn, which may swap width and
        // height. The limit is about 447,676 of the original 497,418 square points.
        EXPECT_LT(width * height, 0.9 * 593.051 * 838.744) << shapes[page];
    }

    // One undo step each.
    organizer_->Undo();
    EXPECT_EQ(Cards(), numbered);
    organizer_->Undo();
    EXPECT_EQ(Cards(), before);
    // The turn was a step of its own before the edits, so undoing both leaves it in place.
    EXPECT_EQ(organizer_->PageAt(1)->Turns(), 1);
    organizer_->Redo();
    EXPECT_EQ(Cards(), numbered);
    organizer_->Redo();
    EXPECT_EQ(Cards(), cropped);

    // Starting over deletes the working copies.
    std::vector<fs::path> copies;
    // The paths are copied out first, since Clear drops the sources that hold them.
    for (const OrganizerSource& source : organizer_->Sources())
        if (source.IsIntermediate) copies.emplace_back(source.Document->Path());
    ASSERT_EQ(copies.size(), 2u);
    for (const fs::path& copy : copies) EXPECT_TRUE(fs::exists(copy)) << copy;
    WaitFor(organizer_->Clear());
    for (const fs::path& copy : copies) EXPECT_FALSE(fs::exists(copy)) << copy;
    // Clear must delete the intermediate copies but never the file the user added.
    EXPECT_TRUE(fs::exists(five));
}

TEST_F(OrganizerPageEditsTest, RefusedSettingsAndAnEmptyOrganizerChangeNothing) {
    Start(worker_);
    // With no pages the edit is refused silently: the exact list of warnings checked below has no
    // entry for it.
    EXPECT_FALSE(WaitFor(organizer_->ApplyEditAsync()));
    ASSERT_TRUE(Add(Pages("three.pdf", 3)));
    organizer_->InsertBlank();
    const std::vector<OrganizerPage*> before = Cards();
    const auto blank = std::find_if(before.begin(), before.end(), [](OrganizerPage* card) { return card->IsBlank(); });
    ASSERT_NE(blank, before.end());
    // The position is kept because the successful edit at the end puts another card in the blank
    // one's place.
    const int blankAt = static_cast<int>(blank - before.begin());
    const std::set<std::string> files = TempFiles();

    PageEditOptions* edit = organizer_->Edit();
    edit->SetToolIndex(3);
    // Text of nothing but spaces counts as no text.
    edit->SetHeaderTemplate(QStringLiteral("   "));
    EXPECT_FALSE(WaitFor(organizer_->ApplyEditAsync()));
    edit->SetToolIndex(1);
    edit->SetPaperIndex(-2);
    EXPECT_FALSE(WaitFor(organizer_->ApplyEditAsync()));
    std::vector<QString> messages;
    for (NotificationItem* item : Notifications(NotificationSeverity::Warning)) messages.push_back(item->Message());
    EXPECT_EQ(messages, (std::vector<QString>{"Enter the text to add.", "Choose a paper size between 13 mm and 5 m."}));
    EXPECT_EQ(Cards(), before);
    EXPECT_EQ(organizer_->Sources().size(), 1u);
    // A refusal must come before any working copy is written.
    EXPECT_EQ(TempFiles(), files);

    // A header over every card: the blank card keeps its label and gets the edited page.
    edit->SetToolIndex(3);
    edit->SetHeaderTemplate(QStringLiteral("{file}"));
    ASSERT_TRUE(WaitFor(organizer_->ApplyEditAsync()));
    for (OrganizerPage* card : Cards()) EXPECT_TRUE(card->IsEdited());
    EXPECT_FALSE(organizer_->PageAt(blankAt)->IsBlank());
    // A blank card never came from a file, so its edited successor has no origin name either.
    EXPECT_EQ(organizer_->PageAt(blankAt)->OriginName(), std::nullopt);
    EXPECT_EQ(organizer_->PageAt(blankAt)->Label(), QStringLiteral("Blank page"));
}

TEST_F(OrganizerPageEditsTest, AComposeThatFailsKeepsTheArrangementAndLeavesNoFile) {
    auto armed = std::make_shared<std::atomic<bool>>(false);
    WorkerProcesses workers;
    Start(PdfWorkerClient::Create(workers.Starter([armed](PdfWorkerConnection connection) {
        // The argument is evaluated before the assignment, so the wrapper holds the original
        // stream and then takes its place.
        connection.ToWorker = std::make_shared<KillingOutput>(connection.ToWorker, connection.Lifetime, armed);
        return connection;
    })));
    ASSERT_TRUE(Add(Pages("four.pdf", 4)));
    // Drawing is allowed to finish first, so that the kill interrupts the compose and not
    // thumbnail work as well.
    ASSERT_TRUE(WaitUntil([&] { return !organizer_->ThumbnailsRunning(); }, 120000));
    organizer_->Click(organizer_->PageAt(2), false, false);
    organizer_->RotateLeft();
    const std::vector<OrganizerPage*> before = Cards();
    const std::set<std::string> files = TempFiles();

    // Armed only now, after adding and turning, so the setup runs on a healthy worker.
    armed->store(true);
    organizer_->Edit()->SetToolIndex(4);
    EXPECT_FALSE(WaitFor(organizer_->ApplyEditAsync()));
    EXPECT_FALSE(organizer_->IsBusy());
    EXPECT_FALSE(organizer_->Edit()->IsBusy());
    EXPECT_EQ(Cards(), before);
    // One turn to the left is stored as three to the right.
    EXPECT_EQ(organizer_->PageAt(2)->Turns(), 3);
    EXPECT_EQ(organizer_->Sources().size(), 1u);
    EXPECT_EQ(TempFiles(), files);
    const auto errors = Notifications(NotificationSeverity::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.front()->Title(), QStringLiteral("Could not change the pages"));

    // The undo history is as it was: the turn is the last step.
    organizer_->Undo();
    // Had the failed edit left a step behind, this undo would have consumed it and the card would
    // still be at 3 turns.
    EXPECT_EQ(organizer_->PageAt(2)->Turns(), 0);
    // The local worker processes are destroyed when the test body ends, before TearDown runs, so
    // the organizer has to be cleared and released here.
    WaitFor(organizer_->Clear());
    organizer_.reset();
}

}  // namespace
}  // namespace vantle::pdfvantle::testing
