/*
 * Builds one HTTP exchange from an address and an optional body and reduces the reply to its bytes
 * or nothing; the short Fetch supplies the shared client and the size limit to the long one.
 */
#include "app/signing/revocation_client.h"

#include "app/signing/timestamp_client.h"

namespace vantle::pdfvantle {

namespace {

constexpr std::size_t kReadSize = 81920;

}  // namespace

const HttpClient& RevocationClient::Http() {
    // Initialised once even when several threads call first.
    static const HttpClient http(SigningHttpOptions());
    return http;
}

std::optional<std::vector<std::uint8_t>> RevocationClient::Fetch(
    const std::string& address, const std::optional<std::vector<std::uint8_t>>& body) {
    return Fetch(Http(), static_cast<std::size_t>(MaxReply), address, body);
}

std::optional<std::vector<std::uint8_t>> RevocationClient::Fetch(
    const HttpClient& http, std::size_t maxReply, const std::string& address,
    const std::optional<std::vector<std::uint8_t>>& body) {
    HttpRequest request;
    request.Address = address;
    // Presence decides, not length: an empty body is still posted.
    if (body) {
        request.Method = "POST";
        request.Headers = {{"Content-Type", "application/ocsp-request"},
                           {"Accept", "application/ocsp-response"}};
        request.Body = *body;
    }
    HttpReply reply = http.Send(request, maxReply, kReadSize);
    if (!reply.IsSuccess() || reply.TooLarge) return std::nullopt;
    // A member is not moved implicitly on return; without the move, a body of up to 32 MiB would
    // be copied.
    return std::move(reply.Body);
}

}  // namespace vantle::pdfvantle
