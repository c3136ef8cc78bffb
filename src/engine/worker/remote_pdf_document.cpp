/*
 * Stands in for a document that lives in the worker process. Each operation hands Send two
 * callbacks: one writes the opcode, the document id and the arguments, the other reads the reply
 * body, without its status byte, in the order the worker wrote it. Page sizes, document
 * information and the worker id are answered from a cached snapshot instead, which Apply replaces
 * as a whole once an open reply has been read. Counts in replies are bounded before they size a
 * list, as a wild value means the two ends are out of step.
 */
#include "engine/worker/remote_pdf_document.h"

#include <algorithm>
#include <utility>

#include "common/errors.h"
#include "engine/worker/pdf_edit_wire.h"
#include "engine/worker/pdf_worker_client.h"
#include "engine/worker/pdf_worker_host.h"

namespace vantle::pdfengine {

namespace {

// A count that sizes a list of the reply, refused (before it sizes anything) above the maximum or below 0.
std::uint32_t CheckedCount(PdfWireReader& reader, std::uint32_t maximum) {
    const std::uint32_t count = reader.ReadUInt32();
    // Reading the count as unsigned lets one comparison cover both ends: -1 on the wire arrives as
    // 4294967295 and is over any maximum used here.
    if (count > maximum) throw InvalidDataException(std::string(RemotePdfDocument::InvalidReply));
    return count;
}

// The most page sizes, hits or boxes a reply may announce: one per page or per character of the largest
// document the worker composes, with room for many hits per page.
constexpr std::uint32_t kMaxListCount = 16777216;

// The wire order is left, bottom, right, top, at eight bytes each, so a rectangle takes 32 bytes.
// Page character boxes use four-byte floats instead and are decoded in ReadPageCharacters.
PdfRect ReadRect64(PdfWireReader& reader) {
    const double left = reader.ReadFloat64();
    const double bottom = reader.ReadFloat64();
    const double right = reader.ReadFloat64();
    const double top = reader.ReadFloat64();
    return PdfRect{left, bottom, right, top};
}

}  // namespace

// The cache starts as an empty object rather than null, so the accessors work before the first
// Apply: they report no pages, worker id 0 and generation -1.
RemotePdfDocument::RemotePdfDocument(std::shared_ptr<PdfWorkerClient> client, std::string path,
                                     std::optional<std::string> password)
    : client_(std::move(client)),
      path_(std::move(path)),
      password_(std::move(password)),
      cache_(std::make_shared<Cache>(
          Cache{{},
                PdfDocumentInfo{{}, {}, {}, {}, {}, {}, {}, {}, {}, false, true, true, true, 0, false},
                0,
                -1})) {}

// The lock covers only the copying of the pointer. A caller keeps its snapshot alive and unchanged
// even if Apply installs another one meanwhile, so it can be read without the lock.
std::shared_ptr<const RemotePdfDocument::Cache> RemotePdfDocument::Snapshot() const {
    std::lock_guard lock(cacheMutex_);
    return cache_;
}

// Derived from the cached size list, so it costs no request and is 0 until an open reply has been
// applied.
std::int32_t RemotePdfDocument::PageCount() const {
    return static_cast<std::int32_t>(Snapshot()->sizes.size());
}
std::vector<PdfPageSize> RemotePdfDocument::PageSizes() const {
    return Snapshot()->sizes;
}
PdfDocumentInfo RemotePdfDocument::Info() const {
    return Snapshot()->info;
}
std::int32_t RemotePdfDocument::WorkerId() const {
    return Snapshot()->workerId;
}
// Each accessor takes its own snapshot, so an id and a generation fetched by two calls can belong
// to different opens. Code that needs a matching pair must take both from one Snapshot.
std::int32_t RemotePdfDocument::WorkerGeneration() const {
    return Snapshot()->generation;
}

// Fills a separate reply and leaves the cache alone, so a reply that breaks off halfway changes
// nothing visible; the values count only once Apply is called.
RemotePdfDocument::OpenReply RemotePdfDocument::ReadOpenReply(PdfWireReader& reader) {
    OpenReply reply;
    reply.Id = reader.ReadInt32();
    const std::uint32_t pages = CheckedCount(reader, kMaxListCount);
    // The reservation is capped because the count is only announced so far; beyond 4096 pages the
    // list grows as sizes really arrive.
    reply.Sizes.reserve(std::min<std::uint32_t>(pages, 4096));
    for (std::uint32_t i = 0; i < pages; ++i) {
        PdfPageSize size;
        size.Width = reader.ReadFloat64();
        size.Height = reader.ReadFloat64();
        reply.Sizes.push_back(size);
    }
    PdfDocumentInfo& info = reply.Info;
    // The order of this list is the wire order of the nine texts. Moving an entry would put values
    // into the wrong fields without any error, since all of them are plain texts.
    for (std::string* text : {&info.Title, &info.Author, &info.Subject, &info.Keywords, &info.Creator,
                              &info.Producer, &info.CreationDate, &info.ModificationDate, &info.Version}) {
        *text = reader.ReadText();
    }
    info.IsEncrypted = reader.ReadBool();
    info.CanPrint = reader.ReadBool();
    info.CanCopy = reader.ReadBool();
    info.CanModify = reader.ReadBool();
    info.SignatureCount = reader.ReadInt32();
    info.HasForm = reader.ReadBool();
    return reply;
}

// The new cache is built before the lock is taken and swapped in whole, so a reader sees either
// the old sizes, information and id together or the new ones, never a mixture.
void RemotePdfDocument::Apply(const OpenReply& reply, std::int32_t generation) {
    auto next = std::make_shared<Cache>(Cache{reply.Sizes, reply.Info, reply.Id, generation});
    std::lock_guard lock(cacheMutex_);
    cache_ = std::move(next);
}

// Passing this document with the request is what lets Dispose abandon it by the same pointer. The
// id is handed to the write callback instead of being captured earlier by the operation. The
// callbacks refer to locals of the calling operation, so they must not run after Request has
// returned.
void RemotePdfDocument::Send(const std::function<void(PdfWireWriter&, std::int32_t)>& write,
                             const std::function<void(PdfWireReader&)>& read, std::stop_token stop) {
    client_->Request(this, write, read, stop);
}

std::vector<std::uint8_t> RemotePdfDocument::Render(std::int32_t page, std::int32_t width,
                                                    std::int32_t height, std::int32_t quarterTurns,
                                                    std::stop_token stop) {
    std::vector<std::uint8_t> pixels;
    Send(
        [&](PdfWireWriter& writer, std::int32_t id) {
            writer.WriteByte(PdfWorkerHost::OpRender);
            writer.WriteInt32(id);
            writer.WriteInt32(page);
            writer.WriteInt32(width);
            writer.WriteInt32(height);
            writer.WriteInt32(quarterTurns);
        },
        [&](PdfWireReader& reader) {
            // The worker answers exactly the pixels asked for; any other length is a reply out of step, and
            // checking it first lets the pixels be read straight into their place in one allocation.
            const std::int64_t length = reader.ReadInt32();
            // The product is taken in 64 bits because 40000 by 20000 pixels need 3200000000 bytes,
            // more than an int32 holds. Negative sides are refused separately, since -10 by -10
            // would otherwise pass as 400 bytes. A valid 100 by 50 picture has 20000 bytes.
            if (width < 0 || height < 0 || length != std::int64_t{width} * height * 4) {
                throw InvalidDataException(std::string(InvalidReply));
            }
            pixels.resize(static_cast<std::size_t>(length));
            reader.ReadRaw(pixels.data(), pixels.size());
        },
        stop);
    return pixels;
}

std::string RemotePdfDocument::GetText(std::int32_t page, std::stop_token stop) {
    std::string text;
    Send(
        [&](PdfWireWriter& writer, std::int32_t id) {
            writer.WriteByte(PdfWorkerHost::OpText);
            writer.WriteInt32(id);
            writer.WriteInt32(page);
        },
        [&](PdfWireReader& reader) { text = reader.ReadText(); }, stop);
    return text;
}

// The truncation flag comes first, then the hits, each with its page and its own counted list of
// rectangles. Neither list is reserved from its announced count, so memory grows only with what
// has been read.
PdfSearchResult RemotePdfDocument::ReadSearch(PdfWireReader& reader) {
    PdfSearchResult result;
    result.Truncated = reader.ReadBool();
    const std::uint32_t hits = CheckedCount(reader, kMaxListCount);
    for (std::uint32_t i = 0; i < hits; ++i) {
        PdfSearchHit hit;
        hit.Page = reader.ReadInt32();
        const std::uint32_t rects = CheckedCount(reader, kMaxListCount);
        for (std::uint32_t r = 0; r < rects; ++r) hit.Rects.push_back(ReadRect64(reader));
        result.Hits.push_back(std::move(hit));
    }
    return result;
}

PdfSearchResult RemotePdfDocument::Search(const std::string& query, bool matchCase, std::stop_token stop) {
    PdfSearchResult result;
    Send(
        [&](PdfWireWriter& writer, std::int32_t id) {
            writer.WriteByte(PdfWorkerHost::OpSearch);
            writer.WriteInt32(id);
            writer.WriteText(query);
            writer.WriteBool(matchCase);
        },
        [&](PdfWireReader& reader) { result = ReadSearch(reader); }, stop);
    return result;
}

// Items come depth first: the child list follows its parent's title and page index directly, and a
// leaf is followed by a count of 0. The depth is tested on entry, before looking at whether the
// list is empty, which bounds the recursion. A list at exactly MaxOutlineDepth can therefore only
// be empty, because any item in it would need a child list one level deeper.
std::vector<PdfOutlineItem> RemotePdfDocument::ReadOutline(PdfWireReader& reader, std::int32_t depth) {
    const std::uint32_t count = reader.ReadUInt32();
    if (count > MaxOutlineItems || depth > MaxOutlineDepth) {
        throw InvalidDataException(std::string(InvalidOutline));
    }
    std::vector<PdfOutlineItem> items;
    items.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        PdfOutlineItem item;
        item.Title = reader.ReadText();
        item.PageIndex = reader.ReadInt32();
        item.Children = ReadOutline(reader, depth + 1);
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<PdfOutlineItem> RemotePdfDocument::GetOutline(std::stop_token stop) {
    std::vector<PdfOutlineItem> items;
    Send(
        [&](PdfWireWriter& writer, std::int32_t id) {
            writer.WriteByte(PdfWorkerHost::OpOutline);
            writer.WriteInt32(id);
        },
        [&](PdfWireReader& reader) { items = ReadOutline(reader); }, stop);
    return items;
}

PdfPageGeometry RemotePdfDocument::ReadGeometry(PdfWireReader& reader) {
    PdfPageGeometry geometry;
    // Only the lowest two bits are kept, so the turns always end up between 0 and 3: 5 becomes 1
    // and -1 becomes 3.
    geometry.Turns = reader.ReadInt32() & 3;
    geometry.Left = reader.ReadFloat64();
    geometry.Bottom = reader.ReadFloat64();
    geometry.Width = reader.ReadFloat64();
    geometry.Height = reader.ReadFloat64();
    return geometry;
}

PdfPageGeometry RemotePdfDocument::GetPageGeometry(std::int32_t page, std::stop_token stop) {
    PdfPageGeometry geometry;
    Send(
        [&](PdfWireWriter& writer, std::int32_t id) {
            writer.WriteByte(PdfWorkerHost::OpGeometry);
            writer.WriteInt32(id);
            writer.WriteInt32(page);
        },
        [&](PdfWireReader& reader) { geometry = ReadGeometry(reader); }, stop);
    return geometry;
}

std::vector<PdfFormField> RemotePdfDocument::GetFormFields(std::optional<std::int32_t> page,
                                                           std::stop_token stop) {
    std::vector<PdfFormField> fields;
    Send(
        [&](PdfWireWriter& writer, std::int32_t id) {
            writer.WriteByte(PdfWorkerHost::OpFields);
            writer.WriteInt32(id);
            // The request always has a page field, so an absent page is sent as -1 to keep the
            // layout fixed.
            writer.WriteInt32(page.value_or(-1));
        },
        [&](PdfWireReader& reader) { fields = PdfFormJson::ReadList(reader.ReadText()); }, stop);
    return fields;
}

// Each mark is a text of its own, parsed by PdfEditWire. The page is not part of this layout as a
// separate field, so the number from the request is passed along with each text.
std::vector<PdfMark> RemotePdfDocument::ReadMarks(PdfWireReader& reader, std::int32_t page) {
    const std::uint32_t count = reader.ReadUInt32();
    if (count > MaxMarks) throw InvalidDataException(std::string(InvalidMarks));
    std::vector<PdfMark> marks;
    // Even an accepted count reserves room for at most 4096 marks in advance.
    marks.reserve(std::min<std::uint32_t>(count, 4096));
    for (std::uint32_t i = 0; i < count; ++i) marks.push_back(PdfEditWire::ReadMark(reader.ReadText(), page));
    return marks;
}

std::vector<PdfMark> RemotePdfDocument::GetMarks(std::int32_t page, std::stop_token stop) {
    std::vector<PdfMark> marks;
    Send(
        [&](PdfWireWriter& writer, std::int32_t id) {
            writer.WriteByte(PdfWorkerHost::OpMarks);
            writer.WriteInt32(id);
            writer.WriteInt32(page);
        },
        [&](PdfWireReader& reader) { marks = ReadMarks(reader, page); }, stop);
    return marks;
}

PdfPageText RemotePdfDocument::ReadPageCharacters(PdfWireReader& reader) {
    PdfPageText text;
    text.Text = reader.ReadText();
    const std::uint32_t boxes = CheckedCount(reader, kMaxListCount);
    text.Boxes.reserve(std::min<std::uint32_t>(boxes, 65536));
    // Read in runs of boxes rather than value by value; a run is bounded, so a hostile count still costs
    // memory only as far as boxes arrive.
    constexpr std::uint32_t kRun = 4096;
    // A box is four floats, 16 bytes, and the run buffer is sized for the largest run needed.
    // 10000 boxes are read as 4096, 4096 and 1808. A full run is 65536 bytes, the size of the
    // reader's own buffer, so ReadRaw can skip that buffer when it is empty. With no boxes the run
    // is empty and the loop does not start.
    std::vector<std::uint8_t> run(std::size_t{std::min(boxes, kRun)} * 16);
    for (std::uint32_t done = 0; done < boxes;) {
        const std::uint32_t count = std::min(boxes - done, kRun);
        reader.ReadRaw(run.data(), std::size_t{count} * 16);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint8_t* box = run.data() + std::size_t{i} * 16;
            // The four floats are in the same order as in ReadRect64: left, bottom, right, top.
            text.Boxes.push_back(
                PdfRect{PdfWireReader::DecodeFloat32(box), PdfWireReader::DecodeFloat32(box + 4),
                        PdfWireReader::DecodeFloat32(box + 8), PdfWireReader::DecodeFloat32(box + 12)});
        }
        done += count;
    }
    return text;
}

PdfPageText RemotePdfDocument::GetPageCharacters(std::int32_t page, std::stop_token stop) {
    PdfPageText text;
    Send(
        [&](PdfWireWriter& writer, std::int32_t id) {
            writer.WriteByte(PdfWorkerHost::OpPageText);
            writer.WriteInt32(id);
            writer.WriteInt32(page);
        },
        [&](PdfWireReader& reader) { text = ReadPageCharacters(reader); }, stop);
    return text;
}

std::vector<std::string> RemotePdfDocument::ReadExportPaths(PdfWireReader& reader) {
    // Unlike the other lists, an out-of-range count is clamped rather than refused, so a negative
    // one gives an empty list.
    const std::int32_t count = std::clamp(reader.ReadInt32(), 0, MaxExportPaths);
    std::vector<std::string> paths;
    for (std::int32_t i = 0; i < count; ++i) paths.push_back(reader.ReadText());
    return paths;
}

std::vector<std::string> RemotePdfDocument::ExportImages(const PdfImageExportRequest& request,
                                                         const std::string& folder, const std::string& stem,
                                                         std::stop_token stop) {
    // Checked before Send, so an oversized request fails without a byte on the pipe. It also
    // guarantees that the page count fits the int32 written below.
    if (request.Pages.size() > static_cast<std::size_t>(PdfWorkerHost::MaxExportPages)) {
        throw ArgumentException(std::string(PdfEditWire::InvalidCount), "request");
    }
    std::vector<std::string> paths;
    Send(
        [&](PdfWireWriter& writer, std::int32_t id) {
            writer.WriteByte(PdfWorkerHost::OpExportImages);
            writer.WriteInt32(id);
            writer.WriteInt32(static_cast<std::int32_t>(request.Pages.size()));
            for (const int page : request.Pages) writer.WriteInt32(page);
            writer.WriteInt32(static_cast<std::int32_t>(request.Format));
            writer.WriteFloat64(request.Dpi);
            writer.WriteInt32(request.Quality);
            writer.WriteText(folder);
            writer.WriteText(stem);
        },
        [&](PdfWireReader& reader) { paths = ReadExportPaths(reader); }, stop);
    return paths;
}

// Refuses a text that is exactly null once surrounding JSON whitespace is ignored, such as "
// null\n". Anything else is returned untrimmed and unparsed, including an empty or blank text, for
// which the first search finds nothing.
std::string RemotePdfDocument::RequireRecord(std::string json) {
    const auto first = json.find_first_not_of(" \t\r\n");
    const auto last = json.find_last_not_of(" \t\r\n");
    if (first != std::string::npos && json.compare(first, last - first + 1, "null") == 0) {
        throw InvalidDataException(std::string(InvalidReply));
    }
    return json;
}

std::string RemotePdfDocument::RunTool(const std::string& name, const std::string& argumentsJson,
                                       std::stop_token stop) {
    std::string result;
    Send(
        [&](PdfWireWriter& writer, std::int32_t id) {
            writer.WriteByte(PdfWorkerHost::OpTool);
            writer.WriteInt32(id);
            writer.WriteText(name);
            writer.WriteText(argumentsJson);
        },
        [&](PdfWireReader& reader) { result = reader.ReadText(); }, stop);
    // The check runs after Send has returned, when the reply has been read to its end, so refusing
    // the result does not leave part of it in the pipe.
    return RequireRecord(std::move(result));
}

void RemotePdfDocument::Dispose() {
    // The caller will never want the answer of a request of this document that is still running.
    client_->Abandon(this);
    // Closing is a last courtesy to the worker: an error reply, a failed worker or an already
    // disposed client ends it quietly. Exceptions of other types still reach the caller.
    try {
        client_->CloseDocument(*this);
    } catch (const PdfException&) {
    } catch (const PdfWorkerException&) {
    } catch (const ObjectDisposedException&) {
    }
}

}  // namespace vantle::pdfengine
