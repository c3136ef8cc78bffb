/*
 * Signs small sample PDFs with PdfSigner and judges the results from two sides: with outside tools
 * (qpdf, pdfsig, openssl) and by reading the output back through PdfFile. The support helpers
 * supply the shared PKI, the sample variants and ReadSignedParts, which cuts the signed bytes and
 * the CMS out of the output for openssl. Further tests cover refused input, an oversized chain,
 * and the date and DER helpers.
 */
#include "engine/signing/pdf_signer.h"

#include <gtest/gtest.h>
#include <openssl/cms.h>

#include "common/errors.h"
#include "engine/pdf_exception.h"
#include "engine/signing/signing_test_support.h"
#include "engine/writing/pdf_file.h"
#include "engine/writing/pdf_update.h"
#include "support/run_tool.h"

namespace vantle::pdfengine {
namespace {

using namespace vantle::pdfengine::testing;
using vantle::testing::RunTool;
using vantle::testing::TempDir;

bool StartsWith(const PdfBytes& bytes, const PdfBytes& prefix) {
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// The signature dictionary and widget of the field with the name, read back with the engine's reader.
struct SignedField {
    std::shared_ptr<PdfDictionary> widget, signature, appearance;
};
// Follows V and AP only after the name matches, since the plain text fields that a test adds have
// neither. With no match all three pointers come back null, so callers check widget before using
// the rest.
SignedField FindField(PdfFile& file, const std::string& name) {
    auto catalog = file.Dict(file.Root());
    auto form = file.Dict(catalog->Get("AcroForm"));
    auto fields = As<PdfArray>(file.Resolve(form->Get("Fields")));
    for (const auto& item : fields->Items) {
        auto widget = file.Dict(item);
        auto t = As<PdfString>(widget->Get("T"));
        if (!t || t->Decode() != name) continue;
        auto ap = file.Dict(widget->Get("AP"));
        return {widget, file.Dict(widget->Get("V")), file.Dict(ap->Get("N"))};
    }
    return {};
}

TEST(PdfSignerTest, SignedPlainAndEncryptedFilesPassPopplerOpenSslAndQpdf) {
    auto& pki = EnginePki();
    for (const std::string variant : {"plain", "aes256", "rc4", "xrefstream"}) {
        SCOPED_TRACE(variant);
        const PdfBytes input = SampleToSign(variant);
        PdfSignRequest request;
        request.Reason = "Approval";
        request.Location = "Lyon";
        const PdfBytes output = PdfSigner::Sign(input, request, pki.Load(pki.RsaSigner), nullptr,
                                                PasswordOf(variant), TestChain());
        // Signing must append an update: the original bytes stay untouched at the front of the
        // output.
        EXPECT_TRUE(StartsWith(output, input));

        TempDir dir;
        WriteBytes(dir / "signed.pdf", output);
        std::vector<std::string> check{"qpdf", "--check"};
        std::vector<std::string> pdfsig{"pdfsig", "-nocert"};
        if (auto password = PasswordOf(variant)) {
            check.push_back("--password=" + *password);
            pdfsig.insert(pdfsig.end(), {"-upw", *password});
        }
        check.push_back((dir / "signed.pdf").string());
        pdfsig.push_back((dir / "signed.pdf").string());
        auto checked = RunTool(check);
        EXPECT_EQ(checked.exitCode, 0) << checked.output;
        auto verified = RunTool(pdfsig, {{"HOME", dir.Path().string()}});
        EXPECT_NE(verified.output.find("Signature is Valid"), std::string::npos) << verified.output;
        EXPECT_NE(verified.output.find("Total document signed"), std::string::npos) << verified.output;
        EXPECT_NE(verified.output.find("adbe.pkcs7.detached"), std::string::npos) << verified.output;

        auto parts = ReadSignedParts(output);
        // The first range ends at the opening angle bracket of Contents and the second starts
        // after the closing one. The gap is thus 2 brackets plus 65536 hexadecimal digits, room
        // for 32768 bytes of CMS.
        EXPECT_EQ(parts.b, parts.a + 65538);
        // The second range must reach the end of the file, or trailing bytes would lie outside the
        // signature.
        EXPECT_EQ(parts.b + parts.c, static_cast<std::int64_t>(output.size()));
        EXPECT_EQ(parts.rangeText.size(), 36u);
        WriteBytes(dir / "signed.bin", parts.signedBytes);
        WriteBytes(dir / "sig.der", PdfSigner::TrimDer(parts.contents));
        // The signature is detached, so the signed bytes come in through -content, and -binary
        // keeps openssl from converting their line endings. No intermediate is supplied here, so
        // verification depends on the one embedded in the CMS. The option -purpose any lifts the
        // e-mail purpose check.
        auto cms =
            RunTool({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in",
                     (dir / "sig.der").string(), "-content", (dir / "signed.bin").string(), "-CAfile",
                     pki.Root.Certificate.string(), "-purpose", "any", "-out", (dir / "out.bin").string()});
        EXPECT_EQ(cms.exitCode, 0) << cms.output;
        EXPECT_NE(cms.output.find("Verification successful"), std::string::npos) << cms.output;
    }
}

TEST(PdfSignerTest, TheCmsHasExactlyThreeSignedAttributesAndTheWholeChain) {
    auto& pki = EnginePki();
    const PdfBytes output = SignSample("plain", pki.EcSigner);
    auto parts = ReadSignedParts(output);
    TempDir dir;
    WriteBytes(dir / "sig.der", PdfSigner::TrimDer(parts.contents));
    const std::string printed =
        OpenSsl({"cms", "-cmsout", "-print", "-inform", "DER", "-in", (dir / "sig.der").string()});
    EXPECT_NE(printed.find("contentType"), std::string::npos);
    EXPECT_NE(printed.find("messageDigest"), std::string::npos);
    EXPECT_NE(printed.find("signingTime"), std::string::npos);
    // OpenSSL adds this attribute by default when it signs, so its absence has to be tested.
    EXPECT_EQ(printed.find("SMIMECapabilities"), std::string::npos);
    EXPECT_NE(printed.find("ecdsa-with-SHA256"), std::string::npos);
    // Signer, intermediate and root, each once.
    for (const std::string name : {"Ellen EC Signer", "Folvary Test Intermediate", "Folvary Test Root"}) {
        // The prefix keeps issuer lines out of the count, because the name of a CA is also printed
        // in the certificates it issued.
        const std::string subject = "subject: CN=" + name;
        EXPECT_NE(printed.find(subject), std::string::npos) << name;
        EXPECT_EQ(printed.find(subject), printed.rfind(subject)) << name;
    }
}

TEST(PdfSignerTest, WritesTheFieldWidgetAndDictionaryAsRequested) {
    auto& pki = EnginePki();
    // A document whose form already has Signature1 and Signature3.
    PdfBytes input = SampleToSign();
    {
        // These are text fields (Tx), not signatures, so the cases below show that a name is taken
        // whatever the type of its field.
        PdfFile file(input, std::nullopt);
        PdfUpdate update(file);
        std::vector<PdfObjectPtr> fields;
        for (const char* name : {"Signature1", "Signature3"}) {
            auto field = std::make_shared<PdfDictionary>();
            field->Set("FT", std::make_shared<PdfName>("Tx"));
            field->Set("T", PdfString::Text(name));
            fields.push_back(update.Add(field));
        }
        update.AddFields(fields);
        input = update.Write();
    }
    struct Case {
        std::optional<PdfRect> rect;
        std::string wanted, expectedName, bbox, rectText;
    };
    // Numbers 1 and 3 are taken, so an unnamed field becomes Signature2, and so does one that
    // wants the taken Signature3. In the second case the right edge lies left of the left edge:
    // the width 40 - 100 = -60 becomes 0, the height is 90 - 50 = 40, and Rect keeps its numbers
    // as given. The third box measures 272 - 72 = 200 by 122.5 - 72 = 50.5.
    const Case cases[] = {
        {std::nullopt, "", "Signature2", "[0 0 0 0]", "[0 0 0 0]"},
        {PdfRect{100, 50, 40, 90}, "Signature3", "Signature2", "[0 0 0 40]", "[100 50 40 90]"},
        {PdfRect{72, 72, 272, 122.5}, "Approval", "Approval", "[0 0 200 50.5]", "[72 72 272 122.5]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expectedName + " " + c.bbox);
        // Pages count from 0, so 1 is the second page. Texts left empty must be missing from the
        // dictionary, not written as empty strings.
        PdfSignRequest request{1, c.rect, "", "Paris", "", c.wanted};
        const PdfBytes output = PdfSigner::Sign(input, request, pki.Load(pki.RsaSigner));
        PdfFile file(output, std::nullopt);
        auto field = FindField(file, c.expectedName);
        ASSERT_TRUE(field.widget);
        EXPECT_EQ(field.widget->Get("Rect")->ToString(), c.rectText);
        EXPECT_EQ(field.appearance->Get("BBox")->ToString(), c.bbox);
        // 132 is 4 + 128, the Print and Locked flags of a PDF annotation.
        EXPECT_EQ(field.widget->Get("F")->ToString(), "132");
        EXPECT_EQ(file.Resolve(field.widget->Get("P"))->ToString(),
                  file.Resolve(file.PageReferences()[1])->ToString());
        EXPECT_FALSE(field.signature->Has("Reason"));
        EXPECT_FALSE(field.signature->Has("ContactInfo"));
        EXPECT_EQ(As<PdfString>(field.signature->Get("Location"))->Decode(), "Paris");
        EXPECT_EQ(As<PdfString>(field.signature->Get("Name"))->Decode(), "Rita RSA Signer");
        auto m = As<PdfString>(field.signature->Get("M"))->Decode();
        // Searching backwards from position 0 can match at the start alone, so this is a prefix
        // test.
        EXPECT_EQ(m.rfind("D:", 0), 0u);
        std::vector<std::string> keys;
        for (const auto& entry : field.signature->Entries) keys.push_back(entry.first);
        EXPECT_EQ(keys, (std::vector<std::string>{"Type", "Filter", "SubFilter", "ByteRange", "Contents", "M",
                                                  "Name", "Location"}));
        auto form = file.Dict(file.Dict(file.Root())->Get("AcroForm"));
        EXPECT_EQ(form->Get("SigFlags")->ToString(), "3");
    }
}

TEST(PdfSignerTest, RefusesBadArgumentsBeforeWriting) {
    auto& pki = EnginePki();
    const PdfBytes input = SampleToSign();
    EXPECT_THROW(PdfSigner::Sign(input, {}, PdfCertificate()), ArgumentNullException);
    try {
        // The input is empty too, yet the certificate message is expected: the missing key must be
        // noticed before the file is read.
        PdfSigner::Sign(PdfBytes{}, {}, pki.Load(pki.RsaSigner, false));
        FAIL();
    } catch (const PdfException& e) {
        EXPECT_EQ(e.Error(), PdfError::Unknown);
        EXPECT_STREQ(e.what(), "The certificate has no private key, so it cannot sign.");
    }
    // The sample has pages 0 and 1, so these are the nearest invalid values on either side. The
    // message counts from 1: -1 is reported as page 0 and 2 as page 3.
    for (int page : {-1, 2}) {
        try {
            PdfSignRequest request;
            request.Page = page;
            PdfSigner::Sign(input, request, pki.Load(pki.RsaSigner));
            FAIL();
        } catch (const PdfException& e) {
            EXPECT_EQ(e.Error(), PdfError::PageNotFound);
            EXPECT_EQ(std::string(e.what()), "Page " + std::to_string(page + 1) + " does not exist.");
        }
    }
    // An encrypted file without its password fails in the reader.
    try {
        PdfSigner::Sign(SampleToSign("aes256"), {}, pki.Load(pki.RsaSigner));
        FAIL();
    } catch (const PdfException& e) {
        EXPECT_EQ(e.Error(), PdfError::PasswordRequired);
    }
}

TEST(PdfSignerTest, AChainTooLongForThePlaceholderFails) {
    auto& pki = EnginePki();
    TempDir dir;
    // Extra certificates of about 2 KB each, as a very long chain would bring.
    const auto key = dir / "k.pem";
    OpenSsl({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", key.string()});
    std::vector<PdfCertificate> chain;
    // The comments alone take 18 * 1800 = 32400 bytes. Keys, names and signatures push the total
    // past the 32768 bytes that fit into Contents. All certificates share one key, which saves
    // generating more.
    for (int i = 0; i < 18; ++i) {
        const auto cert = dir / ("c" + std::to_string(i) + ".pem");
        OpenSsl({"req", "-x509", "-config", pki.Config().string(), "-key", key.string(), "-subj",
                 "/CN=Link " + std::to_string(i), "-days", "30", "-addext",
                 "nsComment=" + std::string(1800, 'x'), "-out", cert.string()});
        chain.push_back(PdfCertificate::FromPem(vantle::testing::ReadFile(cert)));
    }
    try {
        PdfSigner::Sign(SampleToSign(), {}, pki.Load(pki.RsaSigner), nullptr, std::nullopt, chain);
        FAIL();
    } catch (const PdfException& e) {
        EXPECT_EQ(e.Error(), PdfError::Unknown);
        EXPECT_STREQ(e.what(), "The signature is too large (the certificate chain is very long).");
    }
    // A shorter chain fits, and a repeated certificate or the signer's own is embedded once.
    chain.resize(3);
    chain.push_back(chain[0]);
    chain.push_back(pki.Load(pki.RsaSigner, false));
    const PdfBytes output =
        PdfSigner::Sign(SampleToSign(), {}, pki.Load(pki.RsaSigner), nullptr, std::nullopt, chain);
    WriteBytes(dir / "sig.der", PdfSigner::TrimDer(ReadSignedParts(output).contents));
    const std::string printed =
        OpenSsl({"cms", "-cmsout", "-print", "-inform", "DER", "-in", (dir / "sig.der").string()});
    // Equal first and last positions rule out a second copy. The search for Link 2 then shows that
    // the extra certificates were embedded.
    EXPECT_EQ(printed.find("subject: CN=Link 0"), printed.rfind("subject: CN=Link 0"));
    EXPECT_EQ(printed.find("subject: CN=Rita RSA Signer"), printed.rfind("subject: CN=Rita RSA Signer"));
    EXPECT_NE(printed.find("subject: CN=Link 2"), std::string::npos);
}

TEST(PdfSignerTest, PdfDateAndTrimDer) {
    using namespace std::chrono;
    const UtcTime utc =
        time_point_cast<Ticks>(sys_days(year(2024) / 3 / 9) + hours(14) + minutes(5) + seconds(7));
    // The text holds local time followed by the offset: 14:05:07 UTC reads 15:05:07 at +60
    // minutes, and offset 0 is written as Z.
    EXPECT_EQ(PdfSigner::PdfDate(PdfTime{utc, minutes(0)}), "D:20240309140507Z");
    EXPECT_EQ(PdfSigner::PdfDate(PdfTime{utc, minutes(60)}), "D:20240309150507+01'00'");
    // The sign covers hours and minutes together: -330 minutes is 5 hours 30 behind, where
    // rounding down would give -06.
    EXPECT_EQ(PdfSigner::PdfDate(PdfTime{utc, -minutes(330)}), "D:20240309083507-05'30'");
    EXPECT_EQ(PdfSigner::PdfDate(PdfTime{utc, -minutes(210)}), "D:20240309103507-03'30'");

    const PdfBytes value{0x30, 0x03, 0x02, 0x01, 0x05};
    PdfBytes padded = value;
    padded.insert(padded.end(), 20, 0);
    EXPECT_EQ(PdfSigner::TrimDer(padded), value);
    // Length 0x80 is the indefinite form, closed by two zero bytes. 2 header, 3 content and 2
    // closing bytes make 7, so stripping all trailing zeros would cut too much.
    PdfBytes indefinite{0x30, 0x80, 0x02, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(PdfSigner::TrimDer(indefinite), PdfBytes(indefinite.begin(), indefinite.begin() + 7));
    // Input without a usable length comes back unchanged: nothing at all, a tag alone, 5 bytes
    // announced with 1 present, and 9 length bytes announced with 2 present.
    for (const PdfBytes& bad :
         {PdfBytes{}, PdfBytes{0x30}, PdfBytes{0x30, 0x05, 0x02}, PdfBytes{0x30, 0x89, 1, 1}})
        EXPECT_EQ(PdfSigner::TrimDer(bad), bad);
}

}  // namespace
}  // namespace vantle::pdfengine
