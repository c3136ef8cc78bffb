// The real program in its worker role (`folvary --pdf-worker`), driven over its pipes with the wire writer
// and reader as the main process drives it, on real files; what it answers is checked with qpdf and poppler.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"
#include "common/process.h"
#include "common/utf.h"
#include "engine/engine_fixtures.h"
#include "engine/pdf_document_info.h"
#include "engine/pdf_page_plan.h"
#include "engine/pdf_redaction.h"
#include "engine/signing/signing_test_support.h"
#include "engine/worker/pdf_edit_wire.h"
#include "engine/worker/pdf_pipe_streams.h"
#include "engine/worker/pdf_worker_host.h"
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

// The defaults matter to callers: ExpectFailure hands back this state when a reply was a success.
// Its code, Unknown, is also the code many tests expect, so the EXPECT_TRUE inside ExpectFailure
// is what reports that case, not the later comparison of codes.
struct Failure {
    PdfError Code = PdfError::Unknown;
    std::string Message;
};

// What follows a successful status on an open request. Sizes holds one width and height pair per
// page, in page order, so its size is the page count.
struct OpenReply {
    std::int32_t Id = 0;
    std::vector<std::pair<double, double>> Sizes;
    PdfDocumentInfo Info;
};

// One worker process and the two ends of its pipes.
class Worker {
public:
    // Members are built in the order of their declaration, not of this list: the process must run
    // before its descriptors can be asked for, and both streams must exist before the writer and
    // the reader that work on them.
    Worker()
        : process_(ChildProcess::Start(ProcessOptions{{FOLVARY_PROGRAM, std::string(Host::Argument)}})),
          toWorker_(process_.InputDescriptor()),
          fromWorker_(process_.OutputDescriptor()),
          writer(toWorker_),
          reader(fromWorker_) {}

    // The status of a reply: none for success, else the error reply's code and message.
    std::optional<Failure> Status() {
        // ReadStatus throws PdfException for an error reply, which is turned into a value here. On
        // success just the status has been read; the payload is still in the pipe, and the caller
        // must read it whole before the next request, or the following status would be read from
        // leftover bytes.
        try {
            reader.ReadStatus();
            return std::nullopt;
        } catch (const PdfException& e) {
            return Failure{e.Error(), e.what()};
        }
    }
    // The ASSERT leaves this function alone, not the test that called it: after a failure is
    // reported the caller's next line still runs.
    void ExpectOk(const char* what) {
        const auto failure = Status();
        ASSERT_FALSE(failure) << what << ": " << failure->Message;
    }
    Failure ExpectFailure() {
        auto failure = Status();
        EXPECT_TRUE(failure.has_value());
        // The fallback keeps a test going after an unexpected success, with an empty message that
        // the message checks will not match.
        return failure.value_or(Failure{});
    }

    // The flag before the password lets the worker tell whether a password text follows, so a
    // request without one ends at the flag. The flush has to come before anyone waits for the
    // reply.
    void SendOpen(const fs::path& path, const std::optional<std::string>& password = std::nullopt) {
        writer.WriteByte(Host::OpOpen);
        writer.WriteText(path.string());
        writer.WriteBool(password.has_value());
        if (password) writer.WriteText(*password);
        writer.Flush();
    }
    // Call it only after a successful status. It takes the reply to its last field even where a
    // test wants the id alone, because whatever stays unread would be taken for the start of the
    // next reply.
    OpenReply ReadOpen() {
        OpenReply reply;
        reply.Id = reader.ReadInt32();
        const std::int32_t pages = reader.ReadInt32();
        for (std::int32_t i = 0; i < pages; ++i) {
            // The width is read in a statement of its own because C++ does not fix the order in
            // which function arguments are evaluated; two reads inside one emplace_back could swap
            // width and height.
            const double width = reader.ReadFloat64();
            reply.Sizes.emplace_back(width, reader.ReadFloat64());
        }
        // The order of these nine pointers is the order of the texts on the wire. Moving one puts
        // a value in the wrong field without any read failing.
        for (std::string* text :
             {&reply.Info.Title, &reply.Info.Author, &reply.Info.Subject, &reply.Info.Keywords,
              &reply.Info.Creator, &reply.Info.Producer, &reply.Info.CreationDate,
              &reply.Info.ModificationDate, &reply.Info.Version}) {
            *text = reader.ReadText();
        }
        reply.Info.IsEncrypted = reader.ReadBool();
        reply.Info.CanPrint = reader.ReadBool();
        reply.Info.CanCopy = reader.ReadBool();
        reply.Info.CanModify = reader.ReadBool();
        reply.Info.SignatureCount = reader.ReadInt32();
        reply.Info.HasForm = reader.ReadBool();
        return reply;
    }
    // Gives 0 after a failed open, which is reported but does not stop the test. Ids given by the
    // worker start at 1, so 0 does not collide with a real document.
    std::int32_t Open(const fs::path& path, const std::optional<std::string>& password = std::nullopt) {
        SendOpen(path, password);
        const auto failure = Status();
        if (failure) ADD_FAILURE() << "open " << path << ": " << failure->Message;
        return failure ? 0 : ReadOpen().Id;
    }

    // Sends a request of an opcode followed by an id and a page.
    void SendPageRequest(std::uint8_t opcode, std::int32_t id, std::int32_t page) {
        writer.WriteByte(opcode);
        writer.WriteInt32(id);
        writer.WriteInt32(page);
        writer.Flush();
    }
    // The page is counted from 0, so Text(2, 1) asks for the second page of document 2.
    std::string Text(std::int32_t id, std::int32_t page) {
        SendPageRequest(Host::OpText, id, page);
        ExpectOk("text");
        return reader.ReadText();
    }

    // A compose request; the reply's page count and file, or the failure.
    void SendCompose(const std::vector<std::int32_t>& sources, const std::vector<PdfPagePlan>& plan,
                     const PdfEditList& edits) {
        // On the wire: the number of sources and their ids, the number of plan entries with five
        // values apiece, then the edits. Both counts come before their lists, so the worker knows
        // how much to read.
        writer.WriteByte(Host::OpCompose);
        writer.WriteInt32(static_cast<std::int32_t>(sources.size()));
        for (auto id : sources) writer.WriteInt32(id);
        writer.WriteInt32(static_cast<std::int32_t>(plan.size()));
        for (const PdfPagePlan& entry : plan) {
            // Source is a position in the list of sources sent above, not a document id: with
            // sources {a, b}, the entry {1, 0} means the first page of b.
            writer.WriteInt32(entry.Source);
            writer.WriteInt32(entry.Page);
            writer.WriteInt32(entry.QuarterTurns);
            writer.WriteFloat64(entry.BlankWidth);
            writer.WriteFloat64(entry.BlankHeight);
        }
        PdfEditWire::Write(writer, edits);
        writer.Flush();
    }
    // Reads the page count, the length in bytes and then that many bytes. The reply to a create
    // request has the same shape, so the create test uses this too.
    std::pair<std::int32_t, std::string> ReadComposed() {
        const std::int32_t pages = reader.ReadInt32();
        const std::int32_t length = reader.ReadInt32();
        const auto bytes = reader.ReadBytes(static_cast<std::size_t>(length));
        return {pages, std::string(bytes.begin(), bytes.end())};
    }

    // A handle of 0 stands for no document, which suits tools that take their file from the
    // arguments. The arguments are JSON text, sent unchecked so that tests can also send malformed
    // ones.
    void SendTool(std::int32_t handle, std::string_view name, std::string_view arguments) {
        writer.WriteByte(Host::OpTool);
        writer.WriteInt32(handle);
        writer.WriteText(name);
        writer.WriteText(arguments);
        writer.Flush();
    }

    // Lets a test look at the running worker from outside, through its entry in /proc.
    pid_t Pid() const { return process_.Pid(); }
    // True when the worker's output has ended (nothing more to read).
    bool OutputEnded() { return !reader.TryReadByte().has_value(); }
    // Closes the worker's input and gives its exit status (-1 for an end by a signal).
    int Finish() {
        // The input must be closed before the wait: an idle worker ends when its input does, so
        // waiting first would leave both sides waiting for each other.
        process_.CloseInput();
        const int status = process_.Wait();
        // Wait gives the raw status of the system call, which has to be taken apart with the
        // macros. A worker killed by a signal gives -1, so it also passes a check for a status
        // other than 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // Declared ahead of the streams, and the streams ahead of the writer and reader below, because
    // this order is the order of construction. Destruction runs the other way, so the process
    // object outlives what uses its descriptors.
    ChildProcess process_;
    PdfPipeOutputStream toWorker_;
    PdfPipeInputStream fromWorker_;

public:
    // Open to the tests so that they can write requests the helpers above cannot, such as
    // unfinished ones or ones with values out of range.
    PdfWireWriter writer;
    PdfWireReader reader;
};

// The info argument is the text of a PDF dictionary, as in "<< /Title (Quarterly report) >>", and
// goes to the fixture as it is. The path returned lies in the caller's temporary directory and is
// valid as long as that directory.
fs::path WriteTextPdf(const TempDir& dir, const std::string& name, const std::vector<TextPage>& pages,
                      const std::string& info = {}) {
    const fs::path path = dir / name;
    WriteFile(path, MakeTextPdf(pages, info));
    return path;
}

// The copy opens with "user" or "owner". Opened with the user password it also carries the refusal
// of printing, which the open test checks through CanPrint.
fs::path Encrypt(const TempDir& dir, const fs::path& plain, const std::string& name) {
    const fs::path path = dir / name;
    RunToolChecked(
        {"qpdf", "--encrypt", "user", "owner", "256", "--print=none", "--", plain.string(), path.string()});
    return path;
}

// One worker serves the whole test, so each step also shows that the step before it left requests
// and replies in step. The ids that appear further down depend on the order of the opens here.
TEST(PdfWorkerProcess, IdsCountUpAndUnknownRequestsAreAnsweredInStep) {
    TempDir dir;
    const fs::path file = WriteTextPdf(dir, "a.pdf", {TextPage{{"First page"}}, TextPage{{"Second page"}}});
    Worker worker;
    EXPECT_EQ(worker.Open(file), 1);
    // Replies travel on a private descriptor: the worker's descriptor 1 now leads where its standard error
    // does, so nothing a library prints can enter a reply.
    const fs::path fds = fs::path("/proc") / std::to_string(worker.Pid()) / "fd";
    EXPECT_EQ(fs::read_symlink(fds / "1"), fs::read_symlink(fds / "2"));
    // The same path opened again gets an id of its own; the worker does not hand out the first
    // document a second time.
    EXPECT_EQ(worker.Open(file), 2);
    for (std::int32_t id : {1, 1, 77}) {  // closing twice or an id never given is still a success
        worker.writer.WriteByte(Host::OpClose);
        worker.writer.WriteInt32(id);
        worker.writer.Flush();
        worker.ExpectOk("close");
    }
    // Id 1 was closed above but is not given again: the count goes on to 3. A stale id therefore
    // cannot reach a document opened later.
    EXPECT_EQ(worker.Open(file), 3);

    // Closing an unknown id succeeds, but reading from one is an error.
    worker.SendPageRequest(Host::OpText, 1, 0);
    EXPECT_EQ(worker.ExpectFailure().Code, PdfError::Unknown);
    // These requests consist of the opcode alone. The next opcode is answered in its turn, so the
    // worker has taken exactly one byte and carried on.
    for (int opcode : {0, 18, 200}) {
        worker.writer.WriteByte(static_cast<std::uint8_t>(opcode));
        worker.writer.Flush();
        const Failure failure = worker.ExpectFailure();
        EXPECT_EQ(failure.Code, PdfError::Unknown);
        EXPECT_EQ(failure.Message, "Unknown worker request " + std::to_string(opcode) + ".");
    }
    // Two ids of one file are two documents: closing one leaves the other.
    EXPECT_EQ(worker.Text(2, 1), "Second page");
    EXPECT_EQ(worker.Text(3, 0), "First page");
    // Document 3 has pages 0 and 1. The request counts from 0 and the message from 1, so page 5 is
    // reported as page 6.
    worker.SendPageRequest(Host::OpText, 3, 5);
    const Failure missing = worker.ExpectFailure();
    EXPECT_EQ(missing.Code, PdfError::PageNotFound);
    EXPECT_EQ(missing.Message, "Page 6 does not exist.");

    // The abrupt exit closes what is open, writes nothing and ends with status 0.
    worker.writer.WriteByte(Host::OpExitAbruptly);
    worker.writer.Flush();
    // Checked while the worker's input is still open, so it is the request that ended the worker
    // and not the end of its input, which would also give status 0.
    EXPECT_TRUE(worker.OutputEnded());
    EXPECT_EQ(worker.Finish(), 0);
}

TEST(PdfWorkerProcess, TheEndOfInputBetweenRequestsEndsCleanlyAndInsideARequestAbnormally) {
    Worker idle;
    EXPECT_EQ(idle.Finish(), 0);
    EXPECT_TRUE(idle.OutputEnded());

    // A request broken off in the middle: the id is whole, but just one byte of the page number
    // follows, and the sizes are missing. The worker can tell this from an orderly end because it
    // has already read an opcode.
    Worker cut;
    cut.writer.WriteByte(Host::OpRender);
    cut.writer.WriteInt32(1);
    cut.writer.WriteByte(0);
    cut.writer.Flush();
    // Either a status other than 0 or an end by a signal satisfies this. The check below shows
    // that the incomplete request got no reply.
    EXPECT_NE(cut.Finish(), 0);
    EXPECT_TRUE(cut.OutputEnded());
}

// The expected values are written out by hand, and the output of pdfinfo is checked against the
// same values, so an error in the fixture cannot pass for agreement.
TEST(PdfWorkerProcess, OpenAnswersTheDocumentAsPdfinfoSeesIt) {
    TempDir dir;
    // Two pages and three of the information entries are enough to tell the fields apart; a
    // shifted read in ReadOpen would put "Ada" or the producer under another name.
    const fs::path plain =
        WriteTextPdf(dir, "plain.pdf", {TextPage{{"One"}}, TextPage{{"Two"}}},
                     "<< /Title (Quarterly report) /Author (Ada) /Producer (Folvary tests) >>");
    const fs::path encrypted = Encrypt(dir, plain, "locked.pdf");
    const std::string pdfinfo = RunToolChecked({"pdfinfo", plain.string()});
    Worker worker;

    worker.SendOpen(plain);
    worker.ExpectOk("open");
    const OpenReply reply = worker.ReadOpen();
    EXPECT_NE(pdfinfo.find("Pages:           2"), std::string::npos);
    ASSERT_EQ(reply.Sizes.size(), 2u);
    EXPECT_NE(pdfinfo.find("Page size:       612 x 792 pts (letter)"), std::string::npos);
    // The second page is checked, which also shows that the pairs are read in step: after one
    // missing or extra number its sizes would be wrong.
    EXPECT_EQ(reply.Sizes[1], (std::pair{612.0, 792.0}));
    EXPECT_EQ(reply.Info.Title, "Quarterly report");
    EXPECT_EQ(reply.Info.Author, "Ada");
    EXPECT_EQ(reply.Info.Producer, "Folvary tests");
    EXPECT_FALSE(reply.Info.IsEncrypted);
    EXPECT_TRUE(reply.Info.CanPrint);

    // The three opens that follow differ in one thing at a time: no password, no such file, and
    // the right password. The first two leave the worker ready for the next.
    worker.SendOpen(encrypted);
    EXPECT_EQ(worker.ExpectFailure().Code, PdfError::PasswordRequired);
    worker.SendOpen(dir / "missing.pdf");
    EXPECT_EQ(worker.ExpectFailure().Code, PdfError::FileNotFound);
    worker.SendOpen(encrypted, "user");
    worker.ExpectOk("open with the password");
    const OpenReply locked = worker.ReadOpen();
    EXPECT_EQ(locked.Id, 2);  // failed opens take no id
    EXPECT_TRUE(locked.Info.IsEncrypted);
    // Follows from --print=none in Encrypt together with opening by the user password; the owner
    // password is not bound by such restrictions.
    EXPECT_FALSE(locked.Info.CanPrint);
    EXPECT_NE(
        RunToolChecked({"qpdf", "--show-encryption", "--password=user", encrypted.string()}).find("print"),
        std::string::npos);
    // Reading text shows that the page content is really decrypted, beyond the information already
    // in the open reply.
    EXPECT_EQ(worker.Text(2, 1), "Two");
}

// The page has two filled rectangles in different colours and one short word. The colours show
// whether red and blue are exchanged, and the uneven placement shows a picture that is upside down
// or shifted.
TEST(PdfWorkerProcess, RendersAsPdftoppmDoes) {
    TempDir dir;
    const fs::path file = dir / "shapes.pdf";
    WriteFile(file, MakePagesPdf({{"/MediaBox [0 0 200 100]",
                                   "0 0 1 rg 20 20 80 60 re f 1 0 0 rg 120 10 60 30 re f "
                                   "BT /F1 18 Tf 10 80 Td (Wire) Tj ET"}}));
    // At 72 dots per inch one point is one pixel, so the 200 x 100 point page gives a 200 x 100
    // picture, the same size that is asked of the worker below.
    RunToolChecked({"pdftoppm", "-r", "72", "-singlefile", file.string(), (dir / "ref").string()});
    const testing::Ppm reference = testing::ReadPpm(dir / "ref.ppm");
    ASSERT_EQ(reference.Width, 200);
    ASSERT_EQ(reference.Height, 100);

    Worker worker;
    const std::int32_t id = worker.Open(file);
    worker.writer.WriteByte(Host::OpRender);
    // A render request is five integers: the id, the page, the width and height in pixels, and a
    // last one left at 0 here.
    for (std::int32_t value : {id, 0, 200, 100, 0}) worker.writer.WriteInt32(value);
    worker.writer.Flush();
    worker.ExpectOk("render");
    const std::int32_t length = worker.reader.ReadInt32();
    // Four bytes per pixel without padding between the rows: 200 * 100 * 4 = 80000. The loop below
    // relies on this when it finds pixel i at byte i * 4.
    ASSERT_EQ(length, 200 * 100 * 4);
    const auto pixels = worker.reader.ReadBytes(static_cast<std::size_t>(length));
    // Counts pixels, not channels. The limit of 200 among the 20000 pixels of the page is one in a
    // hundred, far less than either rectangle covers: the blue one alone has 80 * 60 = 4800.
    int differing = 0;
    for (std::size_t i = 0; i < 200u * 100u; ++i) {
        for (int channel = 0; channel < 3; ++channel) {
            // BGRA against RGB.
            const int ours = pixels[i * 4 + static_cast<std::size_t>(2 - channel)];
            // The reference has three bytes per pixel in the order red, green, blue. For red,
            // channel 0, the worker's byte is at offset 2 - 0 = 2, and for blue, channel 2, at
            // offset 0; green is at 1 in both.
            const int theirs = reference.Rgb[i * 3 + static_cast<std::size_t>(channel)];
            // A wide tolerance, because two renderers smooth edges differently. A wrong fill
            // colour still exceeds it, with a difference of up to 255 in a channel.
            if (std::abs(ours - theirs) > 96) {
                ++differing;
                // One channel out of tolerance is enough; without leaving the loop a pixel could
                // be counted up to three times.
                break;
            }
        }
    }
    // Only the anti-aliased edges of the glyphs may differ.
    EXPECT_LT(differing, 200) << "pixels differing from pdftoppm";

    // A width of 0 is refused after the five integers have been read, so the worker stays usable,
    // as the text request at the end confirms.
    worker.writer.WriteByte(Host::OpRender);
    for (std::int32_t value : {id, 0, 0, 100, 0}) worker.writer.WriteInt32(value);
    worker.writer.Flush();
    const Failure failure = worker.ExpectFailure();
    EXPECT_EQ(failure.Code, PdfError::Unknown);
    EXPECT_EQ(failure.Message, "Render size is out of range.");
    EXPECT_EQ(worker.Text(id, 0), "Wire");
}

// A real manual gives long text, many characters and a nested outline, which the small generated
// files do not have. The steps share one document, and a reply read too short or too far would
// upset the step after it.
TEST(PdfWorkerProcess, TextCharactersSearchAndOutlineOfATypesetManual) {
    const fs::path manual = testing::TypesetManualPdfs().front();
    Worker worker;
    const std::int32_t id = worker.Open(manual);

    const std::string text = worker.Text(id, 1);
    // Page index 1 of the worker is page 2 for pdftotext, which counts from 1.
    const std::string reference = RunToolChecked({"pdftotext", "-f", "2", "-l", "2", manual.string(), "-"});
    // The same words, give or take a few that the two extractors join or split differently (hyphens,
    // ligatures); the order of table cells may differ too.
    auto ours = testing::Words(text);
    auto theirs = testing::Words(reference);
    // set_intersection needs both ranges sorted. It also respects repetition: a word found three
    // times in one list and twice in the other counts twice.
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    std::vector<std::string> common;
    std::set_intersection(ours.begin(), ours.end(), theirs.begin(), theirs.end(), std::back_inserter(common));
    // Guards the percentages below: on a page with few words, or with none extracted by the
    // reference, they would say little.
    ASSERT_GT(theirs.size(), 100u);
    // Whole-number arithmetic for "more than 97 percent". With 200 words in the reference, common
    // * 100 must exceed 19400, so at least 195 must be shared. The two checks look both ways: the
    // first finds missing words, the second surplus ones.
    EXPECT_GT(common.size() * 100, theirs.size() * 97);
    EXPECT_GT(common.size() * 100, ours.size() * 97);

    // This reply has the text, then a count, then four floats per box. The text must equal the one
    // from the plain text request, since the boxes are matched to it by position.
    worker.SendPageRequest(Host::OpPageText, id, 1);
    worker.ExpectOk("page text");
    EXPECT_EQ(worker.reader.ReadText(), text);
    const std::int32_t boxes = worker.reader.ReadInt32();
    // The boxes are counted in UTF-16 units, while the wire carries UTF-8. A letter such as é is
    // two bytes in UTF-8 but one unit here, so comparing with the size of the string itself would
    // fail.
    EXPECT_EQ(static_cast<std::size_t>(boxes), Utf8ToUtf16(text).size() - 0) << "one box per character";
    // Counts the boxes that have an area. Boxes without one are accepted, so the check below asks
    // for more than half and not for all.
    int drawn = 0;
    for (std::int32_t i = 0; i < boxes; ++i) {
        const float left = worker.reader.ReadFloat32();
        const float bottom = worker.reader.ReadFloat32();
        const float right = worker.reader.ReadFloat32();
        const float top = worker.reader.ReadFloat32();
        if (right > left && top > bottom) ++drawn;
    }
    EXPECT_GT(drawn, boxes / 2);

    // The reply is a flag, the number of hits, and for each hit its page, the number of its
    // rectangles and four doubles for each rectangle. A hit can have more than one rectangle.
    worker.writer.WriteByte(Host::OpSearch);
    worker.writer.WriteInt32(id);
    worker.writer.WriteText("FONTCONFIG");
    worker.writer.WriteBool(false);
    worker.writer.Flush();
    worker.ExpectOk("search");
    EXPECT_FALSE(worker.reader.ReadBool());
    const std::int32_t hits = worker.reader.ReadInt32();
    EXPECT_GT(hits, 0);
    for (std::int32_t h = 0; h < hits; ++h) {
        const std::int32_t page = worker.reader.ReadInt32();
        EXPECT_GE(page, 0);
        const std::int32_t rects = worker.reader.ReadInt32();
        EXPECT_GT(rects, 0);
        // The values are not checked, but they have to be taken from the pipe, or the outline
        // reply below would be read from the middle of the rectangles.
        for (std::int32_t r = 0; r < rects * 4; ++r) worker.reader.ReadFloat64();
    }

    // The outline has as many top-level entries as qpdf finds.
    worker.writer.WriteByte(Host::OpOutline);
    worker.writer.WriteInt32(id);
    worker.writer.Flush();
    worker.ExpectOk("outline");
    const Json outlines =
        ParseJson(RunToolChecked({"qpdf", "--json", "--json-key=outlines", manual.string()}));
    std::int32_t total = 0;
    // A list is its count followed by its entries, and each entry is a text, an integer and its
    // own list of children. An entry without children has a list of count 0, which ends the
    // recursion. It is a std::function because a plain lambda cannot name itself.
    const std::function<void(std::int32_t)> readList = [&](std::int32_t depth) {
        const std::int32_t count = worker.reader.ReadInt32();
        // Only the top level is compared with qpdf; deeper lists are read just to reach the end of
        // the reply.
        if (depth == 0) {
            EXPECT_EQ(static_cast<std::size_t>(count), outlines["outlines"].size());
        }
        for (std::int32_t i = 0; i < count; ++i) {
            ++total;
            worker.reader.ReadText();
            worker.reader.ReadInt32();
            readList(depth + 1);
        }
    };
    readList(0);
    EXPECT_GT(total, 0);
    EXPECT_EQ(worker.Text(id, 0).empty(), false);  // still in step after the recursive reply
}

// The page is cropped and turned at once, to show which of the two the reply applies to its
// numbers.
TEST(PdfWorkerProcess, GeometryOfATurnedCroppedPage) {
    TempDir dir;
    const fs::path file = dir / "turned.pdf";
    WriteFile(file, MakePagesPdf({{"/MediaBox [0 0 612 792] /CropBox [10 20 310 420] /Rotate 90", ""}}));
    Worker worker;
    const std::int32_t id = worker.Open(file);
    worker.SendPageRequest(Host::OpGeometry, id, 0);
    worker.ExpectOk("geometry");
    // The turn is given in quarters: /Rotate 90 becomes 1.
    EXPECT_EQ(worker.reader.ReadInt32(), 1);
    // Inside braces C++ evaluates from left to right, so these four reads keep the order of the
    // wire.
    const double box[] = {worker.reader.ReadFloat64(), worker.reader.ReadFloat64(),
                          worker.reader.ReadFloat64(), worker.reader.ReadFloat64()};
    // The reply has the lower left corner and then the size: the crop box [10 20 310 420] gives
    // 310 - 10 = 300 and 420 - 20 = 400. The turn does not exchange the two; the box is that of
    // the unturned page.
    EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{10, 20, 300, 400}));
    // pdfinfo prints the corners instead of the size, so 310 and 420 appear here where the reply
    // has 300 and 400.
    const std::string pdfinfo = RunToolChecked({"pdfinfo", "-box", file.string()});
    EXPECT_NE(pdfinfo.find("10.00    20.00   310.00   420.00"), std::string::npos) << pdfinfo;
}

TEST(PdfWorkerProcess, ComposeReordersEditsAndFillsInFieldsAndMarks) {
    TempDir dir;
    const fs::path alpha = WriteTextPdf(dir, "alpha.pdf", {TextPage{{"Alpha one"}}, TextPage{{"Alpha two"}}});
    const fs::path beta = WriteTextPdf(dir, "beta.pdf", {TextPage{{"Beta one"}}});
    Worker worker;
    const std::int32_t a = worker.Open(alpha);
    const std::int32_t b = worker.Open(beta);

    // The page number of an edit refers to the composed document, not to a source. Page 0 is
    // Beta's page here, which is why "Stamped" is expected after "Beta one" below.
    auto added = std::make_shared<PdfAddTextEdit>(0);
    added->Text = "Stamped";
    added->X = 72;
    added->Y = 200;
    PdfMark mark;
    mark.Id = "note-1";
    // The third page of the result, which comes from Alpha and is turned. Reading the mark back
    // from page 2 shows that it followed the plan.
    mark.Page = 2;
    mark.Kind = PdfMarkKind::TextBox;
    mark.Left = 100;
    mark.Bottom = 100;
    mark.Right = 200;
    mark.Top = 150;
    mark.Text = "Look here";
    PdfFieldSpec field;
    field.Name = "signer";
    field.Type = PdfFieldType::Text;
    field.Page = 0;
    field.Rect = {72, 600, 272, 624};
    const PdfEditList edits{added, std::make_shared<PdfMarkEdit>(std::make_shared<const PdfMark>(mark)),
                            std::make_shared<PdfFieldCreateEdit>(field)};
    // Beta's page, a blank page, then Alpha's second page turned a quarter.
    worker.SendCompose({a, b}, {{1, 0}, PdfPagePlan::BlankPage(300, 400), {0, 1, 1, 0, 0}}, edits);
    // In the plan just sent, {1, 0} takes page 0 of the second source, and {0, 1, 1, 0, 0} takes
    // page 1 of the first with one quarter turn and no blank size.
    worker.ExpectOk("compose");
    const auto [pages, bytes] = worker.ReadComposed();
    EXPECT_EQ(pages, 3);
    const fs::path out = dir / "composed.pdf";
    WriteFile(out, bytes);
    // The result is judged by other programs before the worker itself opens it again, so that an
    // error made alike in writing and reading would not go unseen.
    const auto check = RunTool({"qpdf", "--check", out.string()});
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(testing::Words(RunToolChecked({"pdftotext", "-f", "1", "-l", "1", out.string(), "-"})),
              (std::vector<std::string>{"Beta", "one", "Stamped"}));
    EXPECT_NE(RunToolChecked({"pdfinfo", "-f", "2", "-l", "3", out.string()})
                  .find("Page    2 size:  300 x 400 pts"),
              std::string::npos);
    EXPECT_NE(RunToolChecked({"pdfinfo", "-f", "3", "-l", "3", out.string()}).find("Page    3 rot:   90"),
              std::string::npos);

    // The composed file, opened in the worker, has the mark and the field.
    const std::int32_t composed = worker.Open(out);
    // The reply is a count and one text per mark. The page is not part of that text, so ReadMark
    // is given it separately.
    worker.SendPageRequest(Host::OpMarks, composed, 2);
    worker.ExpectOk("marks");
    ASSERT_EQ(worker.reader.ReadInt32(), 1);
    const auto read = PdfEditWire::ReadMark(worker.reader.ReadText(), 2);
    EXPECT_EQ(read.Id, "note-1");
    EXPECT_EQ(read.Text, "Look here");
    // -1 asks for the fields of the whole document and 0 for those of the first page. The file has
    // one field, on the first page, so both give the same list.
    for (std::int32_t page : {-1, 0}) {
        worker.SendPageRequest(Host::OpFields, composed, page);
        worker.ExpectOk("fields");
        const Json fields = ParseJson(worker.reader.ReadText());
        ASSERT_EQ(fields.size(), 1u) << "page " << page;
        EXPECT_EQ(fields[0]["name"], "signer");
    }
    worker.SendPageRequest(Host::OpFields, composed, 1);
    worker.ExpectOk("fields of a page without any");
    // A page without fields still gets an answer, an empty JSON list, so the caller can parse it
    // like the others.
    EXPECT_EQ(worker.reader.ReadText(), "[]");
}

// A PDF signature covers fixed ranges of bytes, so an edited signed file can keep its signature
// only if the signed bytes stay as they are and the change is added behind them.
TEST(PdfWorkerProcess, ASignedSourceComposedInPlaceKeepsItsBytes) {
    TempDir dir;
    const PdfBytes signedPdf = testing::SignSample("plain", testing::EnginePki().RsaSigner);
    const fs::path file = dir / "signed.pdf";
    WriteFile(file, std::string(signedPdf.begin(), signedPdf.end()));
    Worker worker;
    const std::int32_t id = worker.Open(file);
    auto stamp = std::make_shared<PdfTextStampEdit>(std::vector<std::int32_t>{0});
    stamp->Template = "Seen";
    // The plan names both pages of the one source in their old order and without turns, so the
    // pages themselves do not change and the worker can add the stamp to the existing file.
    worker.SendCompose({id}, {{0, 0}, {0, 1}}, {stamp});
    worker.ExpectOk("compose in place");
    const auto [pages, bytes] = worker.ReadComposed();
    EXPECT_EQ(pages, 2);
    // Longer than the source and beginning with exactly its bytes: together the two checks show
    // that the stamp was appended and nothing before it was touched.
    ASSERT_GT(bytes.size(), signedPdf.size());
    EXPECT_EQ(bytes.substr(0, signedPdf.size()), std::string(signedPdf.begin(), signedPdf.end()));
    WriteFile(dir / "out.pdf", bytes);
    EXPECT_EQ(RunTool({"qpdf", "--check", (dir / "out.pdf").string()}).exitCode, 0);

    // Removing hidden information rewrites the file, without its document information.
    worker.SendCompose({id}, {{0, 0}, {0, 1}}, {std::make_shared<PdfRemoveHiddenEdit>()});
    // The plan is the same as before, so it is the edit that decides between appending and
    // rewriting. Appending would leave the hidden information readable in the old part of the
    // file.
    worker.ExpectOk("remove hidden");
    const auto [cleanPages, clean] = worker.ReadComposed();
    EXPECT_EQ(cleanPages, 2);
    EXPECT_NE(clean.substr(0, signedPdf.size()), std::string(signedPdf.begin(), signedPdf.end()));
    WriteFile(dir / "clean.pdf", clean);
    const auto cleanCheck = RunTool({"qpdf", "--check", (dir / "clean.pdf").string()});
    EXPECT_EQ(cleanCheck.exitCode, 0) << cleanCheck.output;
    // The title must be present in the source, or its absence from the cleaned file would prove
    // nothing.
    EXPECT_NE(RunToolChecked({"pdfinfo", file.string()}).find("Signing test"), std::string::npos);
    EXPECT_EQ(RunToolChecked({"pdfinfo", (dir / "clean.pdf").string()}).find("Signing test"),
              std::string::npos);
    // Both compositions gave new bytes and left the open document as it was.
    EXPECT_EQ(worker.Text(id, 0), "A document to sign.");
}

// Adding pages makes the worker build a new file, which must still be given the protection of its
// source. The cases cover two kinds of encryption and a file that restricts permissions but opens
// without a password.
TEST(PdfWorkerProcess, AProtectedDocumentComposedWithNewPagesStaysProtected) {
    TempDir dir;
    const fs::path plain =
        WriteTextPdf(dir, "plain.pdf", {TextPage{{"Locked words"}}, TextPage{{"Page two"}}});
    struct Case {
        const char* Name;
        // The arguments of qpdf between the program name and the two file names; "--" closes the
        // list of encryption options.
        std::vector<std::string> Options;
        // The password for opening the source, and later the result. With none, the open request
        // goes out without a password.
        std::optional<std::string> Password;
        const char* Shown;  // a line qpdf --show-encryption prints for the result
    } cases[] = {
        {"AES-256", {"--encrypt", "user", "owner", "256", "--"}, "user", "R = 6"},
        {"RC4-128",
         {"--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--"},
         "user",
         "R = 3"},
        {"permissions only",
         {"--encrypt", "", "owner", "256", "--print=none", "--"},
         std::nullopt,
         "print high resolution: not allowed"},
    };
    Worker worker;
    // Kept beyond the loop in the order of the cases, because the last step combines the documents
    // of the first two.
    std::vector<std::int32_t> ids;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path locked = dir / (std::string(c.Name) + ".pdf");
        std::vector<std::string> arguments{"qpdf"};
        arguments.insert(arguments.end(), c.Options.begin(), c.Options.end());
        arguments.push_back(plain.string());
        arguments.push_back(locked.string());
        RunToolChecked(arguments);
        ids.push_back(worker.Open(locked, c.Password));
        // A blank page and a repeated page make a new document; the repeated page is redacted.
        worker.SendCompose(
            {ids.back()}, {{0, 0}, PdfPagePlan::BlankPage(300, 300), {0, 0}},
            {std::make_shared<PdfRedactEdit>(2, std::vector<PdfRect>{{60, 700, 300, 740}}, 0u)});
        // The plan takes the first page twice with a blank page between, and the redaction names
        // page 2 of the result, the second copy. The first copy, made from the same source page,
        // must keep its text.
        worker.ExpectOk("compose");
        const auto [pages, bytes] = worker.ReadComposed();
        EXPECT_EQ(pages, 3);
        WriteFile(dir / "out.pdf", bytes);
        const std::string password = "--password=" + c.Password.value_or("");
        const std::string shown =
            RunToolChecked({"qpdf", password, "--show-encryption", (dir / "out.pdf").string()});
        EXPECT_NE(shown.find(c.Shown), std::string::npos) << shown;
        EXPECT_EQ(RunTool({"qpdf", password, "--check", (dir / "out.pdf").string()}).exitCode, 0);
        // qpdf ends with 2 on errors, here because it cannot open the file without its password.
        // The case with permissions only opens without one and is left out.
        if (c.Password) {
            EXPECT_EQ(RunTool({"qpdf", "--check", (dir / "out.pdf").string()}).exitCode, 2);
        }
        const std::string text =
            RunToolChecked({"pdftotext", "-upw", c.Password.value_or(""), (dir / "out.pdf").string(), "-"});
        // The words appear once although their page is there twice: the blank page has none and
        // the redacted copy has lost them. Finding them twice would mean that the redaction
        // failed, not at all that it reached the first copy.
        EXPECT_EQ(testing::Words(text), (std::vector<std::string>{"Locked", "words"}));
    }
    // Pages of two documents make a new one, without protection.
    worker.SendCompose({ids[0], ids[1]}, {{0, 0}, {1, 1}}, {});
    // The second entry, {1, 1}, is page 1 of the second document. Both sources are protected, each
    // in its own way, so there is no single protection the result could take over.
    worker.ExpectOk("compose of two");
    WriteFile(dir / "two.pdf", worker.ReadComposed().second);
    EXPECT_NE(RunToolChecked({"qpdf", "--show-encryption", (dir / "two.pdf").string()})
                  .find("File is not encrypted"),
              std::string::npos);
}

// The document is open and its password was right, yet adding a form field is still answered with
// PasswordRequired.
TEST(PdfWorkerProcess, FormEditsOnAnEncryptedDocumentAreRefusedWithCode3) {
    TempDir dir;
    const fs::path plain = WriteTextPdf(dir, "plain.pdf", {TextPage{{"Form"}}});
    const fs::path locked = Encrypt(dir, plain, "locked.pdf");
    Worker worker;
    const std::int32_t id = worker.Open(locked, "user");
    PdfFieldSpec field;
    field.Name = "box";
    field.Type = PdfFieldType::CheckBox;
    field.Rect = {72, 600, 90, 618};
    worker.SendCompose({id}, {{0, 0}}, {std::make_shared<PdfFieldCreateEdit>(field)});
    EXPECT_EQ(worker.ExpectFailure().Code, PdfError::PasswordRequired);
    // The refusal concerns the one request: the document stays open and readable.
    EXPECT_EQ(worker.Text(id, 0), "Form");
}

// Bytes of a request, sent as they are.
struct RawRequest {
    // Names the case in the output of a failed check; it is not sent.
    const char* name;
    // Writes the opcode and what belongs to it, but does not flush; the loops that run the cases
    // do that.
    std::function<void(PdfWireWriter&)> write;
    // The exact message expected.
    std::string message;
};

// When a count or a kind is refused, the worker cannot know where the request ends, so anything
// after it might be taken for new requests. It therefore answers once and then ends.
TEST(PdfWorkerProcess, ARequestRefusedWhileBeingReadIsAnsweredAndEndsTheWorker) {
    // The beginning of a compose request up to its edits: one source, the id 1, and a plan without
    // entries. What a case writes next is read as the number of edits.
    const auto composeHead = [](PdfWireWriter& w) {
        w.WriteByte(Host::OpCompose);
        w.WriteInt32(1);
        w.WriteInt32(1);  // the id is never looked up: the refusal comes first
        w.WriteInt32(0);
    };
    const RawRequest requests[] = {
        {"1 001 edits",
         [&](PdfWireWriter& w) {
             composeHead(w);
             // The count alone is refused; no edits follow, so a worker that accepted it would
             // wait for the first one.
             w.WriteInt32(1001);
         },
         "Invalid count in a worker request."},
        {"unknown edit kind",
         [&](PdfWireWriter& w) {
             composeHead(w);
             w.WriteInt32(1);
             // One edit is announced, and this byte is its kind.
             w.WriteByte(40);
             w.WriteInt32(0);
             // What follows would be read as a protect request if the worker went on.
             w.WriteByte(Host::OpProtect);
         },
         "Unknown edit 40."},
        {"negative source count",
         [&](PdfWireWriter& w) {
             w.WriteByte(Host::OpCompose);
             // Refused before any id is read. Taken as an unsigned size, a negative count would be
             // enormous.
             w.WriteInt32(-5);
         },
         "Invalid count in a worker request."},
        {"create kind 5",
         [&](PdfWireWriter& w) {
             w.WriteByte(Host::OpCreate);
             w.WriteByte(5);
         },
         "Unknown create request 5."},
    };
    for (const RawRequest& request : requests) {
        // A new worker for each case, because each refusal ends the process.
        Worker worker;
        request.write(worker.writer);
        worker.writer.Flush();
        const Failure failure = worker.ExpectFailure();
        EXPECT_EQ(failure.Code, PdfError::Unknown) << request.name;
        EXPECT_EQ(failure.Message, request.message) << request.name;
        // The input is still open at this point, so the worker has ended by its own decision and
        // gave nothing after the error reply.
        EXPECT_TRUE(worker.OutputEnded()) << request.name;
        EXPECT_NE(worker.Finish(), 0) << request.name;
    }
}

// The counterpart of the test above: here the request is well formed and just its document is
// missing. The worker reads it to the end before looking for the id, so it can answer and go on.
TEST(PdfWorkerProcess, AnUnknownIdIsLookedUpOnlyAfterTheWholeRequest) {
    TempDir dir;
    const fs::path file = WriteTextPdf(dir, "a.pdf", {TextPage{{"Still here"}}});
    Worker worker;
    const std::int32_t id = worker.Open(file);
    const RawRequest requests[] = {
        {"unknown id after a whole request",
         [](PdfWireWriter& w) {
             w.WriteByte(Host::OpExportImages);
             w.WriteInt32(99);
             w.WriteInt32(-4);  // clamped to no pages
             // The count of -4 brings no page numbers with it, so this 0 is already the picture
             // format. A worker that looked for page numbers here would read the remaining fields
             // wrongly.
             w.WriteInt32(0);
             w.WriteFloat64(150);
             w.WriteInt32(90);
             w.WriteText("");
             w.WriteText("");
         },
         "No document with the id 99 is open in the PDF worker."},
    };
    for (const RawRequest& request : requests) {
        request.write(worker.writer);
        worker.writer.Flush();
        const Failure failure = worker.ExpectFailure();
        EXPECT_EQ(failure.Code, PdfError::Unknown) << request.name;
        if (!request.message.empty()) {
            EXPECT_EQ(failure.Message, request.message) << request.name;
        }
        // The same worker answers for a real document, which would fail if part of the refused
        // request were still in the pipe.
        EXPECT_EQ(worker.Text(id, 0), "Still here") << "after " << request.name;
    }
}

TEST(PdfWorkerProcess, ToolFramesAnswerTheirFailures) {
    TempDir dir;
    const fs::path file = WriteTextPdf(dir, "a.pdf", {TextPage{{"Tools"}}});
    Worker worker;
    const std::int32_t id = worker.Open(file);
    // The rows also fix the order of the checks. "Check" shows that tool names are case-sensitive;
    // "links" without a document reports the document and not its broken arguments; and null is
    // valid JSON but not accepted as arguments. The last row fails on the id alone.
    const struct {
        std::int32_t handle;
        const char* name;
        const char* arguments;
        const char* message;  // empty: any message
    } cases[] = {
        {id, "Check", "{}", "Unknown tool Check."},
        {0, "links", "not json", "The tool links needs a document."},
        {id, "inspect", "null", "Invalid tool arguments."},
        {id, "links", R"({"page":"3"})", ""},
        {id, "links", "{\"page\":", ""},
        {42, "check", "{}", "No document with the id 42 is open in the PDF worker."},
    };
    for (const auto& c : cases) {
        worker.SendTool(c.handle, c.name, c.arguments);
        const Failure failure = worker.ExpectFailure();
        EXPECT_EQ(failure.Code, PdfError::Unknown) << c.name << " " << c.arguments;
        // For the two rows without a message just the code is checked, as the wording for a wrong
        // type or broken JSON is left open.
        if (*c.message) {
            EXPECT_EQ(failure.Message, c.message);
        }
        // The handle, the name and the arguments are read whole before the tool is chosen, so a
        // failure in the tool leaves the pipe in step.
        EXPECT_EQ(worker.Text(id, 0), "Tools") << "after " << c.name << " " << c.arguments;
    }
}

TEST(PdfWorkerProcess, ProtectUnprotectAndCompressAsQpdfSeesThem) {
    TempDir dir;
    const fs::path plain = WriteTextPdf(dir, "plain.pdf", {TextPage{{"Secret"}}});
    Worker worker;
    // The five texts are the source, its password, the output, and the new user and owner
    // passwords. The printing level and five permissions follow.
    worker.writer.WriteByte(Host::OpProtect);
    for (const std::string& text : {plain.string(), std::string(), (dir / "locked.pdf").string(),
                                    std::string("user"), std::string("owner")}) {
        worker.writer.WriteText(text);
    }
    worker.writer.WriteInt32(5);  // clamped to full printing
    // The first permission is the one for copying; it is the one refused, and qpdf shows it below
    // as extraction not allowed.
    for (bool allow : {false, true, true, true, true}) worker.writer.WriteBool(allow);
    worker.writer.Flush();
    worker.ExpectOk("protect");
    const std::string shown =
        RunToolChecked({"qpdf", "--show-encryption", "--password=owner", (dir / "locked.pdf").string()});
    // AESv3 is the name of the method used for 256-bit encryption in PDF.
    EXPECT_NE(shown.find("AESv3"), std::string::npos) << shown;
    EXPECT_NE(shown.find("extract for any purpose: not allowed"), std::string::npos) << shown;
    EXPECT_NE(shown.find("print high resolution: allowed"), std::string::npos) << shown;

    // Works on the file that the protect request has just written, so the requests must stay in
    // this order. The texts are the source, its password and the output.
    worker.writer.WriteByte(Host::OpUnprotect);
    for (const std::string& text :
         {(dir / "locked.pdf").string(), std::string("owner"), (dir / "open.pdf").string()}) {
        worker.writer.WriteText(text);
    }
    worker.writer.Flush();
    worker.ExpectOk("unprotect");
    EXPECT_NE(RunToolChecked({"qpdf", "--show-encryption", (dir / "open.pdf").string()})
                  .find("File is not encrypted"),
              std::string::npos);

    worker.writer.WriteByte(Host::OpCompress);
    for (const std::string& text : {plain.string(), std::string(), (dir / "small.pdf").string()}) {
        worker.writer.WriteText(text);
    }
    worker.writer.WriteInt32(7);  // clamped to the smallest level
    worker.writer.WriteBool(true);
    worker.writer.Flush();
    worker.ExpectOk("compress");
    // The reply gives the size of the written file as 64 bits, and it must agree with the file on
    // disk.
    EXPECT_EQ(worker.reader.ReadInt64(), static_cast<std::int64_t>(fs::file_size(dir / "small.pdf")));
    EXPECT_EQ(RunTool({"qpdf", "--check", (dir / "small.pdf").string()}).exitCode, 0);
    EXPECT_EQ(testing::Words(RunToolChecked({"pdftotext", (dir / "small.pdf").string(), "-"})),
              std::vector<std::string>{"Secret"});

    // A wrong source password is the engine's failure, and the worker goes on.
    worker.writer.WriteByte(Host::OpUnprotect);
    // The password is wrong, but the request is complete, so the failure comes from opening the
    // file and the worker keeps running.
    for (const std::string& text :
         {(dir / "locked.pdf").string(), std::string("wrong"), (dir / "x.pdf").string()}) {
        worker.writer.WriteText(text);
    }
    worker.writer.Flush();
    EXPECT_EQ(worker.ExpectFailure().Code, PdfError::PasswordRequired);
    // The open runs first, as an argument of the text request. It succeeds without a password and
    // gives back the original text, so the protection was really removed.
    EXPECT_EQ(worker.Text(worker.Open(dir / "open.pdf"), 0), "Secret");
}

// A file protected by only a permissions password whose pages sit in object streams and whose encryption
// dictionary names no key length: readers (and qpdf) read it, but qpdf writes it back with a key length of
// 0, "succeeded with warnings", and its copy has no pages any reader can find.
fs::path NoKeyLengthPdf(const TempDir& dir) {
    const fs::path plain =
        WriteTextPdf(dir, "three.pdf", {TextPage{{"First page"}}, TextPage{{"Second"}}, TextPage{{"Third"}}});
    const fs::path locked = dir / "no-key-length.pdf";
    // Generated object streams move the page objects out of plain sight, while the encryption
    // dictionary stays readable as text in the file. That is what makes the search below possible.
    RunToolChecked({"qpdf", "--object-streams=generate", "--encrypt", "", "owner", "128", "--use-aes=y", "--",
                    plain.string(), locked.string()});
    std::string bytes = ReadFile(locked);
    // Finds the encryption dictionary by its handler, goes back to the "obj" that opens it, and
    // looks for the key length from there. Starting at the beginning of the file could find the
    // /Length of some stream instead.
    const std::size_t handler = bytes.find("/Filter /Standard");
    const std::size_t begin = bytes.rfind("obj", handler);
    const std::size_t length = bytes.find("/Length 128", begin);
    // The match must lie before the end of the same object. If nothing is found, length is the
    // largest possible value and the check fails as well.
    EXPECT_LT(length, bytes.find("endobj", handler));
    // "/Length 128" has 11 characters and is overwritten with 11 spaces. Keeping the length of the
    // file keeps the offsets in its cross-reference data right; removing the characters would
    // damage the file in a second way.
    bytes.replace(length, 11, 11, ' ');
    WriteFile(locked, bytes);
    return locked;
}

TEST(PdfWorkerProcess, QpdfOutputsThatLoseThePagesAreRefusedAndNothingIsWritten) {
    TempDir dir;
    const fs::path hostile = NoKeyLengthPdf(dir);
    // Confirms that the altered file can still be read with its three pages, so the refusals below
    // concern the results and not the source.
    EXPECT_NE(RunToolChecked({"pdfinfo", hostile.string()}).find("Pages:           3"), std::string::npos);
    Worker worker;
    // The refusal, or the rest of a reply that should not have come.
    const auto expectRefusal =
        [&](const char* what, const std::function<void()>& readReply,
            const std::string& message =
                "The operation was stopped: its result does not open with the pages of "
                "the original document.") {
            // On an unexpected success the rest of the reply is read through readReply, so that
            // one wrong answer does not make the later steps fail for want of order. The default
            // message is the one for a result that lost its pages; redaction and compose pass
            // their own.
            const auto failure = worker.Status();
            if (!failure) {
                ADD_FAILURE() << what << " answered success";
                readReply();
                return;
            }
            EXPECT_EQ(failure->Message, message) << what;
        };

    worker.writer.WriteByte(Host::OpCompress);
    for (const std::string& text : {hostile.string(), std::string(), (dir / "small.pdf").string()})
        worker.writer.WriteText(text);
    worker.writer.WriteInt32(0);
    worker.writer.WriteBool(false);
    worker.writer.Flush();
    // A successful compress reply would carry one 64-bit size, so that is what is read away.
    expectRefusal("compress", [&] { worker.reader.ReadInt64(); });

    // Repair takes its files from the arguments and needs no open document, hence the handle 0.
    worker.SendTool(
        0, "repair",
        R"({"input":")" + hostile.string() + R"(","output":")" + (dir / "fixed.pdf").string() + R"("})");
    expectRefusal("repair", [&] { worker.reader.ReadText(); });

    const std::int32_t id = worker.Open(hostile);
    // The plan is the whole document unchanged, so the redaction is the one change. Page 0 of the
    // edit is page 1 in the message.
    worker.SendCompose({id}, {{0, 0}, {0, 1}, {0, 2}},
                       {std::make_shared<PdfRedactEdit>(0, std::vector<PdfRect>{{60, 700, 300, 740}}, 0u)});
    expectRefusal(
        "redaction", [&] { worker.ReadComposed(); },
        "Page 1 could not be redacted: its content could not be read.");
    // A new document made of its pages cannot be protected as it is, and is not made without protection.
    worker.SendCompose({id}, {{0, 0}, PdfPagePlan::BlankPage(300, 300)}, {});
    // The source is protected and the blank page asks for a new file, as in the test of protected
    // documents, but here the protection cannot be carried over. An error is required rather than
    // a file without protection.
    expectRefusal(
        "compose", [&] { worker.ReadComposed(); },
        "The protection of the document could not be given to its changed copy.");

    // Nothing was written beside the files.
    std::vector<std::string> names;
    // Sorted because the order in which a directory is listed is not specified.
    for (const auto& entry : fs::directory_iterator(dir.Path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    // These are the two files the fixture made. Neither small.pdf nor fixed.pdf exists, and no
    // temporary file has been left behind.
    EXPECT_EQ(names, (std::vector<std::string>{"no-key-length.pdf", "three.pdf"}));
    EXPECT_EQ(worker.Text(id, 2), "Third");
}

TEST(PdfWorkerProcess, ToolsAnswerAsTheIndependentToolsSee) {
    TempDir dir;
    const fs::path file = dir / "linked.pdf";
    // The page has to name its parent and the parent its page, so the numbers of the catalog and
    // the page tree are reserved first and their contents set once the page has its number.
    testing::PdfBuilder pdf;
    const int catalog = pdf.Reserve();
    const int tree = pdf.Reserve();
    const int font =
        pdf.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    // One piece of text and one filled rectangle, which become the two content objects expected
    // below, in this order.
    const int content =
        pdf.AddStream("", "BT /F1 20 Tf 72 700 Td (Heading words) Tj ET 0 0 1 rg 72 600 100 50 re f");
    const int link = pdf.Add(
        "<< /Type /Annot /Subtype /Link /Rect [72 690 300 720] /Border [0 0 0] "
        "/A << /S /URI /URI (https://example.org/) >> >>");
    const int page = pdf.Add("<< /Type /Page /Parent " + std::to_string(tree) +
                             " 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 " +
                             std::to_string(font) + " 0 R >> >> /Contents " + std::to_string(content) +
                             " 0 R /Annots [" + std::to_string(link) + " 0 R] >>");
    pdf.Set(tree, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    pdf.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(tree) + " 0 R >>");
    WriteFile(file, pdf.Build(catalog));

    Worker worker;
    const std::int32_t id = worker.Open(file);
    // Gives the JSON text of a successful answer. After a failure it reports the tool and its
    // message and gives an empty string, having no payload to read.
    const auto tool = [&](std::int32_t handle, std::string_view name, const std::string& arguments) {
        worker.SendTool(handle, name, arguments);
        const auto failure = worker.Status();
        if (failure) {
            ADD_FAILURE() << name << ": " << failure->Message;
            return std::string();
        }
        return worker.reader.ReadText();
    };
    const std::string input = R"({"input":")" + file.string() + R"("})";

    // The file is built by hand, so it is first shown to be sound by qpdf; the answer "Sound"
    // below then has something to be compared with.
    EXPECT_EQ(RunTool({"qpdf", "--check", file.string()}).exitCode, 0);
    EXPECT_EQ(tool(0, "check", input), R"({"status":"Sound","problems":[]})");
    // With a document the check still reads its own file.
    EXPECT_EQ(tool(id, "check", input), R"({"status":"Sound","problems":[]})");
    EXPECT_EQ(
        tool(0, "repair",
             R"({"input":")" + file.string() + R"(","output":")" + (dir / "fixed.pdf").string() + R"("})"),
        "{}");
    EXPECT_EQ(RunTool({"qpdf", "--check", (dir / "fixed.pdf").string()}).exitCode, 0);

    const Json links = ParseJson(tool(id, "links", R"({"page":0})"));
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0]["uri"], "https://example.org/");
    EXPECT_EQ(links[0]["annotIndex"], 0);
    // A link to a web address has no page as its target, which is given as -1 because 0 would be
    // the first page.
    EXPECT_EQ(links[0]["targetPage"], -1);
    EXPECT_EQ(links[0]["left"], 72);

    const Json objects = ParseJson(tool(id, "content-objects", "{}"));
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0]["kind"], "text");
    EXPECT_EQ(objects[0]["text"], "Heading words");
    EXPECT_EQ(objects[1]["kind"], "path");

    const Json layout = ParseJson(tool(id, "layout", R"({"page":0})"));
    EXPECT_EQ(layout["width"], 612);
    EXPECT_EQ(layout["hasText"], true);
    ASSERT_FALSE(layout["lines"].empty());
    EXPECT_EQ(testing::Words(layout["lines"][0]["text"].get<std::string>()),
              testing::Words(RunToolChecked({"pdftotext", file.string(), "-"})));
    const Json box = layout["lines"][0]["box"];
    // An exact comparison of doubles, which requires the width sent to be the very difference of
    // the two edges sent with it.
    EXPECT_EQ(box["width"].get<double>(), box["right"].get<double>() - box["left"].get<double>());

    const Json mode = ParseJson(tool(id, "text-edit-mode", R"({"page":0,"index":0,"text":"Head"})"));
    EXPECT_EQ(mode["page"], 0);
    EXPECT_EQ(mode["index"], 0);
    // Any of the three answers is accepted: the test fixes the form of the reply, not which way of
    // editing the engine prefers for this font.
    EXPECT_TRUE(mode["text"] == "InPlace" || mode["text"] == "StandardFont" || mode["text"] == "Unsupported");

    // The document has no picture, and that is an ordinary answer with empty values, not an error.
    EXPECT_EQ(tool(id, "quality-preview", input), R"({"hasPicture":false,"page":0,"before":"","after":""})");

    const Json inspection = ParseJson(tool(id, "inspect", input));
    EXPECT_EQ(inspection["pages"], 1);
    EXPECT_EQ(inspection["links"], 1);
    EXPECT_EQ(inspection["fileSize"], static_cast<std::int64_t>(fs::file_size(file)));
    // Without pictures the answer is an empty list; pdfimages confirms that there was nothing to
    // extract.
    EXPECT_EQ(tool(id, "extract-images", R"({"folder":")" + (dir / "pictures").string() + R"("})"), "[]");
    EXPECT_EQ(RunToolChecked({"pdfimages", "-list", file.string()}).find(" image "), std::string::npos);
    EXPECT_EQ(tool(id, "extract-attachments", R"({"folder":")" + (dir / "files").string() + R"("})"), "[]");
    EXPECT_EQ(
        RunToolChecked({"pdfdetach", "-list", file.string()}).find("0 embedded files") != std::string::npos,
        true);
    const Json exported = ParseJson(
        tool(id, "export", R"({"format":"Text","output":")" + (dir / "out.txt").string() + R"("})"));
    EXPECT_EQ(exported["pages"], 1);
    EXPECT_EQ(testing::Words(ReadFile(dir / "out.txt")),
              testing::Words(RunToolChecked({"pdftotext", file.string(), "-"})));
    // A document compared with its own file must show no changed page, while the page counts show
    // that both sides were really read.
    const Json same = ParseJson(tool(id, "compare", R"({"other":")" + file.string() + R"("})"));
    EXPECT_EQ(same["changedPages"], 0);
    EXPECT_EQ(same["pagesA"], 1);
    EXPECT_EQ(same["pagesB"], 1);

    // The tools follow the text request here: index 9 is reported as page 10, with the same code.
    worker.SendTool(id, "links", R"({"page":9})");
    const Failure missing = worker.ExpectFailure();
    EXPECT_EQ(missing.Code, PdfError::PageNotFound);
    EXPECT_EQ(missing.Message, "Page 10 does not exist.");
    // The document is open, but this tool reads the file named in its arguments, so a missing one
    // is an error.
    worker.SendTool(id, "quality-preview", R"({"input":")" + (dir / "none.pdf").string() + R"("})");
    EXPECT_EQ(worker.ExpectFailure().Code, PdfError::FileNotFound);
    EXPECT_EQ(worker.Text(id, 0), "Heading words");
}

TEST(PdfWorkerProcess, CreatesFilesAndExportsPagePictures) {
    TempDir dir;
    Worker worker;
    worker.writer.WriteByte(Host::OpCreate);
    // Two blank pages of 300 x 400 points. The request is written by the same PdfEditWire that
    // writes the edits of a compose request.
    PdfEditWire::Write(worker.writer, PdfCreateRequest{BlankPdfRequest{300, 400, 2}});
    worker.writer.Flush();
    worker.ExpectOk("create");
    const auto [pages, bytes] = worker.ReadComposed();
    EXPECT_EQ(pages, 2);
    const fs::path created = dir / "blank.pdf";
    WriteFile(created, bytes);
    EXPECT_EQ(RunTool({"qpdf", "--check", created.string()}).exitCode, 0);
    EXPECT_NE(RunToolChecked({"pdfinfo", created.string()}).find("Page size:       300 x 400 pts"),
              std::string::npos);

    const std::int32_t id = worker.Open(created);
    worker.writer.WriteByte(Host::OpExportImages);
    worker.writer.WriteInt32(id);
    // The count comes first and then that many page numbers, here 1 and 0, so the format below is
    // the integer after them.
    worker.writer.WriteInt32(2);
    worker.writer.WriteInt32(1);
    worker.writer.WriteInt32(0);
    worker.writer.WriteInt32(9);  // clamped to TIFF
    worker.writer.WriteFloat64(72);
    worker.writer.WriteInt32(90);
    worker.writer.WriteText((dir / "pictures").string());
    worker.writer.WriteText("page");
    worker.writer.Flush();
    worker.ExpectOk("export images");
    // TIFF keeps the pages in one file.
    const std::int32_t written = worker.reader.ReadInt32();
    // Two pages were asked for and one path comes back. The count is that of the files, not of the
    // pages, and the loop below must read as many texts.
    EXPECT_EQ(written, 1);
    for (std::int32_t i = 0; i < written; ++i) {
        const fs::path path = worker.reader.ReadText();
        EXPECT_EQ(path.extension(), ".tif");
        EXPECT_TRUE(fs::exists(path)) << path;
    }
}

TEST(PdfWorkerProcess, ADamagedFileDoesNotDisturbTheNextRequest) {
    TempDir dir;
    const fs::path good = WriteTextPdf(dir, "good.pdf", {TextPage{{"Intact"}}});
    // Half of a real file still has its header and many whole objects, but not its end, where
    // readers look for the cross-reference data.
    const std::string manual = ReadFile(testing::TypesetManualPdfs().front());
    const fs::path damaged = dir / "damaged.pdf";
    WriteFile(damaged, manual.substr(0, manual.size() / 2));
    WriteFile(dir / "garbage.pdf", "%PDF-1.7\nnot really\n");
    Worker worker;
    const std::int32_t id = worker.Open(good);
    for (const fs::path& path : {damaged, dir / "garbage.pdf"}) {
        worker.SendOpen(path);
        // Either result is allowed for a damaged file. What matters is that the reply is complete
        // in both cases, so that the text request after it finds its own answer.
        const auto failure = worker.Status();
        if (failure) {
            EXPECT_EQ(failure->Code, PdfError::InvalidFormat) << path;
        } else {
            // PDFium rebuilt what it could; the reply must still be whole.
            const OpenReply reply = worker.ReadOpen();
            // Ids count up, so a document that did open must have a higher one than the good file
            // opened first.
            EXPECT_GT(reply.Id, id);
        }
        EXPECT_EQ(worker.Text(id, 0), "Intact") << "after " << path;
    }
}

}  // namespace
}  // namespace vantle::pdfengine
