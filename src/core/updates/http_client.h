// The HTTP client of the update code, over libcurl: TLS verification on, only http and https, a time-out for
// the whole transfer, bodies streamed to the caller in chunks.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <span>
#include <stop_token>
#include <string>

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
    std::string userAgent = "Folvary";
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

private:
    HttpClientOptions options_;
};

}  // namespace vantle
