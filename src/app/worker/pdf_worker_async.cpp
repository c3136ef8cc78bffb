/*
 * Turns the blocking calls of the worker client and its documents into coroutines. GateAwaiter
 * does the waiting: it queues at the client's gate, and whichever comes first, the grant or a stop
 * request, resumes the coroutine once on its own thread. The calls that follow pack their
 * arguments into a closure and give it to WithWorkerAsync, which awaits the gate and then runs the
 * closure on the pool. The two DisposeAsync overloads go straight to the pool without awaiting the
 * gate. Compose and create also pass the stop token to the atomic file writer.
 */
#include "app/worker/pdf_worker_async.h"

#include <QMetaObject>
#include <QObject>
#include <atomic>
#include <coroutine>
#include <functional>

#include "common/errors.h"
#include "core/filesystem/atomic_file_writer.h"

namespace vantle::pdfvantle {

namespace {

using pdfengine::PdfWorkerGate;

// Queues for the gate and suspends; resumed through the event loop of the coroutine's own thread, whichever
// thread granted the gate or asked to stop.
class GateAwaiter {
public:
    // Keeps only a reference to the gate, so the client that owns it has to outlive the wait.
    GateAwaiter(PdfWorkerGate& gate, std::stop_token stop) : gate_(gate), stop_(std::move(stop)) {}

    // Suspends even when the gate is free, so a grant takes the same path through the event loop
    // as one that comes later.
    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle) {
        // Shared with the grant and stop callbacks, because either of them may still hold the
        // state after the coroutine has moved on.
        state_ = std::make_shared<State>();
        state_->context = new QObject();  // belongs to this thread
        const auto resume = [state = state_, handle](bool cancelled) {
            // Grant and stop may arrive together from different threads; the exchange lets the
            // first one through and turns the second away, so the handle is resumed only once.
            if (state->done.exchange(true)) return;
            // Written before the call is posted, so await_resume, which runs after that call is
            // delivered, sees the final value.
            state->cancelled = cancelled;
            // Queued even when this already is the right thread: the coroutine can't go on, and
            // destroy this awaiter, while await_suspend is still using it. The waiting thread must
            // run an event loop, or the call is not delivered.
            QMetaObject::invokeMethod(
                state->context,
                [state, handle] {
                    // Deletion is deferred because this lambda is itself being run through the
                    // context object; it is requested first because resume may run the coroutine a
                    // long way before it returns.
                    state->context->deleteLater();
                    handle.resume();
                },
                Qt::QueuedConnection);
        };
        // A stop that came earlier never joins the queue; ticket and onStop stay empty, and
        // resetting them later does nothing.
        if (stop_.stop_requested()) {
            resume(true);
            return;
        }
        // The ticket has to be stored before the stop callback is registered, since that callback
        // reads it.
        state_->ticket = gate_.Queue([resume] { resume(false); });
        // If stop was requested after the check above, constructing the stop_callback runs it
        // right here, which is fine because resume only posts. The callback is stored in the state
        // and also holds the state, a cycle that await_resume breaks.
        state_->onStop.emplace(stop_, [&gate = gate_, state = state_, resume] {
            // When Withdraw returns false, this path does nothing and leaves the resumption to the
            // grant callback.
            if (gate.Withdraw(state->ticket)) resume(true);
        });
    }

    void await_resume() {
        // Goes first: destroying a stop_callback waits for a run in progress on another thread, so
        // the ticket isn't cleared while Withdraw is reading it.
        state_->onStop.reset();
        // The ticket holds the gate's waiter, whose callback holds this state: let go of it, or neither is freed.
        state_->ticket.reset();
        // Comes after both resets, so a cancelled wait releases the same things as a granted one.
        // A normal return means the gate is held.
        if (state_->cancelled) throw OperationCanceledException();
    }

private:
    // What the awaiter and its two callbacks share for one wait.
    struct State {
        QObject* context = nullptr;
        std::atomic<bool> done{false};
        bool cancelled = false;
        PdfWorkerGate::Ticket ticket;
        // Optional so that it can be built in place once the ticket exists; a stop_callback can be
        // neither copied nor moved.
        std::optional<std::stop_callback<std::function<void()>>> onStop;
    };

    PdfWorkerGate& gate_;
    std::stop_token stop_;
    std::shared_ptr<State> state_;
};

}  // namespace

// The client is taken by value and so lives in the coroutine frame, which keeps the gate behind
// the awaiter's reference alive for the whole wait.
QCoro::Task<void> EnterWorkerGateAsync(std::shared_ptr<PdfWorkerClient> client, std::stop_token stop) {
    co_await GateAwaiter(client->Gate(), std::move(stop));
}

QCoro::Task<std::shared_ptr<RemotePdfDocument>> OpenAsync(std::shared_ptr<PdfWorkerClient> client,
                                                          std::string path,
                                                          std::optional<std::string> password,
                                                          std::stop_token stop) {
    // The closure runs later on a pool thread, so it owns path and password; client is copied, not
    // moved, because it is needed again for WithWorkerAsync.
    auto work = [client, path = std::move(path), password = std::move(password)] {
        return client->Open(path, password);
    };
    co_return co_await WithWorkerAsync(client, std::move(stop), std::move(work));
}

QCoro::Task<std::vector<std::uint8_t>> RenderAsync(std::shared_ptr<RemotePdfDocument> document,
                                                   std::int32_t page, std::int32_t width, std::int32_t height,
                                                   std::int32_t quarterTurns, std::stop_token stop) {
    // Holding the document keeps it alive until the pool call ends, even if the caller lets go of
    // it meanwhile. The gate is that of the document's client, so requests for documents sharing a
    // client queue at the same gate.
    auto work = [document, page, width, height, quarterTurns] {
        return document->Render(page, width, height, quarterTurns);
    };
    co_return co_await WithWorkerAsync(document->Client(), std::move(stop), std::move(work));
}

QCoro::Task<std::string> GetTextAsync(std::shared_ptr<RemotePdfDocument> document, std::int32_t page,
                                      std::stop_token stop) {
    auto work = [document, page] { return document->GetText(page); };
    co_return co_await WithWorkerAsync(document->Client(), std::move(stop), std::move(work));
}

QCoro::Task<pdfengine::PdfSearchResult> SearchAsync(std::shared_ptr<RemotePdfDocument> document,
                                                    std::string query, bool matchCase, std::stop_token stop) {
    auto work = [document, query = std::move(query), matchCase] {
        return document->Search(query, matchCase);
    };
    co_return co_await WithWorkerAsync(document->Client(), std::move(stop), std::move(work));
}

QCoro::Task<pdfengine::PdfPageText> GetPageCharactersAsync(std::shared_ptr<RemotePdfDocument> document,
                                                           std::int32_t page, std::stop_token stop) {
    auto work = [document, page] { return document->GetPageCharacters(page); };
    co_return co_await WithWorkerAsync(document->Client(), std::move(stop), std::move(work));
}

QCoro::Task<std::vector<pdfengine::PdfOutlineItem>> GetOutlineAsync(
    std::shared_ptr<RemotePdfDocument> document, std::stop_token stop) {
    auto work = [document] { return document->GetOutline(); };
    co_return co_await WithWorkerAsync(document->Client(), std::move(stop), std::move(work));
}

QCoro::Task<pdfengine::PdfPageGeometry> GetPageGeometryAsync(std::shared_ptr<RemotePdfDocument> document,
                                                             std::int32_t page, std::stop_token stop) {
    auto work = [document, page] { return document->GetPageGeometry(page); };
    co_return co_await WithWorkerAsync(document->Client(), std::move(stop), std::move(work));
}

QCoro::Task<std::vector<pdfengine::PdfMark>> GetMarksAsync(std::shared_ptr<RemotePdfDocument> document,
                                                           std::int32_t page, std::stop_token stop) {
    auto work = [document, page] { return document->GetMarks(page); };
    co_return co_await WithWorkerAsync(document->Client(), std::move(stop), std::move(work));
}

QCoro::Task<std::int32_t> ComposeAsync(std::shared_ptr<PdfWorkerClient> client,
                                       std::vector<std::shared_ptr<RemotePdfDocument>> sources,
                                       std::vector<pdfengine::PdfPagePlan> plan, pdfengine::PdfEditList edits,
                                       std::filesystem::path target, bool overwrite, std::stop_token stop) {
    // stop is copied into the closure before it is moved into WithWorkerAsync below: one token
    // covers the wait for the gate, the other goes to the writer once the gate is held.
    auto work = [client, sources = std::move(sources), plan = std::move(plan), edits = std::move(edits),
                 target = std::move(target), overwrite, stop] {
        std::int32_t pages = 0;
        AtomicFileWriter::Write(
            target,
            [&](OutputStream& stream, std::stop_token) {
                // Sets the local by reference; this relies on Write calling back before it
                // returns.
                pages = client->Compose(sources, plan, edits, &stream);
            },
            overwrite, stop);
        return pages;
    };
    co_return co_await WithWorkerAsync(client, std::move(stop), std::move(work));
}

QCoro::Task<std::int32_t> CreateAsync(std::shared_ptr<PdfWorkerClient> client, pdfengine::PdfCreateRequest request,
                                      std::filesystem::path target, bool overwrite, std::stop_token stop) {
    // Built like the compose call, with the token copied for the writer and the page count brought
    // out of the callback through a local.
    auto work = [client, request = std::move(request), target = std::move(target), overwrite, stop] {
        std::int32_t pages = 0;
        AtomicFileWriter::Write(
            target, [&](OutputStream& stream, std::stop_token) { pages = client->Create(request, &stream); },
            overwrite, stop);
        return pages;
    };
    co_return co_await WithWorkerAsync(client, std::move(stop), std::move(work));
}

QCoro::Task<void> DisposeAsync(std::shared_ptr<RemotePdfDocument> document) {
    // Giving up on a running request waits out the grace, which must not happen on the caller's thread.
    return RunOnPool([document = std::move(document)] { document->Dispose(); });
}

QCoro::Task<void> DisposeAsync(std::shared_ptr<PdfWorkerClient> client) {
    // Not a coroutine itself: it returns the pool's task, whose closure holds the client until
    // Dispose has returned.
    return RunOnPool([client = std::move(client)] { client->Dispose(); });
}

QCoro::Task<void> ProtectAsync(std::shared_ptr<RemotePdfDocument> source, std::string outputPath,
                               pdfengine::PdfProtection protection, std::stop_token stop) {
    auto client = source->Client();
    auto work = [client, source, outputPath = std::move(outputPath), protection = std::move(protection)] {
        // Both pointers lead to things the closure owns, its share of the source and its own copy
        // of the protection, so they stay valid for the whole call.
        client->Protect(source.get(), outputPath, &protection);
    };
    co_await WithWorkerAsync(client, std::move(stop), std::move(work));
}

QCoro::Task<void> RemoveProtectionAsync(std::shared_ptr<RemotePdfDocument> source, std::string password,
                                        std::string outputPath, std::stop_token stop) {
    auto client = source->Client();
    auto work = [client, source, password = std::move(password), outputPath = std::move(outputPath)] {
        client->RemoveProtection(source.get(), password, outputPath);
    };
    co_await WithWorkerAsync(client, std::move(stop), std::move(work));
}

QCoro::Task<std::int64_t> CompressAsync(std::shared_ptr<RemotePdfDocument> source, std::string outputPath,
                                        pdfengine::PdfCompression level, bool removeMetadata,
                                        std::stop_token stop) {
    auto client = source->Client();
    auto work = [client, source, outputPath = std::move(outputPath), level, removeMetadata] {
        return client->Compress(source.get(), outputPath, level, removeMetadata);
    };
    co_return co_await WithWorkerAsync(client, std::move(stop), std::move(work));
}

QCoro::Task<std::vector<std::string>> ExportImagesAsync(std::shared_ptr<RemotePdfDocument> document,
                                                        pdfengine::PdfImageExportRequest request,
                                                        std::string folder, std::string stem,
                                                        std::stop_token stop) {
    // The request and both strings are moved in because they are used only on the pool, after this
    // function's caller may have gone on.
    auto work = [document, request = std::move(request), folder = std::move(folder), stem = std::move(stem)] {
        return document->ExportImages(request, folder, stem);
    };
    co_return co_await WithWorkerAsync(document->Client(), std::move(stop), std::move(work));
}

QCoro::Task<std::string> RunToolJsonAsync(std::shared_ptr<PdfWorkerClient> client, std::string name,
                                          std::string argumentsJson, std::stop_token stop) {
    // This overload queues at the gate of the client it is given; the one below takes the gate
    // from the document's client. RunToolAsync picks between them by the type of its target.
    auto work = [client, name = std::move(name), json = std::move(argumentsJson)] {
        return client->RunTool(name, json);
    };
    co_return co_await WithWorkerAsync(client, std::move(stop), std::move(work));
}

QCoro::Task<std::string> RunToolJsonAsync(std::shared_ptr<RemotePdfDocument> document, std::string name,
                                          std::string argumentsJson, std::stop_token stop) {
    auto work = [document, name = std::move(name), json = std::move(argumentsJson)] {
        return document->RunTool(name, json);
    };
    co_return co_await WithWorkerAsync(document->Client(), std::move(stop), std::move(work));
}

QCoro::Task<std::vector<pdfengine::PdfFormField>> GetFormFieldsAsync(std::shared_ptr<RemotePdfDocument> document,
                                                                     std::optional<std::int32_t> page,
                                                                     std::stop_token stop) {
    // An empty page is passed on as it is, leaving the document to treat it as every page.
    auto work = [document, page] { return document->GetFormFields(page); };
    co_return co_await WithWorkerAsync(document->Client(), std::move(stop), std::move(work));
}

}  // namespace vantle::pdfvantle
