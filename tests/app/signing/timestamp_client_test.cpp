/*
 * Exercises the time-stamping client over real HTTP against a server inside the test, both
 * directly and as the callback of a signing run. Each test gives the server a handler that turns a
 * request into a reply, and the server records the requests for later checks. SignThrough connects
 * the signer to the client, while FailureOf turns a raised PdfException into its message so that
 * the wording can be compared.
 */
#include "app/signing/timestamp_client.h"

#include <gtest/gtest.h>

#include "app/signing/http_test_server.h"
#include "engine/pdf_exception.h"
#include "engine/signing/pdf_signature_validator.h"
#include "engine/signing/pdf_signer.h"
#include "engine/signing/signing_test_support.h"

namespace vantle::pdfvantle {
namespace {

using namespace vantle::pdfengine;
using namespace vantle::pdfengine::testing;
using vantle::testing::Delayed;
using vantle::testing::HttpTestReply;
using vantle::testing::HttpTestRequest;
using vantle::testing::HttpTestServer;
using vantle::testing::Reply;

// Lets a reply's bytes be compared with the text that the server sent.
std::string Text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// The message of the PdfException that call raises (empty when it raises none).
template <class F>
std::string FailureOf(F&& call) {
    // Only PdfException is caught; any other exception type leaves the helper and fails the test.
    // A call that succeeds gives an empty text, which matches none of the expected messages.
    try {
        call();
    } catch (const PdfException& e) {
        // These failures share one error code, so the message is what tells them apart.
        EXPECT_EQ(e.Error(), PdfError::Unknown);
        return e.what();
    }
    return {};
}

// Signs the sample document with the RSA test signer. The signer hands its time-stamp query to the
// lambda, which sends it to the given server and returns the reply's bytes.
PdfBytes SignThrough(const std::string& server) {
    return PdfSigner::Sign(
        SampleToSign(), {}, EnginePki().Load(EnginePki().RsaSigner),
        [server](const PdfBytes& query) -> std::optional<PdfBytes> {
            // The address is captured by value, so the callback does not depend on the caller's
            // string.
            return TimestampClient::Request(server, query);
        },
        std::nullopt, TestChain());
}

TEST(TimestampClientTest, AnOpenSslAuthorityBehindLoopbackTimeStampsASignature) {
    auto& pki = EnginePki();
    // Answers with a genuine token made from the query in the request body, so the signature and
    // its time stamp belong together.
    HttpTestServer server([&](const HttpTestRequest& request) {
        return Reply(200, "OK", BytesToString(pki.TimestampReply(StringToBytes(request.body), pki.Tsa)));
    });
    // Blanks around the text and a scheme in capitals are accepted.
    const PdfBytes signedPdf = SignThrough("  HTTP://127.0.0.1:" + std::to_string(server.Port()) + "/tsa \t");
    auto requests = server.Requests();
    // One signature must cost exactly one request.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, "/tsa");
    EXPECT_EQ(requests[0].Header("content-type"), "application/timestamp-query");
    EXPECT_EQ(requests[0].Header("accept"), "application/timestamp-reply");
    // The client must not name itself to the server.
    EXPECT_FALSE(requests[0].Header("user-agent"));

    // The token is checked twice: here by a separate verification with its own exit code and
    // output, and below by the product's own validator.
    auto verified = VerifyEmbeddedToken(signedPdf, pki);
    EXPECT_EQ(verified.exitCode, 0) << verified.output;
    EXPECT_NE(verified.output.find("Verification: OK"), std::string::npos) << verified.output;
    // The test root has to be trusted before Validate runs, and only for as long as this object
    // lives.
    ScopedTrust trust(TrustedRootFile());
    auto info = PdfSignatureValidator::Validate(signedPdf)[0];
    EXPECT_TRUE(info.TimestampValid);
    EXPECT_EQ(info.TimestampAuthority, "Folvary Test TSA");
}

TEST(TimestampClientTest, RepliesForAnotherQueryCannotBeUsed) {
    auto& pki = EnginePki();
    vantle::testing::TempDir dir;
    // Ignores the request and stamps a query made over other data. The token is properly signed
    // but answers a different question, which is the one thing that can make it unusable.
    HttpTestServer server([&](const HttpTestRequest&) {
        vantle::testing::WriteFile(dir / "data.txt", "something else");
        OpenSsl({"ts", "-query", "-data", (dir / "data.txt").string(), "-sha256", "-cert", "-out",
                 (dir / "q.der").string()});
        // Status 200 keeps the HTTP part in order, so the failure has to come from checking the
        // reply's content.
        return Reply(200, "OK", BytesToString(pki.TimestampReply(ReadBytes(dir / "q.der"), pki.Tsa)));
    });
    const std::string message = FailureOf([&] { SignThrough(server.Url("/tsa")); });
    // rfind with position 0 tests for a prefix. The rest of the message is the detailed reason,
    // which is left open.
    EXPECT_EQ(message.rfind("The time-stamping server's reply could not be used: ", 0), 0u) << message;
}

TEST(TimestampClientTest, ReportsStatusAddressAndNetworkFailuresInTheUsersWords) {
    // The content does not matter here, because the handler chooses its answer by the path alone.
    const std::vector<std::uint8_t> query{0x30, 0x00};
    HttpTestServer server([](const HttpTestRequest& request) {
        if (request.path == "/500") return Reply(500, "Internal Server Error", "boom");
        if (request.path == "/noreason") return Reply(503, "", "");
        if (request.path == "/slow") return Delayed(Reply(200, "OK", "late"), std::chrono::seconds(30));
        // One byte above the limit, next to a reply of exactly the limit, fixes the limit as
        // inclusive.
        if (request.path == "/big") return Reply(200, "OK", std::string(TimestampClient::MaxReply + 1, 'x'));
        if (request.path == "/exact") return Reply(200, "OK", std::string(TimestampClient::MaxReply, 'x'));
        return Reply(404, "Not Found", "missing");
    });
    EXPECT_EQ(FailureOf([&] { TimestampClient::Request(server.Url("/500"), query); }),
              "The time-stamping server answered 500 Internal Server Error.");
    EXPECT_EQ(FailureOf([&] { TimestampClient::Request(server.Url("/other"), query); }),
              "The time-stamping server answered 404 Not Found.");
    // An empty reason still leaves the blank after the code, hence "503 ." in the expected text.
    EXPECT_EQ(FailureOf([&] { TimestampClient::Request(server.Url("/noreason"), query); }),
              "The time-stamping server answered 503 .");
    EXPECT_EQ(FailureOf([&] { TimestampClient::Request(server.Url("/big"), query); }),
              "The time-stamping server's reply could not be used: it is larger than 1 MiB.");
    EXPECT_EQ(Text(TimestampClient::Request(server.Url("/exact"), query)),
              std::string(TimestampClient::MaxReply, 'x'));
    // Taken after the requests above, so that any further traffic shows up as a higher count.
    const auto before = server.Requests().size();

    // Addresses that are not http or https are refused without any traffic.
    const std::string port = std::to_string(server.Port());
    // Two of the addresses carry the running server's port, so accepting one by mistake could
    // reach it and change the count.
    const std::vector<std::string> refused{"",
                                           "   ",
                                           "127.0.0.1:" + port + "/tsa",
                                           "ftp://127.0.0.1:" + port + "/tsa",
                                           "file:///etc/passwd",
                                           "tsa.example"};
    for (const auto& address : refused)
        EXPECT_EQ(FailureOf([&] { TimestampClient::Request(address, query); }),
                  "Enter the time-stamping server's address (http:// or https://).")
            << address;
    EXPECT_EQ(server.Requests().size(), before);

    // A server that does not answer in time, and one that refuses the connection.
    HttpClientOptions quick = SigningHttpOptions();
    // Far below the 30 seconds that the slow path waits, so the timeout comes first and the test
    // stays short.
    quick.timeout = std::chrono::milliseconds(300);
    HttpClient shortened(quick);
    // Nothing listens on a port that was just found free, so the connection is refused without
    // waiting for the timeout.
    std::string message = FailureOf([&] {
        TimestampClient::Request(
            "http://127.0.0.1:" + std::to_string(vantle::testing::FreeLoopbackPort()) + "/", query);
    });
    EXPECT_EQ(message.rfind("The time-stamping server could not be reached: ", 0), 0u) << message;
    // Last: the server stays busy with this request until it stops.
    message = FailureOf([&] { TimestampClient::Request(shortened, server.Url("/slow"), query); });
    EXPECT_EQ(message.rfind("The time-stamping server could not be reached: ", 0), 0u) << message;
    // The prefix is the same as for a refused connection; these words show that it was the time
    // limit that ended the request.
    EXPECT_NE(message.find("timed out"), std::string::npos) << message;
    EXPECT_EQ(TimestampClient::DefaultServer.rfind("http://", 0), 0u);
}

}  // namespace
}  // namespace vantle::pdfvantle
