/*
 * Runs one blocking libcurl transfer per call, either streaming the body to callbacks (Get) or
 * gathering a capped reply in memory (Send). Both build a fresh easy handle, pass it through
 * Configure, and hang a state struct from their own stack frame on libcurl's callbacks. The
 * callbacks note in that struct why they ended a transfer, because libcurl itself only reports a
 * general code. After curl_easy_perform the method reads the struct together with the code to
 * choose between a result, a cancellation and an error.
 */
#include "core/updates/http_client.h"

#include <curl/curl.h>
#include <strings.h>

#include <exception>
#include <memory>
#include <mutex>
#include <string_view>

#include "core/updates/web_address.h"

namespace vantle {

namespace {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

// State of one Get, reached by the callbacks through a void pointer. It lives on Get's stack,
// which works because curl_easy_perform runs the callbacks before it returns.
struct Transfer {
    CURL* easy = nullptr;
    const HttpBodyReceiver* receiver = nullptr;
    std::stop_token stop;
    bool started = false;
    std::exception_ptr failure;
};

bool IsSuccess(long status) {
    return status >= 200 && status <= 299;
}

std::string StatusMessage(long status) {
    return "Response status code does not indicate success: " + std::to_string(status) + ".";
}

// Checks the final status once and tells the receiver the body begins.
void Start(Transfer& transfer) {
    // Get calls this again after the transfer, so the flag keeps onResponse from running twice
    // when a body has already arrived.
    if (transfer.started) return;
    transfer.started = true;
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
    // A 404 with a body throws here inside OnWrite, is kept in failure and leaves Get with
    // StatusCode 404; no error page reaches onData.
    if (!IsSuccess(status)) throw HttpRequestException(StatusMessage(status), status);
    if (transfer.receiver->onResponse) transfer.receiver->onResponse();
}

std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    try {
        Start(transfer);
        if (transfer.receiver->onData) transfer.receiver->onData(std::span<const char>(data, size * count));
        return size * count;
    } catch (...) {
        // A C++ exception must not unwind through libcurl's C frames, so it is parked here and Get
        // rethrows it.
        transfer.failure = std::current_exception();
        return CURL_WRITEFUNC_ERROR;
    }
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(user);
    // A nonzero result makes curl_easy_perform return CURLE_ABORTED_BY_CALLBACK. Cancellation
    // therefore takes effect at libcurl's next progress call, not at once.
    return transfer.stop.stop_requested() ? 1 : 0;
}

// State of one Send. checked says that the status and declared length have been copied to the
// reply; stopped tells a deliberate end apart from a real write error, as both surface as
// CURLE_WRITE_ERROR.
struct SendTransfer {
    CURL* easy = nullptr;
    HttpReply* reply = nullptr;
    std::size_t maxBytes = 0;
    std::stop_token stop;
    bool checked = false;
    bool stopped = false;  // the body was left unread on purpose
};

// Keeps the reason phrase of the last status line (after redirects and interim replies, the final one's).
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<SendTransfer*>(user);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        // Each status line starts afresh: after "HTTP/1.1 302 Found", a final "HTTP/2 200" without
        // a phrase must leave it empty.
        transfer.reply->ReasonPhrase.clear();
        auto code = line.find(' ');
        // In "HTTP/1.1 404 Not Found" the spaces at 8 and 12 enclose the code, so the phrase
        // starts at 13. Without a first space the search is skipped, since npos + 1 would wrap to
        // 0.
        auto reason = code == std::string_view::npos ? code : line.find(' ', code + 1);
        if (reason != std::string_view::npos) {
            std::string_view text = line.substr(reason + 1);
            while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
            transfer.reply->ReasonPhrase = std::string(text);
        }
    }
    return size * count;
}

// Decides once, when the first body bytes arrive, whether the body is wanted at all.
bool Wanted(SendTransfer& transfer) {
    // Later chunks reuse the first verdict.
    if (transfer.checked) return !transfer.stopped;
    transfer.checked = true;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &transfer.reply->StatusCode);
    // Stays negative when the server declares no length, as with chunked encoding; ContentLength
    // is then left unset and only the running count in OnSendWrite enforces the cap.
    curl_off_t declared = -1;
    curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
    if (declared >= 0) transfer.reply->ContentLength = static_cast<std::uint64_t>(declared);
    if (!transfer.reply->IsSuccess()) {
        transfer.stopped = true;
    } else if (declared >= 0 && static_cast<std::uint64_t>(declared) > transfer.maxBytes) {
        transfer.reply->TooLarge = true;
        transfer.stopped = true;
    }
    return !transfer.stopped;
}

std::size_t OnSendWrite(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<SendTransfer*>(user);
    // Send accepts the resulting CURLE_WRITE_ERROR because Wanted has set stopped.
    if (!Wanted(transfer)) return CURL_WRITEFUNC_ERROR;
    auto& body = transfer.reply->Body;
    body.insert(body.end(), data, data + size * count);
    // The chunk is added before the test, so the buffer can briefly exceed the cap by one chunk.
    // With maxBytes 100 and 90 held, 10 more pass, while 20 more make 110 and drop the whole body.
    if (body.size() > transfer.maxBytes) {
        body.clear();
        // clear alone would keep the capacity allocated for as long as the reply lives.
        body.shrink_to_fit();
        transfer.reply->TooLarge = true;
        transfer.stopped = true;
        return CURL_WRITEFUNC_ERROR;
    }
    return size * count;
}

int OnSendProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<SendTransfer*>(user)->stop.stop_requested() ? 1 : 0;
}

// The settings every transfer shares: the protocols, redirects, TLS checks, time-out and agent.
void Configure(CURL* e, const std::string& address, const HttpClientOptions& options, std::size_t chunkSize,
               char* errorText) {
    const auto parsed = ParseAbsoluteAddress(address);
    // An address that does not parse counts as secure and so gets the stricter redirect rule.
    const bool secure = !parsed || parsed->Scheme != "http";
    curl_easy_setopt(e, CURLOPT_URL, address.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 50L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate match the host name.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for time-outs, which would not suit transfers on several
    // threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
    if (!options.userAgent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, options.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, static_cast<long>(chunkSize));
    // libcurl keeps this pointer, not a copy, so the caller's buffer must last through the
    // transfer.
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
    // Progress calls are off by default; without this line the stop token would never be looked at
    // during a transfer.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    // Packages are checked by size and checksum, signatures by their bytes; a transparently decompressed
    // body would match neither.
    curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
}

[[noreturn]] void ThrowTransferFailure(CURLcode code, const char* errorText) {
    if (code == CURLE_OPERATION_TIMEDOUT)
        throw TimeoutException("The request timed out: " + std::string(errorText) + ".");
    // libcurl may leave the buffer empty, in which case the general text for the code is used. The
    // exception keeps status code 0, which marks a broken transfer rather than a refused request.
    std::string detail = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
    throw HttpRequestException(detail);
}

}  // namespace

HttpClient::HttpClient(HttpClientOptions options) : options_(std::move(options)) {
    // Shared by every HttpClient: libcurl's global setup runs once per process and is finished
    // before any constructor returns, hence before the first easy handle.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void HttpClient::Get(const std::string& address, const HttpBodyReceiver& receiver, std::size_t chunkSize,
                     std::stop_token stop) const {
    if (stop.stop_requested()) throw OperationCanceledException();
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) throw HttpRequestException("The HTTP transfer could not be set up.");

    Transfer transfer{easy.get(), &receiver, stop, false, nullptr};
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* e = easy.get();
    Configure(e, address, options_, chunkSize, errorText);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);

    CURLcode code = curl_easy_perform(e);
    // Comes before the code is examined: an exception from the receiver looks like a plain write
    // error to libcurl and would otherwise lose its type.
    if (transfer.failure) std::rethrow_exception(transfer.failure);
    if (code == CURLE_ABORTED_BY_CALLBACK && stop.stop_requested()) throw OperationCanceledException();
    if (code != CURLE_OK) ThrowTransferFailure(code, errorText);
    // A body-less answer still has to be a success.
    Start(transfer);
}

HttpReply HttpClient::Send(const HttpRequest& request, std::size_t maxBytes, std::size_t chunkSize,
                           std::stop_token stop) const {
    if (stop.stop_requested()) throw OperationCanceledException();
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) throw HttpRequestException("The HTTP transfer could not be set up.");
    HttpReply reply;
    SendTransfer transfer{easy.get(), &reply, maxBytes, stop, false, false};
    char errorText[CURL_ERROR_SIZE] = {};
    CURL* e = easy.get();
    Configure(e, request.Address, options_, chunkSize, errorText);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnSendWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &OnSendProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);

    struct SlistDeleter {
        void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    };
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    auto addHeader = [&headers](const std::string& line) {
        curl_slist* next = curl_slist_append(headers.get(), line.c_str());
        if (!next) throw HttpRequestException("The HTTP transfer could not be set up.");
        // curl_slist_append returns the existing head for a non-empty list, so reset without
        // release would free the list just extended. On failure the old list is still owned and
        // gets freed.
        headers.release();
        headers.reset(next);
    };
    bool hasAccept = false;
    for (const auto& [name, value] : request.Headers) {
        addHeader(name + ": " + value);
        // The length test keeps "Accept-Encoding" from passing as "Accept"; header names ignore
        // case.
        hasAccept = hasAccept || (name.size() == 6 && strncasecmp(name.c_str(), "Accept", 6) == 0);
    }
    if (!hasAccept) addHeader("Accept:");  // only the headers asked for: not even libcurl's "Accept: */*"
    // Methods are compared exactly, so "post" is rejected below. A Body set on a GET is not sent.
    if (request.Method == "POST") {
        const auto& body = request.Body;
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // An explicit size lets the body contain zero bytes, which would otherwise end it.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? body->size() : 0));
        // libcurl does not copy these bytes, so request.Body must stay unchanged until the
        // transfer ends. A null pointer would make libcurl ask a read callback for data, hence the
        // empty string.
        curl_easy_setopt(e, CURLOPT_POSTFIELDS,
                         body && !body->empty() ? reinterpret_cast<const char*>(body->data()) : "");
        addHeader("Expect:");  // small bodies: no interim reply to wait for
    } else if (request.Method != "GET") {
        throw ArgumentException("Only GET and POST requests are sent.", "request");
    }
    if (headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());

    CURLcode code = curl_easy_perform(e);
    if (code == CURLE_ABORTED_BY_CALLBACK && stop.stop_requested()) throw OperationCanceledException();
    // A write error with stopped set is Send's own decision, and the reply goes back with its
    // status.
    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && transfer.stopped))
        ThrowTransferFailure(code, errorText);
    // A reply without body never reached the write callback.
    if (!transfer.checked) {
        // Called for its side effects: without it a 204 reply would keep StatusCode 0.
        Wanted(transfer);
        reply.Body.clear();
    }
    return reply;
}

}  // namespace vantle
