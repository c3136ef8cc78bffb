/*
 * Signs sample PDFs with test certificates, appends certificates and revocation answers to them,
 * and checks what was stored, what was fetched and how the validator then judges the signatures.
 * Each network request goes through a callback that the test supplies, so a test decides which
 * answers exist and can compare the addresses asked, in order. Results are read back by parsing
 * the written file anew, by the signature validator and, in one test, by outside tools. Trust
 * roots are set through a scoped object, which has to be alive while data is added and validated,
 * because both depend on it.
 */
#include "engine/signing/pdf_long_term_validation.h"

#include <gtest/gtest.h>

#include "common/errors.h"
#include "engine/engine_fixtures.h"
#include "engine/pdf_exception.h"
#include "engine/signing/pdf_signature_validator.h"
#include "engine/signing/pdf_signer.h"
#include "engine/signing/pdf_validation_store.h"
#include "engine/signing/signing_test_support.h"
#include "engine/writing/pdf_file.h"
#include "engine/writing/pdf_update.h"
#include "support/run_tool.h"

namespace vantle::pdfengine {
namespace {

using namespace vantle::pdfengine::testing;
using vantle::testing::RunTool;
using vantle::testing::TempDir;

// Answers the signer's time-stamp query from the shared test PKI, so signing with a time stamp
// needs no real authority.
PdfTimestampFunction EngineTsa() {
    return [](const PdfBytes& query) -> std::optional<PdfBytes> {
        return EnginePki().TimestampReply(query, EnginePki().Tsa);
    };
}

// Looks up the DSS from the catalog of the parsed file. The entry may be a reference, hence the
// Resolve before the cast.
std::shared_ptr<PdfDictionary> Dss(PdfFile& file) {
    return As<PdfDictionary>(file.Resolve(file.Dict(file.Root())->Get("DSS")));
}

// Gives 0 both for a missing key and for an empty array, so tests that care about the difference
// use Has instead. The dictionary itself must not be null.
std::size_t Count(PdfFile& file, const std::shared_ptr<PdfDictionary>& dss, const char* key) {
    auto array = As<PdfArray>(file.Resolve(dss->Get(key)));
    return array ? array->Items.size() : 0;
}

// Runs the same checks on an unencrypted and an encrypted document. In the encrypted case each
// reader below needs the password, and the appended objects have to be readable with it too.
TEST(PdfLongTermValidationTest, AddsAChecksableDssForTheSignerAndTheTimeStampAuthority) {
    auto& pki = EnginePki();
    ScopedTrust trust(TrustedRootFile());
    for (const std::string variant : {"plain", "aes256"}) {
        SCOPED_TRACE(variant);
        // The time stamp brings a second certificate path into the document. Without it there
        // would be one certificate and one OCSP answer fewer below.
        const PdfBytes signedPdf = SignSample(variant, pki.RsaSigner, EngineTsa());
        FakeNetwork network;
        network.answerOcsp = true;
        // The root's list is the one CRL on offer. It settles the intermediate; a signer whose
        // OCSP request failed would find no list to fall back on and would turn up in NotCovered.
        network.replies[kCrlBase + "root.crl"] = pki.RootCrl();
        auto result = PdfLongTermValidation::Add(signedPdf, network.Function(), PasswordOf(variant));

        // The signature's digest covers the original bytes, so they must remain an unchanged
        // prefix and validation data may only be appended.
        EXPECT_TRUE(std::equal(signedPdf.begin(), signedPdf.end(), result.Pdf.begin()));
        EXPECT_EQ(result.Certificates, 4);       // signer, intermediate, root, authority
        EXPECT_EQ(result.RevocationAnswers, 3);  // signer and authority by OCSP, intermediate by CRL
        EXPECT_TRUE(result.NotCovered.empty());
        // The intermediate is asked about once, the root never.
        EXPECT_EQ(network.calls, (std::vector<std::string>{"POST " + kOcspUrl, "GET " + kCrlBase + "root.crl",
                                                           "POST " + kOcspUrl}));

        PdfFile file(result.Pdf, PasswordOf(variant));
        auto dss = Dss(file);
        ASSERT_TRUE(dss);
        EXPECT_EQ(Count(file, dss, "Certs"), 4u);
        // Two OCSP answers and one CRL make up the three revocation answers reported above.
        EXPECT_EQ(Count(file, dss, "OCSPs"), 2u);
        EXPECT_EQ(Count(file, dss, "CRLs"), 1u);
        EXPECT_EQ(file.Dict(file.Dict(file.Root())->Get("Extensions"))->Get("ESIC")->ToString(),
                  "<</BaseVersion /1.7/ExtensionLevel 5>>");

        TempDir dir;
        WriteBytes(dir / "ltv.pdf", result.Pdf);
        std::vector<std::string> check{"qpdf", "--check"};
        std::vector<std::string> pdfsig{"pdfsig", "-nocert"};
        if (auto password = PasswordOf(variant)) {
            check.push_back("--password=" + *password);
            // pdfsig takes the password as a separate argument, while qpdf wants it joined to the
            // option. The file name is pushed last, after the options, for both.
            pdfsig.insert(pdfsig.end(), {"-upw", *password});
        }
        check.push_back((dir / "ltv.pdf").string());
        pdfsig.push_back((dir / "ltv.pdf").string());
        auto checked = RunTool(check);
        EXPECT_EQ(checked.exitCode, 0) << checked.output;
        // HOME points into the temporary directory so that a certificate database in the real home
        // directory cannot influence pdfsig.
        auto verified = RunTool(pdfsig, {{"HOME", dir.Path().string()}});
        EXPECT_NE(verified.output.find("Signature is Valid"), std::string::npos) << verified.output;

        auto info = PdfSignatureValidator::Validate(result.Pdf, PasswordOf(variant))[0];
        EXPECT_EQ(info.Status, PdfSignatureStatus::Valid) << info.Detail;
        EXPECT_TRUE(info.HasValidationData);
        EXPECT_EQ(info.Revocation, PdfRevocationStatus::Good);
        EXPECT_TRUE(info.RevocationTime);
        // The appended revision lies outside the signed range, so the signature no longer covers
        // the whole file. The validator must still recognise that nothing but validation data
        // follows it.
        EXPECT_FALSE(info.CoversWholeFile);
        EXPECT_TRUE(info.OnlyValidationDataAfter);
        EXPECT_TRUE(info.TimestampValid);
    }
}

// Adds validation data twice, with a revocation in between, to show that a later run adds fresh
// answers beside the stored ones and that the validator then reports the revocation.
TEST(PdfLongTermValidationTest, ASecondRunAfterARevocationGivesRevoked) {
    TempDir dir;
    // A private PKI is used because the test revokes a certificate; doing that in the shared one
    // would change the answers other tests get.
    TestPki own(dir / "pki", kOcspUrl, kCrlBase);
    ScopedTrust trust(own.Root.Certificate);
    const PdfBytes signedPdf = PdfSigner::Sign(SampleToSign(), {}, own.Load(own.EcSigner), nullptr,
                                               std::nullopt, {own.Load(own.Intermediate, false)});
    const PdfBytes rootCrl = own.RootCrl();
    auto fetch = [&](const std::string& address,
                     const std::optional<PdfBytes>& body) -> std::optional<PdfBytes> {
        // A request with a body is an OCSP query, one without is a CRL download. The OCSP answer
        // is produced anew on each call, so the same callback reports the revocation once it has
        // happened.
        if (body && address == kOcspUrl) return own.OcspResponse(*body, own.OcspResponder);
        if (!body && address == kCrlBase + "root.crl") return rootCrl;
        return std::nullopt;
    };
    auto first = PdfLongTermValidation::Add(signedPdf, fetch);
    EXPECT_EQ(PdfSignatureValidator::Validate(first.Pdf)[0].Revocation, PdfRevocationStatus::Good);

    own.Revoke(own.EcSigner);
    auto second = PdfLongTermValidation::Add(first.Pdf, fetch);
    EXPECT_EQ(second.Certificates, 0);  // every certificate is already stored
    EXPECT_EQ(second.RevocationAnswers, 2);
    PdfFile file(second.Pdf, std::nullopt);
    // Signer, intermediate and root, unchanged from the first run. Revocation answers are not
    // merged in this way: the callback returns the same root CRL both times, yet two CRLs are
    // counted below.
    EXPECT_EQ(Count(file, Dss(file), "Certs"), 3u);
    EXPECT_EQ(Count(file, Dss(file), "OCSPs"), 2u);
    EXPECT_EQ(Count(file, Dss(file), "CRLs"), 2u);
    auto info = PdfSignatureValidator::Validate(second.Pdf)[0];
    // The store now holds an earlier good answer and a later revoked one for the signer, and the
    // revoked one decides. It also lowers the status to ValidUntrusted, although the root is
    // trusted.
    EXPECT_EQ(info.Revocation, PdfRevocationStatus::Revoked);
    EXPECT_EQ(info.Status, PdfSignatureStatus::ValidUntrusted);
    EXPECT_TRUE(info.RevocationTime);
}

// Covers three outcomes of a failing source: fall back to another source, end the whole operation,
// or list the certificate as not covered.
TEST(PdfLongTermValidationTest, FailedSourcesFallBackAndMissingAnswersAreListed) {
    auto& pki = EnginePki();
    ScopedTrust trust(TrustedRootFile());
    const PdfBytes signedPdf = SignSample("plain", pki.RsaSigner);
    const PdfBytes interCrl = pki.IntermediateCrl();

    // The responder fails as the network does (I/O, time-out, refused operation): the CRL is used.
    const std::vector<std::function<void()>> failures{
        [] { throw IOException("connection refused"); }, [] { throw TimeoutException("timed out"); },
        [] { throw OperationCanceledException(); }, [] { throw InvalidOperationException("no"); }};
    // In each round the signer's OCSP request throws and the intermediate's CRL answers for the
    // signer instead. The root's CRL, which would answer for the intermediate, yields nothing, so
    // there is one answer and one uncovered certificate.
    for (const auto& failure : failures) {
        std::vector<std::string> calls;
        auto fetch = [&](const std::string& address,
                         const std::optional<PdfBytes>& body) -> std::optional<PdfBytes> {
            // Recorded before the failure is thrown, so that the failed OCSP attempt appears in
            // the expected order of calls.
            calls.push_back(address);
            if (body) failure();
            if (address == kCrlBase + "inter.crl") return interCrl;
            return std::nullopt;
        };
        auto result = PdfLongTermValidation::Add(signedPdf, fetch);
        EXPECT_EQ(result.RevocationAnswers, 1);
        EXPECT_EQ(result.NotCovered, std::vector<std::string>{"Folvary Test Intermediate"});
        EXPECT_EQ(calls, (std::vector<std::string>{kOcspUrl, kCrlBase + "inter.crl", kCrlBase + "root.crl"}));
        auto info = PdfSignatureValidator::Validate(result.Pdf)[0];
        // One of the two certificates has an answer and the other has none, which is neither Good
        // nor NotChecked. The time of the answer that exists is still reported.
        EXPECT_EQ(info.Revocation, PdfRevocationStatus::Incomplete);
        EXPECT_TRUE(info.RevocationTime);
    }
    // Other failures end the operation.
    auto broken = [](const std::string&, const std::optional<PdfBytes>&) -> std::optional<PdfBytes> {
        // This exception type is not among the four tolerated above, so it must reach the caller
        // instead of counting as a missing answer.
        throw FormatException("unexpected");
    };
    EXPECT_THROW(PdfLongTermValidation::Add(signedPdf, broken), FormatException);

    // No answer at all: a DSS with certificates only.
    FakeNetwork silent;
    auto result = PdfLongTermValidation::Add(signedPdf, silent.Function());
    EXPECT_EQ(result.RevocationAnswers, 0);
    EXPECT_EQ(result.NotCovered, (std::vector<std::string>{"Rita RSA Signer", "Folvary Test Intermediate"}));
    PdfFile file(result.Pdf, std::nullopt);
    auto dss = Dss(file);
    // Has is used rather than Count because a kind without answers must leave its key out
    // altogether, not write an empty array.
    EXPECT_TRUE(dss->Has("Certs"));
    EXPECT_FALSE(dss->Has("CRLs"));
    EXPECT_FALSE(dss->Has("OCSPs"));
}

// Addresses of older signatures come from whoever made the document: they are asked only when their path
// leads to a trusted root. The signature just made, which the caller names, is always covered.
TEST(PdfLongTermValidationTest, OlderUntrustedSignaturesAreNotAskedAbout) {
    auto& pki = EnginePki();
    const PdfBytes first = SignSample("plain", pki.RsaSigner);
    const PdfBytes second =
        PdfSigner::Sign(first, {}, pki.Load(pki.EcSigner), nullptr, std::nullopt, TestChain());
    {
        // The inner block ends this setting before the trusted root is installed for the second
        // half.
        ScopedTrust none(NoRootFile());
        FakeNetwork network;
        network.answerOcsp = true;
        network.replies[kCrlBase + "root.crl"] = pki.RootCrl();
        auto result = PdfLongTermValidation::Add(second, network.Function(), std::nullopt, "Signature2");
        // Only the path of the named signature is asked about: its signer by OCSP, the
        // intermediate by CRL. Both signatures share that intermediate, so just the older signer
        // remains in NotCovered.
        EXPECT_EQ(network.calls,
                  (std::vector<std::string>{"POST " + kOcspUrl, "GET " + kCrlBase + "root.crl"}));
        EXPECT_EQ(result.NotCovered, std::vector<std::string>{"Rita RSA Signer"});
        EXPECT_EQ(result.RevocationAnswers, 2);
    }
    ScopedTrust trust(TrustedRootFile());
    FakeNetwork network;
    network.answerOcsp = true;
    network.replies[kCrlBase + "root.crl"] = pki.RootCrl();
    auto result = PdfLongTermValidation::Add(second, network.Function());
    EXPECT_TRUE(result.NotCovered.empty());
    // With the root trusted, no signature has to be named. Two signers by OCSP and the shared
    // intermediate, asked about once, give three answers.
    EXPECT_EQ(result.RevocationAnswers, 3);
    for (const auto& info : PdfSignatureValidator::Validate(result.Pdf))
        EXPECT_EQ(info.Revocation, PdfRevocationStatus::Good) << info.FieldName;
}

// Which signature is the caller's own is the caller's word: a received document's signatures are all the
// author's, whatever their byte ranges claim, and their addresses are not contacted without trust.
TEST(PdfLongTermValidationTest, AReceivedDocumentsSignaturesAreNeverTakenForTheCallersOwn) {
    auto& pki = EnginePki();
    ScopedTrust none(NoRootFile());
    // The author's signature claims a byte range that reaches far beyond every later one.
    PdfBytes received = SignSample("plain", pki.RsaSigner);
    const std::string claim = "[0 1 2 999999999999";
    // Finds the last byte range in the file and skips the 11 characters of the key and its space,
    // which leads to the opening bracket.
    const std::size_t range = BytesToString(received).rfind("/ByteRange ") + 11;
    // Padded with spaces to the length of the old text, so that overwriting it in place moves no
    // offset in the file.
    const std::string text =
        claim + std::string(ReadSignedParts(received).rangeText.size() - claim.size() - 1, ' ') + "]";
    std::copy(text.begin(), text.end(), received.begin() + static_cast<std::ptrdiff_t>(range));
    const std::vector<std::string> authorsChain{"Rita RSA Signer", "Folvary Test Intermediate"};

    FakeNetwork network;
    network.answerOcsp = true;
    // No signature is named here, and the network would answer OCSP if asked. The empty call list
    // therefore shows that nothing was attempted, not that the requests failed.
    auto result = PdfLongTermValidation::Add(received, network.Function());
    EXPECT_TRUE(network.calls.empty()) << ::testing::PrintToString(network.calls);
    EXPECT_EQ(result.RevocationAnswers, 0);
    EXPECT_EQ(result.NotCovered, authorsChain);

    // Signed on top, the caller's signature is covered and the author's still is not asked about.
    const PdfBytes countersigned =
        PdfSigner::Sign(received, {}, pki.Load(pki.EcSigner), nullptr, std::nullopt, TestChain());
    FakeNetwork own;
    own.answerOcsp = true;
    result = PdfLongTermValidation::Add(countersigned, own.Function(), std::nullopt, "Signature2");
    // Naming the signature is enough for its addresses to be contacted, even with no trusted root.
    // The CRL request is recorded although it gets no reply, which is why the intermediate stays
    // in NotCovered.
    EXPECT_EQ(own.calls, (std::vector<std::string>{"POST " + kOcspUrl, "GET " + kCrlBase + "root.crl"}));
    EXPECT_EQ(result.NotCovered, (std::vector<std::string>{"Rita RSA Signer", "Folvary Test Intermediate"}));
    EXPECT_EQ(result.RevocationAnswers, 1);  // the caller's signer; the root's CRL is not there to fetch
}

TEST(PdfLongTermValidationTest, RefusesDocumentsWithoutSignaturesAndKeepsExtensions) {
    FakeNetwork network;
    try {
        // Caught by hand instead of with EXPECT_THROW because both the error code and the message
        // are checked. FAIL covers the case that nothing is thrown.
        PdfLongTermValidation::Add(SampleToSign(), network.Function());
        FAIL();
    } catch (const PdfException& e) {
        EXPECT_EQ(e.Error(), PdfError::Unknown);
        EXPECT_STREQ(e.what(), "The document has no certificate signatures to add validation data for.");
    }
    // This document has no signatures either, so the test also fixes the order of the checks: a
    // missing callback is reported first.
    EXPECT_THROW(PdfLongTermValidation::Add(SampleToSign(), nullptr), ArgumentNullException);

    // An existing ESIC entry stays as it was; other extensions are kept.
    PdfBytes signedPdf = SignSample("plain", EnginePki().RsaSigner);
    {
        PdfFile file(signedPdf, std::nullopt);
        PdfUpdate update(file);
        // Works on a copy of the catalog, which then replaces the original under the same object
        // number, so references to the catalog stay valid.
        auto catalog = file.Dict(file.Root())->Copy();
        auto extensions = std::make_shared<PdfDictionary>();
        auto esic = std::make_shared<PdfDictionary>();
        esic->Set("BaseVersion", std::make_shared<PdfName>("1.7"));
        esic->Set("ExtensionLevel", std::make_shared<PdfNumber>(2.0));
        extensions->Set("ESIC", esic);
        extensions->Set("ADBE", std::make_shared<PdfName>("Kept"));
        // The extensions are added as an object of their own, so adding validation data has to
        // follow a reference to find the existing entries.
        catalog->Set("Extensions", update.Add(extensions));
        update.Replace(file.Root()->Number, catalog);
        signedPdf = update.Write();
    }
    auto result = PdfLongTermValidation::Add(signedPdf, network.Function());
    PdfFile file(result.Pdf, std::nullopt);
    // Level 2 must survive, although level 5 is written when a document has no ESIC entry, as the
    // first test shows.
    EXPECT_EQ(file.Dict(file.Root())->Get("Extensions")->ToString(),
              "<</ESIC <</BaseVersion /1.7/ExtensionLevel 2>>/ADBE /Kept>>");
}

// Builds a document whose DSS holds too many, damaged and wrongly typed items, and checks that
// reading it stops at the limit and passes over bad items without throwing.
TEST(PdfLongTermValidationTest, TheStoreReadsAtMostTenThousandItemsAndSkipsDamagedOnes) {
    PdfBuilder pdf;
    const int root = pdf.Reserve();
    const int pages = pdf.Add("<< /Type /Pages /Kids [] /Count 0 >>");
    const int good = pdf.AddStream("", "answer");
    // Claims to be compressed but is not, so decoding this stream fails.
    const int damaged = pdf.AddStream("/Filter /FlateDecode", "not deflated");
    const int notCertificate = pdf.AddStream("", "not a certificate");
    std::string items;
    // All 10005 references lead to one stream, which keeps the file small. Repeated references are
    // not merged: each one read yields an item.
    for (int i = 0; i < 10005; ++i) items += std::to_string(good) + " 0 R ";
    // With the damaged stream in front, OCSPs has 10006 entries. The first 10000 are looked at,
    // one fails to decode, and 9999 remain.
    pdf.Set(root, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R /DSS << /OCSPs [" +
                      std::to_string(damaged) + " 0 R " + items + "] /CRLs [(text) " + std::to_string(good) +
                      " 0 R] /Certs [" + std::to_string(notCertificate) + " 0 R] >> >>");
    PdfFile file(StringToBytes(pdf.Build(root)), std::nullopt);
    auto store = PdfValidationStore::Read(file);
    EXPECT_TRUE(store.IsPresent);
    EXPECT_EQ(store.Ocsps.size(), 9999u);  // the damaged first item counts towards the 10000
    // The text string is skipped because it is not a stream. The bytes of the other item are kept
    // as they are, although they form no real CRL.
    EXPECT_EQ(store.Crls, std::vector<PdfBytes>{StringToBytes("answer")});
    // This stream decodes without trouble, but its content is no certificate, so unlike the CRL
    // bytes it is dropped on reading.
    EXPECT_TRUE(store.Certificates.empty());
    // With no certificates to check, the result is NotChecked, however many answers the store
    // holds.
    EXPECT_EQ(store.Check({}, std::nullopt).first, PdfRevocationStatus::NotChecked);
}

}  // namespace
}  // namespace vantle::pdfengine
