/*
 * Checks how the revocation of certificates is judged, mostly on requests, OCSP replies and CRLs
 * that the openssl tool helps to make, so the engine is not just compared with itself. The tests
 * follow the path of a check: addresses are read from a certificate, a request is built, and a
 * reply or CRL is judged for one certificate and its issuer. An accepted answer tells its source,
 * its time and the revocation; unusable input gives an empty result. Where a test revokes a
 * certificate, it does so before it takes the answer that must show it.
 */
#include "engine/signing/pdf_revocation.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "engine/signing/signing_test_support.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using namespace vantle::pdfengine::testing;
using vantle::testing::TempDir;

TEST(PdfRevocationTest, FindsHttpAddressesInTheExtensions) {
    auto& pki = EnginePki();
    const auto signer = pki.Load(pki.RsaSigner, false);
    // The LDAP responder and the caIssuers address of the same extension are left out.
    EXPECT_EQ(PdfRevocation::OcspUris(signer), std::vector<std::string>{kOcspUrl});
    EXPECT_EQ(PdfRevocation::CrlUris(signer), std::vector<std::string>{kCrlBase + "inter.crl"});
    EXPECT_EQ(PdfRevocation::CrlUris(pki.Load(pki.Intermediate, false)),
              std::vector<std::string>{kCrlBase + "root.crl"});
    EXPECT_TRUE(PdfRevocation::OcspUris(pki.Load(pki.Root, false)).empty());
    EXPECT_TRUE(PdfRevocation::CrlUris(pki.Load(pki.Plain, false)).empty());
    for (const char* address : {"http://a/", "HTTPS://host:8/x?y", "http://user@host"})
        EXPECT_TRUE(PdfRevocation::IsWebAddress(address)) << address;
    for (const char* address : {"ldap://host/", "file:///etc/passwd", "/relative", "http://", "http:// x/",
                                "ftp://a/", "http://:80/"})
        EXPECT_FALSE(PdfRevocation::IsWebAddress(address)) << address;
}

TEST(PdfRevocationTest, TheOcspRequestEqualsOpenSslsByteForByte) {
    auto& pki = EnginePki();
    TempDir dir;
    for (const auto* entity : {&pki.RsaSigner, &pki.EcSigner, &pki.Tsa}) {
        const auto out = dir / "req.der";
        // Without -no_nonce the tool would put a random nonce into its request, and the two could
        // not be equal.
        OpenSsl({"ocsp", "-issuer", pki.Intermediate.Certificate.string(), "-cert",
                 entity->Certificate.string(), "-no_nonce", "-reqout", out.string()});
        const auto request =
            PdfRevocation::OcspRequest(pki.Load(*entity, false), pki.Load(pki.Intermediate, false));
        EXPECT_EQ(request, ReadBytes(out));
        EXPECT_EQ(request,
                  PdfRevocation::OcspRequest(pki.Load(*entity, false), pki.Load(pki.Intermediate, false)));
    }
}

TEST(PdfRevocationTest, JudgesTheAnswersOfAnOpenSslResponderOnLoopback) {
    TempDir dir;
    // A PKI of its own, so that revoking does not touch the other tests.
    TestPki own(dir / "pki", kOcspUrl, kCrlBase);
    // This has to come before the index is read and before a responder starts, since the revoked
    // cases below take the RSA signer's state from this database.
    own.Revoke(own.RsaSigner);
    // A database that does not list the EC signer: the responder calls it "unknown".
    std::string index = vantle::testing::ReadFile(own.Dir() / "inter" / "index.txt"), kept;
    for (const std::string_view line : Split(index, '\n'))
        if (!line.empty() && line.find("Ellen EC Signer") == std::string_view::npos)
            kept += std::string(line) + "\n";
    vantle::testing::WriteFile(dir / "unknown.txt", kept);

    enum class Expect { None, Good, Revoked };
    // One responder run and the verdict expected for its answer. The certificate is a reference
    // into own, because the loop below compares its address.
    struct Case {
        const char* what;
        OcspResponderProcess::Options options;
        const TestPki::Entity& certificate;
        Expect expect;
        // Days between the responder's clock and now. It must agree with FakeTime, so "-10d" goes
        // with 10.
        int daysBack = 0;
    };
    const Case cases[] = {
        {"good, signed by the issuer", {}, own.EcSigner, Expect::Good},
        {"revoked, signed by the issuer", {}, own.RsaSigner, Expect::Revoked},
        {"good, signed by a delegated responder with the OCSP-signing usage",
         {.Responder = &own.OcspResponder},
         own.EcSigner,
         Expect::Good},
        {"revoked, signed by that responder",
         {.Responder = &own.OcspResponder},
         own.RsaSigner,
         Expect::Revoked},
        {"a delegated responder without the usage signs nothing",
         {.Responder = &own.OcspNoEku},
         own.EcSigner,
         Expect::None},
        {"unknown", {.Index = dir / "unknown.txt"}, own.EcSigner, Expect::None},
        // Made ten days ago and good for one: judged years later, an answer is taken as it stood.
        {"a next update nine days past", {.FakeTime = "-10d"}, own.EcSigner, Expect::Good, 10},
        {"revoked, a next update nine days past",
         {.Responder = &own.OcspResponder, .FakeTime = "-10d"},
         own.RsaSigner,
         Expect::Revoked,
         10},
    };
    const auto issuer = own.Load(own.Intermediate, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto certificate = own.Load(c.certificate, false);
        OcspResponderProcess responder(own, c.options);
        const PdfBytes reply = responder.Ask(PdfRevocation::OcspRequest(certificate, issuer));
        // A missing reply would also give no answer, so the None cases would pass without having
        // tested anything.
        ASSERT_FALSE(reply.empty());
        const auto answer = PdfRevocation::CheckOcsp(reply, certificate, issuer);
        if (c.expect == Expect::None) {
            EXPECT_FALSE(answer);
            continue;
        }
        ASSERT_TRUE(answer);
        EXPECT_TRUE(answer->FromOcsp);
        EXPECT_LT(std::chrono::abs(answer->IssuedAt.Utc - (UtcNow() - std::chrono::days(c.daysBack))),
                  std::chrono::minutes(5));
        EXPECT_EQ(answer->Revoked, c.expect == Expect::Revoked);
        EXPECT_EQ(answer->RevokedAt.has_value(), answer->Revoked);
        // Revoked today, whenever the answer was made.
        if (answer->RevokedAt) {
            EXPECT_LT(std::chrono::abs(answer->RevokedAt->Utc - UtcNow()), std::chrono::minutes(5));
        }
        // An answer about one certificate says nothing about another, nor under another issuer.
        const auto other = own.Load(&c.certificate == &own.EcSigner ? own.RsaSigner : own.EcSigner, false);
        // The other signer is picked by the entity's address. It has the same issuer, so the
        // refusal must come from the identity of the certificate.
        EXPECT_FALSE(PdfRevocation::CheckOcsp(reply, other, issuer));
        // OCSP names the issuer by hashes of its name and key, so the root does not match a reply
        // about a certificate of the intermediate.
        EXPECT_FALSE(PdfRevocation::CheckOcsp(reply, certificate, own.Load(own.Root, false)));
    }
}

TEST(PdfRevocationTest, JudgesOpenSslOcspResponsesByTheirCertIdsHash) {
    auto& pki = EnginePki();
    const auto issuer = pki.Load(pki.Intermediate, false);
    const auto signer = pki.Load(pki.EcSigner, false);
    // A CertID made with SHA-256 hashes is matched with SHA-256 hashes.
    TempDir hashes;
    // The tool applies -sha256 to the certificate IDs named after it, so it has to stand before
    // -cert.
    OpenSsl({"ocsp", "-sha256", "-issuer", pki.Intermediate.Certificate.string(), "-cert",
             pki.EcSigner.Certificate.string(), "-no_nonce", "-reqout", (hashes / "req.der").string()});
    auto answer = PdfRevocation::CheckOcsp(pki.OcspResponse(ReadBytes(hashes / "req.der"), pki.Intermediate),
                                           signer, issuer);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->Revoked);

    // Damaged and foreign bytes give no answer either, never a failure.
    const auto request = PdfRevocation::OcspRequest(signer, issuer);
    auto good = pki.OcspResponse(request, pki.Intermediate);
    // The undamaged reply has to pass first, or the refusals below would prove nothing.
    ASSERT_TRUE(PdfRevocation::CheckOcsp(good, signer, issuer));
    // A changed producedAt time breaks the responder's signature.
    PdfBytes flipped = good;
    // The DER header of a GeneralizedTime of 15 characters, YYYYMMDDHHMMSSZ. The first one in a
    // response is producedAt.
    const PdfBytes generalizedTime{0x18, 0x0F};
    auto at = std::search(flipped.begin(), flipped.end(), generalizedTime.begin(), generalizedTime.end());
    ASSERT_NE(at, flipped.end());
    // Past the two header bytes, at[5] is the last digit of the year. Flipping its lowest bit
    // gives another digit, '6' becomes '7', so the time stays well formed and the refusal has to
    // come from the signature.
    at[5] ^= 0x01;
    // A well-formed response of status 3, tryLater, which carries no answer.
    const PdfBytes tryLater{0x30, 0x03, 0x0A, 0x01, 0x03};
    for (const PdfBytes& bad :
         {PdfBytes{}, PdfBytes{0x30, 0x80}, tryLater, flipped,
          PdfBytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)),
          pki.IntermediateCrl()})
        EXPECT_FALSE(PdfRevocation::CheckOcsp(bad, signer, issuer));
}

TEST(PdfRevocationTest, JudgesCrlsOfOpenSslCa) {
    auto& pki = EnginePki();
    TempDir dir;
    // A PKI of its own, so that revoking does not touch the other tests.
    TestPki own(dir / "pki", kOcspUrl, kCrlBase);
    const auto issuer = own.Load(own.Intermediate, false);
    const auto signer = own.Load(own.RsaSigner, false);
    const auto before = own.IntermediateCrl();
    auto answer = PdfRevocation::CheckCrl(before, signer, issuer);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->Revoked);
    EXPECT_FALSE(answer->FromOcsp);

    own.Revoke(own.RsaSigner);
    const auto after = own.IntermediateCrl();
    answer = PdfRevocation::CheckCrl(after, signer, issuer);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->Revoked);
    ASSERT_TRUE(answer->RevokedAt);
    EXPECT_LE(answer->RevokedAt->Utc, answer->IssuedAt.Utc + std::chrono::seconds(1));
    // Another certificate of the same CRL is not revoked.
    EXPECT_FALSE(PdfRevocation::CheckCrl(after, own.Load(own.EcSigner, false), issuer)->Revoked);
    // A CRL made ten days ago whose next update was due an hour later is still read as it stood.
    const auto stale = own.IntermediateCrl("-10d");
    // Just the clock of the CRL was set back; the database already lists the revocation. The
    // entry's date thus lies about ten days after IssuedAt and still counts.
    answer = PdfRevocation::CheckCrl(stale, signer, issuer);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->Revoked);
    EXPECT_LT(std::chrono::abs(answer->IssuedAt.Utc - (UtcNow() - std::chrono::days(10))),
              std::chrono::minutes(5));
    EXPECT_FALSE(PdfRevocation::CheckCrl(stale, own.Load(own.EcSigner, false), issuer)->Revoked);

    // A CRL of another issuer, one judged against a foreign PKI, or one damaged: no answer.
    EXPECT_FALSE(PdfRevocation::CheckCrl(own.RootCrl(), signer, issuer));
    EXPECT_FALSE(PdfRevocation::CheckCrl(after, signer, pki.Load(pki.Intermediate, false)));
    PdfBytes flipped = after;
    // A CRL ends with its signature value, so this changes the signature and leaves the list
    // itself whole.
    flipped[flipped.size() - 5] ^= 0x01;
    EXPECT_FALSE(PdfRevocation::CheckCrl(flipped, signer, issuer));
    // 0x84 announces four length bytes, here 0xFFFFFFFF, which is about 4 GB of content that is
    // not there.
    EXPECT_FALSE(PdfRevocation::CheckCrl(PdfBytes{0x30, 0x84, 0xFF, 0xFF, 0xFF, 0xFF}, signer, issuer));

    // An RSA-PSS signature is not among the accepted algorithms.
    const auto pssPem = dir / "pss.pem";
    const auto pssDer = dir / "pss.der";
    // Same key, database and issuer as the CRLs accepted above, so the signature's padding is what
    // gets this one refused.
    OpenSsl({"ca", "-config", own.Config().string(), "-name", "inter_ca", "-cert",
             own.Intermediate.Certificate.string(), "-keyfile", own.Intermediate.Key.string(), "-gencrl",
             "-sigopt", "rsa_padding_mode:pss", "-out", pssPem.string()});
    OpenSsl({"crl", "-in", pssPem.string(), "-outform", "DER", "-out", pssDer.string()});
    EXPECT_FALSE(PdfRevocation::CheckCrl(ReadBytes(pssDer), signer, issuer));
}

// Every prefix and a run of single-byte changes of real answers: no answer at worst, never a failure.
TEST(PdfRevocationTest, DamagedAnswersNeverFail) {
    auto& pki = EnginePki();
    const auto issuer = pki.Load(pki.Intermediate, false);
    const auto signer = pki.Load(pki.EcSigner, false);
    const PdfBytes ocsp = pki.OcspResponse(PdfRevocation::OcspRequest(signer, issuer), pki.OcspResponder);
    const PdfBytes crl = pki.IntermediateCrl();
    // Both loops stop one byte short of the whole answer, which would be accepted.
    for (std::size_t length = 0; length < ocsp.size(); ++length)
        EXPECT_FALSE(PdfRevocation::CheckOcsp({ocsp.data(), length}, signer, issuer)) << length;
    for (std::size_t length = 0; length < crl.size(); ++length)
        EXPECT_FALSE(PdfRevocation::CheckCrl({crl.data(), length}, signer, issuer)) << length;
    // A fixed start value makes a failing round come back on the next run.
    std::uint32_t state = 12345;
    auto next = [&state] { return state = state * 1103515245u + 12345u; };
    for (int round = 0; round < 400; ++round) {
        PdfBytes a = ocsp, b = crl;
        // The mask runs from 1 to 255; a zero would leave the byte as it was.
        a[next() % a.size()] ^= static_cast<std::uint8_t>(1 + next() % 255);
        b[next() % b.size()] ^= static_cast<std::uint8_t>(1 + next() % 255);
        // The results are not judged, since a change may fall where the verdict does not depend on
        // it. An exception from either call fails the test.
        PdfRevocation::CheckOcsp(a, signer, issuer);
        PdfRevocation::CheckCrl(b, signer, issuer);
    }
}

TEST(PdfRevocationTest, SignerChecks) {
    auto& pki = EnginePki();
    EXPECT_TRUE(PdfRevocation::IsOcspSigner(pki.Load(pki.OcspResponder, false)));
    EXPECT_FALSE(PdfRevocation::IsOcspSigner(pki.Load(pki.OcspNoEku, false)));
    EXPECT_FALSE(PdfRevocation::IsOcspSigner(pki.Load(pki.Tsa, false)));
    EXPECT_TRUE(PdfRevocation::IssuedBy(pki.Load(pki.RsaSigner, false), pki.Load(pki.Intermediate, false)));
    EXPECT_TRUE(PdfRevocation::IssuedBy(pki.Load(pki.Intermediate, false), pki.Load(pki.Root, false)));
    // The direct issuer is what counts: the signer chains to the root through the intermediate,
    // yet the root did not issue it.
    EXPECT_FALSE(PdfRevocation::IssuedBy(pki.Load(pki.RsaSigner, false), pki.Load(pki.Root, false)));
    const PdfBytes data{1, 2, 3};
    // The first OID is RSASSA-PSS, the second is RSA with SHA-256 asked of an EC key. Both give
    // false, not an error.
    EXPECT_FALSE(PdfRevocation::Verify(pki.Load(pki.RsaSigner, false), "1.2.840.113549.1.1.10", data, data));
    EXPECT_FALSE(PdfRevocation::Verify(pki.Load(pki.EcSigner, false), "1.2.840.113549.1.1.11", data, data));
}

}  // namespace
}  // namespace vantle::pdfengine
