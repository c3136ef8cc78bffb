#include "engine/worker/pdf_worker_host.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "common/unique_fd.h"
#include "engine/conversion/pdf_image_export.h"
#include "engine/creation/pdf_creator.h"
#include "engine/operations/pdf_security.h"
#include "engine/pdf_document.h"
#include "engine/pdf_form_field.h"
#include "engine/worker/pdf_composer.h"
#include "engine/worker/pdf_edit_wire.h"
#include "engine/worker/pdf_output_check.h"
#include "engine/worker/pdf_pipe_streams.h"
#include "engine/worker/pdf_tools.h"

namespace vantle::pdfengine {

namespace {

using DocumentTable = std::map<std::int32_t, std::unique_ptr<PdfDocument>>;

// Counts what a reply has written, so that a failure after its first byte is known to be unanswerable.
class ReplyStream final : public OutputStream {
public:
    explicit ReplyStream(OutputStream& inner) : inner_(inner) {}
    void Write(const void* data, std::size_t size) override {
        if (size > 0) started_ = true;
        inner_.Write(data, size);
    }
    using OutputStream::Write;
    void Flush() override { inner_.Flush(); }
    bool Started() const { return started_; }
    void NextReply() { started_ = false; }

private:
    OutputStream& inner_;
    bool started_ = false;
};

// A request refused while its fields were still being read. It carries the refusal, which the host answers
// before it ends.
struct RefusedRequest {
    std::exception_ptr failure;
    std::string message;
};

// A request whose fields could not be read at all: the input ended or failed, or a text length was malformed.
// Nothing can be answered; the failure ends the worker.
struct BrokenRequest {
    std::exception_ptr failure;
};

// Reads the fields of a request. A refusal of what was read becomes a RefusedRequest, a broken stream a
// BrokenRequest; a request that was read whole and then refused (a kind this build cannot carry out) passes
// unchanged and is answered like any failure of the work.
template <typename Read>
auto ReadRequest(Read&& read) -> decltype(read()) {
    try {
        return read();
    } catch (const InvalidDataException& refusal) {
        throw RefusedRequest{std::current_exception(), refusal.what()};
    } catch (const IOException&) {
        throw BrokenRequest{std::current_exception()};
    } catch (const FormatException&) {
        throw BrokenRequest{std::current_exception()};
    }
}

struct Context {
    PdfWireReader& reader;
    PdfWireWriter& writer;
    DocumentTable& documents;
    std::int32_t& nextId;
    // Kept from one render to the next: a fresh page-sized buffer costs its page faults on every request.
    std::vector<std::uint8_t>& pixels;

    PdfDocument& Lookup(std::int32_t id) const {
        const auto found = documents.find(id);
        if (found == documents.end()) {
            throw ArgumentException(
                "No document with the id " + std::to_string(id) + " is open in the PDF worker.", "id");
        }
        return *found->second;
    }
};

std::optional<std::string> PasswordOrNone(std::string password) {
    if (password.empty()) return std::nullopt;
    return password;
}

void Open(Context& c) {
    auto [path, password] = ReadRequest([&] {
        std::string path = c.reader.ReadText();
        std::optional<std::string> password;
        if (c.reader.ReadBool()) password = c.reader.ReadText();
        return std::pair{std::move(path), std::move(password)};
    });
    std::unique_ptr<PdfDocument> document = PdfDocument::Open(path, password);
    const std::vector<PdfPageSize> sizes = document->GetPageSizes();
    const PdfDocumentInfo info = document->GetInfo();
    // The document joins the table only once everything the reply needs has been read, so a failure leaves
    // no document behind that the main process has no id for. Ids are never reused.
    if (c.nextId == std::numeric_limits<std::int32_t>::max()) {
        throw InvalidOperationException("The PDF worker has opened as many documents as it can.");
    }
    const std::int32_t id = c.nextId++;
    c.documents.emplace(id, std::move(document));

    c.writer.WriteByte(PdfWorkerHost::StatusOk);
    c.writer.WriteInt32(id);
    c.writer.WriteInt32(static_cast<std::int32_t>(sizes.size()));
    for (const PdfPageSize& size : sizes) {
        c.writer.WriteFloat64(size.Width);
        c.writer.WriteFloat64(size.Height);
    }
    for (const std::string* text :
         {&info.Title, &info.Author, &info.Subject, &info.Keywords, &info.Creator, &info.Producer,
          &info.CreationDate, &info.ModificationDate, &info.Version}) {
        c.writer.WriteText(*text);
    }
    c.writer.WriteBool(info.IsEncrypted);
    c.writer.WriteBool(info.CanPrint);
    c.writer.WriteBool(info.CanCopy);
    c.writer.WriteBool(info.CanModify);
    c.writer.WriteInt32(info.SignatureCount);
    c.writer.WriteBool(info.HasForm);
}

// A buffer above this size (a very large render) is given back at once rather than kept for the next page.
constexpr std::size_t kKeptPixels = std::size_t{64} << 20;

void Render(Context& c) {
    const auto [id, page, width, height, turns] = ReadRequest([&] {
        const std::int32_t id = c.reader.ReadInt32();
        const std::int32_t page = c.reader.ReadInt32();
        const std::int32_t width = c.reader.ReadInt32();
        const std::int32_t height = c.reader.ReadInt32();
        return std::tuple{id, page, width, height, c.reader.ReadInt32()};
    });
    PdfDocument& document = c.Lookup(id);
    const auto reply = [&](std::span<const std::uint8_t> pixels) {
        const std::int32_t length = PdfWireWriter::BlobLength(pixels.size());
        c.writer.WriteByte(PdfWorkerHost::StatusOk);
        c.writer.WriteInt32(length);
        c.writer.WriteRaw(pixels.data(), pixels.size());
    };
    if (width <= 0 || height <= 0 || std::int64_t{width} * height > PdfDocument::MaxRenderPixels) {
        // The engine refuses the size with its own error, before any buffer grows for it.
        reply(document.RenderBgra(page, width, height, turns));
        return;
    }
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    if (c.pixels.size() != size) {
        // Emptied first, so that growing does not copy the last page's pixels.
        c.pixels.clear();
        c.pixels.resize(size);
    }
    document.RenderBgra(page, width, height, turns, c.pixels);
    reply(c.pixels);
    if (size > kKeptPixels) {
        c.pixels.clear();
        c.pixels.shrink_to_fit();
    }
}

std::pair<std::int32_t, std::int32_t> ReadIdAndPage(Context& c) {
    return ReadRequest([&] {
        const std::int32_t id = c.reader.ReadInt32();
        return std::pair{id, c.reader.ReadInt32()};
    });
}

void Text(Context& c) {
    const auto [id, page] = ReadIdAndPage(c);
    const std::string text = c.Lookup(id).GetPageText(page);
    c.writer.WriteByte(PdfWorkerHost::StatusOk);
    c.writer.WriteText(text);
}

void Search(Context& c) {
    auto [id, query, matchCase] = ReadRequest([&] {
        const std::int32_t id = c.reader.ReadInt32();
        std::string query = c.reader.ReadText();
        return std::tuple{id, std::move(query), c.reader.ReadBool()};
    });
    const PdfSearchResult result = c.Lookup(id).Search(query, matchCase);
    c.writer.WriteByte(PdfWorkerHost::StatusOk);
    c.writer.WriteBool(result.Truncated);
    c.writer.WriteInt32(static_cast<std::int32_t>(result.Hits.size()));
    for (const PdfSearchHit& hit : result.Hits) {
        c.writer.WriteInt32(hit.Page);
        c.writer.WriteInt32(static_cast<std::int32_t>(hit.Rects.size()));
        for (const PdfRect& rect : hit.Rects) {
            c.writer.WriteFloat64(rect.Left);
            c.writer.WriteFloat64(rect.Bottom);
            c.writer.WriteFloat64(rect.Right);
            c.writer.WriteFloat64(rect.Top);
        }
    }
}

void Close(Context& c) {
    const std::int32_t id = ReadRequest([&] { return c.reader.ReadInt32(); });
    const auto found = c.documents.find(id);
    if (found != c.documents.end()) {
        std::unique_ptr<PdfDocument> document = std::move(found->second);
        c.documents.erase(found);
        document->Dispose();
    }
    c.writer.WriteByte(PdfWorkerHost::StatusOk);
}

void Outline(Context& c) {
    const std::int32_t id = ReadRequest([&] { return c.reader.ReadInt32(); });
    const std::vector<PdfOutlineItem> items = c.Lookup(id).GetOutline();
    c.writer.WriteByte(PdfWorkerHost::StatusOk);
    PdfWorkerHost::WriteOutline(c.writer, items);
}

void PageText(Context& c) {
    const auto [id, page] = ReadIdAndPage(c);
    const PdfPageText text = c.Lookup(id).GetPageCharacters(page);
    c.writer.WriteByte(PdfWorkerHost::StatusOk);
    c.writer.WriteText(text.Text);
    c.writer.WriteInt32(static_cast<std::int32_t>(text.Boxes.size()));
    // Encoded together and written once: a page has thousands of boxes, and four small writes each cost more
    // than the encoding.
    std::vector<std::uint8_t> boxes(text.Boxes.size() * 16);
    std::uint8_t* at = boxes.data();
    for (const PdfRect& box : text.Boxes) {
        for (const double edge : {box.Left, box.Bottom, box.Right, box.Top}) {
            PdfWireWriter::EncodeFloat32(static_cast<float>(edge), at);
            at += 4;
        }
    }
    c.writer.WriteRaw(boxes.data(), boxes.size());
}

// A made document goes back as its page count and its bytes; its length is checked before the status byte, so
// a file too large for the wire is an error reply, not a half-written one.
void WriteDocumentReply(Context& c, std::int32_t pages, const std::string& bytes) {
    const std::int32_t length = PdfWireWriter::BlobLength(bytes.size());
    c.writer.WriteByte(PdfWorkerHost::StatusOk);
    c.writer.WriteInt32(pages);
    c.writer.WriteInt32(length);
    c.writer.Flush();
    c.writer.WriteRaw(bytes.data(), bytes.size());
}

void Compose(Context& c) {
    struct Request {
        std::vector<std::int32_t> sources;
        std::vector<PdfPagePlan> plan;
        PdfEditList edits;
    };
    Request request = ReadRequest([&] {
        Request r;
        const std::int32_t sources = PdfEditWire::Count(c.reader, PdfWorkerHost::MaxComposeSources);
        r.sources.reserve(static_cast<std::size_t>(sources));
        for (std::int32_t i = 0; i < sources; ++i) r.sources.push_back(c.reader.ReadInt32());
        const std::int32_t entries = PdfEditWire::Count(c.reader, PdfDocument::MaxComposedPages);
        r.plan.reserve(static_cast<std::size_t>(entries));
        for (std::int32_t i = 0; i < entries; ++i) {
            PdfPagePlan entry;
            entry.Source = c.reader.ReadInt32();
            entry.Page = c.reader.ReadInt32();
            entry.QuarterTurns = c.reader.ReadInt32();
            entry.BlankWidth = c.reader.ReadFloat64();
            entry.BlankHeight = c.reader.ReadFloat64();
            r.plan.push_back(entry);
        }
        r.edits = PdfEditWire::Read(c.reader);
        return r;
    });

    std::vector<PdfDocument*> sources;
    sources.reserve(request.sources.size());
    for (const std::int32_t id : request.sources) sources.push_back(&c.Lookup(id));
    const PdfComposed composed = PdfComposer::Compose(sources, request.plan, request.edits);
    WriteDocumentReply(c, composed.Pages, composed.Bytes);
}

void Create(Context& c) {
    const PdfCreateRequest request = ReadRequest([&] { return PdfEditWire::ReadCreate(c.reader); });
    StringOutputStream file;
    const std::int32_t pages = PdfCreator::Create(request, file);
    const std::string& bytes = file.Bytes();
    WriteDocumentReply(c, pages, bytes);
}

void Marks(Context& c) {
    const auto [id, page] = ReadIdAndPage(c);
    std::vector<std::string> marks;
    for (const PdfMark& mark : c.Lookup(id).GetMarks(page)) marks.push_back(mark.ToJson());
    c.writer.WriteByte(PdfWorkerHost::StatusOk);
    c.writer.WriteInt32(static_cast<std::int32_t>(marks.size()));
    for (const std::string& mark : marks) c.writer.WriteText(mark);
}

void Geometry(Context& c) {
    const auto [id, page] = ReadIdAndPage(c);
    const PdfPageGeometry geometry = c.Lookup(id).GetPageGeometry(page);
    c.writer.WriteByte(PdfWorkerHost::StatusOk);
    c.writer.WriteInt32(geometry.Turns);
    c.writer.WriteFloat64(geometry.Left);
    c.writer.WriteFloat64(geometry.Bottom);
    c.writer.WriteFloat64(geometry.Width);
    c.writer.WriteFloat64(geometry.Height);
}

void Fields(Context& c) {
    const auto [id, page] = ReadIdAndPage(c);
    const std::optional<std::int32_t> which = page >= 0 ? std::optional(page) : std::nullopt;
    const std::string json = PdfFormJson::Write(c.Lookup(id).GetFormFields(which));
    c.writer.WriteByte(PdfWorkerHost::StatusOk);
    c.writer.WriteText(json);
}

void Protect(Context& c) {
    struct Request {
        std::string source, password, output;
        PdfProtection protection;
    };
    Request r = ReadRequest([&] {
        Request q;
        q.source = c.reader.ReadText();
        q.password = c.reader.ReadText();
        q.output = c.reader.ReadText();
        q.protection.UserPassword = c.reader.ReadText();
        q.protection.OwnerPassword = c.reader.ReadText();
        q.protection.Print = static_cast<PdfPrintPermission>(std::clamp(c.reader.ReadInt32(), 0, 2));
        q.protection.AllowCopy = c.reader.ReadBool();
        q.protection.AllowEdit = c.reader.ReadBool();
        q.protection.AllowComments = c.reader.ReadBool();
        q.protection.AllowForms = c.reader.ReadBool();
        q.protection.AllowAssemble = c.reader.ReadBool();
        return q;
    });
    const auto password = PasswordOrNone(std::move(r.password));
    // The protected copy opens with its open password, or without one when it has none.
    PdfOutputCheck::WriteChecked(r.source, password, r.output, PasswordOrNone(r.protection.UserPassword),
                                 [&](const std::filesystem::path& work) {
                                     PdfSecurity::Protect(r.source, password, work, r.protection);
                                 });
    c.writer.WriteByte(PdfWorkerHost::StatusOk);
}

void Unprotect(Context& c) {
    auto [source, password, output] = ReadRequest([&] {
        std::string source = c.reader.ReadText();
        std::string password = c.reader.ReadText();
        return std::tuple{std::move(source), std::move(password), c.reader.ReadText()};
    });
    // An empty password stays a password here: removing protection always names one.
    PdfSecurity::RemoveProtection(source, password, output);
    c.writer.WriteByte(PdfWorkerHost::StatusOk);
}

void Compress(Context& c) {
    struct Request {
        std::string source, password, output;
        std::int32_t level = 0;
        bool removeMetadata = false;
    };
    Request r = ReadRequest([&] {
        Request q;
        q.source = c.reader.ReadText();
        q.password = c.reader.ReadText();
        q.output = c.reader.ReadText();
        q.level = std::clamp(c.reader.ReadInt32(), 0, 3);
        q.removeMetadata = c.reader.ReadBool();
        return q;
    });
    const auto given = PasswordOrNone(std::move(r.password));
    std::int64_t size = 0;
    PdfOutputCheck::WriteChecked(r.source, given, r.output, given, [&](const std::filesystem::path& work) {
        size = PdfSecurity::Compress(r.source, given, work, r.level, r.removeMetadata);
    });
    c.writer.WriteByte(PdfWorkerHost::StatusOk);
    c.writer.WriteInt64(size);
}

void ExportImages(Context& c) {
    struct Request {
        std::int32_t id = 0;
        PdfImageExportRequest export_;
        std::string folder;
        std::string stem;
    };
    Request r = ReadRequest([&] {
        Request q;
        q.id = c.reader.ReadInt32();
        const std::int32_t pages = std::clamp(c.reader.ReadInt32(), 0, PdfWorkerHost::MaxExportPages);
        q.export_.Pages.reserve(static_cast<std::size_t>(pages));
        for (std::int32_t i = 0; i < pages; ++i) q.export_.Pages.push_back(c.reader.ReadInt32());
        q.export_.Format = static_cast<PdfImageFormat>(std::clamp(c.reader.ReadInt32(), 0, 3));
        q.export_.Dpi = c.reader.ReadFloat64();
        q.export_.Quality = c.reader.ReadInt32();
        q.folder = c.reader.ReadText();
        q.stem = c.reader.ReadText();
        return q;
    });
    const std::vector<std::string> paths =
        PdfImageExport::Export(c.Lookup(r.id), r.export_, r.folder, r.stem);
    c.writer.WriteByte(PdfWorkerHost::StatusOk);
    c.writer.WriteInt32(static_cast<std::int32_t>(paths.size()));
    for (const std::string& path : paths) c.writer.WriteText(path);
}

void Tool(Context& c) {
    auto [handle, name, arguments] = ReadRequest([&] {
        const std::int32_t handle = c.reader.ReadInt32();
        std::string name = c.reader.ReadText();
        return std::tuple{handle, std::move(name), c.reader.ReadText()};
    });
    PdfDocument* document = handle == 0 ? nullptr : &c.Lookup(handle);
    const std::string result = PdfTools::Run(document, name, arguments);
    c.writer.WriteByte(PdfWorkerHost::StatusOk);
    c.writer.WriteText(result);
}

void Serve(std::uint8_t opcode, Context& c) {
    switch (opcode) {
        case PdfWorkerHost::OpOpen:
            return Open(c);
        case PdfWorkerHost::OpRender:
            return Render(c);
        case PdfWorkerHost::OpText:
            return Text(c);
        case PdfWorkerHost::OpSearch:
            return Search(c);
        case PdfWorkerHost::OpClose:
            return Close(c);
        case PdfWorkerHost::OpOutline:
            return Outline(c);
        case PdfWorkerHost::OpPageText:
            return PageText(c);
        case PdfWorkerHost::OpCompose:
            return Compose(c);
        case PdfWorkerHost::OpCreate:
            return Create(c);
        case PdfWorkerHost::OpMarks:
            return Marks(c);
        case PdfWorkerHost::OpGeometry:
            return Geometry(c);
        case PdfWorkerHost::OpFields:
            return Fields(c);
        case PdfWorkerHost::OpProtect:
            return Protect(c);
        case PdfWorkerHost::OpUnprotect:
            return Unprotect(c);
        case PdfWorkerHost::OpCompress:
            return Compress(c);
        case PdfWorkerHost::OpExportImages:
            return ExportImages(c);
        case PdfWorkerHost::OpTool:
            return Tool(c);
        default:
            throw InvalidOperationException("Unknown worker request " + std::to_string(opcode) + ".");
    }
}

// The code an answerable failure is sent with; none for a failure that ends the worker. Once a request has
// been read whole, every failure of our own kinds leaves the streams in step and is answered: the engine's
// with its code, the rest (arguments, unknown ids and opcodes, damaged or misformatted data, a file that
// could not be written) with code 0. Only what leaves the process in doubt ends it: memory exhaustion and
// failures of no known kind.
std::optional<PdfError> AnsweredCode(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const PdfException& e) {
        return e.Error();
    } catch (const VantleException&) {
        return PdfError::Unknown;
    } catch (...) {
        return std::nullopt;
    }
}

void CloseAll(DocumentTable& documents) noexcept {
    for (auto& [id, document] : documents) {
        try {
            document->Dispose();
        } catch (...) {
            // Ending anyway; a document that fails to close has nothing left to lose.
        }
    }
    documents.clear();
}

}  // namespace

int PdfWorkerHost::Run(InputStream* input, OutputStream* output) {
    if (input == nullptr) throw ArgumentNullException("input");
    if (output == nullptr) throw ArgumentNullException("output");
    ReplyStream reply(*output);
    PdfWireReader reader(*input);
    PdfWireWriter writer(reply);
    DocumentTable documents;
    std::int32_t nextId = 1;
    std::vector<std::uint8_t> pixels;
    Context context{reader, writer, documents, nextId, pixels};

    const auto end = [&] {
        CloseAll(documents);
        try {
            writer.Flush();
        } catch (...) {
            // The reader has gone; there is nobody left to tell.
        }
    };
    try {
        for (;;) {
            const std::optional<std::uint8_t> opcode = reader.TryReadByte();
            if (!opcode || *opcode == OpExitAbruptly) break;
            reply.NextReply();
            try {
                Serve(*opcode, context);
            } catch (const RefusedRequest& refused) {
                writer.WriteError(PdfError::Unknown, refused.message);
                std::rethrow_exception(refused.failure);
            } catch (const BrokenRequest& broken) {
                std::rethrow_exception(broken.failure);
            } catch (...) {
                const std::exception_ptr failure = std::current_exception();
                const std::optional<PdfError> code = reply.Started() ? std::nullopt : AnsweredCode(failure);
                if (!code) throw;
                std::string message;
                try {
                    std::rethrow_exception(failure);
                } catch (const std::exception& e) {
                    message = e.what();
                }
                writer.WriteError(*code, message);
                continue;
            }
            writer.Flush();
        }
    } catch (...) {
        end();
        throw;
    }
    end();
    return 0;
}

int PdfWorkerHost::RunOnStandardStreams() {
    // A main process that has gone makes the next write fail with EPIPE, which ends the loop like any broken
    // stream, instead of killing the worker by a signal.
    ::signal(SIGPIPE, SIG_IGN);
    UniqueFd replies(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3));
    if (!replies) ThrowSystemError(errno, "Could not keep the reply stream");
    if (::dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
        ThrowSystemError(errno, "Could not redirect standard output");
    // Whoever started the worker may not have widened the pipes; a pipe may be given either end.
    WidenPipe(STDIN_FILENO);
    WidenPipe(replies.Get());
    PdfPipeInputStream input(STDIN_FILENO);
    PdfPipeOutputStream output(replies.Get());
    return Run(&input, &output);
}

void PdfWorkerHost::WriteOutline(PdfWireWriter& writer, const std::vector<PdfOutlineItem>& items) {
    writer.WriteInt32(static_cast<std::int32_t>(items.size()));
    for (const PdfOutlineItem& item : items) {
        writer.WriteText(item.Title);
        writer.WriteInt32(item.PageIndex);
        WriteOutline(writer, item.Children);
    }
}

}  // namespace vantle::pdfengine
