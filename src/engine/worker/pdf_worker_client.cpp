/*
 * Sends PDF requests to a worker, in a child process or on a thread of this one, and reads its
 * replies over a pair of pipes. A first-come gate lets one request at a time use the connection;
 * under it a request starts the worker if there is none, opens the document there if needed, then
 * writes its bytes and reads the reply. The gate guards the connection, its reader and its writer,
 * while state_ guards the flags other threads look at, such as busy_ and disposed_. A connection
 * that fails or falls out of step is dropped, and the next request starts a new worker.
 */
#include "engine/worker/pdf_worker_client.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <future>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>

#include "common/process.h"
#include "common/unique_fd.h"
#include "engine/pdf_document.h"
#include "engine/worker/pdf_pipe_streams.h"
#include "engine/worker/pdf_worker_host.h"
#include "engine/worker/remote_pdf_document.h"

namespace vantle::pdfengine {

// ---- Gate ----

void PdfWorkerGate::Enter(std::stop_token stop) {
    // A newcomer takes the gate only when it is free and nobody waits, which keeps the order first
    // come, first served.
    std::unique_lock lock(mutex_);
    if (!held_ && queue_.empty()) {
        held_ = true;
        return;
    }
    auto waiter = std::make_shared<Waiter>();
    queue_.push_back(waiter);
    changed_.wait(lock, stop, [&] { return waiter->granted; });
    // A grant wins over a stop that arrives at the same moment: the gate already belongs to this
    // waiter, and throwing here would leave it held with nobody to call Leave.
    if (waiter->granted) return;
    // Still under the lock, so Leave cannot grant the gate to a waiter that has given up.
    queue_.remove(waiter);
    throw OperationCanceledException();
}

// Asks for the gate without blocking. When it is free, granted runs on this thread before the
// ticket is returned; otherwise it runs later on the thread that calls Leave. Either way the gate
// is then held and must be given back with Leave.
PdfWorkerGate::Ticket PdfWorkerGate::Queue(std::function<void()> granted) {
    auto waiter = std::make_shared<Waiter>();
    {
        std::lock_guard lock(mutex_);
        if (held_ || !queue_.empty()) {
            waiter->onGranted = std::move(granted);
            queue_.push_back(waiter);
            return waiter;
        }
        held_ = true;
        waiter->granted = true;
    }
    // Called outside the lock, because the callback may itself call Leave, which takes the same
    // mutex.
    granted();
    return waiter;
}

// True means the callback will never run. False means the gate was already granted, so the
// callback has run or is about to, and the gate still has to be left.
bool PdfWorkerGate::Withdraw(const Ticket& ticket) {
    std::lock_guard lock(mutex_);
    if (ticket->granted) return false;
    queue_.remove(ticket);
    return true;
}

// Hands the gate straight to the first waiter; held_ stays true meanwhile. If A holds it while B
// and C wait, A's Leave grants B, and a D arriving at that moment queues behind C instead of
// slipping in.
void PdfWorkerGate::Leave() {
    std::shared_ptr<Waiter> next;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) {
            held_ = false;
            return;
        }
        next = queue_.front();
        queue_.pop_front();
        next->granted = true;
    }
    // The waiters in Enter share one condition variable, so all are woken and each checks its own
    // granted flag; waking just one could reach the wrong thread.
    changed_.notify_all();
    // Set only for waiters that came through Queue; those in Enter are woken by the notification
    // instead.
    if (next->onGranted) next->onGranted();
}

namespace {

// ---- Starters ----

class ProcessLifetime final : public PdfWorkerLifetime {
public:
    explicit ProcessLifetime(ChildProcess process) : process_(std::move(process)) {
        // The worker's error stream is read to its end and dropped, so a chatty library never blocks it.
        drain_ = std::thread([fd = process_.ErrorDescriptor()] {
            std::array<char, 4096> buffer;
            for (;;) {
                const ssize_t n = ::read(fd, buffer.data(), buffer.size());
                if (n > 0 || (n < 0 && errno == EINTR)) continue;
                return;
            }
        });
    }
    ~ProcessLifetime() override { Dispose(); }

    ChildProcess& Process() { return process_; }
    std::int32_t ProcessId() const override { return process_.Pid(); }

    // Ends the worker gently first: closing its input tells it to finish, and only if it is still
    // running after Grace is it killed. Wait then collects the killed process. A second call
    // returns at once, so the destructor may follow an explicit call.
    void Dispose() override {
        std::lock_guard lock(mutex_);
        if (disposed_) return;
        disposed_ = true;
        if (!process_.HasExited()) {
            process_.CloseInput();
            if (!process_.WaitFor(PdfWorkerClient::Grace)) {
                process_.Kill();
                process_.Wait();
            }
        }
        // The error stream ends with the process (and with any child that inherited it, which the worker
        // never starts).
        if (drain_.joinable()) drain_.join();
    }

    void Kill() override {
        std::lock_guard lock(mutex_);
        // After Dispose the process has been collected and its number may belong to another one,
        // so no signal is sent any more.
        if (!disposed_) process_.Kill();
    }

private:
    std::mutex mutex_;
    ChildProcess process_;
    std::thread drain_;
    bool disposed_ = false;
};

class ThreadLifetime final : public PdfWorkerLifetime {
public:
    ThreadLifetime(int toWorker, int fromWorker, std::future<void> host)
        : toWorker_(toWorker), fromWorker_(fromWorker), host_(std::move(host)) {}
    ~ThreadLifetime() override { Dispose(); }

    void Dispose() override {
        std::lock_guard lock(mutex_);
        if (disposed_) return;
        disposed_ = true;
        // The worker loop sees the end of its input; a host still busy after five seconds is left to finish
        // on its own (its thread owns its ends of the pipes).
        ::close(toWorker_);
        // The future comes from a packaged_task, so unlike one from std::async its destructor does
        // not wait for the thread. This wait is the only one, and it is bounded.
        if (host_.valid()) host_.wait_for(std::chrono::seconds(5));
        ::close(fromWorker_);
    }

    // A thread cannot be ended from outside; the request runs to its end.
    void Kill() override {}

private:
    std::mutex mutex_;
    int toWorker_;
    int fromWorker_;
    std::future<void> host_;
    bool disposed_ = false;
};

// Pipe streams whose descriptors live elsewhere, kept alive with the connection.
class FdOutput final : public OutputStream {
public:
    explicit FdOutput(int fd) : stream_(fd) {}
    void Write(const void* data, std::size_t size) override { stream_.Write(data, size); }
    using OutputStream::Write;
    void Flush() override { stream_.Flush(); }

private:
    PdfPipeOutputStream stream_;
};

class FdInput final : public InputStream {
public:
    explicit FdInput(int fd) : stream_(fd) {}
    std::size_t Read(void* data, std::size_t size) override { return stream_.Read(data, size); }

private:
    PdfPipeInputStream stream_;
};

// Returns the read end first and the write end second. O_CLOEXEC keeps both ends out of programs
// this process starts; a copy of a write end held there would keep the reader from ever seeing the
// end of the stream.
std::pair<UniqueFd, UniqueFd> MakePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) ThrowSystemError(errno, "Could not create a pipe");
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Tells whether a failure is one an output stream is expected to have, by rethrowing it and
// matching its type. ReadDocument reports these as WriteFailed and lets the others through
// unchanged.
bool IsOutputFailure(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const IOException&) {
        return true;
    } catch (const NotSupportedException&) {
        return true;
    } catch (const ObjectDisposedException&) {
        return true;
    } catch (const UnauthorizedAccessException&) {
        return true;
    } catch (...) {
        return false;
    }
}

const std::string& SourcePassword(const RemotePdfDocument& source) {
    // Static, so that the reference returned for a source without a password stays valid after the
    // call.
    static const std::string none;
    return source.Password() ? *source.Password() : none;
}

}  // namespace

PdfWorkerStarter PdfWorkerClient::ProcessStarter(std::string executable, std::vector<std::string> arguments) {
    return [executable = std::move(executable), arguments = std::move(arguments)] {
        ProcessOptions options;
        // The executable's own path goes first, as a program's argument zero, then the caller's
        // arguments, and the worker's marker argument last.
        options.arguments.push_back(executable);
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        options.arguments.emplace_back(PdfWorkerHost::Argument);
        ChildProcess process = ChildProcess::Start(options, ChildProcess::Pipes{true, true, true});
        if (process.Pid() <= 0) throw PdfWorkerException(std::string(PdfWorkerException::NotStarted));
        auto lifetime = std::make_shared<ProcessLifetime>(std::move(process));
        // The local process was moved into the lifetime, so the descriptors must be taken from the
        // lifetime's copy. The streams only borrow them, which is why the connection carries the
        // lifetime along.
        ChildProcess& child = lifetime->Process();
        WidenPipe(child.InputDescriptor());
        WidenPipe(child.OutputDescriptor());
        return PdfWorkerConnection{std::make_shared<FdOutput>(child.InputDescriptor()),
                                   std::make_shared<FdInput>(child.OutputDescriptor()), lifetime};
    };
}

PdfWorkerStarter PdfWorkerClient::InProcessStarter() {
    // One starter is shared by all callers, but each time it is run it makes its own two pipes and
    // its own host thread.
    static const PdfWorkerStarter starter = [] {
        auto [requestRead, requestWrite] = MakePipe();
        auto [replyRead, replyWrite] = MakePipe();
        WidenPipe(requestWrite.Get());
        WidenPipe(replyRead.Get());
        std::packaged_task<void()> host([in = std::move(requestRead), out = std::move(replyWrite)]() mutable {
            PdfPipeInputStream input(in.Get());
            PdfPipeOutputStream output(out.Get());
            try {
                SigPipeBlock block;
                PdfWorkerHost::Run(&input, &output);
            } catch (...) {
            }
        });
        std::future<void> done = host.get_future();
        std::thread(std::move(host)).detach();
        // From here the lifetime owns these two descriptors and closes them in Dispose; the
        // streams only use their numbers.
        const int toWorker = requestWrite.Release();
        const int fromWorker = replyRead.Release();
        return PdfWorkerConnection{std::make_shared<FdOutput>(toWorker),
                                   std::make_shared<FdInput>(fromWorker),
                                   std::make_shared<ThreadLifetime>(toWorker, fromWorker, std::move(done))};
    };
    return starter;
}

// ---- Client ----

PdfWorkerClient::PdfWorkerClient(PdfWorkerStarter start) : start_(std::move(start)) {}

// Clients are created through a shared_ptr because Open calls shared_from_this, which fails on an
// object that no shared_ptr owns.
std::shared_ptr<PdfWorkerClient> PdfWorkerClient::Create(PdfWorkerStarter start) {
    if (!start) throw ArgumentNullException("start");
    return std::shared_ptr<PdfWorkerClient>(new PdfWorkerClient(std::move(start)));
}

PdfWorkerClient::~PdfWorkerClient() {
    try {
        Dispose();
    } catch (...) {
    }
}

std::int32_t PdfWorkerClient::Generation() const {
    std::lock_guard lock(state_);
    return generation_;
}

std::uint64_t PdfWorkerClient::SubscribeWorkerRestarted(std::function<void()> handler) {
    std::lock_guard lock(state_);
    const std::uint64_t id = nextHandler_++;
    restartedHandlers_.emplace(id, std::move(handler));
    return id;
}

// A restart already under way has copied its handlers, so a handler may still be called once after
// this returns.
void PdfWorkerClient::UnsubscribeWorkerRestarted(std::uint64_t id) {
    std::lock_guard lock(state_);
    restartedHandlers_.erase(id);
}

void PdfWorkerClient::ThrowIfDisposed() const {
    std::lock_guard lock(state_);
    if (disposed_) throw ObjectDisposedException("The PDF worker client has been disposed.");
}

namespace {
// The client whose gate this thread holds through a HeldGate scope.
thread_local const PdfWorkerClient* heldByThisThread = nullptr;
}  // namespace

// Marks the gate as held by this thread but does not enter it: the caller must already hold it.
// The previous mark is kept so that scopes for different clients can nest.
PdfWorkerClient::HeldGate::HeldGate(PdfWorkerClient& client)
    : client_(client), previous_(std::exchange(heldByThisThread, &client)) {}

PdfWorkerClient::HeldGate::~HeldGate() {
    // Put back before Leave, because Leave may run the next waiter's callback on this very thread,
    // and that callback must not find this scope's mark.
    heldByThisThread = previous_;
    client_.gate_.Leave();
}

// Runs the body while holding the gate, entering and leaving it around the call. A thread inside a
// HeldGate scope for this client already has the gate and goes straight on; entering again would
// make it wait for itself. A stop request is heeded only while waiting, not once the body runs.
void PdfWorkerClient::Admit(std::stop_token stop, const RemotePdfDocument* document,
                            const std::function<void()>& body) {
    if (heldByThisThread == this) {
        RunHeld(document, body);
        return;
    }
    gate_.Enter(stop);
    try {
        RunHeld(document, body);
    } catch (...) {
        gate_.Leave();
        throw;
    }
    gate_.Leave();
}

// Publishes which document the running request belongs to, so that Abandon and Dispose can find it
// from other threads. The caller must hold the gate. The disposed check sits here, after the wait,
// so a request that was queued when the client was disposed is refused as well.
void PdfWorkerClient::RunHeld(const RemotePdfDocument* document, const std::function<void()>& body) {
    {
        std::lock_guard lock(state_);
        if (disposed_) throw ObjectDisposedException("The PDF worker client has been disposed.");
        busy_ = true;
        busyDocument_ = document;
        abandoned_ = false;
    }
    // Has to run on success and on failure alike: GiveUpOnRunning waits for busy_ to fall.
    // Clearing abandoned_ keeps one request's abandonment from being taken for the next one's.
    const auto finish = [&] {
        std::lock_guard lock(state_);
        busy_ = false;
        busyDocument_ = nullptr;
        abandoned_ = false;
        requestEnded_.notify_all();
    };
    try {
        body();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void PdfWorkerClient::RequestFromPath(const RemotePdfDocument* source, const WriteAction& write,
                                      const ReadAction& read, std::stop_token stop) {
    // The worker reads the source's file by its path, so nothing is opened; the request still counts as the
    // source's, so that giving up on the document reaches it.
    Admit(stop, source, [&] {
        EnsureWorker();
        Exchange(write, 0, read);
    });
}

// Opening the document and sending the request share one hold of the gate, so no other request can
// come between them. With empty actions it only makes sure the document is open, which is how Open
// uses it.
void PdfWorkerClient::Request(RemotePdfDocument* document, const WriteAction& write, const ReadAction& read,
                              std::stop_token stop) {
    Admit(stop, document, [&] {
        EnsureWorker();
        const std::int32_t id = document ? EnsureOpen(*document) : 0;
        if (write && read) Exchange(write, id, read);
    });
}

// Like Request, for a caller that already holds the gate, for instance after a grant from Queue.
// It neither enters nor leaves the gate.
void PdfWorkerClient::RequestHeld(RemotePdfDocument* document, const WriteAction& write,
                                  const ReadAction& read) {
    RunHeld(document, [&] {
        EnsureWorker();
        const std::int32_t id = document ? EnsureOpen(*document) : 0;
        if (write && read) Exchange(write, id, read);
    });
}

// Starts a worker if there is no connection; call it only while holding the gate. Each start
// raises the generation, which makes document ids from earlier workers stale.
void PdfWorkerClient::EnsureWorker() {
    if (connection_) return;
    PdfWorkerConnection connection = start_();
    if (!connection.ToWorker || !connection.FromWorker) {
        if (connection.Lifetime) connection.Lifetime->Dispose();
        throw PdfWorkerException(std::string(PdfWorkerException::NotStarted));
    }
    connection_ = std::move(connection);
    reader_ = std::make_unique<PdfWireReader>(*connection_->FromWorker);
    writer_ = std::make_unique<PdfWireWriter>(*connection_->ToWorker);
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(state_);
        running_ = connection_->Lifetime;
        const std::int32_t previous = generation_++;
        // The first start is not a restart: with a previous generation of 0 no handler is called,
        // with 1 the second worker has just started and all of them are.
        if (previous >= 1) {
            for (const auto& [id, handler] : restartedHandlers_) handlers.push_back(handler);
        }
    }
    // Called without state_, so a handler may subscribe, unsubscribe or ask for the generation.
    // The gate is still held at this point.
    for (const auto& handler : handlers) handler();
}

// Returns the document's id in the current worker. An id is good only for the generation that
// issued it: a document opened as 3 in generation 1 is opened again, from its path and password,
// once generation 2 runs.
std::int32_t PdfWorkerClient::EnsureOpen(RemotePdfDocument& document) {
    const std::int32_t generation = Generation();
    if (document.WorkerGeneration() == generation && document.WorkerId() != 0) return document.WorkerId();
    RemotePdfDocument::OpenReply reply;
    Exchange(
        [&](PdfWireWriter& writer, std::int32_t) {
            writer.WriteByte(PdfWorkerHost::OpOpen);
            writer.WriteText(document.Path());
            writer.WriteBool(document.Password().has_value());
            if (document.Password()) writer.WriteText(*document.Password());
        },
        0, [&](PdfWireReader& reader) { reply = RemotePdfDocument::ReadOpenReply(reader); });
    // Reached only when the open succeeded; a failed one leaves the document's recorded id and
    // generation as they were.
    document.Apply(reply, generation);
    return reply.Id;
}

// Sends one request and reads its reply. Afterwards either the reply has been read to its end and
// the connection is kept, or the worker is dropped, since leftover bytes would be taken for the
// next reply.
void PdfWorkerClient::Exchange(const WriteAction& write, std::int32_t workerId, const ReadAction& read) {
    // The request is encoded whole before its first byte is sent, so an encoder that refuses (an unknown
    // edit, a count over a limit) leaves the pipe untouched and the worker in step.
    StringOutputStream request;
    {
        PdfWireWriter encoder(request);
        write(encoder, workerId);
    }
    try {
        {
            // Writing to a pipe whose reader has gone raises SIGPIPE, which by default ends the
            // whole process. Here a dead worker has to show up as a failed write instead.
            SigPipeBlock block;
            connection_->ToWorker->Write(request.Bytes());
            connection_->ToWorker->Flush();
        }
        reader_->ReadStatus();
        read(*reader_);
    } catch (const PdfException&) {
        // An error reply, or a compose whose output refused its bytes: the reply was read whole.
        throw;
    } catch (const IOException&) {
        // The same broken pipe has two meanings: if the caller gave up on the request it counts as
        // cancelled, otherwise the worker stopped by itself. The flag is read before the worker is
        // dropped.
        bool abandoned = false;
        {
            std::lock_guard lock(state_);
            abandoned = abandoned_;
        }
        DropWorker();
        if (abandoned) throw OperationCanceledException();
        throw PdfWorkerException(std::string(PdfWorkerException::Stopped));
    } catch (...) {
        // Anything else once bytes went out (a reply that does not read) leaves the two ends out of step.
        DropWorker();
        throw;
    }
}

// Forgets the connection and shuts the worker down; the gate must be held. The reader and writer
// refer to the connection's streams and so go first, while the lifetime is kept aside until the
// end. Harmless when there is no connection.
void PdfWorkerClient::DropWorker() noexcept {
    reader_.reset();
    writer_.reset();
    std::shared_ptr<PdfWorkerLifetime> lifetime;
    if (connection_) lifetime = connection_->Lifetime;
    connection_.reset();
    {
        std::lock_guard lock(state_);
        running_.reset();
    }
    if (lifetime) {
        try {
            lifetime->Dispose();
        } catch (...) {
        }
    }
}

// Called with state_ locked. The request gets Grace to end by itself, and the wait releases the
// lock so that RunHeld can report the end. Only then is the worker killed, which breaks the pipe
// the request is blocked on.
void PdfWorkerClient::GiveUpOnRunning(std::unique_lock<std::mutex>& lock) {
    abandoned_ = true;
    if (requestEnded_.wait_for(lock, Grace, [&] { return !busy_; })) return;
    if (running_) running_->Kill();
}

// Does nothing unless the running request belongs to this very document, so giving up on one
// document cannot kill another's work. A request still waiting at the gate is not affected.
void PdfWorkerClient::Abandon(const RemotePdfDocument* document) {
    std::unique_lock lock(state_);
    if (!busy_ || document == nullptr || busyDocument_ != document) return;
    GiveUpOnRunning(lock);
}

void PdfWorkerClient::Dispose() {
    {
        std::unique_lock lock(state_);
        if (!disposed_) {
            // Set before waiting for the gate, so that requests ahead in the queue fail quickly in
            // RunHeld instead of starting new work.
            disposed_ = true;
            if (busy_) GiveUpOnRunning(lock);
        }
    }
    // This thread already holds the gate, so entering it would never return.
    if (heldByThisThread == this) {
        DropWorker();
        return;
    }
    gate_.Enter({});
    DropWorker();
    gate_.Leave();
}

std::shared_ptr<RemotePdfDocument> PdfWorkerClient::Open(const std::string& path,
                                                         const std::optional<std::string>& password,
                                                         std::stop_token stop) {
    auto document = std::make_shared<RemotePdfDocument>(shared_from_this(), path, password);
    // No actions are given: the request only opens the file, so a missing file or a wrong password
    // fails here and not at first use.
    Request(document.get(), nullptr, nullptr, stop);
    return document;
}

// Reads a reply made of a page count, a byte length and that many bytes, and copies the bytes to
// output piece by piece. With a length of ChunkSize + 10 it reads ChunkSize bytes, then 10; with 0
// the loop is skipped and output is only flushed.
std::int32_t PdfWorkerClient::ReadDocument(PdfWireReader& reader, OutputStream* output) {
    const std::int32_t pages = reader.ReadInt32();
    const std::int32_t length = reader.ReadInt32();
    if (length < 0) throw InvalidDataException(std::string(RemotePdfDocument::InvalidReply));
    std::vector<std::uint8_t> buffer(
        std::min<std::size_t>(static_cast<std::size_t>(length), PdfWireReader::ChunkSize));
    std::exception_ptr writeFailure;
    std::size_t left = static_cast<std::size_t>(length);
    while (left > 0) {
        const std::size_t piece = std::min(left, buffer.size());
        reader.ReadRaw(buffer.data(), piece);
        left -= piece;
        // After a failed write the loop goes on reading but no longer writes.
        if (writeFailure || output == nullptr) continue;
        try {
            output->Write(buffer.data(), piece);
        } catch (...) {
            // The rest of the file is still read, so the connection stays in step.
            if (!IsOutputFailure(std::current_exception())) throw;
            writeFailure = std::current_exception();
        }
    }
    if (!writeFailure && output != nullptr) {
        try {
            output->Flush();
        } catch (...) {
            if (!IsOutputFailure(std::current_exception())) throw;
            writeFailure = std::current_exception();
        }
    }
    if (writeFailure) {
        try {
            std::rethrow_exception(writeFailure);
        } catch (const std::exception& e) {
            // Thrown only once the whole reply is read. Exchange lets a PdfException pass without
            // dropping the worker, so a full disk does not cost the connection.
            throw PdfException(PdfError::WriteFailed, e.what());
        }
    }
    return pages;
}

// Builds a new document from pages of the sources and writes it to output; returns its page count.
// The arguments are checked before the gate is entered, so a bad call neither waits nor starts a
// worker. The two limits also keep the counts within the 32-bit fields they are sent in.
std::int32_t PdfWorkerClient::Compose(std::span<const std::shared_ptr<RemotePdfDocument>> sources,
                                      std::span<const PdfPagePlan> plan, const PdfEditList& edits,
                                      OutputStream* output, std::stop_token stop) {
    for (const auto& edit : edits) {
        if (!edit) throw ArgumentNullException("edits");
    }
    for (const auto& source : sources) {
        if (!source) throw ArgumentNullException("sources");
    }
    if (sources.size() > static_cast<std::size_t>(PdfWorkerHost::MaxComposeSources)) {
        throw ArgumentException(std::string(PdfEditWire::InvalidCount), "sources");
    }
    if (plan.size() > static_cast<std::size_t>(PdfDocument::MaxComposedPages)) {
        throw ArgumentException(std::string(PdfEditWire::InvalidCount), "plan");
    }
    if (output == nullptr) throw ArgumentNullException("output");
    std::int32_t pages = 0;
    // The request counts as the first source's: Abandon on one of the other sources does not end
    // it.
    Admit(stop, sources.empty() ? nullptr : sources.front().get(), [&] {
        EnsureWorker();
        std::vector<std::int32_t> ids;
        ids.reserve(sources.size());
        // All ids are gathered before the compose message is begun, because opening a source is a
        // full exchange of its own and cannot happen inside another.
        for (const auto& source : sources) ids.push_back(EnsureOpen(*source));
        Exchange(
            [&](PdfWireWriter& writer, std::int32_t) {
                writer.WriteByte(PdfWorkerHost::OpCompose);
                writer.WriteInt32(static_cast<std::int32_t>(ids.size()));
                for (const std::int32_t id : ids) writer.WriteInt32(id);
                writer.WriteInt32(static_cast<std::int32_t>(plan.size()));
                for (const PdfPagePlan& entry : plan) {
                    writer.WriteInt32(entry.Source);
                    writer.WriteInt32(entry.Page);
                    writer.WriteInt32(entry.QuarterTurns);
                    writer.WriteFloat64(entry.BlankWidth);
                    writer.WriteFloat64(entry.BlankHeight);
                }
                PdfEditWire::Write(writer, edits);
            },
            0, [&](PdfWireReader& reader) { pages = ReadDocument(reader, output); });
    });
    return pages;
}

std::int32_t PdfWorkerClient::Create(const PdfCreateRequest& request, OutputStream* output,
                                     std::stop_token stop) {
    if (output == nullptr) throw ArgumentNullException("output");
    std::int32_t pages = 0;
    // No document is named, so Abandon cannot reach this request; Dispose can.
    Admit(stop, nullptr, [&] {
        EnsureWorker();
        Exchange(
            [&](PdfWireWriter& writer, std::int32_t) {
                writer.WriteByte(PdfWorkerHost::OpCreate);
                PdfEditWire::Write(writer, request);
            },
            0, [&](PdfWireReader& reader) { pages = ReadDocument(reader, output); });
    });
    return pages;
}

void PdfWorkerClient::Protect(const RemotePdfDocument* source, const std::string& outputPath,
                              const PdfProtection* protection, std::stop_token stop) {
    if (source == nullptr) throw ArgumentNullException("source");
    if (protection == nullptr) throw ArgumentNullException("protection");
    // Copied before the wait for the gate, so the values sent are those of the moment of the call.
    // The fields travel without names, so their order below is part of the contract with the
    // worker.
    const PdfProtection p = *protection;
    RequestFromPath(
        source,
        [&](PdfWireWriter& writer, std::int32_t) {
            writer.WriteByte(PdfWorkerHost::OpProtect);
            writer.WriteText(source->Path());
            writer.WriteText(SourcePassword(*source));
            writer.WriteText(outputPath);
            writer.WriteText(p.UserPassword);
            writer.WriteText(p.OwnerPassword);
            writer.WriteInt32(static_cast<std::int32_t>(p.Print));
            writer.WriteBool(p.AllowCopy);
            writer.WriteBool(p.AllowEdit);
            writer.WriteBool(p.AllowComments);
            writer.WriteBool(p.AllowForms);
            writer.WriteBool(p.AllowAssemble);
        },
        [](PdfWireReader&) {}, stop);
}

void PdfWorkerClient::RemoveProtection(const RemotePdfDocument* source, const std::string& password,
                                       const std::string& outputPath, std::stop_token stop) {
    if (source == nullptr) throw ArgumentNullException("source");
    RequestFromPath(
        source,
        [&](PdfWireWriter& writer, std::int32_t) {
            writer.WriteByte(PdfWorkerHost::OpUnprotect);
            writer.WriteText(source->Path());
            // An empty password falls back to the one the source was opened with: for a source
            // opened with "a", "" sends "a" and "b" sends "b".
            writer.WriteText(password.empty() ? SourcePassword(*source) : password);
            writer.WriteText(outputPath);
        },
        [](PdfWireReader&) {}, stop);
}

std::int64_t PdfWorkerClient::Compress(const RemotePdfDocument* source, const std::string& outputPath,
                                       PdfCompression level, bool removeMetadata, std::stop_token stop) {
    if (source == nullptr) throw ArgumentNullException("source");
    std::int64_t size = 0;
    RequestFromPath(
        source,
        [&](PdfWireWriter& writer, std::int32_t) {
            writer.WriteByte(PdfWorkerHost::OpCompress);
            writer.WriteText(source->Path());
            writer.WriteText(SourcePassword(*source));
            writer.WriteText(outputPath);
            writer.WriteInt32(static_cast<std::int32_t>(level));
            writer.WriteBool(removeMetadata);
        },
        [&](PdfWireReader& reader) { size = reader.ReadInt64(); }, stop);
    return size;
}

std::string PdfWorkerClient::RunTool(const std::string& name, const std::string& argumentsJson,
                                     std::stop_token stop) {
    std::string result;
    Request(
        nullptr,
        [&](PdfWireWriter& writer, std::int32_t) {
            writer.WriteByte(PdfWorkerHost::OpTool);
            // Handle 0 stands for no document, so of the tools in PdfTools only "check" and
            // "repair" can run this way.
            writer.WriteInt32(0);
            writer.WriteText(name);
            writer.WriteText(argumentsJson);
        },
        [&](PdfWireReader& reader) { result = reader.ReadText(); }, stop);
    return RemotePdfDocument::RequireRecord(std::move(result));
}

// Uses Admit and not Request, which would start a worker and open the document only to close it.
// If the worker that knew the document is gone, its id went with it and there is nothing to send.
void PdfWorkerClient::CloseDocument(RemotePdfDocument& document) {
    Admit({}, nullptr, [&] {
        if (!connection_ || document.WorkerGeneration() != Generation() || document.WorkerId() == 0) return;
        Exchange(
            [&](PdfWireWriter& writer, std::int32_t) {
                writer.WriteByte(PdfWorkerHost::OpClose);
                writer.WriteInt32(document.WorkerId());
            },
            0, [](PdfWireReader&) {});
    });
}

void PdfWorkerClient::SimulateCrash() {
    Request(
        nullptr, [](PdfWireWriter& writer, std::int32_t) { writer.WriteByte(PdfWorkerHost::OpExitAbruptly); },
        [](PdfWireReader&) {}, {});
    // A worker that answered has not crashed; the connection can no longer be trusted either way.
    Admit({}, nullptr, [&] { DropWorker(); });
    throw PdfWorkerException(std::string(PdfWorkerException::Stopped));
}

}  // namespace vantle::pdfengine
