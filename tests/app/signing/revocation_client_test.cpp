/*
 * Tests the fetching of OCSP answers and CRLs over HTTP, first by itself and then as the fetch
 * function that PdfLongTermValidation calls. The later tests make a PKI from the addresses of
 * loopback servers, sign a sample with it, add validation data and look at what was fetched and
 * stored. Servers or their ports therefore come before the PKI, and handlers that serve its CRLs
 * reach it through references filled in afterwards. What a request carries decides its kind: with
 * a body it is an OCSP question, without one a CRL download.
 */
#include "app/signing/revocation_client.h"

#include <gtest/gtest.h>

#include "app/signing/http_test_server.h"
#include "app/signing/timestamp_client.h"
#include "engine/signing/pdf_long_term_validation.h"
#include "engine/signing/pdf_signature_validator.h"
#include "engine/signing/pdf_signer.h"
#include "engine/signing/signing_test_support.h"
#include "support/run_tool.h"

namespace vantle::pdfvantle {
namespace {

using namespace vantle::pdfengine;
using namespace vantle::pdfengine::testing;
using vantle::testing::Delayed;
using vantle::testing::HttpTestReply;
using vantle::testing::HttpTestRequest;
using vantle::testing::HttpTestServer;
using vantle::testing::Reply;
using vantle::testing::TempDir;

TEST(RevocationClientTest, PostsOcspRequestsAndGetsCrls) {
    HttpTestServer server([](const HttpTestRequest& request) {
        if (request.path == "/missing") return Reply(404, "Not Found", "no");
        // Echoes the method and the body, so the returned bytes show at once what reached the
        // server and that the reply came back whole.
        return Reply(200, "OK", request.method + ":" + request.body);
    });
    const std::vector<std::uint8_t> body{0x30, 0x03, 0x01, 0x02, 0x03};
    auto posted = RevocationClient::Fetch(server.Url("/ocsp"), body);
    ASSERT_TRUE(posted);
    EXPECT_EQ(std::string(posted->begin(), posted->end()), "POST:" + std::string(body.begin(), body.end()));
    auto got = RevocationClient::Fetch(server.Url("/ca.crl"), std::nullopt);
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(got->begin(), got->end()), "GET:");
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Header("content-type"), "application/ocsp-request");
    EXPECT_EQ(requests[0].Header("accept"), "application/ocsp-response");
    // The OCSP headers must not leak into a plain download, which has no body and so declares no
    // length either.
    EXPECT_FALSE(requests[1].Header("content-type"));
    EXPECT_FALSE(requests[1].Header("accept"));
    EXPECT_FALSE(requests[1].Header("content-length"));
    EXPECT_EQ(requests[1].body, "");
    // A reply with an error status gives an empty result for both kinds of request. That differs
    // from a server that cannot be reached, which throws below.
    EXPECT_FALSE(RevocationClient::Fetch(server.Url("/missing"), std::nullopt));
    EXPECT_FALSE(RevocationClient::Fetch(server.Url("/missing"), body));
    // Failures of the network are left to the caller.
    EXPECT_THROW(
        RevocationClient::Fetch(
            "http://127.0.0.1:" + std::to_string(vantle::testing::FreeLoopbackPort()) + "/x", std::nullopt),
        IOException);
}

TEST(RevocationClientTest, RepliesOverTheCapGiveNoneAndExactlyTheCapPasses) {
    // Shared by the handler and the checks, so the replies sit right at the limit: cap bytes must
    // pass, and cap + 1 must not.
    constexpr std::size_t cap = static_cast<std::size_t>(RevocationClient::MaxReply);
    HttpTestServer server([](const HttpTestRequest& request) {
        HttpTestReply reply;
        if (request.path == "/declared") {
            reply.body = "small";
            reply.declaredLength = cap + 1;  // claims more than the cap; nothing is read
        } else if (request.path == "/exact") {
            reply.body = std::string(cap, 'c');
            // The GET declares its length and the POST does not, so a body of exactly the limit is
            // tried both ways: judged by its header and counted while it is read.
            reply.declareLength = request.method == "GET";
        } else if (request.path == "/streamed") {
            // One byte too many and no length to warn of it, so the excess can be noticed only
            // while reading.
            reply.body = std::string(cap + 1, 's');
            reply.declareLength = false;
        }
        return reply;
    });
    EXPECT_FALSE(RevocationClient::Fetch(server.Url("/declared"), std::nullopt));
    EXPECT_FALSE(RevocationClient::Fetch(server.Url("/streamed"), std::nullopt));
    for (const auto& body :
         {std::optional<std::vector<std::uint8_t>>(), std::optional(std::vector<std::uint8_t>{1})}) {
        auto exact = RevocationClient::Fetch(server.Url("/exact"), body);
        ASSERT_TRUE(exact);
        EXPECT_EQ(exact->size(), cap);
    }
}

// "openssl ocsp -port" as the responder, a loopback server for the CRLs.
class LongTermValidationOverHttpTest : public ::testing::Test {
protected:
    void StartResponder(TestPki& pki, int port) {
        // The responder is held in an optional so that a test can end one and start another on the
        // same port, which is how it gets to see changed data.
        responder_.emplace(pki, OcspResponderProcess::Options{.Port = port});
    }
    void StopResponder() { responder_.reset(); }
    void TearDown() override { StopResponder(); }
    std::optional<OcspResponderProcess> responder_;
};

TEST_F(LongTermValidationOverHttpTest, AddsValidationDataFetchedFromOpenSslAndSeesARevocation) {
    TempDir dir;
    // The port is picked first because of a circle: the PKI needs the responder's address, while
    // the responder needs the finished PKI to start.
    const int ocspPort = vantle::testing::FreeLoopbackPort();
    std::unique_ptr<TestPki> pki;
    // The handler captures the pointer by reference while it is still null. That works because the
    // PKI is made from this server's address below, before anything asks for a CRL.
    HttpTestServer crls([&](const HttpTestRequest& request) {
        if (request.path == "/inter.crl") return Reply(200, "OK", BytesToString(pki->IntermediateCrl()));
        if (request.path == "/root.crl") return Reply(200, "OK", BytesToString(pki->RootCrl()));
        return Reply(404, "Not Found", "");
    });
    pki = std::make_unique<TestPki>(dir / "pki", "http://127.0.0.1:" + std::to_string(ocspPort) + "/",
                                    crls.Url("/"));
    StartResponder(*pki, ocspPort);
    ScopedTrust trust(pki->Root.Certificate);
    // The signer and its intermediate are passed in, but not the root, which the validation has to
    // find through the trust set above.
    const PdfBytes signedPdf = PdfSigner::Sign(SampleToSign(), {}, pki->Load(pki->RsaSigner), nullptr,
                                               std::nullopt, {pki->Load(pki->Intermediate, false)});
    const PdfFetchFunction fetch = [](const std::string& address, const std::optional<PdfBytes>& body) {
        return RevocationClient::Fetch(address, body);
    };
    auto first = PdfLongTermValidation::Add(signedPdf, fetch);
    EXPECT_EQ(first.RevocationAnswers,
              2);  // the signer from the responder, the intermediate from the root's CRL
    EXPECT_TRUE(first.NotCovered.empty());
    TempDir out;
    WriteBytes(out / "ltv.pdf", first.Pdf);
    // The validation data is added to an already signed document, so two outside tools look at the
    // outcome: qpdf at the file's structure and pdfsig at the signature.
    auto checked = vantle::testing::RunTool({"qpdf", "--check", (out / "ltv.pdf").string()});
    EXPECT_EQ(checked.exitCode, 0) << checked.output;
    // HOME is set to an empty folder to keep the user's own certificate database out of it, and
    // -nocert limits the check to the signature itself.
    auto verified = vantle::testing::RunTool({"pdfsig", "-nocert", (out / "ltv.pdf").string()},
                                             {{"HOME", out.Path().string()}});
    EXPECT_NE(verified.output.find("Signature is Valid"), std::string::npos) << verified.output;
    auto info = PdfSignatureValidator::Validate(first.Pdf)[0];
    EXPECT_EQ(info.Status, PdfSignatureStatus::Valid) << info.Detail;
    EXPECT_EQ(info.Revocation, PdfRevocationStatus::Good);
    // What was appended after the signature must be recognised as validation data and not as a
    // later change to the document.
    EXPECT_TRUE(info.OnlyValidationDataAfter);

    // The responder reads its database when it starts.
    pki->Revoke(pki->RsaSigner);
    StopResponder();
    StartResponder(*pki, ocspPort);
    // Starts from the document that already holds the earlier good answer, so the new answer has
    // to prevail over the stored one.
    auto second = PdfLongTermValidation::Add(first.Pdf, fetch);
    info = PdfSignatureValidator::Validate(second.Pdf)[0];
    EXPECT_EQ(info.Revocation, PdfRevocationStatus::Revoked);
    // The revocation takes away the trust but not the integrity: the signed bytes are unchanged,
    // so the signature still counts as valid, though untrusted.
    EXPECT_EQ(info.Status, PdfSignatureStatus::ValidUntrusted);
}

TEST_F(LongTermValidationOverHttpTest, AResponderThatRefusesOrTimesOutFallsBackToTheCrl) {
    TempDir dir;
    std::unique_ptr<TestPki> pki;
    // Filled anew in each round, after that round's PKI has been made; the handler below reads it
    // by reference and so serves the current list.
    PdfBytes crl;
    // The delay of 30 seconds is far above the client's limit of 300 ms set below, so the client
    // gives up first. The server's end also ends its wait, so the test does not last that long.
    HttpTestServer slow(
        [](const HttpTestRequest&) { return Delayed(Reply(200, "OK", "late"), std::chrono::seconds(30)); });
    HttpTestServer crls([&](const HttpTestRequest& request) {
        if (request.path == "/inter.crl") return Reply(200, "OK", BytesToString(crl));
        return Reply(404, "Not Found", "");
    });
    for (const bool refuses : {true, false}) {
        SCOPED_TRACE(refuses ? "refused" : "timed out");
        // A port without a listener refuses at once, while the slow server accepts and keeps
        // silent. Both must lead to the same outcome.
        const std::string ocsp =
            refuses ? "http://127.0.0.1:" + std::to_string(vantle::testing::FreeLoopbackPort()) + "/"
                    : slow.Url("/ocsp");
        // Each round needs a PKI of its own in its own folder, as the responder's address is fixed
        // when it is made.
        pki = std::make_unique<TestPki>(dir / (refuses ? "a" : "b"), ocsp, crls.Url("/"));
        const PdfBytes signedPdf = PdfSigner::Sign(SampleToSign(), {}, pki->Load(pki->EcSigner), nullptr,
                                                   std::nullopt, {pki->Load(pki->Intermediate, false)});
        crl = pki->IntermediateCrl();
        // Starts from the usual signing options and changes just the timeout, so the rest of the
        // exchange behaves as it normally does.
        HttpClientOptions quick = SigningHttpOptions();
        quick.timeout = std::chrono::milliseconds(300);
        HttpClient shortened(quick);
        // Only the responder's exchanges are cut short.
        const PdfFetchFunction fetch = [&](const std::string& address, const std::optional<PdfBytes>& body) {
            // The body tells the two kinds apart: OCSP questions go through the impatient client,
            // CRL downloads through the normal one.
            return RevocationClient::Fetch(body ? shortened : RevocationClient::Http(),
                                           static_cast<std::size_t>(RevocationClient::MaxReply), address,
                                           body);
        };
        auto result = PdfLongTermValidation::Add(signedPdf, fetch, std::nullopt, "Signature1");
        // The single answer is the one for the signer, taken from the intermediate's CRL.
        EXPECT_EQ(result.RevocationAnswers, 1);
        PdfFile file(result.Pdf, std::nullopt);
        // Looks into the document's security store itself: the CRL must be there, and no OCSP
        // entry may be left behind by the failed attempt.
        auto dss = As<PdfDictionary>(file.Resolve(file.Dict(file.Root())->Get("DSS")));
        EXPECT_TRUE(dss->Has("CRLs"));
        EXPECT_FALSE(dss->Has("OCSPs"));
        // No root is known, so the intermediate ends the path and is not asked about.
        EXPECT_TRUE(result.NotCovered.empty()) << ::testing::PrintToString(result.NotCovered);
    }
}

// A document's older signature names addresses chosen by whoever made it: with nothing trusted, they are
// never contacted, while the signature just made is still covered.
TEST_F(LongTermValidationOverHttpTest, AddressesOfAnUntrustedOlderSignatureSeeNoTraffic) {
    TempDir dir;
    // Both addresses of the older signer's PKI lead here, so a single contact of either kind would
    // show up in its list of requests.
    HttpTestServer listener([](const HttpTestRequest&) { return Reply(404, "Not Found", ""); });
    std::unique_ptr<TestPki> own;
    // Has no answer for OCSP, so the newest signer's question gets a 404 and the CRL has to serve
    // instead.
    HttpTestServer ownServer([&](const HttpTestRequest& request) {
        if (request.path == "/inter.crl") return Reply(200, "OK", BytesToString(own->IntermediateCrl()));
        return Reply(404, "Not Found", "");
    });
    TestPki hostile(dir / "hostile", listener.Url("/ocsp"), listener.Url("/"));
    own = std::make_unique<TestPki>(dir / "own", ownServer.Url("/ocsp"), ownServer.Url("/"));
    // Trusts a root that belongs to neither PKI of this test, so both signatures are untrusted and
    // differ just in which one is named below.
    ScopedTrust none(EnginePki().RogueRoot.Certificate);
    const PdfBytes older = PdfSigner::Sign(SampleToSign(), {}, hostile.Load(hostile.RsaSigner), nullptr,
                                           std::nullopt, {hostile.Load(hostile.Intermediate, false)});
    // Signs the already signed document again, so it holds two signatures, and the older one has
    // the addresses that must be left alone.
    const PdfBytes newest = PdfSigner::Sign(older, {}, own->Load(own->EcSigner), nullptr, std::nullopt,
                                            {own->Load(own->Intermediate, false)});
    const PdfFetchFunction fetch = [](const std::string& address, const std::optional<PdfBytes>& body) {
        return RevocationClient::Fetch(address, body);
    };
    // The name picks the second signature as the one just made, and that alone permits its
    // addresses to be asked without trust.
    auto result = PdfLongTermValidation::Add(newest, fetch, std::nullopt, "Signature2");
    EXPECT_TRUE(listener.Requests().empty());
    // Guards against a hollow success: the silence of the other server counts only if fetching
    // took place at all.
    EXPECT_FALSE(ownServer.Requests().empty());
    EXPECT_EQ(result.RevocationAnswers, 1);
    // The older signer is reported as not covered, so skipping it does not go unseen by the
    // caller.
    EXPECT_EQ(result.NotCovered, std::vector<std::string>{"Rita RSA Signer"});
}

}  // namespace
}  // namespace vantle::pdfvantle
