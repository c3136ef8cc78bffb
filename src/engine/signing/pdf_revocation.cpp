#include "engine/signing/pdf_revocation.h"

#include <openssl/x509v3.h>

#include <algorithm>
#include <functional>

#include "common/text.h"
#include "engine/signing/der_reader.h"
#include "engine/signing/openssl_support.h"

namespace vantle::pdfengine {

namespace {

using der::Bytes;
using der::Element;
using der::Reader;
using der::TagClass;
namespace tag = der::tag;

constexpr int kMaxUriDepth = 15;

bool Same(Bytes a, Bytes b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// The parts of a certificate the checks compare, as views into its DER (held by Der).
struct CertificateParts {
    PdfBytes Der;
    Bytes Tbs, SignatureAlgorithm, Signature;
    Bytes Serial;   // the serialNumber INTEGER's content octets
    Bytes Issuer;   // Name, whole encoding
    Bytes Subject;  // Name, whole encoding
    Bytes Key;      // the subjectPublicKey bits without the unused-bits octet
};

CertificateParts Parts(const PdfCertificate& certificate) {
    CertificateParts parts;
    parts.Der = certificate.Der();
    Reader outer(parts.Der);
    Reader certificateReader(outer.ReadUniversal(tag::Sequence).Content);
    Element tbs = certificateReader.ReadUniversal(tag::Sequence);
    parts.Tbs = tbs.Whole;
    parts.SignatureAlgorithm =
        Reader(certificateReader.ReadUniversal(tag::Sequence).Content).ReadUniversal(tag::Oid).Content;
    parts.Signature = der::BitStringBits(certificateReader.ReadUniversal(tag::BitString));
    Reader fields(tbs.Content);
    if (auto next = fields.Peek(); next && next->IsContext(0)) fields.Read();
    parts.Serial = fields.ReadUniversal(tag::Integer).Content;
    fields.ReadUniversal(tag::Sequence);  // signature algorithm
    parts.Issuer = fields.ReadUniversal(tag::Sequence).Whole;
    fields.ReadUniversal(tag::Sequence);  // validity
    parts.Subject = fields.ReadUniversal(tag::Sequence).Whole;
    Reader key(fields.ReadUniversal(tag::Sequence).Content);
    key.ReadUniversal(tag::Sequence);
    parts.Key = der::BitStringBits(key.ReadUniversal(tag::BitString));
    return parts;
}

// The values of every extension of the certificate with the NID, in order.
std::vector<PdfBytes> ExtensionValues(const PdfCertificate& certificate, int nid) {
    std::vector<PdfBytes> values;
    X509* handle = certificate.Handle();
    for (int i = 0; i < X509_get_ext_count(handle); ++i) {
        X509_EXTENSION* extension = X509_get_ext(handle, i);
        if (OBJ_obj2nid(X509_EXTENSION_get_object(extension)) != nid) continue;
        const ASN1_OCTET_STRING* data = X509_EXTENSION_get_data(extension);
        values.emplace_back(ASN1_STRING_get0_data(data),
                            ASN1_STRING_get0_data(data) + ASN1_STRING_length(data));
    }
    return values;
}

void TakeUri(Bytes content, std::vector<std::string>& out) {
    std::string text(content.begin(), content.end());
    if (PdfRevocation::IsWebAddress(text)) out.push_back(std::move(text));
}

void CollectUris(Bytes data, int depth, std::vector<std::string>& out) {
    if (depth > kMaxUriDepth) return;
    Reader reader(data);
    while (!reader.AtEnd()) {
        Element element = reader.Read();
        if (element.Class == TagClass::Context && !element.Constructed && element.Number == 6)
            TakeUri(element.Content, out);
        else if (element.Constructed)
            CollectUris(element.Content, depth + 1, out);
    }
}

PdfBytes HashFor(std::string_view oid, Bytes data) {
    const EVP_MD* md = oid == PdfRevocation::Sha1        ? EVP_sha1()
                       : oid == PdfRevocation::Sha256    ? EVP_sha256()
                       : oid == "2.16.840.1.101.3.4.2.2" ? EVP_sha384()
                       : oid == "2.16.840.1.101.3.4.2.3" ? EVP_sha512()
                                                         : nullptr;
    return md ? ossl::Digest(md, data) : PdfBytes{};
}

std::string AlgorithmOid(const Element& algorithmIdentifier) {
    return der::OidText(Reader(algorithmIdentifier.Content).ReadUniversal(tag::Oid).Content);
}

std::optional<RevocationAnswer> CheckOcspOrThrow(Bytes response, const PdfCertificate& certificate,
                                                 const PdfCertificate& issuer) {
    Reader top(response);
    Reader ocspResponse(top.ReadUniversal(tag::Sequence).Content);
    Element status = ocspResponse.ReadUniversal(tag::Enumerated);
    if (status.Content.size() != 1 || status.Content[0] != 0 || ocspResponse.AtEnd()) return std::nullopt;
    Reader responseBytes(
        Reader(ocspResponse.Read(TagClass::Context, 0).Content).ReadUniversal(tag::Sequence).Content);
    if (der::OidText(responseBytes.ReadUniversal(tag::Oid).Content) != PdfRevocation::OcspBasic)
        return std::nullopt;
    Bytes basicBytes = responseBytes.ReadUniversal(tag::OctetString).Content;

    Reader basic(Reader(basicBytes).ReadUniversal(tag::Sequence).Content);
    Element tbs = basic.ReadUniversal(tag::Sequence);
    const std::string algorithm = AlgorithmOid(basic.ReadUniversal(tag::Sequence));
    Bytes signature = der::BitStringBits(basic.ReadUniversal(tag::BitString));

    std::vector<PdfCertificate> candidates{issuer};
    if (!basic.AtEnd()) {
        Reader certs(Reader(basic.Read(TagClass::Context, 0).Content).ReadUniversal(tag::Sequence).Content);
        const auto issuerParts = Parts(issuer);
        while (!certs.AtEnd()) {
            Element item = certs.ReadUniversal(tag::Sequence);
            auto responder = PdfCertificate::FromDer(PdfBytes(item.Whole.begin(), item.Whole.end()));
            if (Same(Parts(responder).Issuer, issuerParts.Subject) &&
                PdfRevocation::IsOcspSigner(responder) && PdfRevocation::IssuedBy(responder, issuer))
                candidates.push_back(std::move(responder));
        }
    }
    if (std::none_of(candidates.begin(), candidates.end(), [&](const PdfCertificate& candidate) {
            return PdfRevocation::Verify(candidate, algorithm, tbs.Whole, signature);
        }))
        return std::nullopt;

    const auto certificateParts = Parts(certificate);
    const auto issuerParts = Parts(issuer);
    Reader data(tbs.Content);
    if (auto first = data.Peek(); first && first->IsContext(0)) data.Read();
    data.Read();                               // responderID
    data.ReadUniversal(tag::GeneralizedTime);  // producedAt
    Reader responses(data.ReadUniversal(tag::Sequence).Content);
    while (!responses.AtEnd()) {
        Reader single(responses.ReadUniversal(tag::Sequence).Content);
        Reader certId(single.ReadUniversal(tag::Sequence).Content);
        const std::string hash = AlgorithmOid(certId.ReadUniversal(tag::Sequence));
        Bytes nameHash = certId.ReadUniversal(tag::OctetString).Content;
        Bytes keyHash = certId.ReadUniversal(tag::OctetString).Content;
        Bytes serial = certId.ReadUniversal(tag::Integer).Content;
        Element certStatus = single.Read();
        std::optional<UtcTime> revokedAt;
        if (certStatus.IsContext(1)) {
            Reader revoked(certStatus.Content);
            revokedAt = der::ReadTime(revoked.ReadUniversal(tag::GeneralizedTime));
        }
        const UtcTime thisUpdate = der::ReadTime(single.ReadUniversal(tag::GeneralizedTime));
        const PdfBytes expectedName = HashFor(hash, issuerParts.Subject);
        const PdfBytes expectedKey = HashFor(hash, issuerParts.Key);
        const bool matches = Same(serial, certificateParts.Serial) && !expectedName.empty() &&
                             Same(nameHash, expectedName) && Same(keyHash, expectedKey);
        if (!matches) continue;
        if (certStatus.Class == TagClass::Context && certStatus.Number == 2) return std::nullopt;
        RevocationAnswer answer;
        answer.Revoked = certStatus.IsContext(1);
        answer.IssuedAt = PdfTime::FromUtc(thisUpdate);
        if (answer.Revoked) answer.RevokedAt = PdfTime::FromUtc(*revokedAt);
        answer.FromOcsp = true;
        return answer;
    }
    return std::nullopt;
}

UtcTime ReadTimeFrom(Reader& reader) {
    auto next = reader.Peek();
    if (!next) throw der::DerException("A time was expected.");
    Element element = reader.Read();
    if (!element.IsUniversal(tag::UtcTime) && !element.IsUniversal(tag::GeneralizedTime))
        throw der::DerException("A time was expected.");
    return der::ReadTime(element);
}

std::optional<RevocationAnswer> CheckCrlOrThrow(Bytes crl, const PdfCertificate& certificate,
                                                const PdfCertificate& issuer) {
    Reader top(crl);
    Reader list(top.ReadUniversal(tag::Sequence).Content);
    Element tbs = list.ReadUniversal(tag::Sequence);
    const std::string algorithm = AlgorithmOid(list.ReadUniversal(tag::Sequence));
    Bytes signature = der::BitStringBits(list.ReadUniversal(tag::BitString));

    Reader fields(tbs.Content);
    if (auto first = fields.Peek(); first && first->IsUniversal(tag::Integer)) fields.Read();
    fields.ReadUniversal(tag::Sequence);
    Bytes issuerName = fields.ReadUniversal(tag::Sequence).Whole;
    if (!Same(issuerName, Parts(issuer).Subject) ||
        !PdfRevocation::Verify(issuer, algorithm, tbs.Whole, signature))
        return std::nullopt;
    RevocationAnswer answer;
    answer.IssuedAt = PdfTime::FromUtc(ReadTimeFrom(fields));
    if (auto next = fields.Peek();
        next && (next->IsUniversal(tag::UtcTime) || next->IsUniversal(tag::GeneralizedTime)))
        fields.Read();
    if (auto next = fields.Peek(); next && next->IsUniversal(tag::Sequence)) {
        const auto parts = Parts(certificate);
        Reader entries(fields.Read().Content);
        while (!entries.AtEnd()) {
            Reader entry(entries.ReadUniversal(tag::Sequence).Content);
            Bytes user = entry.ReadUniversal(tag::Integer).Content;
            const UtcTime date = ReadTimeFrom(entry);
            if (Same(user, parts.Serial)) {
                answer.Revoked = true;
                answer.RevokedAt = PdfTime::FromUtc(date);
                break;
            }
        }
    }
    answer.FromOcsp = false;
    return answer;
}

}  // namespace

bool PdfRevocation::IsWebAddress(std::string_view text) {
    const std::size_t rest = StartsWithIgnoringAsciiCase(text, "http://")    ? 7
                             : StartsWithIgnoringAsciiCase(text, "https://") ? 8
                                                                             : 0;
    if (rest == 0) return false;
    if (std::any_of(text.begin(), text.end(), [](char ch) { return ch <= 0x20 || ch >= 0x7F; })) return false;
    std::string_view authority = text.substr(rest, text.find_first_of("/?#", rest) - rest);
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    return !authority.empty() && authority.front() != ':';
}

std::vector<std::string> PdfRevocation::OcspUris(const PdfCertificate& certificate) {
    std::vector<std::string> uris;
    for (const auto& value : ExtensionValues(certificate, NID_info_access)) {
        try {
            Reader outer(value);
            Reader descriptions(outer.ReadUniversal(tag::Sequence).Content);
            while (!descriptions.AtEnd()) {
                Reader description(descriptions.ReadUniversal(tag::Sequence).Content);
                const std::string method = der::OidText(description.ReadUniversal(tag::Oid).Content);
                Element location = description.Read();
                if (method == "1.3.6.1.5.5.7.48.1" && location.Class == TagClass::Context &&
                    !location.Constructed && location.Number == 6)
                    TakeUri(location.Content, uris);
            }
        } catch (const der::DerException&) {
        }
    }
    return uris;
}

std::vector<std::string> PdfRevocation::CrlUris(const PdfCertificate& certificate) {
    std::vector<std::string> uris;
    for (const auto& value : ExtensionValues(certificate, NID_crl_distribution_points)) {
        try {
            CollectUris(value, 0, uris);
        } catch (const der::DerException&) {
        }
    }
    return uris;
}

PdfBytes PdfRevocation::OcspRequest(const PdfCertificate& certificate, const PdfCertificate& issuer) {
    const auto certificateParts = Parts(certificate);
    const auto issuerParts = Parts(issuer);
    static const std::uint8_t kSha1Algorithm[] = {0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E,
                                                  0x03, 0x02, 0x1A, 0x05, 0x00};
    const PdfBytes nameHash = ossl::Digest(EVP_sha1(), issuerParts.Subject);
    const PdfBytes keyHash = ossl::Digest(EVP_sha1(), issuerParts.Key);
    auto certId = der::Encode(
        0x30, der::Concat({kSha1Algorithm, der::Encode(0x04, nameHash), der::Encode(0x04, keyHash),
                           der::Encode(0x02, certificateParts.Serial)}));
    auto request = der::Encode(0x30, certId);
    auto requestList = der::Encode(0x30, request);
    auto tbsRequest = der::Encode(0x30, requestList);
    return der::Encode(0x30, tbsRequest);
}

std::optional<RevocationAnswer> PdfRevocation::CheckOcsp(std::span<const std::uint8_t> response,
                                                         const PdfCertificate& certificate,
                                                         const PdfCertificate& issuer) {
    try {
        return CheckOcspOrThrow(response, certificate, issuer);
    } catch (const InvalidDataException&) {
        return std::nullopt;
    } catch (const ossl::CryptographicException&) {
        return std::nullopt;
    }
}

std::optional<RevocationAnswer> PdfRevocation::CheckCrl(std::span<const std::uint8_t> crl,
                                                        const PdfCertificate& certificate,
                                                        const PdfCertificate& issuer) {
    try {
        return CheckCrlOrThrow(crl, certificate, issuer);
    } catch (const InvalidDataException&) {
        return std::nullopt;
    } catch (const ossl::CryptographicException&) {
        return std::nullopt;
    }
}

bool PdfRevocation::Verify(const PdfCertificate& signer, std::string_view algorithm,
                           std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature) {
    struct Choice {
        std::string_view Oid;
        bool Rsa;
        const EVP_MD* (*Md)();
    };
    static const Choice kChoices[] = {
        {"1.2.840.113549.1.1.5", true, EVP_sha1},    {"1.2.840.113549.1.1.11", true, EVP_sha256},
        {"1.2.840.113549.1.1.12", true, EVP_sha384}, {"1.2.840.113549.1.1.13", true, EVP_sha512},
        {"1.2.840.10045.4.1", false, EVP_sha1},      {"1.2.840.10045.4.3.2", false, EVP_sha256},
        {"1.2.840.10045.4.3.3", false, EVP_sha384},  {"1.2.840.10045.4.3.4", false, EVP_sha512},
    };
    const auto choice = std::find_if(std::begin(kChoices), std::end(kChoices),
                                     [&](const Choice& item) { return item.Oid == algorithm; });
    if (choice == std::end(kChoices) || signer.IsEmpty()) return false;
    EVP_PKEY* key = X509_get0_pubkey(signer.Handle());
    if (!key || EVP_PKEY_get_base_id(key) != (choice->Rsa ? EVP_PKEY_RSA : EVP_PKEY_EC)) {
        ERR_clear_error();
        return false;
    }
    ossl::MdCtx context(EVP_MD_CTX_new());
    const bool valid =
        context && EVP_DigestVerifyInit(context.get(), nullptr, choice->Md(), nullptr, key) == 1 &&
        EVP_DigestVerify(context.get(), signature.data(), signature.size(), data.data(), data.size()) == 1;
    ERR_clear_error();
    return valid;
}

bool PdfRevocation::IsOcspSigner(const PdfCertificate& certificate) {
    for (const auto& value : ExtensionValues(certificate, NID_ext_key_usage)) {
        try {
            Reader outer(value);
            Reader usages(outer.ReadUniversal(tag::Sequence).Content);
            while (!usages.AtEnd())
                if (der::OidText(usages.ReadUniversal(tag::Oid).Content) == OcspSigning) return true;
        } catch (const der::DerException&) {
        }
    }
    return false;
}

bool PdfRevocation::IssuedBy(const PdfCertificate& certificate, const PdfCertificate& issuer) {
    try {
        const auto parts = Parts(certificate);
        return Verify(issuer, der::OidText(parts.SignatureAlgorithm), parts.Tbs, parts.Signature);
    } catch (const InvalidDataException&) {
        return false;
    }
}

}  // namespace vantle::pdfengine
