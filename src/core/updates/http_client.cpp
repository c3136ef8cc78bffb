#include "core/updates/http_client.h"

#include <curl/curl.h>

#include <exception>
#include <memory>
#include <mutex>

#include "core/updates/web_address.h"

namespace vantle {

namespace {

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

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
    if (transfer.started) return;
    transfer.started = true;
    long status = 0;
    curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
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
        transfer.failure = std::current_exception();
        return CURL_WRITEFUNC_ERROR;
    }
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(user);
    return transfer.stop.stop_requested() ? 1 : 0;
}

}  // namespace

HttpClient::HttpClient(HttpClientOptions options) : options_(std::move(options)) {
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
    const auto parsed = ParseAbsoluteAddress(address);
    const bool secure = !parsed || parsed->Scheme != "http";

    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, address.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 50L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.timeout.count()));
    curl_easy_setopt(e, CURLOPT_USERAGENT, options_.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, static_cast<long>(chunkSize));
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    // Packages are checked by size and checksum; a transparently decompressed body would not match either.
    curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);

    CURLcode code = curl_easy_perform(e);
    if (transfer.failure) std::rethrow_exception(transfer.failure);
    if (code == CURLE_ABORTED_BY_CALLBACK && stop.stop_requested()) throw OperationCanceledException();
    if (code == CURLE_OPERATION_TIMEDOUT)
        throw TimeoutException("The request timed out: " + std::string(errorText) + ".");
    if (code != CURLE_OK) {
        std::string detail = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
        throw HttpRequestException(detail);
    }
    // A body-less answer still has to be a success.
    Start(transfer);
}

}  // namespace vantle
