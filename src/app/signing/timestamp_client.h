// The network side of time-stamping in the main process: RFC 3161 requests over the program's one HTTP
// client. What it carries is built and checked by the signing engine, which never links this client: the
// reader hands it in as a function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/updates/http_client.h"

namespace vantle::pdfvantle {

class TimestampClient {
public:
    // A public RFC 3161 time-stamping service, the server offered until the user types another.
    static constexpr std::string_view DefaultServer = "http://timestamp.digicert.com";
    // Tokens take a few kilobytes; a larger reply is not read to the end.
    static constexpr std::size_t MaxReply = std::size_t{1} << 20;

    // Shared by every time-stamp request (20-second time-out per exchange), created on first use.
    static const HttpClient& Http();

    // Posts the DER TimeStampReq to the server text (trimmed; http or https) and returns the reply body.
    // Failures are PdfException (code Unknown) with the messages the user sees.
    static std::vector<std::uint8_t> Request(const std::string& server,
                                             const std::vector<std::uint8_t>& query);
    static std::vector<std::uint8_t> Request(const HttpClient& http, const std::string& server,
                                             const std::vector<std::uint8_t>& query);
};

// The settings of the signing clients' HTTP clients: a 20-second time-out per exchange, nothing else.
HttpClientOptions SigningHttpOptions();

}  // namespace vantle::pdfvantle
