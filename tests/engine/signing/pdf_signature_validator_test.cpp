/*
 * Checks the verdicts given on signed PDFs: the signature itself, the trust in the signer's
 * certificate, later changes to the file, time stamps and stored revocation data. Many tests sign
 * a sample, alter it or append an update, and compare the returned status, detail and flags. Trust
 * comes from a ScopedTrust that must be alive while Validate runs. Malformed dictionaries go
 * straight to Check through CheckDictionary, without a form around them. Damage is expected to
 * give a status with a reason, not an exception, whereas unusable time-stamp replies, met while
 * signing, do throw.
 */
#include "engine/signing/pdf_signature_validator.h"

#include <gtest/gtest.h>
#include <openssl/cms.h>

#include "common/errors.h"
#include "common/hex.h"
#include "engine/engine_fixtures.h"
#include "engine/pdf_exception.h"
#include "engine/signing/pdf_long_term_validation.h"
#include "engine/signing/pdf_signer.h"
#include "engine/signing/signing_test_support.h"
#include "engine/writing/pdf_file.h"
#include "engine/writing/pdf_update.h"
#include "support/run_tool.h"

namespace vantle::pdfengine {
namespace {

using namespace vantle::pdfengine::testing;
using vantle::testing::RunTool;
using vantle::testing::TempDir;

// Gives the signer a callback that answers time-stamp queries as the authority tsa. The entity is
// kept by reference, so it must outlive the callback, while fakeTime is copied. A null pki means
// the shared one; an entity of another PKI has to come with that PKI.
PdfTimestampFunction Authority(const TestPki::Entity& tsa, const std::string& fakeTime = {},
                               TestPki* pki = nullptr) {
    return [&tsa, fakeTime, pki](const PdfBytes& query) -> std::optional<PdfBytes> {
        return (pki ? *pki : EnginePki()).TimestampReply(query, tsa, fakeTime);
    };
}

// Appends an update to a signed file.
PdfBytes Append(const PdfBytes& pdf, const std::function<void(PdfFile&, PdfUpdate&)>& change) {
    PdfFile file(pdf, std::nullopt);
    PdfUpdate update(file);
    change(file, update);
    // The update is written behind the old bytes, which therefore stay as signed. That is why an
    // earlier signature can still be Valid after an Append.
    return update.Write();
}

TEST(PdfSignatureValidatorTest, ValidWithTheRootTrustedAndUntrustedWithout) {
    auto& pki = EnginePki();
    for (const std::string variant : {"plain", "aes256", "rc4"}) {
        SCOPED_TRACE(variant);
        // Signed once and validated twice below, so that the trusted root is what differs between
        // the two verdicts.
        const PdfBytes signedPdf = SignSample(variant, pki.RsaSigner);
        {
            ScopedTrust trust(TrustedRootFile());
            auto infos = PdfSignatureValidator::Validate(signedPdf, PasswordOf(variant));
            ASSERT_EQ(infos.size(), 1u);
            const auto& info = infos[0];
            EXPECT_EQ(info.Status, PdfSignatureStatus::Valid) << info.Detail;
            EXPECT_EQ(info.Detail, "The certificate chains to a trusted root.");
            EXPECT_EQ(info.FieldName, "Signature1");
            EXPECT_EQ(info.Signer, "Rita RSA Signer");
            EXPECT_EQ(info.Issuer, "Folvary Test Intermediate");
            EXPECT_EQ(info.Reason, "Approval");
            EXPECT_EQ(info.SubFilter, "adbe.pkcs7.detached");
            EXPECT_TRUE(info.CoversWholeFile);
            EXPECT_EQ(info.Page, 0);
            ASSERT_TRUE(info.SigningTime);
            EXPECT_LT(std::chrono::abs(info.SigningTime->Utc - UtcNow()), std::chrono::minutes(5));
            ASSERT_TRUE(info.CertificateNotAfter);
            EXPECT_EQ(ToCivil(*info.CertificateNotAfter).Year, 2049);
            EXPECT_FALSE(info.TimestampTime);
            EXPECT_FALSE(info.HasValidationData);
            // NotChecked is not the same as Good: the file stores no revocation data to judge by.
            EXPECT_EQ(info.Revocation, PdfRevocationStatus::NotChecked);
        }
        ScopedTrust none(NoRootFile());
        auto infos = PdfSignatureValidator::Validate(signedPdf, PasswordOf(variant));
        ASSERT_EQ(infos.size(), 1u);
        // The signature still holds, but its chain has no trusted end. That is a verdict of its
        // own, apart from Invalid.
        EXPECT_EQ(infos[0].Status, PdfSignatureStatus::ValidUntrusted);
        EXPECT_FALSE(infos[0].Detail.empty());
        EXPECT_NE(infos[0].Detail, "The certificate chains to a trusted root.");
    }
    // A document without a form has no signatures.
    EXPECT_TRUE(PdfSignatureValidator::Validate(SampleToSign()).empty());
}

TEST(PdfSignatureValidatorTest, AChangedSignedByteMakesTheSignatureInvalid) {
    auto& pki = EnginePki();
    PdfBytes signedPdf = SignSample("plain", pki.EcSigner);
    const std::string text = BytesToString(signedPdf);
    // One letter is replaced, not inserted: the byte range and the cross-reference offsets stay
    // right, and the digest is what fails.
    signedPdf[text.find("A document to sign.")] = 'X';
    ScopedTrust trust(TrustedRootFile());
    auto infos = PdfSignatureValidator::Validate(signedPdf);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].Status, PdfSignatureStatus::Invalid);
    // Calling rfind with position 0 tests for a prefix. The reason that follows the prefix is left
    // open.
    EXPECT_EQ(infos[0].Detail.rfind("The signed content was changed or the signature is damaged: ", 0), 0u)
        << infos[0].Detail;
    EXPECT_EQ(infos[0].Signer, "Ellen EC Signer");
    // This flag speaks of the range the signature spans, not of whether the bytes in it are
    // intact.
    EXPECT_TRUE(infos[0].CoversWholeFile);
}

TEST(PdfSignatureValidatorTest, TellsValidationDataFromOtherChangesAfterSigning) {
    auto& pki = EnginePki();
    const PdfBytes signedPdf = SignSample("plain", pki.RsaSigner);
    ScopedTrust trust(TrustedRootFile());

    const PdfBytes annotated = Append(signedPdf, [](PdfFile& file, PdfUpdate& update) {
        auto note = std::make_shared<PdfDictionary>();
        note->Set("Type", std::make_shared<PdfName>("Annot"));
        note->Set("Subtype", std::make_shared<PdfName>("Text"));
        note->Set("Rect", std::make_shared<PdfArray>(std::vector<PdfObjectPtr>{
                              std::make_shared<PdfNumber>(10.0), std::make_shared<PdfNumber>(10.0),
                              std::make_shared<PdfNumber>(30.0), std::make_shared<PdfNumber>(30.0)}));
        update.AddAnnotation(*file.PageReferences()[0], update.Add(note));
    });
    auto info = PdfSignatureValidator::Validate(annotated)[0];
    // An appended annotation leaves the signed bytes alone, so the status stays Valid; the two
    // flags are what reveal the change.
    EXPECT_EQ(info.Status, PdfSignatureStatus::Valid);
    EXPECT_FALSE(info.CoversWholeFile);
    EXPECT_FALSE(info.OnlyValidationDataAfter);

    // A DSS with a stream, the catalog's new DSS and Extensions entries: validation data only.
    auto withDss = [](bool alsoChangeCatalog) {
        return [alsoChangeCatalog](PdfFile& file, PdfUpdate& update) {
            auto stream = update.Add(PdfLongTermValidation::Stream(PdfBytes{1, 2, 3}));
            auto dss = std::make_shared<PdfDictionary>();
            dss->Set("Certs", std::make_shared<PdfArray>(std::vector<PdfObjectPtr>{stream}));
            // The copy keeps the catalog's other entries, because Replace puts a whole new object
            // under the same number. Without Pages the document would be lost.
            auto catalog = file.Dict(file.Root())->Copy();
            catalog->Set("DSS", update.Add(dss));
            catalog->Set("Extensions", std::make_shared<PdfDictionary>());
            // One entry besides DSS and Extensions is enough to make the update more than
            // validation data.
            if (alsoChangeCatalog) catalog->Set("PageMode", std::make_shared<PdfName>("UseOutlines"));
            update.Replace(file.Root()->Number, catalog);
        };
    };
    for (const std::string variant : {"plain", "xrefstream"}) {
        SCOPED_TRACE(variant);
        const PdfBytes base = variant == "plain" ? signedPdf : SignSample(variant, pki.RsaSigner);
        info = PdfSignatureValidator::Validate(Append(base, withDss(false)))[0];
        EXPECT_FALSE(info.CoversWholeFile);
        EXPECT_TRUE(info.OnlyValidationDataAfter);
        EXPECT_TRUE(info.HasValidationData);
        // The stored certificate is the bytes 1, 2, 3, so there is validation data in the file but
        // nothing to judge revocation by.
        EXPECT_EQ(info.Revocation, PdfRevocationStatus::NotChecked);
        info = PdfSignatureValidator::Validate(Append(base, withDss(true)))[0];
        EXPECT_FALSE(info.OnlyValidationDataAfter);
    }
}

// The verdict for a signature dictionary over the signed file's bytes, for a field named "field" on page
// index 3; the dictionary is parsed with the engine's own parser through a one-object file.
PdfSignatureInfo CheckDictionary(const PdfBytes& signedPdf, const std::string& dictionary) {
    PdfBuilder builder;
    // The literal 2 0 R needs the page tree to be the second object added.
    const int root = builder.Add("<< /Type /Catalog /Pages 2 0 R >>");
    builder.Add("<< /Type /Pages /Kids [] /Count 0 >>");
    const int sig = builder.Add(dictionary);
    PdfFile holder(StringToBytes(builder.Build(root)), std::nullopt);
    const auto parsed = holder.Dict(holder.Get(sig));
    if (!parsed) throw std::runtime_error("the signature dictionary does not parse");
    // The offset is that of the dictionary in the holder, not in signedPdf. A dictionary that
    // passes the earlier checks therefore fails the one for its own value, even with the real byte
    // range and contents.
    return PdfSignatureValidator::Check(signedPdf, "field", *parsed, 3, PdfValidationStore(),
                                        holder.LocationOf(sig)->Offset);
}

TEST(PdfSignatureValidatorTest, MalformedSignatureDictionariesGiveVerdicts) {
    auto& pki = EnginePki();
    const PdfBytes signedPdf = SignSample("plain", pki.RsaSigner);
    const auto parts = ReadSignedParts(signedPdf);
    const std::string goodContents = "<" + ToHexLower(parts.contents) + ">";
    const std::string length = std::to_string(signedPdf.size());
    struct Case {
        std::string dictionary;
        PdfSignatureStatus status;
        std::string detailStart;
    };
    // The signed parts are bytes 0 to a and b to b + c; the gap from a to b holds the contents in
    // angle brackets. With a = 1000, b = 5000 and c = 700 the range is [0 1000 5000 700] and the
    // second part ends at 5700.
    const std::string range = "/ByteRange [0 " + std::to_string(parts.a) + " " + std::to_string(parts.b) +
                              " " + std::to_string(parts.c) + "]";
    // The rows go by stage: the format, the presence of range and contents, the fit, and last the
    // gap. In [0 50 10 5] the second part starts inside the first. In [0 10 20
    // 9223372036854775807] adding 20 to the largest signed 64-bit number would overflow. A missing
    // SubFilter leaves an empty name, hence the two spaces in the message.
    const Case cases[] = {
        {"/SubFilter /ETSI.RFC3161 " + range + "/Contents " + goodContents, PdfSignatureStatus::Unsupported,
         "The ETSI.RFC3161 signature format is not checked by this app."},
        {"/Contents " + goodContents, PdfSignatureStatus::Unsupported,
         "The  signature format is not checked by this app."},
        {"/SubFilter /adbe.pkcs7.detached/Contents " + goodContents, PdfSignatureStatus::Invalid,
         "The signature has no byte range or no contents."},
        {"/SubFilter /adbe.pkcs7.detached/ByteRange [0 1 2]/Contents <00>", PdfSignatureStatus::Invalid,
         "The signature has no byte range or no contents."},
        {"/SubFilter /adbe.pkcs7.detached" + range + "/Contents /NotAString", PdfSignatureStatus::Invalid,
         "The signature has no byte range or no contents."},
        {"/SubFilter /adbe.pkcs7.detached/ByteRange [0 50 10 5]/Contents <00>", PdfSignatureStatus::Invalid,
         "The byte range of the signature does not fit the file."},
        {"/SubFilter /adbe.pkcs7.detached/ByteRange [0 10 20 9223372036854775807]/Contents <00>",
         PdfSignatureStatus::Invalid, "The byte range of the signature does not fit the file."},
        {"/SubFilter /adbe.pkcs7.detached/ByteRange [0 10 9223372036854775807 9223372036854775807]/Contents "
         "<00>",
         PdfSignatureStatus::Invalid, "The byte range of the signature does not fit the file."},
        {"/SubFilter /adbe.pkcs7.detached/ByteRange [1 10 20 5]/Contents <00>", PdfSignatureStatus::Invalid,
         "The byte range of the signature does not fit the file."},
        {"/SubFilter /adbe.pkcs7.detached/ByteRange [0 -10 20 5]/Contents <00>", PdfSignatureStatus::Invalid,
         "The byte range of the signature does not fit the file."},
        {"/SubFilter /adbe.pkcs7.detached/ByteRange [0 (x) 20 5]/Contents <00>", PdfSignatureStatus::Invalid,
         "The byte range of the signature does not fit the file."},
        // Byte ranges that do not leave out exactly this dictionary's own value (it stands in another file).
        {"/SubFilter /adbe.pkcs7.detached" + range + "/Contents " + goodContents, PdfSignatureStatus::Invalid,
         "The byte range of the signature does not leave out exactly its own value: "},
        {"/SubFilter /ETSI.CAdES.detached/ByteRange [0 100 200 300]/Contents " + goodContents,
         PdfSignatureStatus::Invalid,
         "The byte range of the signature does not leave out exactly its own value: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dictionary.substr(0, 90));
        const auto info =
            CheckDictionary(signedPdf, "<< /Type /Sig /Name (Named Signer) " + c.dictionary + " >>");
        EXPECT_EQ(info.Status, c.status);
        EXPECT_EQ(info.Detail.rfind(c.detailStart, 0), 0u) << info.Detail;
        EXPECT_EQ(info.FieldName, "field");
        EXPECT_EQ(info.Page, 3);
        // The signer comes from /Name, even in the rows that carry the real contents: a dictionary
        // refused at these stages does not get its certificate's name shown.
        EXPECT_EQ(info.Signer, "Named Signer");
    }

    // Values that are no CMS, written over the signature's own hexadecimal digits.
    for (const std::string digits : {"3082FFFF0102", "00"}) {
        SCOPED_TRACE(digits);
        // The digits are replaced in place, so the file keeps its length and the byte range still
        // fits. Thus the check gets as far as parsing the value.
        PdfBytes damaged = signedPdf;
        // The size of goodContents includes the two angle brackets, hence the 2; the 1 skips the
        // opening bracket at a. For "00" the whole value becomes zeros, for "3082FFFF0102" it
        // starts as a sequence that claims 65535 bytes.
        for (std::size_t i = 0; i < goodContents.size() - 2; ++i)
            damaged[static_cast<std::size_t>(parts.a) + 1 + i] = i < digits.size() ? digits[i] : '0';
        auto infos = PdfSignatureValidator::Validate(damaged);
        ASSERT_EQ(infos.size(), 1u);
        EXPECT_EQ(infos[0].Status, PdfSignatureStatus::Invalid);
        EXPECT_EQ(infos[0].Detail.rfind("The signature could not be read: ", 0), 0u) << infos[0].Detail;
    }
}

// The signer shown for a signature that names itself in the file: a hostile name holds thousands of NULs,
// escape sequences and line breaks. What is shown has no control characters and at most 256 characters.
TEST(PdfSignatureValidatorTest, ASignerNameFromTheFileIsShownWithoutControlCharactersAndCapped) {
    const PdfBytes signedPdf = SignSample("plain", EnginePki().RsaSigner);
    std::string hostile(5000, '\0');
    // ESC, CR, LF and DEL go, while "[2J" is ordinary text and stays. The 5000 NULs in front do
    // not use up the 256 characters, so control characters have to be dropped before the cut.
    hostile += "Mallory\x1B[2J\r\nSigner\x7F";
    std::u16string utf16 = u"\uFEFF";
    std::string shown;
    // Two of the three characters added in a round are control characters, so 300 letters remain
    // and 256 are shown, which is 512 bytes in UTF-8. A cut after 256 bytes would show half of
    // them.
    for (int i = 0; i < 300; ++i) {
        utf16 += u"\u00EB\u0085\t";  // ë, a C1 line break and a tab
        if (i < 256) shown += "\xC3\xAB";
    }
    std::string utf16Bytes;
    for (const char16_t unit : utf16) {
        utf16Bytes.push_back(static_cast<char>(unit >> 8));
        utf16Bytes.push_back(static_cast<char>(unit & 0xFF));
    }
    const struct Case {
        std::string bytes;  // the /Name string's bytes
        std::string signer;
    } cases[] = {
        {hostile, "Mallory[2JSigner"},
        {utf16Bytes, shown},  // cut after 256 characters, not inside one
        {std::string(300, 'x'), std::string(256, 'x')},
    };
    // A byte range that does not fit the file: the certificate is not read, the name is all there is.
    const std::string invalid = "/SubFilter /adbe.pkcs7.detached /ByteRange [0 50 10 5] /Contents <00>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signer.substr(0, 20));
        const auto info = CheckDictionary(
            signedPdf, "<< /Type /Sig /Name <" + ToHexLower(c.bytes) + "> " + invalid + " >>");
        EXPECT_EQ(info.Status, PdfSignatureStatus::Invalid);
        EXPECT_EQ(info.Signer, c.signer);
    }
}

// Signature wrapping: the signed bytes stay as they were, but the gap between them grows to hold objects of
// the attacker's choice: a new signature dictionary whose byte range names the larger gap, an object that
// changes what the document shows, and a cross-reference table where the signed trailer expects one.
PdfBytes Wrap(const PdfBytes& signedPdf) {
    const auto parts = ReadSignedParts(signedPdf);
    PdfFile original(signedPdf, std::nullopt);
    const auto fields = PdfSignatureValidator::Signatures(original);
    // The new signature dictionary takes over this object number, so the field keeps pointing at
    // it without being touched.
    const std::int32_t signature = fields.at(0).Number;
    const std::int64_t table = original.StartXref();  // in the second signed part
    const std::int32_t injected = original.HighestNumber() + 1;
    const std::int32_t size = injected + 1;
    // The digits without their brackets: b - a includes both, and a + 1 is the first digit.
    const std::string hex = BytesToString(signedPdf).substr(static_cast<std::size_t>(parts.a) + 1,
                                                            static_cast<std::size_t>(parts.b - parts.a) - 2);
    // Zero-padded numbers keep the dictionary's length independent of their values. This matters
    // because gapEnd depends on that length and is itself written into the dictionary.
    auto fixed = [](std::int64_t value, int width) {
        std::string text = std::to_string(value);
        return std::string(static_cast<std::size_t>(width) - text.size(), '0') + text;
    };
    const std::string trailer = "trailer\n<< /Size " + std::to_string(size) + " /Root " +
                                std::to_string(original.Root()->Number) + " 0 R >>\n";
    const std::string header = "xref\n0 " + std::to_string(size) + "\n";
    // A cross-reference entry is 20 bytes: ten digits, a space, five digits, a space, a letter and
    // a two-byte line end. The length is needed before the entries exist, since they hold offsets
    // that lie behind the table.
    const std::size_t tableLength = header.size() + 20 * static_cast<std::size_t>(size) + trailer.size();
    auto sigObject = [&](std::int64_t gapEnd) {
        return std::to_string(signature) +
               " 0 obj\n<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /ByteRange [0 " +
               fixed(parts.a, 10) + " " + fixed(gapEnd, 10) + " " + fixed(parts.c, 10) + "] /Contents <" +
               hex + "> /Reason (Approval) >>\nendobj\n";
    };
    const std::string injectedObject =
        std::to_string(injected) + " 0 obj\n(Pay the bearer one million.)\nendobj\n";
    // The gap: padding up to where the signed trailer looks for its table, the table, then the objects.
    const std::int64_t sigAt = table + static_cast<std::int64_t>(tableLength);
    const std::int64_t injectedAt = sigAt + static_cast<std::int64_t>(sigObject(0).size());
    const std::int64_t gapEnd = injectedAt + static_cast<std::int64_t>(injectedObject.size());
    // How far the second signed part moves. With a = 1000, b = 5000, a table of 400 bytes at 9000
    // and objects up to 14000, sigAt is 9400 and shift is 9000.
    const std::int64_t shift = gapEnd - parts.b;
    std::string entries = header;
    for (std::int32_t number = 0; number < size; ++number) {
        std::int64_t offset = -1;
        if (number == signature) {
            offset = sigAt;
        } else if (number == injected) {
            offset = injectedAt;
        } else if (auto location = original.LocationOf(number); location && location->Offset >= 0) {
            // Objects in front of the gap stay, those behind it move: with a shift of 9000 one at
            // 6000 goes to 15000.
            offset = location->Offset < parts.a ? location->Offset : location->Offset + shift;
        }
        // The offset is still -1 for a number that has no place in the file; it is listed as free.
        entries += offset < 0 ? "0000000000 65535 f\r\n" : fixed(offset, 10) + " 00000 n\r\n";
    }
    // The table - a spaces, 8000 in the example, put the new table at exactly the offset that the
    // signed startxref names. That offset used to lie in the second part and now falls into the
    // gap.
    const std::string gap = std::string(static_cast<std::size_t>(table - parts.a), ' ') + entries + trailer +
                            sigObject(gapEnd) + injectedObject;
    EXPECT_EQ(parts.a + static_cast<std::int64_t>(gap.size()), gapEnd);
    // The signed bytes are copied unchanged on both sides of the gap, so a digest over the new
    // range equals the signed one. What gives the file away is that the gap holds more than the
    // signature's value.
    PdfBytes wrapped(signedPdf.begin(), signedPdf.begin() + parts.a);
    wrapped.insert(wrapped.end(), gap.begin(), gap.end());
    wrapped.insert(wrapped.end(), signedPdf.begin() + parts.b, signedPdf.begin() + parts.b + parts.c);
    return wrapped;
}

TEST(PdfSignatureValidatorTest, AWrappedOrBorrowedSignatureIsInvalid) {
    auto& pki = EnginePki();
    const PdfBytes signedPdf = SignSample("plain", pki.RsaSigner);
    ScopedTrust trust(TrustedRootFile());
    const std::string detail = "The byte range of the signature does not leave out exactly its own value: ";

    const PdfBytes wrapped = Wrap(signedPdf);
    {
        PdfFile file(wrapped, std::nullopt);  // the wrapped file reads as a sound file
        // Proves that the injected object is reached through the new table, so the verdict below
        // is not owed to an unreadable file.
        EXPECT_EQ(file.Get(file.HighestNumber())->ToString(), "(Pay the bearer one million.)");
    }
    auto infos = PdfSignatureValidator::Validate(wrapped);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].Status, PdfSignatureStatus::Invalid);
    EXPECT_EQ(infos[0].Detail.rfind(detail, 0), 0u) << infos[0].Detail;

    // A second field whose dictionary borrows the first one's byte range and value.
    const PdfBytes borrowed = Append(signedPdf, [](PdfFile& file, PdfUpdate& update) {
        // The copy shares range and contents with the first signature, so the digest would match;
        // its Reason is new and was not signed.
        auto first = PdfSignatureValidator::Signatures(file).at(0).Signature;
        auto copy = std::make_shared<PdfDictionary>();
        for (const char* key : {"Type", "Filter", "SubFilter", "ByteRange", "Contents"})
            copy->Set(key, first->Get(key));
        copy->Set("Reason", PdfString::Text("Borrowed approval"));
        auto widget = std::make_shared<PdfDictionary>();
        widget->Set("FT", std::make_shared<PdfName>("Sig"));
        widget->Set("T", PdfString::Text("Borrowed"));
        widget->Set("V", update.Add(copy));
        update.AddFields({update.Add(widget)});
    });
    infos = PdfSignatureValidator::Validate(borrowed);
    ASSERT_EQ(infos.size(), 2u);
    // The first signature stays Valid because its range leaves out its own value. The borrowed one
    // has the same range, but its value stands elsewhere.
    EXPECT_EQ(infos[0].Status, PdfSignatureStatus::Valid) << infos[0].Detail;
    EXPECT_EQ(infos[1].FieldName, "Borrowed");
    EXPECT_EQ(infos[1].Status, PdfSignatureStatus::Invalid);
    EXPECT_EQ(infos[1].Detail.rfind(detail, 0), 0u) << infos[1].Detail;
}

// A web server's certificate under a trusted root chains well, but it is not meant for signing documents.
TEST(PdfSignatureValidatorTest, OnlyCertificatesMeantForSigningAreTrusted) {
    auto& pki = EnginePki();
    ScopedTrust trust(TrustedRootFile());
    const auto server = RunTool({"openssl", "verify", "-CAfile", pki.Root.Certificate.string(), "-untrusted",
                                 pki.Intermediate.Certificate.string(), "-purpose", "sslserver",
                                 pki.TlsServer.Certificate.string()});
    // The chain holds for a web server, so the refusal below comes from the certificate's purpose,
    // not from a broken chain.
    EXPECT_EQ(server.exitCode, 0) << server.output;
    struct Case {
        const TestPki::Entity* signer;
        PdfSignatureStatus status;
        std::string detail;
    };
    // A signature made with the web server's key is right in itself, so it is untrusted and not
    // invalid.
    const Case cases[] = {
        {&pki.TlsServer, PdfSignatureStatus::ValidUntrusted,
         "The signer's certificate is not meant for signing documents, so it is not trusted for this "
         "signature."},
        {&pki.DocumentSigner, PdfSignatureStatus::Valid, "The certificate chains to a trusted root."},
        {&pki.RsaSigner, PdfSignatureStatus::Valid, "The certificate chains to a trusted root."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signer->Certificate.string());
        auto infos = PdfSignatureValidator::Validate(SignSample("plain", *c.signer));
        ASSERT_EQ(infos.size(), 1u);
        EXPECT_EQ(infos[0].Status, c.status);
        EXPECT_EQ(infos[0].Detail, c.detail);
    }
}

// Changed bytes anywhere in a time-stamped signature value: a verdict for each, never a failure.
TEST(PdfSignatureValidatorTest, DamagedSignatureValuesGiveVerdicts) {
    auto& pki = EnginePki();
    const PdfBytes signedPdf = SignSample("plain", pki.RsaSigner, Authority(pki.Tsa));
    const auto parts = ReadSignedParts(signedPdf);
    // Two digits per byte of the DER value, without the padding behind it. Damage in the padding
    // would not touch the signature.
    const std::size_t used = 2 * PdfSigner::TrimDer(parts.contents).size();
    std::uint32_t state = 777;
    auto next = [&state] { return state = state * 1103515245u + 12345u; };
    ScopedTrust trust(TrustedRootFile());
    for (int round = 0; round < 60; ++round) {
        PdfBytes damaged = signedPdf;
        const std::size_t at = static_cast<std::size_t>(parts.a) + 1 + next() % used;
        // The new digit can equal the old one, which leaves the signature whole. So the status is
        // left open and just a detail is asked for.
        damaged[at] = static_cast<std::uint8_t>("0123456789ABCDEF"[next() % 16]);
        auto infos = PdfSignatureValidator::Validate(damaged);
        ASSERT_EQ(infos.size(), 1u);
        EXPECT_FALSE(infos[0].Detail.empty());
    }
}

// The field tree's own rules (names, kids, loops, depth) are the walker's and tested with it; here, which of
// its nodes are signatures.
TEST(PdfSignatureValidatorTest, SignatureFieldsAreNodesWithTheirOwnSigTypeAndAValue) {
    // Reserved numbers let objects name each other before they are written, as the page and the
    // page tree do.
    PdfBuilder pdf;
    const int root = pdf.Reserve();
    const int pages = pdf.Reserve();
    const int page =
        pdf.Add("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /MediaBox [0 0 200 200] >>");
    pdf.Set(pages, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
    const std::string value = "<< /Type /Sig /SubFilter /Other /Name (n) >>";
    const int widget = pdf.Reserve();
    const int parent = pdf.Add("<< /T (sig) /Kids [" + std::to_string(widget) + " 0 R] >>");
    // The widget has no /T; its name "sig" comes from the parent.
    pdf.Set(widget, "<< /FT /Sig /V " + value + " /P " + std::to_string(page) + " 0 R /Parent " +
                        std::to_string(parent) + " 0 R >>");
    // A signature field inheriting FT from its parent is no signature field; one without a value neither.
    const int child = pdf.Add("<< /T (child) /V " + value + " >>");
    const int typed = pdf.Add("<< /FT /Sig /T (typed) /Kids [" + std::to_string(child) + " 0 R] >>");
    // A /V that is no dictionary counts as no value.
    const int empty = pdf.Add("<< /FT /Sig /T (empty) /V 1 >>");
    pdf.Set(root, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R /AcroForm << /Fields [" +
                      std::to_string(parent) + " 0 R " + std::to_string(typed) + " 0 R " +
                      std::to_string(empty) + " 0 R] >> >>");
    PdfFile file(StringToBytes(pdf.Build(root)), std::nullopt);
    auto fields = PdfSignatureValidator::Signatures(file);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].Name, "sig");
    ASSERT_TRUE(fields[0].Page);
    EXPECT_EQ(fields[0].Page->Number, page);
    auto infos = PdfSignatureValidator::Validate(StringToBytes(pdf.Build(root)));
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].Status, PdfSignatureStatus::Unsupported);
    EXPECT_EQ(infos[0].Page, 0);
}

TEST(PdfSignatureValidatorTest, ParseDate) {
    using namespace std::chrono;
    // The accepted rows all mean this instant and differ in the way they write it.
    const UtcTime noon = time_point_cast<Ticks>(sys_days(year(2023) / 7 / 14) + hours(12));
    struct Case {
        std::string text;
        std::optional<PdfTime> expected;
    };
    // The offset is taken off the local time: 17:30 at +05'30' is 12:00 UTC with 330 minutes kept,
    // and 08:30 at -03'30 is 12:00 UTC with -210. A missing or unreadable offset counts as zero,
    // but one of 15 hours voids the date. So do a missing "D:", month 13, a letter among the
    // digits and a date that stops after the year.
    const Case cases[] = {
        {"D:20230714120000Z", PdfTime{noon, minutes(0)}},
        {"D:20230714120000", PdfTime{noon, minutes(0)}},
        {"D:20230714173000+05'30'", PdfTime{noon, minutes(330)}},
        {"D:20230714083000-03'30", PdfTime{noon, -minutes(210)}},
        {"D:20230714120000+0x'00'", PdfTime{noon, minutes(0)}},
        {"D:2023", std::nullopt},
        {"20230714120000Z", std::nullopt},
        {"D:20231314120000Z", std::nullopt},
        {"D:2023071412000aZ", std::nullopt},
        {"D:20230714120000+15'00'", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(PdfSignatureValidator::ParseDate(c.text), c.expected) << c.text;
}

TEST(PdfSignatureValidatorTest, AnEmbeddedTimeStampVerifiesWithOpenSsl) {
    auto& pki = EnginePki();
    ScopedTrust trust(TrustedRootFile());
    const PdfBytes signedPdf = SignSample("plain", pki.RsaSigner, Authority(pki.Tsa));
    auto info = PdfSignatureValidator::Validate(signedPdf)[0];
    EXPECT_EQ(info.Status, PdfSignatureStatus::Valid);
    // This also needs a trusted root behind the authority; the last test shows the flag false for
    // an authority without one.
    EXPECT_TRUE(info.TimestampValid);
    EXPECT_EQ(info.TimestampAuthority, "Folvary Test TSA");
    ASSERT_TRUE(info.TimestampTime);
    EXPECT_LT(std::chrono::abs(info.TimestampTime->Utc - UtcNow()), std::chrono::minutes(5));

    // openssl ts -verify accepts the token over the signature value.
    auto verified = VerifyEmbeddedToken(signedPdf, pki);
    EXPECT_EQ(verified.exitCode, 0) << verified.output;
    EXPECT_NE(verified.output.find("Verification: OK"), std::string::npos) << verified.output;
}

TEST(PdfSignatureValidatorTest, UnusableTimeStampRepliesFailTheSigning) {
    auto& pki = EnginePki();
    const std::string prefix = "The time-stamping server's reply could not be used: ";
    // Signs with the given function and expects a PdfException that names a reason after the
    // prefix. Signing without an exception fails the test, as does an exception of another type,
    // which is not caught here.
    auto expectUnusable = [&](const PdfTimestampFunction& function) {
        try {
            SignSample("plain", pki.RsaSigner, function);
            ADD_FAILURE() << "signed";
        } catch (const PdfException& e) {
            EXPECT_EQ(e.Error(), PdfError::Unknown);
            EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
            EXPECT_GT(std::string(e.what()).size(), prefix.size());
        }
    };
    TempDir dir;
    // A reply to another query: another imprint and nonce.
    expectUnusable([&](const PdfBytes&) -> std::optional<PdfBytes> {
        vantle::testing::WriteFile(dir / "data.txt", "other data");
        // The query is well formed but made for other data, so the imprint in the reply does not
        // fit the signature value.
        OpenSsl({"ts", "-query", "-data", (dir / "data.txt").string(), "-sha256", "-cert", "-out",
                 (dir / "q.der").string()});
        return pki.TimestampReply(ReadBytes(dir / "q.der"), pki.Tsa);
    });
    // The same imprint with a nonce of its own.
    expectUnusable([&](const PdfBytes& query) -> std::optional<PdfBytes> {
        // Rebuild a query for the same digest: the digest is the last 32 bytes of the imprint OCTET STRING.
        const PdfBytes marker{0x04, 0x20};
        auto found = std::search(query.begin(), query.end(), marker.begin(), marker.end());
        // The bytes 04 20 head an OCTET STRING of 32 bytes, the size of a SHA-256 digest. Two
        // header bytes are skipped and 32 taken, so the digest runs from found + 2 up to found +
        // 34.
        PdfBytes digest(found + 2, found + 34);
        // The tool puts a random nonce of its own into the query, so the reply fits the data but
        // not the query that was sent.
        OpenSsl({"ts", "-query", "-digest", ToHexLower(digest), "-sha256", "-cert", "-out",
                 (dir / "q2.der").string()});
        return pki.TimestampReply(ReadBytes(dir / "q2.der"), pki.Tsa);
    });
    // Empty and garbage replies, a refusal, and a token by a certificate without the time-stamping usage.
    expectUnusable([](const PdfBytes&) -> std::optional<PdfBytes> { return std::nullopt; });
    expectUnusable([](const PdfBytes&) -> std::optional<PdfBytes> {
        return PdfBytes{0x30, 0x03, 0x02, 0x01};
    });
    expectUnusable([](const PdfBytes&) -> std::optional<PdfBytes> {
        return PdfBytes{0x30, 0x05, 0x30, 0x03, 0x02, 0x01, 0x02};  // status rejection, no token
    });
    expectUnusable([&](const PdfBytes& query) -> std::optional<PdfBytes> {
        WriteBytes(dir / "q3.der", query);
        auto result = RunTool({"openssl", "ts", "-reply", "-config", pki.Config().string(), "-section",
                               "tsa_config", "-queryfile", (dir / "q3.der").string(), "-signer",
                               pki.OcspResponder.Certificate.string(), "-inkey",
                               pki.OcspResponder.Key.string(), "-out", (dir / "r3.der").string()});
        if (result.exitCode != 0) return PdfBytes{};  // the tool itself refuses such a signer
        return ReadBytes(dir / "r3.der");
    });
    // Failures of the function itself pass unchanged.
    EXPECT_THROW(
        SignSample("plain", pki.RsaSigner,
                   [](const PdfBytes&) -> std::optional<PdfBytes> { throw IOException("no network"); }),
        IOException);
}

// An authority that no trusted root vouches for can put any time into a token; such a token must not move
// the verification time or the revocation cut-off.
TEST(PdfSignatureValidatorTest, AnUntrustedAuthorityCannotBackDateARevokedSigner) {
    TempDir dir;
    TestPki own(dir / "pki", kOcspUrl, kCrlBase);
    ScopedTrust trust(own.Root.Certificate);
    auto sign = [&](const TestPki::Entity& tsa) {
        PdfSignRequest request;
        // The token's time is two days back while the document is signed now. The PKI is passed on
        // because the authority belongs to it and not to the shared one.
        return PdfSigner::Sign(SampleToSign(), request, own.Load(own.RsaSigner), Authority(tsa, "-2d", &own),
                               std::nullopt, {own.Load(own.Intermediate, false)});
    };
    // Both files are signed before the revocation and the CRLs are taken after it, so the
    // intermediate's CRL lists the signer as revoked today.
    const PdfBytes byTrusted = sign(own.Tsa);
    const PdfBytes byRogue = sign(own.RogueTsa);
    own.Revoke(own.RsaSigner);
    const PdfBytes interCrl = own.IntermediateCrl();
    const PdfBytes rootCrl = own.RootCrl();
    auto fetch = [&](const std::string& address,
                     const std::optional<PdfBytes>& body) -> std::optional<PdfBytes> {
        // A request with a body gets no answer, which leaves the CRLs as the source of revocation
        // data.
        if (body) return std::nullopt;
        if (address == kCrlBase + "inter.crl") return interCrl;
        if (address == kCrlBase + "root.crl") return rootCrl;
        return std::nullopt;
    };

    auto trusted = PdfSignatureValidator::Validate(PdfLongTermValidation::Add(byTrusted, fetch).Pdf)[0];
    EXPECT_TRUE(trusted.TimestampValid);
    EXPECT_EQ(trusted.TimestampAuthority, "Folvary Test TSA");
    ASSERT_TRUE(trusted.TimestampTime);
    EXPECT_GT(UtcNow() - trusted.TimestampTime->Utc, std::chrono::hours(40));
    EXPECT_EQ(trusted.Revocation, PdfRevocationStatus::Good);  // revoked after the trusted time stamp
    EXPECT_EQ(trusted.Status, PdfSignatureStatus::Valid);

    auto rogue = PdfSignatureValidator::Validate(PdfLongTermValidation::Add(byRogue, fetch).Pdf)[0];
    EXPECT_FALSE(rogue.TimestampValid);
    EXPECT_EQ(rogue.TimestampAuthority, "");
    // The token's time is still reported, but without a trusted authority it does not serve as the
    // verification time.
    ASSERT_TRUE(rogue.TimestampTime);
    EXPECT_GT(UtcNow() - rogue.TimestampTime->Utc, std::chrono::hours(40));
    // Same signer and same CRL as above. Without a trusted earlier time, the revocation counts.
    EXPECT_EQ(rogue.Revocation, PdfRevocationStatus::Revoked);
    // Revocation takes away the trust and not the integrity of the document, hence not Invalid.
    EXPECT_EQ(rogue.Status, PdfSignatureStatus::ValidUntrusted);
    EXPECT_EQ(rogue.Detail,
              "A certificate of this signature was revoked (according to the revocation data stored in the "
              "document).");
}

}  // namespace
}  // namespace vantle::pdfengine
