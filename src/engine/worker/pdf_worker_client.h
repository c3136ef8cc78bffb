// The main process's side of the worker protocol: one client drives one worker process, starting it on first
// use, sending one request at a time through a first-come-first-served gate, and starting a new worker for
// the next request after the old one died (documents are reopened there as they are used again).
//
// Every call blocks its thread. Its stop token cancels only the wait for the gate: a request that has been
// sent runs to its end, so a search replaced by a newer one costs no restart. Giving up for good is a
// separate, explicit step (a document closed while its request runs, the client disposed): a request
// abandoned that way and still running after a short grace gets its worker killed, so a file on which the
// library loops cannot hold every other caller of the client for good.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "common/byte_stream.h"
#include "common/errors.h"
#include "engine/creation/pdf_create_request.h"
#include "engine/operations/pdf_security.h"
#include "engine/pdf_page_plan.h"
#include "engine/worker/pdf_edit_wire.h"
#include "engine/worker/pdf_worker_wire.h"

namespace vantle::pdfengine {

class RemotePdfDocument;

// The worker could not be started or stopped in the middle of a request.
class PdfWorkerException : public IOException {
public:
    static constexpr std::string_view NotStarted = "The PDF worker could not be started.";
    static constexpr std::string_view Stopped = "The PDF worker stopped unexpectedly.";
    using IOException::IOException;
};

// Ends a worker and releases what its starter made.
class PdfWorkerLifetime {
public:
    virtual ~PdfWorkerLifetime() = default;
    // The orderly end: the worker's input is closed and it is given a moment to leave.
    virtual void Dispose() = 0;
    // Ends the worker now, from any thread, while another thread may be blocked on its streams; those then
    // see the end of their stream. Calling it after Dispose does nothing.
    virtual void Kill() = 0;
    // The worker's process id, or 0 when it runs inside this process.
    virtual std::int32_t ProcessId() const { return 0; }
};

struct PdfWorkerConnection {
    std::shared_ptr<OutputStream> ToWorker;
    std::shared_ptr<InputStream> FromWorker;
    std::shared_ptr<PdfWorkerLifetime> Lifetime;  // may be null

    bool operator==(const PdfWorkerConnection&) const = default;
};

using PdfWorkerStarter = std::function<PdfWorkerConnection()>;

// A first-come-first-served gate with one slot. Waiting can be cancelled until the slot is granted; a waiter
// that is granted the slot and cancelled at the same moment holds it.
class PdfWorkerGate {
public:
    // Blocks until the caller holds the gate; OperationCanceledException when stop comes first.
    void Enter(std::stop_token stop);
    struct Waiter {
        bool granted = false;
        std::function<void()> onGranted;
    };
    using Ticket = std::shared_ptr<Waiter>;
    // For callers that must not block: granted runs once the caller holds the gate, at once on this thread
    // when it is free, else on the thread that frees it.
    Ticket Queue(std::function<void()> granted);
    // Takes a ticket back before it was granted: true when it was still waiting (granted will not run).
    bool Withdraw(const Ticket& ticket);
    void Leave();

private:
    std::mutex mutex_;
    std::condition_variable_any changed_;
    bool held_ = false;
    std::list<std::shared_ptr<Waiter>> queue_;
};

class PdfWorkerClient : public std::enable_shared_from_this<PdfWorkerClient> {
public:
    // How long an abandoned request, and the worker of a disposed client, may still run before it is killed.
    static constexpr std::chrono::milliseconds Grace{2000};

    // ArgumentNullException naming "start" for an empty starter. Starts nothing.
    static std::shared_ptr<PdfWorkerClient> Create(PdfWorkerStarter start);
    // Disposes.
    ~PdfWorkerClient();
    PdfWorkerClient(const PdfWorkerClient&) = delete;
    PdfWorkerClient& operator=(const PdfWorkerClient&) = delete;

    // Starts the program with these arguments followed by "--pdf-worker", without a shell; its error stream
    // is read and discarded in the background. A program that cannot be started is the process layer's
    // failure.
    static PdfWorkerStarter ProcessStarter(std::string executable, std::vector<std::string> arguments = {});
    // Runs a worker on a thread of this process, joined by two pipes (tests and tools).
    static PdfWorkerStarter InProcessStarter();

    // How many workers this client has started.
    std::int32_t Generation() const;

    // Called (on the requesting thread, with the gate held: it must not wait for a request of this client)
    // each time a worker replaces one that was dropped. The id removes the handler.
    std::uint64_t SubscribeWorkerRestarted(std::function<void()> handler);
    void UnsubscribeWorkerRestarted(std::uint64_t id);

    std::shared_ptr<RemotePdfDocument> Open(const std::string& path,
                                            const std::optional<std::string>& password,
                                            std::stop_token stop = {});
    // The page count; the file is written to output. A failing output is PdfException WriteFailed after the
    // whole reply has been read.
    std::int32_t Compose(std::span<const std::shared_ptr<RemotePdfDocument>> sources,
                         std::span<const PdfPagePlan> plan, const PdfEditList& edits, OutputStream* output,
                         std::stop_token stop = {});
    std::int32_t Create(const PdfCreateRequest& request, OutputStream* output, std::stop_token stop = {});
    void Protect(const RemotePdfDocument* source, const std::string& outputPath,
                 const PdfProtection* protection, std::stop_token stop = {});
    // An empty password sends the one the source was opened with.
    void RemoveProtection(const RemotePdfDocument* source, const std::string& password,
                          const std::string& outputPath, std::stop_token stop = {});
    std::int64_t Compress(const RemotePdfDocument* source, const std::string& outputPath,
                          PdfCompression level, bool removeMetadata, std::stop_token stop = {});
    // A named tool with no document: the arguments and the result as JSON text. A result that is the JSON
    // null is InvalidDataException.
    std::string RunTool(const std::string& name, const std::string& argumentsJson, std::stop_token stop = {});
    // Asks the worker to end without a reply; always fails with PdfWorkerException.
    void SimulateCrash();

    // Waits for the request in progress (killing its worker when it still runs after the grace), then ends
    // the worker. Later requests fail with ObjectDisposedException. A second call does nothing more.
    void Dispose();

    // What the document calls and the app's coroutines build on.
    using WriteAction = std::function<void(PdfWireWriter& writer, std::int32_t workerId)>;
    using ReadAction = std::function<void(PdfWireReader& reader)>;
    // One request with the gate held: the worker started, the document (when given) open in it, then the
    // request written whole and its reply read. Either action may be empty: then only the open happens.
    void Request(RemotePdfDocument* document, const WriteAction& write, const ReadAction& read,
                 std::stop_token stop);
    // The same for a caller that already holds the gate (the app's coroutines queue for it without blocking).
    void RequestHeld(RemotePdfDocument* document, const WriteAction& write, const ReadAction& read);
    PdfWorkerGate& Gate() { return gate_; }

    // For a caller that took the gate without blocking (a coroutine queued for it) and now runs calls on a
    // pool thread: the calls made on this thread in the scope pass the gate without queueing again, and the
    // gate is left when the scope ends.
    class HeldGate {
    public:
        explicit HeldGate(PdfWorkerClient& client);
        ~HeldGate();
        HeldGate(const HeldGate&) = delete;
        HeldGate& operator=(const HeldGate&) = delete;

    private:
        PdfWorkerClient& client_;
        const PdfWorkerClient* previous_;
    };

    // Gives up for good on the request in progress when it is for this document: after the grace, a request
    // still running has its worker killed and fails as cancelled. Returns at once when no request of the
    // document is running.
    void Abandon(const RemotePdfDocument* document);

    // Closes the document in the current worker when it is open there; sends nothing (and starts no worker)
    // when it is not.
    void CloseDocument(RemotePdfDocument& document);

    // Reads a compose or create reply: the page count and the file, copied to output in pieces.
    static std::int32_t ReadDocument(PdfWireReader& reader, OutputStream* output);

private:
    explicit PdfWorkerClient(PdfWorkerStarter start);

    // A request that names its source document by path (protect, unprotect, compress).
    void RequestFromPath(const RemotePdfDocument* source, const WriteAction& write, const ReadAction& read,
                         std::stop_token stop);
    void EnsureWorker();
    std::int32_t EnsureOpen(RemotePdfDocument& document);
    void Exchange(const WriteAction& write, std::int32_t workerId, const ReadAction& read);
    void DropWorker() noexcept;
    // Enters the gate, marks the request in progress, runs body, leaves.
    void Admit(std::stop_token stop, const RemotePdfDocument* document, const std::function<void()>& body);
    void RunHeld(const RemotePdfDocument* document, const std::function<void()>& body);
    void ThrowIfDisposed() const;
    // Waits up to the grace for the request in progress to end; kills the worker when it has not.
    void GiveUpOnRunning(std::unique_lock<std::mutex>& lock);

    PdfWorkerStarter start_;
    PdfWorkerGate gate_;

    // Touched only with the gate held.
    std::optional<PdfWorkerConnection> connection_;
    std::unique_ptr<PdfWireReader> reader_;
    std::unique_ptr<PdfWireWriter> writer_;

    // Shared with the threads that abandon, dispose or read the generation.
    mutable std::mutex state_;
    std::condition_variable requestEnded_;
    bool disposed_ = false;
    std::int32_t generation_ = 0;
    std::shared_ptr<PdfWorkerLifetime> running_;  // the lifetime of the current worker
    bool busy_ = false;
    const RemotePdfDocument* busyDocument_ = nullptr;
    bool abandoned_ = false;
    std::uint64_t nextHandler_ = 1;
    std::map<std::uint64_t, std::function<void()>> restartedHandlers_;
};

}  // namespace vantle::pdfengine
