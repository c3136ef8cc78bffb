/*
 * Sends a time-stamp query to a server as one HTTP POST and returns the bytes of the reply without
 * looking inside them. The address is checked before anything is sent, and the status and size of
 * the reply are judged afterwards. A bad address, a failed exchange and a refused reply all leave
 * as PdfException, with a message for the user.
 */
#include "app/signing/timestamp_client.h"

#include "common/text.h"
#include "core/updates/web_address.h"
#include "engine/pdf_exception.h"

namespace vantle::pdfvantle {

namespace {

using pdfengine::PdfError;
using pdfengine::PdfException;

constexpr std::size_t kReadSize = 81920;

}  // namespace

HttpClientOptions SigningHttpOptions() {
    HttpClientOptions options;
    options.timeout = std::chrono::seconds(20);
    options.userAgent.clear();
    return options;
}

const HttpClient& TimestampClient::Http() {
    // The language runs this initialisation once, even when several threads make the first call
    // together.
    static const HttpClient http(SigningHttpOptions());
    return http;
}

std::vector<std::uint8_t> TimestampClient::Request(const std::string& server,
                                                   const std::vector<std::uint8_t>& query) {
    return Request(Http(), server, query);
}

std::vector<std::uint8_t> TimestampClient::Request(const HttpClient& http, const std::string& server,
                                                   const std::vector<std::uint8_t>& query) {
    const auto address = ParseAbsoluteAddress(TrimWhiteSpace(server));
    // The null test comes first because the others read the parsed address. The scheme is compared
    // exactly, so the case the parser returns matters.
    if (!address || (address->Scheme != "http" && address->Scheme != "https") || address->Host.empty())
        throw PdfException(PdfError::Unknown,
                           "Enter the time-stamping server's address (http:// or https://).");
    HttpRequest request;
    request.Method = "POST";
    request.Address = address->Text;
    request.Headers = {{"Content-Type", "application/timestamp-query"},
                       {"Accept", "application/timestamp-reply"}};
    request.Body = query;
    HttpReply reply;
    try {
        // The three handlers below give one message for a failed exchange; exceptions of other
        // types pass through unchanged.
        reply = http.Send(request, MaxReply, kReadSize);
    } catch (const IOException& e) {
        throw PdfException(PdfError::Unknown,
                           std::string("The time-stamping server could not be reached: ") + e.what());
    } catch (const TimeoutException& e) {
        throw PdfException(PdfError::Unknown,
                           std::string("The time-stamping server could not be reached: ") + e.what());
    } catch (const OperationCanceledException& e) {
        throw PdfException(PdfError::Unknown,
                           std::string("The time-stamping server could not be reached: ") + e.what());
    }
    // Tested before the size, so an error page over the limit is still reported by its status
    // code.
    if (!reply.IsSuccess())
        throw PdfException(PdfError::Unknown, "The time-stamping server answered " +
                                                  std::to_string(reply.StatusCode) + " " +
                                                  reply.ReasonPhrase + ".");
    if (reply.TooLarge)
        throw PdfException(PdfError::Unknown,
                           "The time-stamping server's reply could not be used: it is larger than 1 MiB.");
    // The body is a member of a local, which a plain return would copy.
    return std::move(reply.Body);
}

}  // namespace vantle::pdfvantle
