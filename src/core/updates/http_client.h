// The one HTTP client of the program, over libcurl: TLS verification on, only http and https (also after
// redirects, and never from https to http), a time-out for the whole transfer, bodies streamed to the caller
// in chunks or read into memory under a cap.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "common/errors.h"

namespace vantle {

// The server answered with a status outside 2xx, or the transfer broke (refused connection, TLS failure, a
// closed connection before the announced end).
class HttpRequestException : public IOException {
public:
    explicit HttpRequestException(const std::string& message, long statusCode = 0)
        : IOException(message), statusCode_(statusCode) {}
    long StatusCode() const noexcept { return statusCode_; }

private:
    long statusCode_;
};

struct HttpClientOptions {
    std::chrono::milliseconds timeout{std::chrono::minutes(10)};
    std::string userAgent = "Folvary";  // empty: no User-Agent header
};

struct HttpRequest {
    std::string Method = "GET";  // "GET" or "POST"
    std::string Address;
    std::vector<std::pair<std::string, std::string>> Headers;
    std::optional<std::vector<std::uint8_t>> Body;  // the content of a POST
};

struct HttpReply {
    long StatusCode = 0;
    std::string ReasonPhrase;                    // of the final status line; empty when it has none
    std::optional<std::uint64_t> ContentLength;  // as the server declared it
    std::vector<std::uint8_t> Body;              // only for a success status within the cap
    bool TooLarge = false;                       // declared or streamed beyond the cap; Body stays empty

    bool IsSuccess() const { return StatusCode >= 200 && StatusCode <= 299; }
};

struct HttpBodyReceiver {
    // Called once, when a success status has arrived and before any body bytes.
    std::function<void()> onResponse;
    // Called for each chunk of the body, in order. An exception thrown here ends the transfer and reaches the
    // caller of Get unchanged.
    std::function<void(std::span<const char>)> onData;
};

class HttpClient {
public:
    explicit HttpClient(HttpClientOptions options = {});

    const HttpClientOptions& Options() const { return options_; }

    // GETs the address and streams the body to the receiver in chunks of at most chunkSize bytes. Redirects
    // are followed, but an https transfer is never redirected to plain http. Throws HttpRequestException,
    // TimeoutException when the time-out passes, OperationCanceledException when stop is requested.
    void Get(const std::string& address, const HttpBodyReceiver& receiver, std::size_t chunkSize = 16384,
             std::stop_token stop = {}) const;

    // Sends the request with exactly the headers given and returns the final reply, whatever its status. The
    // body is read only for a success status, in reads of at most chunkSize bytes, and only while it stays
    // within maxBytes: a declared length above maxBytes stops before the body is read, and reading stops as
    // soon as more than maxBytes have arrived (TooLarge); exactly maxBytes pass. Throws HttpRequestException
    // when the transfer breaks, TimeoutException when the time-out passes, OperationCanceledException when
    // stop is requested.
    HttpReply Send(const HttpRequest& request, std::size_t maxBytes, std::size_t chunkSize = 16384,
                   std::stop_token stop = {}) const;

private:
    HttpClientOptions options_;
};

}  // namespace vantle
