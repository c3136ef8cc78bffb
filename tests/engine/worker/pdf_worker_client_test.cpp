// The worker client and its document handles, end to end against the real `folvary --pdf-worker` started by
// the process starter, and against a scripted fake worker whose far end the test writes.
#include "engine/worker/pdf_worker_client.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/errors.h"
#include "common/process.h"
#include "common/unique_fd.h"
#include "engine/engine_fixtures.h"
#include "engine/pdf_page_edit.h"
#include "engine/pdf_document.h"
#include "engine/worker/pdf_pipe_streams.h"
#include "engine/worker/pdf_worker_host.h"
#include "engine/worker/remote_pdf_document.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

namespace fs = std::filesystem;
using Host = PdfWorkerHost;
using testing::MakePagesPdf;
using testing::MakeTextPdf;
using testing::TextPage;
using vantle::testing::ReadFile;
using vantle::testing::RunTool;
using vantle::testing::RunToolChecked;
using vantle::testing::TempDir;
using vantle::testing::WriteFile;

// A starter that remembers the lifetimes of the workers it started, so a test can find their processes.
struct RealWorkers {
    std::vector<std::shared_ptr<PdfWorkerLifetime>> started;
    std::mutex mutex;

    // The starter holds a pointer to this object, which must therefore outlive the client. The
    // lock covers the list alone, so a slow process start does not hold up Pid.
    PdfWorkerStarter Starter() {
        return [this, start = PdfWorkerClient::ProcessStarter(FOLVARY_PROGRAM)] {
            PdfWorkerConnection connection = start();
            std::lock_guard lock(mutex);
            started.push_back(connection.Lifetime);
            return connection;
        };
    }
    // Index 0 is the first worker started, the client's generation 1. An index that has not been
    // started yet throws.
    pid_t Pid(std::size_t index) {
        std::lock_guard lock(mutex);
        return static_cast<pid_t>(started.at(index)->ProcessId());
    }
};

// Signal 0 delivers nothing and merely looks the process up. A process that has ended but has not
// been waited for still counts as there, so true also means that it was reaped.
bool ProcessGone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// Turns the outcome of a call into text, so that one comparison checks both type and message. An
// exception of another type comes back with a prefix, which makes the comparison fail and shows
// what was thrown instead.
template <typename Failure, typename Call>
std::string FailureOf(Call&& call) {
    try {
        call();
    } catch (const Failure& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("other failure: ") + e.what();
    }
    return "no failure";
}

// Exceptions other than PdfException pass through and fail the test by themselves. Unknown is
// returned only after a failure has been recorded.
PdfError CodeOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const PdfException& e) {
        return e.Error();
    }
    ADD_FAILURE() << "no PdfException";
    return PdfError::Unknown;
}

// An output stream that refuses every write.
class RefusingStream final : public OutputStream {
public:
    void Write(const void*, std::size_t) override { throw IOException("The disk is full."); }
    using OutputStream::Write;
};

// One worker serves the whole test. The generation is still 1 near the end, so the calls before,
// failed ones included, left requests and replies in step.
TEST(PdfWorkerClient, DrivesTheRealWorkerEndToEnd) {
    TempDir dir;
    const fs::path file = dir / "shapes.pdf";
    // The first page has a blue rectangle from (20, 20) to (100, 80) for the pixel check, the
    // second is turned for the size and geometry checks, and the first and third contain "Wire"
    // for the search.
    WriteFile(file, MakePagesPdf({{"/MediaBox [0 0 200 100]",
                                   "0 0 1 rg 20 20 80 60 re f BT /F1 18 Tf 10 80 Td (Wire) Tj ET"},
                                  {"/MediaBox [0 0 300 400] /Rotate 90", "BT /F1 12 Tf 10 10 Td (Two) Tj ET"},
                                  {"/MediaBox [0 0 612 792]", "BT /F1 12 Tf 72 700 Td (Wire three) Tj ET"}}));
    RealWorkers workers;
    auto client = PdfWorkerClient::Create(workers.Starter());
    int restarts = 0;
    client->SubscribeWorkerRestarted([&] { ++restarts; });
    // Creating a client starts no worker; the first Open does.
    EXPECT_EQ(client->Generation(), 0);

    auto document = client->Open(file.string(), std::nullopt);
    EXPECT_EQ(client->Generation(), 1);
    // The first start is not reported as a restart.
    EXPECT_EQ(restarts, 0);
    // From the open reply's cache, as pdfinfo sees the file.
    EXPECT_EQ(document->PageCount(), 3);
    EXPECT_EQ(document->PageSizes()[1], (PdfPageSize{400, 300}));  // as displayed, turned
    const std::string pdfinfo = RunToolChecked({"pdfinfo", file.string()});
    const std::size_t pagesLine = pdfinfo.find("Pages:");
    ASSERT_NE(pagesLine, std::string::npos);
    // "Pages:" has six characters, and stoi skips the blanks before the number.
    EXPECT_EQ(std::stoi(pdfinfo.substr(pagesLine + 6)), 3);
    EXPECT_FALSE(document->Info().IsEncrypted);
    EXPECT_NE(document->WorkerId(), 0);
    EXPECT_EQ(document->WorkerGeneration(), 1);

    // Render against pdftoppm: the blue square's middle.
    const auto pixels = document->Render(0, 200, 100, 0);
    // Four bytes a pixel and no padding at the row ends: 80000 bytes.
    ASSERT_EQ(pixels.size(), 200u * 100u * 4u);
    // At 72 dots per inch one point becomes one pixel, so the reference has the same 200 by 100
    // grid as the render.
    RunToolChecked({"pdftoppm", "-r", "72", "-singlefile", file.string(), (dir / "ref").string()});
    const testing::Ppm reference = testing::ReadPpm(dir / "ref.ppm");
    // Pixel 10050, inside the blue rectangle and clear of the text above it. It starts at byte
    // 40200 of the render and byte 30150 of the reference.
    const std::size_t at = (50 * 200 + 50);                    // y = 50 from the top, x = 50
    // The render stores blue first and the reference red first, so byte 0 is compared with byte 2
    // and the other way round.
    EXPECT_EQ(pixels[at * 4 + 0], reference.Rgb[at * 3 + 2]);  // blue
    EXPECT_EQ(pixels[at * 4 + 2], reference.Rgb[at * 3 + 0]);  // red

    EXPECT_EQ(document->GetText(0), "Wire");
    EXPECT_NE(RunToolChecked({"pdftotext", "-f", "1", "-l", "1", file.string(), "-"}).find("Wire"),
              std::string::npos);
    const PdfSearchResult found = document->Search("wire", false);
    // Without regard to case "wire" matches "Wire" on page 0 and "Wire three" on page 2.
    ASSERT_EQ(found.Hits.size(), 2u);
    EXPECT_EQ(found.Hits[0].Page, 0);
    EXPECT_EQ(found.Hits[1].Page, 2);
    EXPECT_FALSE(found.Truncated);
    // With case respected there is no match, as both pages write it with a capital.
    EXPECT_TRUE(document->Search("wire", true).Hits.empty());
    const PdfPageText characters = document->GetPageCharacters(2);
    EXPECT_EQ(characters.Text, "Wire three");
    EXPECT_EQ(characters.Boxes.size(), characters.Text.size());
    // The text starts at x = 72; the bound leaves some room for how the glyph sits in its box.
    EXPECT_GT(characters.Boxes[0].Left, 70);
    // One quarter turn, from /Rotate 90.
    EXPECT_EQ(document->GetPageGeometry(1).Turns, 1);
    EXPECT_TRUE(document->GetOutline().empty());
    EXPECT_TRUE(document->GetFormFields(std::nullopt).empty());
    EXPECT_TRUE(document->GetMarks(0).empty());
    // The document has pages 0 to 2. The refusal is an ordinary reply, after which the same worker
    // goes on.
    EXPECT_EQ(CodeOf([&] { document->GetText(7); }), PdfError::PageNotFound);

    // Compose with an edit; the file is checked by qpdf and pdftotext.
    auto added = std::make_shared<PdfAddTextEdit>(0);
    added->Text = "Stamped";
    added->X = 72;
    added->Y = 200;
    const std::vector<std::shared_ptr<RemotePdfDocument>> sources{document};
    // Each entry names a source and one of its pages: the third page goes first and the first page
    // second, which makes the two pages Compose reports.
    const std::vector<PdfPagePlan> plan{{0, 2}, {0, 0}};
    StringOutputStream composed;
    EXPECT_EQ(client->Compose(sources, plan, {added}, &composed), 2);
    WriteFile(dir / "composed.pdf", composed.Bytes());
    EXPECT_EQ(RunTool({"qpdf", "--check", (dir / "composed.pdf").string()}).exitCode, 0);
    const std::string composedText = RunToolChecked({"pdftotext", (dir / "composed.pdf").string(), "-"});
    EXPECT_NE(composedText.find("Stamped"), std::string::npos);
    // A missing "Wire three" would be npos, the largest value, and fail this comparison as well.
    EXPECT_LT(composedText.find("Wire three"), composedText.find("Stamped"));

    // The file operations, each checked from outside.
    StringOutputStream created;
    EXPECT_EQ(client->Create(BlankPdfRequest{595, 842, 2}, &created), 2);
    WriteFile(dir / "blank.pdf", created.Bytes());
    // The blanks are those with which pdfinfo lines up its columns.
    EXPECT_NE(RunToolChecked({"pdfinfo", (dir / "blank.pdf").string()}).find("Pages:           2"),
              std::string::npos);

    const std::string protectedPath = (dir / "protected.pdf").string();
    PdfProtection protection;
    protection.UserPassword = "open sesame";
    protection.OwnerPassword = "owner";
    client->Protect(document.get(), protectedPath, &protection);
    const std::string encryption =
        RunToolChecked({"qpdf", "--show-encryption", "--password=open sesame", protectedPath});
    // Revision 6 of the standard security handler is the AES-256 encryption of PDF 2.0.
    EXPECT_NE(encryption.find("R = 6"), std::string::npos) << encryption;

    const std::string compressedPath = (dir / "compressed.pdf").string();
    EXPECT_GT(client->Compress(document.get(), compressedPath, PdfCompression::Balanced, true), 0);
    EXPECT_EQ(RunTool({"qpdf", "--check", compressedPath}).exitCode, 0);
    EXPECT_NE(RunToolChecked({"pdftotext", compressedPath, "-"}).find("Wire"), std::string::npos);

    const auto images =
        document->ExportImages(PdfImageExportRequest{{0}, PdfImageFormat::Png, 72, 90}, dir.Path(), "p");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(RunTool({"pngcheck", images[0]}).exitCode, 0);

    // The path is pasted into the JSON unescaped, so it must contain no quote or backslash.
    const std::string check = client->RunTool("check", R"({"input":")" + file.string() + R"("})");
    EXPECT_NE(check.find("Sound"), std::string::npos) << check;
    // A file that is not protected cannot have its protection removed: an error reply that keeps the worker.
    EXPECT_NE(FailureOf<PdfException>(
                  [&] { client->RemoveProtection(document.get(), "", (dir / "x.pdf").string()); }),
              "no failure");
    EXPECT_EQ(document->GetText(0), "Wire");
    EXPECT_EQ(client->Generation(), 1);
    EXPECT_EQ(restarts, 0);

    // The document is closed in the worker: its old id is refused there.
    const std::int32_t id = document->WorkerId();
    document->Dispose();
    const std::string closed = FailureOf<PdfException>([&] {
        // Goes around the handle by passing no document and writing the request itself: opcode,
        // document id, page. The refusal therefore comes from the worker, which proves that
        // Dispose closed the document there and not just on this side.
        client->Request(
            nullptr,
            [&](PdfWireWriter& writer, std::int32_t) {
                writer.WriteByte(Host::OpText);
                writer.WriteInt32(id);
                writer.WriteInt32(0);
            },
            [](PdfWireReader& reader) { reader.ReadText(); }, {});
    });
    EXPECT_NE(closed.find("No document with the id"), std::string::npos) << closed;
}

TEST(PdfWorkerClient, PasswordsAndErrorRepliesKeepTheWorker) {
    TempDir dir;
    const fs::path plain = dir / "plain.pdf";
    WriteFile(plain, MakeTextPdf({TextPage{{"Secret page"}}}));
    const fs::path locked = dir / "locked.pdf";
    RunToolChecked({"qpdf", "--encrypt", "user", "owner", "256", "--", plain.string(), locked.string()});
    auto client = PdfWorkerClient::Create(PdfWorkerClient::ProcessStarter(FOLVARY_PROGRAM));

    // A wrong password and a missing one give the same code, and neither costs the worker: the
    // right one is accepted by it next.
    EXPECT_EQ(CodeOf([&] { client->Open(locked.string(), std::string("wrong")); }),
              PdfError::PasswordRequired);
    EXPECT_EQ(CodeOf([&] { client->Open(locked.string(), std::nullopt); }), PdfError::PasswordRequired);
    auto document = client->Open(locked.string(), std::string("user"));
    EXPECT_TRUE(document->Info().IsEncrypted);
    EXPECT_EQ(document->GetText(0), "Secret page");

    // A compose into a stream that refuses writes reads the whole reply, then fails with code 7.
    const std::vector<std::shared_ptr<RemotePdfDocument>> sources{document};
    const std::vector<PdfPagePlan> plan{{0, 0}};
    RefusingStream refusing;
    try {
        // The stream throws an IOException, but the caller gets a PdfException with the stream's
        // own text.
        client->Compose(sources, plan, {}, &refusing);
        ADD_FAILURE() << "the compose succeeded";
    } catch (const PdfException& e) {
        EXPECT_EQ(e.Error(), PdfError::WriteFailed);
        EXPECT_STREQ(e.what(), "The disk is full.");
    }
    // An edit list over its limit is refused before a byte is sent: the worker stays in step.
    PdfEditList tooMany;
    // The <= makes one edit more than the limit.
    for (int i = 0; i <= PdfEditWire::MaxEdits; ++i)
        tooMany.push_back(std::make_shared<PdfCropEdit>(std::vector<std::int32_t>{0}));
    StringOutputStream unused;
    EXPECT_THROW(client->Compose(sources, plan, tooMany, &unused), ArgumentException);
    // The refusal also comes before anything is written to the output.
    EXPECT_TRUE(unused.Bytes().empty());

    // Had either failure left part of a request or reply in the pipes, this call would read the
    // wrong bytes or need a new worker.
    EXPECT_EQ(document->GetText(0), "Secret page");
    EXPECT_EQ(client->Generation(), 1);
}

// The client does not repeat a call during which the worker dies, because it cannot know how far
// that call got. It reports the failure and replaces the worker when the next call comes.
TEST(PdfWorkerClient, AKilledWorkerFailsOneCallAndTheNextStartsANewOne) {
    TempDir dir;
    const fs::path file = dir / "a.pdf";
    WriteFile(file, MakeTextPdf({TextPage{{"First"}}, TextPage{{"Second"}}}));
    RealWorkers workers;
    auto client = PdfWorkerClient::Create(workers.Starter());
    int restarts = 0;
    client->SubscribeWorkerRestarted([&] { ++restarts; });
    auto document = client->Open(file.string(), std::nullopt);
    ASSERT_EQ(document->WorkerGeneration(), 1);

    // No request is running at this point, so the client learns of the death from the next call.
    ASSERT_EQ(::kill(workers.Pid(0), SIGKILL), 0);
    EXPECT_EQ(FailureOf<PdfWorkerException>([&] { document->Render(0, 300, 300, 0); }),
              PdfWorkerException::Stopped);
    // Still 1: the failure itself starts nothing.
    EXPECT_EQ(client->Generation(), 1);

    // The next call starts a new worker, reopens the document there and succeeds.
    EXPECT_EQ(document->Render(1, 30, 30, 0).size(), 30u * 30u * 4u);
    // The second worker is generation 2 but only the first restart, so the restart count stays one
    // behind.
    EXPECT_EQ(client->Generation(), 2);
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(document->WorkerGeneration(), 2);
    // The id now comes from the new worker, in which the handle had itself reopened without the
    // test asking for it.
    EXPECT_NE(document->WorkerId(), 0);
    EXPECT_EQ(document->PageCount(), 2);
    EXPECT_NE(workers.Pid(1), workers.Pid(0));
    EXPECT_EQ(document->GetText(1), "Second");

    // The call that asks for the crash gets no reply and fails like one whose worker was killed.
    // The next call then brings the third worker and the second restart.
    EXPECT_EQ(FailureOf<PdfWorkerException>([&] { client->SimulateCrash(); }), PdfWorkerException::Stopped);
    EXPECT_EQ(document->GetText(0), "First");
    EXPECT_EQ(client->Generation(), 3);
    EXPECT_EQ(restarts, 2);
}

// Passes requests on and tells when one of the watched opcode has been sent.
class WatchedOutput final : public OutputStream {
public:
    // The callback runs on whichever thread sends the request, so it has to do its own locking.
    WatchedOutput(std::shared_ptr<OutputStream> inner, std::function<void(std::uint8_t)> sent)
        : inner_(std::move(inner)), sent_(std::move(sent)) {}
    void Write(const void* data, std::size_t size) override {
        // Keeps the first byte since the last flush, which is the opcode because a request starts
        // with it. An empty write has no byte to look at and is passed on.
        if (size > 0 && first_ < 0) first_ = *static_cast<const std::uint8_t*>(data);
        inner_->Write(data, size);
    }
    using OutputStream::Write;
    // The inner flush comes first, so that the request has left this process when the callback
    // hears of it. This counts on one flush at the end of a request: one in the middle would make
    // a later byte look like an opcode.
    void Flush() override {
        inner_->Flush();
        if (first_ >= 0) sent_(static_cast<std::uint8_t>(first_));
        first_ = -1;
    }

private:
    std::shared_ptr<OutputStream> inner_;
    std::function<void(std::uint8_t)> sent_;
    // Wider than a byte, so that -1 can mean that nothing was written since the last flush.
    int first_ = -1;
};

// Shows the two ways of giving up on a request that was already sent: a stop request lets it
// finish, while disposing the document it is for ends the worker.
TEST(PdfWorkerClient, AnAbandonedRenderKillsTheWorkerAndACancelledSearchRunsToItsEnd) {
    TempDir dir;
    const fs::path slow = dir / "slow.pdf";
    WriteFile(slow, MakeTextPdf({TextPage{{"Slow"}}}));
    const fs::path file = dir / "other.pdf";
    WriteFile(file, MakeTextPdf({TextPage{{"Other words"}}}));

    RealWorkers workers;
    // These are declared before the client, because its output calls back into them until it is
    // gone.
    std::mutex mutex;
    std::condition_variable sentChanged;
    std::vector<std::uint8_t> sent;
    auto start = workers.Starter();
    auto client = PdfWorkerClient::Create([&] {
        PdfWorkerConnection connection = start();
        // Wraps the output of each new worker, so requests to a replacement are recorded as well.
        connection.ToWorker = std::make_shared<WatchedOutput>(connection.ToWorker, [&](std::uint8_t opcode) {
            std::lock_guard lock(mutex);
            sent.push_back(opcode);
            sentChanged.notify_all();
        });
        return connection;
    });
    // Waits until the latest request has this opcode. Just one thread may be sending meanwhile, or
    // the opcode could be overtaken by another before the wait sees it. There is no time limit.
    const auto waitSent = [&](std::uint8_t opcode) {
        std::unique_lock lock(mutex);
        sentChanged.wait(lock, [&] { return !sent.empty() && sent.back() == opcode; });
    };
    auto other = client->Open(file.string(), std::nullopt);

    // A search whose stop is requested once it has been sent still runs to its end.
    std::stop_source stop;
    std::future<PdfSearchResult> search =
        std::async(std::launch::async, [&] { return other->Search("words", false, stop.get_token()); });
    // Stopping earlier could cancel the search before it was sent, which is a different case.
    waitSent(Host::OpSearch);
    stop.request_stop();
    // The hit arrives despite the stop, and the worker is kept.
    EXPECT_EQ(search.get().Hits.size(), 1u);
    EXPECT_EQ(client->Generation(), 1);

    // A render that does not come back: the worker is frozen, as if the library looped on the page.
    auto stuck = client->Open(slow.string(), std::nullopt);
    // A stopped process still has its pipes open, so the request goes out and no answer comes
    // back, unlike with a killed one.
    ASSERT_EQ(::kill(workers.Pid(0), SIGSTOP), 0);
    std::future<std::string> render = std::async(std::launch::async, [&] {
        return FailureOf<OperationCanceledException>([&] { stuck->Render(0, 50, 50, 0); });
    });
    // The render has to be on its way before the document is disposed; otherwise it could be
    // dropped unsent and the worker would live on.
    waitSent(Host::OpRender);
    const pid_t first = workers.Pid(0);
    stuck->Dispose();  // the tab closes: the render will never be wanted
    EXPECT_EQ(render.get(), "The operation was canceled.");
    // SIGKILL also ends a stopped process. The render came back only after the worker was gone and
    // reaped.
    EXPECT_TRUE(ProcessGone(first));
    // The other document was open in the same worker. It loses nothing but its place there and is
    // reopened in the second one.
    EXPECT_EQ(other->GetText(0), "Other words");
    EXPECT_EQ(client->Generation(), 2);
    EXPECT_EQ(other->WorkerGeneration(), 2);
}

TEST(PdfWorkerClient, DisposingAnIdleClientEndsItsWorker) {
    TempDir dir;
    const fs::path file = dir / "a.pdf";
    WriteFile(file, MakeTextPdf({TextPage{{"Only"}}}));
    RealWorkers workers;
    auto client = PdfWorkerClient::Create(workers.Starter());
    auto document = client->Open(file.string(), std::nullopt);
    const pid_t pid = workers.Pid(0);
    client->Dispose();
    // Checked with no waiting in between, so Dispose itself has to wait for the process to end.
    EXPECT_TRUE(ProcessGone(pid));
    // A handle does not bring a disposed client back to life: no new worker is started for it.
    EXPECT_THROW(document->GetText(0), ObjectDisposedException);
    EXPECT_THROW(client->Open(file.string(), std::nullopt), ObjectDisposedException);
    document->Dispose();  // a disposed client: nothing to do, no failure
    // Disposing a second time is allowed.
    client->Dispose();
}

// Replies far larger than the pipe and the stream buffers: renders of changing sizes (the worker keeps its
// pixel buffer between them) and a page of more characters than the client reads in one run, each exactly as
// the engine gives them in this process.
TEST(PdfWorkerClient, LargeRepliesArriveExactlyAsTheEngineGivesThem) {
    TempDir dir;
    const fs::path file = dir / "dense.pdf";
    std::string content = "0 0 1 rg 40 40 200 300 re f BT /F1 7 Tf 8 TL 20 770 Td ";
    // 90 lines of 60 characters make 5400, above the 5000 checked below. Each ' operator first
    // moves down by the 8 points of TL, so the lines run from y = 762 to y = 50 and all stay on
    // the page.
    for (int line = 0; line < 90; ++line)
        content += "(" + std::string(60, static_cast<char>('A' + line % 26)) + ") '";
    content += " ET";
    WriteFile(file, MakePagesPdf({{"/MediaBox [0 0 612 792]", content}}));
    // The same file opened by the engine in this process gives the values to compare with.
    auto local = PdfDocument::Open(file);
    RealWorkers workers;
    auto client = PdfWorkerClient::Create(workers.Starter());
    auto document = client->Open(file.string(), std::nullopt);

    struct Size {
        std::int32_t width, height, turns;
    };
    // The replies are 8415000, 240000, 14960000 and 8415000 bytes. Going down and up again shows
    // that pixels left in a reused buffer do not reach a later, smaller reply; the turns change
    // along with the sizes.
    for (const Size size :
         {Size{1275, 1650, 0}, Size{300, 200, 1}, Size{1700, 2200, 0}, Size{1275, 1650, 2}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const auto remote = document->Render(0, size.width, size.height, size.turns);
        EXPECT_TRUE(remote == local->RenderBgra(0, size.width, size.height, size.turns));
    }

    const PdfPageText expected = local->GetPageCharacters(0);
    // Guards the test itself: with too few characters the page would no longer need more than one
    // run.
    ASSERT_GT(expected.Boxes.size(), 5000u);
    const PdfPageText remote = document->GetPageCharacters(0);
    EXPECT_EQ(remote.Text, expected.Text);
    ASSERT_EQ(remote.Boxes.size(), expected.Boxes.size());
    for (std::size_t i = 0; i < expected.Boxes.size(); ++i) {
        const PdfRect& want = expected.Boxes[i];
        const PdfRect& got = remote.Boxes[i];
        // The boxes travel as 32-bit floats.
        ASSERT_EQ(got.Left, static_cast<float>(want.Left)) << i;
        ASSERT_EQ(got.Bottom, static_cast<float>(want.Bottom)) << i;
        ASSERT_EQ(got.Right, static_cast<float>(want.Right)) << i;
        ASSERT_EQ(got.Top, static_cast<float>(want.Top)) << i;
    }
    EXPECT_EQ(client->Generation(), 1);
}

// ---- A scripted fake worker ----

// The far end of one fake worker: the test reads what the client sent and writes the replies.
struct FakeEnd {
    UniqueFd requests;  // what the client wrote
    UniqueFd replies;   // what the client will read
    // Atomic because the client may count these up on one thread while the test reads them on
    // another.
    std::atomic<int> disposed{0};
    std::atomic<int> killed{0};
};

class FakeLifetime final : public PdfWorkerLifetime {
public:
    explicit FakeLifetime(std::shared_ptr<FakeEnd> end) : end_(std::move(end)) {}
    // Just counts and leaves the pipes open, so a test can tell a worker that was let go from one
    // that was killed.
    void Dispose() override { ++end_->disposed; }
    // Ends the replies, as a killed process would.
    void Kill() override {
        ++end_->killed;
        // Closing the write end gives a client blocked in a read the end of the stream.
        end_->replies.Reset();
    }

private:
    std::shared_ptr<FakeEnd> end_;
};

class OwnedOutput final : public OutputStream {
public:
    // fd_ is declared before stream_, which is built on its descriptor. Members are destroyed in
    // reverse order, so the stream goes before the descriptor closes.
    explicit OwnedOutput(UniqueFd fd) : fd_(std::move(fd)), stream_(fd_.Get()) {}
    void Write(const void* data, std::size_t size) override { stream_.Write(data, size); }
    using OutputStream::Write;
    void Flush() override { stream_.Flush(); }

private:
    UniqueFd fd_;
    PdfPipeOutputStream stream_;
};

class OwnedInput final : public InputStream {
public:
    // Relies on the same member order as OwnedOutput.
    explicit OwnedInput(UniqueFd fd) : fd_(std::move(fd)), stream_(fd_.Get()) {}
    std::size_t Read(void* data, std::size_t size) override { return stream_.Read(data, size); }

private:
    UniqueFd fd_;
    PdfPipeInputStream stream_;
};

// Returns the read end first, then the write end. With O_CLOEXEC a program started meanwhile
// cannot hold an end open and so hide the end of the stream.
std::pair<UniqueFd, UniqueFd> Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Each fake worker, once started, is sent its script (a reply does not have to fit the pipe), and the replies
// end after it when close is set, as they would if the worker died there.
struct FakeWorkers {
    struct Script {
        std::string bytes;
        bool close = false;
    };
    std::mutex mutex;
    std::vector<std::shared_ptr<FakeEnd>> ends;
    std::vector<Script> scripts;
    std::vector<std::thread> writers;

    ~FakeWorkers() {
        // A writer stuck on a full pipe returns once the other end is read or closed. The client
        // should therefore be declared after this object, so that it is destroyed first and does
        // not leave the join waiting.
        for (std::thread& writer : writers) writer.join();
    }

    // Turns the script into bytes at once. The first script added goes to the first worker
    // started, the second to the next, so a script must be added before its worker starts.
    void Add(const std::function<void(PdfWireWriter&)>& script, bool close = false) {
        StringOutputStream bytes;
        PdfWireWriter writer(bytes);
        script(writer);
        std::lock_guard lock(mutex);
        scripts.push_back({bytes.Take(), close});
    }

    PdfWorkerStarter Starter() {
        return [this] {
            // One pipe for each direction: the client gets the write end for requests and the read
            // end for replies, and the test keeps the other two.
            auto [requestRead, requestWrite] = Pipe();
            auto [replyRead, replyWrite] = Pipe();
            auto end = std::make_shared<FakeEnd>();
            end->requests = std::move(requestRead);
            end->replies = std::move(replyWrite);
            std::lock_guard lock(mutex);
            const std::size_t index = ends.size();
            ends.push_back(end);
            // A worker beyond the last script gets an empty one and its pipe stays open, so a call
            // to it waits for an answer that does not come.
            Script script = index < scripts.size() ? scripts[index] : Script{};
            // Written from a thread of its own, because the client starts reading only after the
            // starter has returned. A long script, such as 100000 marks, would fill the pipe and
            // block here for good.
            writers.emplace_back([end, script = std::move(script)] {
                PdfPipeOutputStream out(end->replies.Get());
                try {
                    // When the client drops a worker with part of the script unread, the write
                    // fails. With SIGPIPE blocked that is an IOException, swallowed below, and not
                    // the end of the test process.
                    SigPipeBlock block;
                    out.Write(script.bytes);
                    out.Flush();
                } catch (const IOException&) {
                }
                if (script.close) end->replies.Reset();
            });
            return PdfWorkerConnection{std::make_shared<OwnedOutput>(std::move(requestWrite)),
                                       std::make_shared<OwnedInput>(std::move(replyRead)),
                                       std::make_shared<FakeLifetime>(end)};
        };
    }
    std::shared_ptr<FakeEnd> End(std::size_t index) {
        std::lock_guard lock(mutex);
        return ends.at(index);
    }
};

// A successful reply to Open: status 0, the document's id, one page of 612 by 792, then the
// remaining fields as the client reads them. The count and order of the fields must match the
// client's reading, as a missing one would shift everything after it.
void OpenReplyOf(PdfWireWriter& w, std::int32_t id) {
    w.WriteByte(0);
    w.WriteInt32(id);
    w.WriteInt32(1);
    w.WriteFloat64(612);
    w.WriteFloat64(792);
    for (int i = 0; i < 9; ++i) w.WriteText("");
    for (int i = 0; i < 4; ++i) w.WriteBool(true);
    w.WriteInt32(0);
    w.WriteBool(false);
}

// Nested outline lists: depth levels below the top, one item each.
void NestedOutline(PdfWireWriter& w, int levels) {
    w.WriteInt32(1);
    w.WriteText("x");
    w.WriteInt32(0);
    // Ends with the number of children: 0 at the bottom, while the nested call writes its own
    // count of 1. The depth is thus levels + 1, so 31 gives 32 lists inside each other.
    if (levels == 0) {
        w.WriteInt32(0);
    } else {
        NestedOutline(w, levels - 1);
    }
}

// Bytes the client has written so far, without waiting.
std::string Pending(const FakeEnd& end) {
    ::fcntl(end.requests.Get(), F_SETFL, O_NONBLOCK);
    // The non-blocking flag set above stays on the pipe, so a later read that should wait has to
    // clear it first. The loop below ends when the pipe is empty.
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(end.requests.Get(), buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
    return bytes;
}

TEST(PdfWorkerClientFake, RepliesOverTheirLimitsAreRefusedAndDropTheWorker) {
    const std::string mark = PdfMark{}.ToJson();
    // The limits are tested from both sides: 10000 and 10001 items, depth 32 and 33, 100000 and
    // 100001 marks. The replies with a wrong count send nothing after it, so the client has to
    // refuse on the number alone and not wait for the items.
    const struct {
        const char* name;
        std::function<void(PdfWireWriter&)> reply;
        std::function<void(RemotePdfDocument&)> call;
        std::string failure;  // empty: succeeds
    } cases[] = {
        {"10000 outline items",
         [](PdfWireWriter& w) {
             w.WriteInt32(10000);
             for (int i = 0; i < 10000; ++i) {
                 w.WriteText("");
                 w.WriteInt32(0);
                 w.WriteInt32(0);
             }
         },
         [](RemotePdfDocument& d) { EXPECT_EQ(d.GetOutline().size(), 10000u); }, ""},
        {"10001 outline items", [](PdfWireWriter& w) { w.WriteInt32(10001); },
         [](RemotePdfDocument& d) { d.GetOutline(); }, std::string(RemotePdfDocument::InvalidOutline)},
        {"a negative outline count", [](PdfWireWriter& w) { w.WriteInt32(-1); },
         [](RemotePdfDocument& d) { d.GetOutline(); }, std::string(RemotePdfDocument::InvalidOutline)},
        {"outline depth 32", [](PdfWireWriter& w) { NestedOutline(w, 31); },
         [](RemotePdfDocument& d) { EXPECT_EQ(d.GetOutline().size(), 1u); }, ""},
        {"outline depth 33", [](PdfWireWriter& w) { NestedOutline(w, 32); },
         [](RemotePdfDocument& d) { d.GetOutline(); }, std::string(RemotePdfDocument::InvalidOutline)},
        {"100000 marks",
         [&](PdfWireWriter& w) {
             w.WriteInt32(100000);
             for (int i = 0; i < 100000; ++i) w.WriteText(mark);
         },
         [](RemotePdfDocument& d) {
             const auto marks = d.GetMarks(0);
             EXPECT_EQ(marks.size(), 100000u);
         },
         ""},
        {"100001 marks", [](PdfWireWriter& w) { w.WriteInt32(100001); },
         [](RemotePdfDocument& d) { d.GetMarks(0); }, std::string(RemotePdfDocument::InvalidMarks)},
        {"a geometry turned -1",
         [](PdfWireWriter& w) {
             // One quarter turn back is the same as three forward, and the client gives the value
             // between 0 and 3.
             w.WriteInt32(-1);
             for (int i = 0; i < 4; ++i) w.WriteFloat64(1);
         },
         [](RemotePdfDocument& d) { EXPECT_EQ(d.GetPageGeometry(0).Turns, 3); }, ""},
        {"form fields null", [](PdfWireWriter& w) { w.WriteText("null"); },
         [](RemotePdfDocument& d) { EXPECT_TRUE(d.GetFormFields(std::nullopt).empty()); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWorkers fakes;
        // The first worker answers Open with id 7 and then the call under test. A second one is
        // scripted with id 8 for the cases in which the first is dropped.
        fakes.Add([&](PdfWireWriter& w) {
            OpenReplyOf(w, 7);
            w.WriteByte(0);
            c.reply(w);
        });
        fakes.Add([](PdfWireWriter& w) {
            OpenReplyOf(w, 8);
            w.WriteByte(0);
            w.WriteText("after");
        });
        auto client = PdfWorkerClient::Create(fakes.Starter());
        auto document = client->Open("/fake.pdf", std::nullopt);
        EXPECT_EQ(document->WorkerId(), 7);
        if (c.failure.empty()) {
            c.call(*document);
            // An accepted reply was read to its end, so the worker stays.
            EXPECT_EQ(fakes.End(0)->disposed, 0);
            continue;
        }
        EXPECT_EQ(FailureOf<InvalidDataException>([&] { c.call(*document); }), c.failure);
        // The rest of that reply is still in the pipe: the worker is dropped, and the next call is served
        // by a new one, into which the document is reopened.
        EXPECT_EQ(fakes.End(0)->disposed, 1);
        EXPECT_EQ(document->GetText(0), "after");
        EXPECT_EQ(client->Generation(), 2);
        // The handle has taken over the id from the second worker's reply to the reopening.
        EXPECT_EQ(document->WorkerId(), 8);
        client->Dispose();
    }
}

TEST(PdfWorkerClientFake, ATruncatedReplyIsAStoppedWorker) {
    FakeWorkers fakes;
    fakes.Add(
        [](PdfWireWriter& w) {
            OpenReplyOf(w, 1);
            w.WriteByte(0);
            w.WriteInt32(1000);  // a render reply of 1000 bytes, of which 10 arrive
            w.WriteRaw("0123456789", 10);
        },
        true);
    auto client = PdfWorkerClient::Create(fakes.Starter());
    auto document = client->Open("/fake.pdf", std::nullopt);
    // 10 by 25 pixels of four bytes make the 1000 bytes announced, so the length is right and the
    // failure comes from the stream ending after 10 of them.
    EXPECT_EQ(FailureOf<PdfWorkerException>([&] { document->Render(0, 10, 25, 0); }),
              PdfWorkerException::Stopped);
    EXPECT_EQ(fakes.End(0)->disposed, 1);
}

TEST(PdfWorkerClientFake, AToolResultThatIsNoRecordFailsAndKeepsTheWorker) {
    FakeWorkers fakes;
    // Both tool replies come from the same worker: a second Open reply is not scripted, so
    // dropping the worker after the first would leave the second call without an answer.
    fakes.Add([](PdfWireWriter& w) {
        OpenReplyOf(w, 1);
        w.WriteByte(0);
        w.WriteText("null");
        w.WriteByte(0);
        w.WriteText(R"({"page":0,"index":-1,"text":"x"})");
    });
    auto client = PdfWorkerClient::Create(fakes.Starter());
    auto document = client->Open("/fake.pdf", std::nullopt);
    // The text is valid JSON but not an object, and it is the client that refuses it, not the
    // worker.
    EXPECT_EQ(FailureOf<InvalidDataException>([&] { document->RunTool("text-edit-mode", "{}"); }),
              RemotePdfDocument::InvalidReply);
    // That reply was read whole, so the worker is still in step.
    EXPECT_EQ(document->RunTool("text-edit-mode", "{}"), R"({"page":0,"index":-1,"text":"x"})");
    EXPECT_EQ(fakes.End(0)->disposed, 0);
}

// Requests go one at a time through a gate. The test holds it with a request that is not answered
// and then looks at a call waiting behind it.
TEST(PdfWorkerClientFake, ACancelledWaitSendsNothingAndAnAbandonedRequestKillsTheWorker) {
    FakeWorkers fakes;
    // The first worker opens two documents and then never answers; the second serves the other document.
    fakes.Add([](PdfWireWriter& w) {
        OpenReplyOf(w, 1);
        OpenReplyOf(w, 2);
    });
    fakes.Add([](PdfWireWriter& w) {
        OpenReplyOf(w, 1);
        w.WriteByte(0);
        w.WriteText("served");
    });
    auto client = PdfWorkerClient::Create(fakes.Starter());
    auto stuck = client->Open("/stuck.pdf", std::nullopt);
    auto other = client->Open("/other.pdf", std::nullopt);
    // Takes the two Open requests out of the pipe, so that what is read next belongs to the text
    // request.
    Pending(*fakes.End(0));

    std::promise<std::string> outcome;
    std::thread running(
        [&] { outcome.set_value(FailureOf<OperationCanceledException>([&] { stuck->GetText(0); })); });
    // Wait until the request is on the wire, so the gate is held.
    std::string sent;
    // The request has nine bytes: the opcode, the four-byte document id and the four-byte page.
    // Pending left the pipe non-blocking, so the flag is cleared for the read to wait.
    while (sent.size() < 9) {
        ::fcntl(fakes.End(0)->requests.Get(), F_SETFL, 0);
        char buffer[64];
        const ssize_t n = ::read(fakes.End(0)->requests.Get(), buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        sent.append(buffer, n);
    }
    EXPECT_EQ(sent[0], static_cast<char>(Host::OpText));

    // A call whose stop is requested while it waits for the gate fails as cancelled and sends nothing.
    std::stop_source stop;
    std::promise<std::string> cancelled;
    // It makes no difference whether the stop comes before this thread reaches the gate or while
    // it waits there: the call is cancelled either way.
    std::thread waiting([&] {
        cancelled.set_value(
            FailureOf<OperationCanceledException>([&] { other->GetText(0, stop.get_token()); }));
    });
    stop.request_stop();
    waiting.join();
    EXPECT_EQ(cancelled.get_future().get(), "The operation was canceled.");
    // Not a byte of the cancelled call may be in the pipe, as half a request would put the worker
    // out of step.
    EXPECT_EQ(Pending(*fakes.End(0)), "");

    // Closing the stuck document gives its request up: after the grace the worker is killed.
    stuck->Dispose();
    running.join();
    EXPECT_EQ(outcome.get_future().get(), "The operation was canceled.");
    // The kill closes the replies, which frees the thread blocked on them; after that the worker
    // is also disposed, once.
    EXPECT_EQ(fakes.End(0)->killed, 1);
    EXPECT_EQ(fakes.End(0)->disposed, 1);
    // The second worker first answers the reopening of this document, then the text request.
    EXPECT_EQ(other->GetText(0), "served");
    EXPECT_EQ(client->Generation(), 2);
}

}  // namespace
}  // namespace vantle::pdfengine
