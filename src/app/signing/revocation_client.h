// The network side of long-term validation data in the main process: OCSP requests and CRL downloads over
// the program's one HTTP client, handed to the signing engine as its fetch function.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/updates/http_client.h"

namespace vantle::pdfvantle {

class RevocationClient {
public:
    static constexpr std::int32_t MaxReply = 33554432;

    // Shared by every revocation fetch (20-second time-out per exchange), created on first use.
    static const HttpClient& Http();

    // With a body: posts it as an OCSP request; without: downloads the address (a CRL). Returns the reply
    // body, or none for a status outside 2xx or a reply larger than MaxReply. Network failures, time-outs
    // and read failures are not caught: the engine counts them as no answer.
    static std::optional<std::vector<std::uint8_t>> Fetch(
        const std::string& address, const std::optional<std::vector<std::uint8_t>>& body);
    static std::optional<std::vector<std::uint8_t>> Fetch(
        const HttpClient& http, std::size_t maxReply, const std::string& address,
        const std::optional<std::vector<std::uint8_t>>& body);
};

}  // namespace vantle::pdfvantle
