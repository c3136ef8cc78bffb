/*
 * Turns each filled signature field into a verdict by checking layout first, then cryptography,
 * then trust. Validate opens the file, collects the fields and hands each to Check, which proves
 * that the byte range skips just the signature's own value, verifies the CMS data over the
 * remaining bytes, and then judges the time stamp, certificate path, revocation and key usage. The
 * order matters: the time stamp must be judged before the path, because a valid one fixes the
 * moment at which the path is built. For signatures that do not reach the end of the file, the
 * signed prefix is reopened as its own PDF and compared with the current one.
 */
#include "engine/signing/pdf_signature_validator.h"

#include <openssl/x509v3.h>

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_set>

#include "common/hex.h"
#include "common/text.h"
#include "common/utf.h"
#include "engine/pdf_exception.h"
#include "engine/signing/openssl_support.h"
#include "engine/signing/pdf_signer.h"
#include "engine/writing/pdf_field_tree.h"
#include "engine/writing/pdf_parser.h"

namespace vantle::pdfengine {

namespace {

// Bounds the walk from /DSS in OnlyValidationDataAfter. A reference and the object it leads to
// take one level each: a /DSS reference is level 0, its dictionary 1, a direct array in it 2, the
// references in that array 3 and their streams 4. Values deeper than level 8 are ignored, so
// objects named only there do not count as validation data.
constexpr int kMaxValidationDataDepth = 8;

// A missing entry and one that is not a string both give an empty text, so callers need no
// separate test.
std::string TextOf(const PdfDictionary& dictionary, std::string_view key) {
    auto string = As<PdfString>(dictionary.Get(key));
    return string ? string->Decode() : std::string();
}

// Names of signers and authorities come from the file and its certificates, which anyone can fill with
// anything: what is shown has no control characters (NULs, escapes, line breaks) and at most this many
// characters.
constexpr std::size_t kMaxShownName = 256;

// Counts code points, not bytes, and dropped control characters do not use up the limit: 300
// two-byte letters give 256 characters in 512 bytes. Cutting between code points keeps the result
// from ending in half a character.
std::string ShownName(std::string_view name) {
    std::string shown;
    std::size_t characters = 0;
    for (std::size_t at = 0; at < name.size() && characters < kMaxShownName;) {
        const char32_t c = NextCodePoint(name, at);
        if (IsControlCharacter(c)) continue;
        AppendUtf8(shown, c);
        ++characters;
    }
    return shown;
}

// Reads the signer's claimed time from the signed attributes. Only the first value of an attribute
// is looked at, values that are no time or do not convert are passed over, and if several
// attributes convert the last one wins. Verification of these attributes happens later, in Check,
// so the result is no proof by itself.
std::optional<UtcTime> SigningTimeOf(CMS_SignerInfo* signer) {
    std::optional<UtcTime> time;
    const int count = CMS_signed_get_attr_count(signer);
    for (int i = 0; i < count; ++i) {
        X509_ATTRIBUTE* attribute = CMS_signed_get_attr(signer, i);
        if (OBJ_obj2nid(X509_ATTRIBUTE_get0_object(attribute)) != NID_pkcs9_signingTime) continue;
        ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(attribute, 0);
        if (!value || (value->type != V_ASN1_UTCTIME && value->type != V_ASN1_GENERALIZEDTIME)) continue;
        // The cast holds because OpenSSL uses one string structure for UTCTime, GeneralizedTime
        // and ASN1_TIME; the type test above has already excluded other kinds of value.
        if (auto utc = ossl::ToUtc(reinterpret_cast<const ASN1_TIME*>(value->value.asn1_string))) time = utc;
    }
    return time;
}

// No references are taken here, so the certificates must stay alive for as long as the returned
// pointers are used. The order is kept, with a before b.
std::vector<X509*> Handles(const std::vector<PdfCertificate>& a, const std::vector<PdfCertificate>& b = {}) {
    std::vector<X509*> out;
    for (const auto& item : a) out.push_back(item.Handle());
    for (const auto& item : b) out.push_back(item.Handle());
    return out;
}

// Whether the signer's certificate may sign documents: a key usage, when there is one, must allow digital
// signatures or non-repudiation, and an extended key usage, when there is one, must name e-mail protection,
// code signing, document signing (the IETF's, Microsoft's or Adobe's) or any use. Without this check a
// web server's certificate under a trusted root would vouch for a signature.
bool MeantForSigning(X509* certificate) {
    const std::uint32_t flags = X509_get_extension_flags(certificate);
    // OpenSSL sets this flag when it could not make sense of the certificate's extensions; the
    // usage bits read below would then mean nothing.
    if (flags & EXFLAG_INVALID) return false;
    if ((flags & EXFLAG_KUSAGE) &&
        (X509_get_key_usage(certificate) & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)) == 0)
        return false;
    // A certificate without an extended key usage is not restricted to particular purposes, so
    // passing the key usage test is enough.
    if ((flags & EXFLAG_XKUSAGE) == 0) return true;
    int critical = 0;
    // The extension is known to be present at this point, so a null result means it could not be
    // decoded or occurs more than once. That counts as not meant for signing, and the errors left
    // by the attempt are cleared so they do not show up in a later message.
    std::unique_ptr<EXTENDED_KEY_USAGE, ossl::Deleter<EXTENDED_KEY_USAGE_free>> usages(
        static_cast<EXTENDED_KEY_USAGE*>(
            X509_get_ext_d2i(certificate, NID_ext_key_usage, &critical, nullptr)));
    ERR_clear_error();
    if (!usages) return false;
    static constexpr const char* kDocumentSigning[] = {"1.3.6.1.5.5.7.3.36", "1.3.6.1.4.1.311.10.3.12",
                                                       "1.2.840.113583.1.1.5"};
    for (int i = 0; i < sk_ASN1_OBJECT_num(usages.get()); ++i) {
        const ASN1_OBJECT* usage = sk_ASN1_OBJECT_value(usages.get(), i);
        const int nid = OBJ_obj2nid(usage);
        if (nid == NID_email_protect || nid == NID_code_sign || nid == NID_anyExtendedKeyUsage) return true;
        // The last argument of OBJ_obj2txt asks for dotted numbers rather than a name, which is
        // what the list holds. An identifier too long for the buffer is cut off, but cannot match
        // by accident because the listed ones are far shorter.
        char text[80];
        if (OBJ_obj2txt(text, sizeof text, usage, 1) <= 0) continue;
        for (const char* oid : kDocumentSigning)
            if (std::string_view(text) == oid) return true;
    }
    return false;
}

// Why the byte range does not leave out exactly the signature dictionary's own value, or nothing when it
// does. The dictionary is read again from where it stands in the file, so that the places of its /ByteRange
// and /Contents entries are known: the gap must be exactly that /Contents string ("<", hexadecimal digits,
// ">", decoding to the value read), and the /ByteRange entry must lie inside the signed bytes. Otherwise a
// signature could be wrapped (objects hidden in an enlarged gap) or its signed bytes borrowed by another
// dictionary that the cross-reference table points to.
std::optional<std::string> GapProblem(const PdfBytes& pdf, std::int64_t offset, const std::int64_t range[4],
                                      const PdfString& contents) {
    // Check receives -1 for a dictionary that is written directly into its field or packed in an
    // object stream. Such a dictionary has no place of its own from which to reread it, so the
    // signature is refused.
    if (offset < 0 || offset >= static_cast<std::int64_t>(pdf.size()))
        return "the signature dictionary is not stored in the file on its own";
    // Positions are offsets into the whole file and ValueEnd is exclusive. Count goes up with each
    // occurrence of the key, so that a repeated entry is noticed instead of one silently replacing
    // the other.
    struct Entry {
        int Count = 0;
        std::int64_t KeyStart = 0, ValueStart = 0, ValueEnd = 0;
    };
    Entry byteRange, value;
    try {
        PdfParser parser(std::span(pdf.data(), pdf.size()), offset);
        // Steps over the object number and generation in front of "obj"; their values are not
        // compared with anything here.
        parser.Token();
        parser.Token();
        parser.Expect("obj");
        parser.SkipWhite();
        // Reading past the end gives 0, which matches no delimiter, so the two-character tests
        // need no bounds checks of their own.
        auto at = [&](std::int64_t position) {
            return position < static_cast<std::int64_t>(pdf.size()) ? pdf[static_cast<std::size_t>(position)]
                                                                    : std::uint8_t{0};
        };
        if (at(parser.Position) != '<' || at(parser.Position + 1) != '<')
            return "the signature value is no dictionary of its own";
        parser.Position += 2;
        while (true) {
            parser.SkipWhite();
            if (at(parser.Position) == '>' && at(parser.Position + 1) == '>') break;
            const std::int64_t keyStart = parser.Position;
            auto key = As<PdfName>(parser.Read(1));
            if (!key) return "the signature dictionary cannot be read";
            parser.SkipWhite();
            const std::int64_t valueStart = parser.Position;
            // The value is read just to move Position past it. Its end then comes from the parser,
            // which also handles nested arrays, dictionaries and strings that contain ">>".
            parser.Read(1);
            Entry* entry = key->Value == "ByteRange"  ? &byteRange
                           : key->Value == "Contents" ? &value
                                                      : nullptr;
            if (entry) *entry = {entry->Count + 1, keyStart, valueStart, parser.Position};
        }
    } catch (const VantleException&) {
        return "the signature dictionary cannot be read";
    }
    if (byteRange.Count != 1 || value.Count != 1)
        return "the signature dictionary does not hold exactly one byte range and one value";
    // With a byte range of 0 840 9034 1200, the string's "<" must stand at 840 and its ">" at
    // 9033, because the gap runs from 840 up to but not including 9034. A gap wider by a single
    // space is refused.
    if (value.ValueStart != range[1] || value.ValueEnd != range[2])
        return "the gap is not the signature's value";
    const std::string_view gap(reinterpret_cast<const char*>(pdf.data()) + range[1],
                               static_cast<std::size_t>(range[2] - range[1]));
    // A literal string in parentheses would also be a valid PDF string, so the delimiters are
    // tested explicitly. In the example above the gap has 8194 characters, leaving 8192 digits for
    // 4096 bytes.
    if (gap.size() < 2 || gap.front() != '<' || gap.back() != '>')
        return "the signature's value is not a hexadecimal string";
    const std::string_view digits = gap.substr(1, gap.size() - 2);
    try {
        // Ties the bytes in the gap to the value that Check goes on to parse as CMS; without this
        // the two could differ.
        if (FromHex(digits) != contents.Bytes) return "the gap does not hold the signature's value";
    } catch (const FormatException&) {
        return "the signature's value holds more than hexadecimal digits";
    }
    // An entry must lie wholly before the gap or wholly within the second signed part; one that
    // straddles the gap or starts after the signed end fails. For /Contents just the key and the
    // space before its value are tested, since the value itself cannot be signed.
    const auto inside = [&](std::int64_t from, std::int64_t to) {
        return (from >= 0 && to <= range[1]) || (from >= range[2] && to <= range[2] + range[3]);
    };
    if (!inside(byteRange.KeyStart, byteRange.ValueEnd) || !inside(value.KeyStart, value.ValueStart))
        return "the signature dictionary's byte range lies outside the signed bytes";
    return std::nullopt;
}

}  // namespace

// Fields whose /V does not resolve to a dictionary are unsigned and left out. The object number is
// taken from the unresolved /V, because Validate needs it to find where the dictionary stands in
// the file.
std::vector<PdfSignatureField> PdfSignatureValidator::Signatures(PdfFile& file) {
    std::vector<PdfSignatureField> out;
    for (const PdfFieldNode& node : PdfFieldTree::Nodes(file)) {
        // The node's own FT: a kid does not become a signature field through its parent's type.
        if (node.Dictionary->NameOf("FT") != "Sig") continue;
        if (auto value = As<PdfDictionary>(file.Resolve(node.Dictionary->Get("V")))) {
            auto reference = As<PdfReference>(node.Dictionary->Get("V"));
            out.push_back({node.Name, value, As<PdfReference>(node.Dictionary->Get("P")),
                           reference ? reference->Number : -1});
        }
    }
    return out;
}

// Pages, validation store and fields are read once from the same open file and shared by all
// checks. A signature that fails still gets its entry in the result; it does not stop the ones
// after it.
std::vector<PdfSignatureInfo> PdfSignatureValidator::Validate(const PdfBytes& pdf,
                                                              const std::optional<std::string>& password) {
    PdfFile file(pdf, password);
    const auto pages = file.PageReferences();
    const auto store = PdfValidationStore::Read(file);
    std::vector<PdfSignatureInfo> results;
    for (const auto& entry : Signatures(file)) {
        // Zero-based position in the page list, found by object number. It stays -1 when the field
        // names no page or names one that is not in the list.
        std::int32_t index = -1;
        if (entry.Page) {
            for (std::size_t i = 0; i < pages.size(); ++i)
                if (pages[i]->Number == entry.Page->Number) {
                    index = static_cast<std::int32_t>(i);
                    break;
                }
        }
        std::int64_t offset = -1;
        // An object inside an object stream has a Stream of 0 or more and no byte position of its
        // own, so offset stays -1 and GapProblem turns the signature down.
        if (entry.Number >= 0)
            if (auto location = file.LocationOf(entry.Number); location && location->Stream < 0)
                offset = location->Offset;
        PdfSignatureInfo info = Check(pdf, entry.Name, *entry.Signature, index, store, offset);
        // Later changes matter only if bytes follow the signed part and the signature itself was
        // not found invalid. The signed part ends at the third plus the fourth number: 9034 + 1200
        // gives 10234.
        if (!info.CoversWholeFile && info.Status != PdfSignatureStatus::Invalid) {
            auto range = As<PdfArray>(entry.Signature->Get("ByteRange"));
            if (range && range->Items.size() == 4) {
                auto third = As<PdfNumber>(range->Items[2]);
                auto fourth = As<PdfNumber>(range->Items[3]);
                if (third && fourth) {
                    const std::int64_t end = third->Integer() + fourth->Integer();
                    info.OnlyValidationDataAfter = OnlyValidationDataAfter(file, pdf, end, password);
                }
            }
        }
        results.push_back(std::move(info));
    }
    return results;
}

// Fills info step by step and leaves through verdict at the first finding that decides the
// outcome. Damage gives Invalid, while an intact signature with a trust problem gives
// ValidUntrusted. Fields must be set before verdict is called, because it returns a copy.
PdfSignatureInfo PdfSignatureValidator::Check(const PdfBytes& pdf, const std::string& fieldName,
                                              const PdfDictionary& signature, std::int32_t page,
                                              const PdfValidationStore& store,
                                              std::int64_t dictionaryOffset) {
    PdfSignatureInfo info;
    info.FieldName = fieldName;
    info.Reason = TextOf(signature, "Reason");
    info.Location = TextOf(signature, "Location");
    info.SubFilter = signature.NameOf("SubFilter").value_or("");
    info.Page = page;
    // The /M entry is a first guess; a signing time among the CMS signed attributes replaces it
    // further down.
    if (auto m = As<PdfString>(signature.Get("M"))) info.SigningTime = ParseDate(m->Decode());
    const std::string nameEntry = TextOf(signature, "Name");
    // Each return passes through here, so names are cleaned on early exits too. The dictionary's
    // /Name is used when the certificate gave no name that can be shown, for example when the
    // format is unsupported and no certificate was read.
    auto verdict = [&](PdfSignatureStatus status, std::string detail) {
        info.Status = status;
        info.Detail = std::move(detail);
        info.Signer = ShownName(info.Signer);
        if (info.Signer.empty()) info.Signer = ShownName(nameEntry);
        info.Issuer = ShownName(info.Issuer);
        info.TimestampAuthority = ShownName(info.TimestampAuthority);
        return info;
    };

    if (info.SubFilter != "adbe.pkcs7.detached" && info.SubFilter != "ETSI.CAdES.detached")
        return verdict(PdfSignatureStatus::Unsupported,
                       "The " + info.SubFilter + " signature format is not checked by this app.");
    auto range = As<PdfArray>(signature.Get("ByteRange"));
    auto contents = As<PdfString>(signature.Get("Contents"));
    if (!range || range->Items.size() != 4 || !contents)
        return verdict(PdfSignatureStatus::Invalid, "The signature has no byte range or no contents.");
    std::int64_t values[4];
    for (int i = 0; i < 4; ++i) {
        auto number = As<PdfNumber>(range->Items[static_cast<std::size_t>(i)]);
        // An item that is not a number becomes -1 and is caught by the test for negative values
        // below.
        values[i] = number ? number->Integer() : -1;
    }
    const auto length = static_cast<std::int64_t>(pdf.size());
    // The order of these tests matters. Once values[2] is known to be at most length, length -
    // values[2] cannot go negative, and comparing values[3] with it avoids a sum that could
    // overflow. The copies of the signed bytes below rely on all of these bounds.
    if (std::any_of(std::begin(values), std::end(values), [](std::int64_t v) { return v < 0; }) ||
        values[0] != 0 || values[1] > values[2] || values[2] > length || values[3] > length - values[2])
        return verdict(PdfSignatureStatus::Invalid, "The byte range of the signature does not fit the file.");
    if (auto problem = GapProblem(pdf, dictionaryOffset, values, *contents))
        return verdict(
            PdfSignatureStatus::Invalid,
            "The byte range of the signature does not leave out exactly its own value: " + *problem + ".");
    // The signature was made over both parts joined without the gap: for 0 840 9034 1200 that is
    // 840 + 1200 = 2040 bytes.
    PdfBytes signedBytes(pdf.begin(), pdf.begin() + values[1]);
    signedBytes.insert(signedBytes.end(), pdf.begin() + values[2], pdf.begin() + values[2] + values[3]);
    const bool coversWholeFile = values[2] + values[3] == length;

    const PdfBytes der = PdfSigner::TrimDer(contents->Bytes);
    // The OpenSSL decoder moves the pointer it is given, so it gets a separate cursor and der
    // stays available.
    const unsigned char* cursor = der.data();
    ossl::Cms cms(d2i_CMS_ContentInfo(nullptr, &cursor, static_cast<long>(der.size())));
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) {
        std::string reason = ossl::ErrorText("the value is not CMS signed data.");
        cms.reset();
        return verdict(PdfSignatureStatus::Invalid, "The signature could not be read: " + reason);
    }
    if (OBJ_obj2nid(CMS_get0_eContentType(cms.get())) != NID_pkcs7_data)
        return verdict(PdfSignatureStatus::Invalid,
                       "The signature could not be read: the signed content is not data.");

    // Names, times and trust are taken from the first signer. CMS_verify below still checks the
    // signatures of all signers in the structure, so another signer that fails makes the result
    // Invalid.
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms.get());
    CMS_SignerInfo* signerInfo =
        signers && sk_CMS_SignerInfo_num(signers) > 0 ? sk_CMS_SignerInfo_value(signers, 0) : nullptr;
    PdfCertificate certificate;
    if (signerInfo) {
        // Matches the certificates inside the CMS data to its signers. Without this call the
        // lookup that follows would find no certificate, since verification has not run yet.
        CMS_set1_signers_certs(cms.get(), nullptr, 0);
        X509* signer = nullptr;
        CMS_SignerInfo_get0_algs(signerInfo, nullptr, &signer, nullptr, nullptr);
        if (signer) certificate = PdfCertificate(signer, nullptr);
        if (auto time = SigningTimeOf(signerInfo)) info.SigningTime = PdfTime::FromUtc(*time);
    }
    // Drops errors queued by the lookups above, so that they are not taken for the cause if
    // verification fails.
    ERR_clear_error();
    info.Signer = certificate.SubjectName();
    info.Issuer = certificate.IssuerName();
    info.CertificateNotAfter = certificate.NotAfter();

    // Trust is left out of this call, because the path is built separately below and an untrusted
    // signer should not look like damaged content. The binary flag keeps OpenSSL from translating
    // line endings, which would change the digest of the PDF bytes.
    auto content = ossl::MemoryBio(signedBytes);
    if (!signerInfo || certificate.IsEmpty() ||
        CMS_verify(cms.get(), nullptr, nullptr, content.get(), nullptr,
                   CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY | CMS_DETACHED) != 1) {
        std::string reason = !signerInfo             ? "the signature has no signer."
                             : certificate.IsEmpty() ? "the signer's certificate is missing."
                                                     : ossl::ErrorText("the signature does not verify.");
        info.CoversWholeFile = coversWholeFile;
        return verdict(PdfSignatureStatus::Invalid,
                       "The signed content was changed or the signature is damaged: " + reason);
    }
    info.CoversWholeFile = coversWholeFile;

    // Certificates from the signature and from the document's store only help to complete a path;
    // being in this list does not make one trusted.
    const auto cmsCertificates = ossl::CmsCertificates(cms.get());
    std::vector<PdfCertificate> extra = cmsCertificates;
    extra.insert(extra.end(), store.Certificates.begin(), store.Certificates.end());
    const auto timestamp = Timestamp(signerInfo, extra);
    std::optional<UtcTime> at;
    // The path is judged at the time of a valid time stamp, else at the time the signer claims,
    // else now. A certificate that expired in 2022 can thus still chain for a signature stamped in
    // 2021.
    if (timestamp.Valid && timestamp.Time)
        at = timestamp.Time->Utc;
    else if (info.SigningTime)
        at = info.SigningTime->Utc;
    else
        at = UtcNow();
    auto path = ossl::BuildPath(certificate.Handle(), Handles(extra), at);
    std::string detail = "The certificate chains to a trusted root.";
    if (!path.Trusted) {
        detail.clear();
        for (const auto& problem : path.Problems) detail += (detail.empty() ? "" : "; ") + problem;
    }
    // A time from a time stamp that is not valid is withheld here, although it is still reported
    // in TimestampTime.
    const auto [revocation, revocationTime] =
        store.Check(path.Chain, timestamp.Valid ? timestamp.Time : std::nullopt);

    info.TimestampTime = timestamp.Time;
    info.TimestampValid = timestamp.Valid;
    info.TimestampAuthority = timestamp.Authority;
    info.HasValidationData = store.IsPresent;
    info.Revocation = revocation;
    info.RevocationTime = revocationTime;
    // Revocation is tested before key usage and path trust, so its message is the one shown when
    // several of these problems apply. The signature stays intact in all three cases, hence
    // ValidUntrusted and not Invalid.
    if (revocation == PdfRevocationStatus::Revoked)
        return verdict(
            PdfSignatureStatus::ValidUntrusted,
            "A certificate of this signature was revoked (according to the revocation data stored in "
            "the document).");
    if (!MeantForSigning(certificate.Handle()))
        return verdict(PdfSignatureStatus::ValidUntrusted,
                       "The signer's certificate is not meant for signing documents, so it is not trusted "
                       "for this signature.");
    return verdict(path.Trusted ? PdfSignatureStatus::Valid : PdfSignatureStatus::ValidUntrusted, detail);
}

// Examines the first attribute that carries a token and returns whatever that one yields; a second
// token is not tried if the first fails. Time is filled in as soon as the token gives one, so a
// result can have a Time while Valid is still false.
PdfSignatureValidator::TimestampResult PdfSignatureValidator::Timestamp(
    CMS_SignerInfo* signerInfo, const std::vector<PdfCertificate>& extra) {
    TimestampResult result;
    if (!signerInfo) return result;
    std::unique_ptr<ASN1_OBJECT, ossl::Deleter<ASN1_OBJECT_free>> oid(
        OBJ_txt2obj(std::string(PdfSigner::TimestampTokenOid).c_str(), 1));
    const int count = CMS_unsigned_get_attr_count(signerInfo);
    for (int i = 0; i < count; ++i) {
        X509_ATTRIBUTE* attribute = CMS_unsigned_get_attr(signerInfo, i);
        if (OBJ_cmp(X509_ATTRIBUTE_get0_object(attribute), oid.get()) != 0 ||
            X509_ATTRIBUTE_count(attribute) < 1)
            continue;
        ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(attribute, 0);
        if (!value || value->type != V_ASN1_SEQUENCE) return result;
        const ASN1_STRING* sequence = value->value.sequence;
        auto check = ossl::CheckToken(
            {ASN1_STRING_get0_data(sequence), static_cast<std::size_t>(ASN1_STRING_length(sequence))});
        if (!check.Info) return result;
        if (check.Time) result.Time = PdfTime::FromUtc(*check.Time);
        if (!check.Verified || !check.Time) return result;
        // The token must be over this signature's value, with the token's own hash algorithm.
        TS_MSG_IMPRINT* imprint = TS_TST_INFO_get_msg_imprint(check.Info.get());
        const ASN1_OBJECT* algorithm = nullptr;
        X509_ALGOR_get0(&algorithm, nullptr, nullptr, TS_MSG_IMPRINT_get_algo(imprint));
        // An unknown hash algorithm gives null here, and the token is then left as not valid.
        const EVP_MD* md = EVP_get_digestbyobj(algorithm);
        const ASN1_OCTET_STRING* signatureValue = CMS_SignerInfo_get0_signature(signerInfo);
        const ASN1_OCTET_STRING* digest = TS_MSG_IMPRINT_get_msg(imprint);
        if (!md || !signatureValue || !digest) return result;
        const PdfBytes expected =
            ossl::Digest(md, {ASN1_STRING_get0_data(signatureValue),
                              static_cast<std::size_t>(ASN1_STRING_length(signatureValue))});
        // The form of std::equal with two end pointers also compares lengths: a 20-byte imprint
        // does not match a 32-byte digest, even if its bytes agree as far as they go.
        if (!std::equal(expected.begin(), expected.end(), ASN1_STRING_get0_data(digest),
                        ASN1_STRING_get0_data(digest) + ASN1_STRING_length(digest)))
            return result;
        // A token counts only from an authority that chains to a trusted root at the token's time: anyone can
        // make a token with any time, and an untrusted one must not move the verification time or the
        // revocation cut-off into the past.
        std::vector<X509*> more = Handles(check.Certificates, extra);
        if (!ossl::BuildPath(check.Signer.Handle(), more, check.Time).Trusted) return result;
        result.Valid = true;
        result.Authority = check.Signer.SubjectName();
        return result;
    }
    return result;
}

// Needs the full form down to the seconds. "D:20240315143000+02'00'" gives 14:30:00 local time
// with an offset of 120 minutes, stored as 12:30:00 UTC together with that offset. Shorter dates,
// which the PDF format permits, give no result.
std::optional<PdfTime> PdfSignatureValidator::ParseDate(std::string_view text) {
    if (text.size() < 16 || text.substr(0, 2) != "D:") return std::nullopt;
    int fields[6];
    const int widths[6] = {4, 2, 2, 2, 2, 2};
    std::size_t at = 2;
    // The six widths add up to 14 digits, so at runs from 2 to 15 and stays inside the 16
    // characters required above.
    for (int i = 0; i < 6; ++i) {
        int value = 0;
        for (int k = 0; k < widths[i]; ++k, ++at) {
            if (text[at] < '0' || text[at] > '9') return std::nullopt;
            value = value * 10 + (text[at] - '0');
        }
        fields[i] = value;
    }
    using namespace std::chrono;
    year_month_day date{year(fields[0]), month(static_cast<unsigned>(fields[1])),
                        day(static_cast<unsigned>(fields[2]))};
    // date.ok() refuses days that do not exist, such as 30 February. The time parts cannot be
    // negative, since only digits were accepted, so upper limits are enough.
    if (fields[0] < 1 || !date.ok() || fields[3] > 23 || fields[4] > 59 || fields[5] > 59)
        return std::nullopt;
    std::string rest;
    // Removing the apostrophes lets "+02'00'", "+02'00" and "+0200" be read alike.
    for (char ch : text.substr(16))
        if (ch != '\'') rest += ch;
    minutes offset{0};
    // Reads two characters without a bounds check; the size test in the condition below must come
    // first.
    auto digits = [&](std::size_t from, int& value) {
        value = 0;
        for (std::size_t i = from; i < from + 2; ++i) {
            if (rest[i] < '0' || rest[i] > '9') return false;
            value = value * 10 + (rest[i] - '0');
        }
        return true;
    };
    int hoursValue = 0, minutesValue = 0;
    // If no complete offset follows, as with "Z" or nothing at all, the offset stays zero and the
    // time is taken as UTC. "-0330" gives -(3 * 60 + 30) = -210 minutes.
    if (rest.size() >= 5 && (rest[0] == '+' || rest[0] == '-') && digits(1, hoursValue) &&
        digits(3, minutesValue)) {
        offset = minutes(hoursValue * 60 + minutesValue);
        if (rest[0] == '-') offset = -offset;
        // A time offset is at most fourteen hours; a date claiming more cannot be placed in time.
        if (offset > hours(14) || offset < -hours(14)) return std::nullopt;
    }
    const auto clock = sys_days(date) + hours(fields[3]) + minutes(fields[4]) + seconds(fields[5]);
    return PdfTime{time_point_cast<Ticks>(clock - offset), offset};
}

// Compares the current file with the revision that was signed, obtained by opening the first end
// bytes as a PDF of their own. A prefix that cannot be opened gives false, since nothing could
// then be said about the changes.
bool PdfSignatureValidator::OnlyValidationDataAfter(PdfFile& file, const PdfBytes& pdf, std::int64_t end,
                                                    const std::optional<std::string>& password) {
    if (end <= 0 || end > static_cast<std::int64_t>(pdf.size())) return false;
    std::unique_ptr<PdfFile> revision;
    try {
        revision = std::make_unique<PdfFile>(PdfBytes(pdf.begin(), pdf.begin() + end), password);
    } catch (const InvalidDataException&) {
        return false;
    } catch (const PdfException&) {
        return false;
    } catch (const FormatException&) {
        return false;
    } catch (const ArgumentException&) {
        return false;
    }

    auto root = file.Root();
    auto catalog = file.Dict(root);
    std::unordered_set<std::int32_t> allowed;
    std::function<void(const PdfObjectPtr&, int)> reach = [&](const PdfObjectPtr& value, int depth) {
        if (!value || depth > kMaxValidationDataDepth) return;
        switch (value->Kind()) {
            case PdfKind::Reference: {
                const auto number = static_cast<const PdfReference&>(*value).Number;
                // Inserting first and descending only for a new number stops reference cycles and
                // spares repeated visits to shared objects.
                if (allowed.insert(number).second) reach(file.Get(number), depth + 1);
                break;
            }
            case PdfKind::Array:
                for (const auto& item : static_cast<const PdfArray&>(*value).Items) reach(item, depth + 1);
                break;
            case PdfKind::Dictionary:
                for (const auto& [key, item] : static_cast<const PdfDictionary&>(*value).Entries)
                    reach(item, depth + 1);
                break;
            case PdfKind::Stream:
                reach(static_cast<const PdfStream&>(*value).Dictionary, depth + 1);
                break;
            default:
                break;
        }
    };
    if (catalog) reach(catalog->Get("DSS"), 0);

    // Each object written after the signed end must be file structure, the catalog, or a new
    // object reachable from /DSS; the first one that is none of these ends the check with false.
    for (std::int32_t number : file.ObjectsWrittenAfter(end)) {
        auto object = file.Get(number);
        if (auto stream = As<PdfStream>(object)) {
            auto type = stream->Dictionary->NameOf("Type");
            // Cross-reference and object streams are written by the update itself and carry no
            // page content of their own, so they need not be reachable from /DSS.
            if (type == "XRef" || type == "ObjStm") continue;
        }
        if (number == root->Number) {
            std::shared_ptr<PdfDictionary> signedCatalog;
            try {
                signedCatalog = revision->Dict(revision->Root());
            } catch (const InvalidDataException&) {
                return false;
            }
            // The catalog has to be rewritten to attach /DSS, so it may differ in that entry and
            // in /Extensions. A changed /Pages or /AcroForm entry makes the answer false.
            if (!SameExcept(signedCatalog, catalog, {"DSS", "Extensions"})) return false;
            continue;
        }
        auto before = revision->LocationOf(number);
        // Redefining an object that the signed revision already had is refused even if /DSS
        // reaches it: a new object 40 listed there passes, a rewritten object 12 does not.
        const bool defined = before && (before->Offset >= 0 || before->Stream >= 0);
        if (defined || !allowed.contains(number)) return false;
    }
    return true;
}

// Compares entries by key and by the text form of their values, without following references to
// other objects. The order of entries does not matter, because both lists are sorted by key first.
// A null pointer is written like the PDF null object, and a missing dictionary on either side
// gives false.
bool PdfSignatureValidator::SameExcept(const std::shared_ptr<PdfDictionary>& a,
                                       const std::shared_ptr<PdfDictionary>& b,
                                       const std::set<std::string>& ignored) {
    if (!a || !b) return false;
    auto entries = [&](const PdfDictionary& dictionary) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& [key, value] : dictionary.Entries)
            if (!ignored.contains(key))
                out.emplace_back(key, value ? value->ToString() : PdfNull::Instance->ToString());
        std::stable_sort(out.begin(), out.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        return out;
    };
    return entries(*a) == entries(*b);
}

}  // namespace vantle::pdfengine
