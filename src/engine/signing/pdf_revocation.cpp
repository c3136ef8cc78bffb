/*
 * Finds the revocation addresses a certificate names, builds OCSP requests, and judges OCSP
 * responses and CRLs against a certificate and its issuer. CheckOcsp and CheckCrl guard the input
 * and hand it to JudgeOcsp and JudgeCrl, which verify the signature before they read a status.
 * Signature checks pass through KeyFor, so the algorithm table decides what can verify at all.
 * Input that is malformed or does not match gives false or an empty result rather than an
 * exception; only a request that cannot be built throws. The checks clear OpenSSL's error queue,
 * so a rejected answer leaves no stale errors for later calls.
 */
#include "engine/signing/pdf_revocation.h"

#include <openssl/ocsp.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <array>
#include <climits>

#include "common/text.h"
#include "engine/signing/openssl_support.h"

namespace vantle::pdfengine {

namespace {

using OcspResponse = std::unique_ptr<OCSP_RESPONSE, ossl::Deleter<OCSP_RESPONSE_free>>;
using OcspBasic = std::unique_ptr<OCSP_BASICRESP, ossl::Deleter<OCSP_BASICRESP_free>>;
using OcspCertId = std::unique_ptr<OCSP_CERTID, ossl::Deleter<OCSP_CERTID_free>>;
using OcspRequestPtr = std::unique_ptr<OCSP_REQUEST, ossl::Deleter<OCSP_REQUEST_free>>;
using Crl = std::unique_ptr<X509_CRL, ossl::Deleter<X509_CRL_free>>;

// The signature algorithms revocation data is judged with: RSA with PKCS #1 v1.5 padding or ECDSA, each with
// SHA-1 or SHA-2. Anything else (RSA-PSS among them) verifies nothing.
struct Algorithm {
    // Dotted decimal text, the form OidText produces, since Find compares the two as strings.
    std::string_view Oid;
    // The key type the signer must have. It keeps an ECDSA algorithm from being tried with an RSA
    // key and the other way round.
    int KeyType;
    // The function that returns the digest rather than the digest itself, which lets the table be
    // constexpr.
    const EVP_MD* (*Md)();
};
// Adding a row widens what is accepted everywhere at once: OCSP answers, CRLs, certificate
// signatures and Verify.
constexpr std::array<Algorithm, 8> kAlgorithms{{
    {"1.2.840.113549.1.1.5", EVP_PKEY_RSA, EVP_sha1},
    {"1.2.840.113549.1.1.11", EVP_PKEY_RSA, EVP_sha256},
    {"1.2.840.113549.1.1.12", EVP_PKEY_RSA, EVP_sha384},
    {"1.2.840.113549.1.1.13", EVP_PKEY_RSA, EVP_sha512},
    {"1.2.840.10045.4.1", EVP_PKEY_EC, EVP_sha1},
    {"1.2.840.10045.4.3.2", EVP_PKEY_EC, EVP_sha256},
    {"1.2.840.10045.4.3.3", EVP_PKEY_EC, EVP_sha384},
    {"1.2.840.10045.4.3.4", EVP_PKEY_EC, EVP_sha512},
}};

// The dotted form of an OID, or empty text when there is none or it does not fit. OBJ_obj2txt
// returns the full length even when it had to cut the text, so a length of 128 or more is refused:
// the buffer holds 127 characters and the terminator, and a cut OID could be mistaken for another.
std::string OidText(const ASN1_OBJECT* object) {
    if (!object) return {};
    char buffer[128];
    const int length = OBJ_obj2txt(buffer, sizeof buffer, object, 1);
    return length > 0 && static_cast<std::size_t>(length) < sizeof buffer ? std::string(buffer, length)
                                                                          : std::string();
}

// Reads the OID alone; the algorithm's parameters are not looked at.
std::string AlgorithmOf(const X509_ALGOR* algorithm) {
    if (!algorithm) return {};
    const ASN1_OBJECT* object = nullptr;
    X509_ALGOR_get0(&object, nullptr, nullptr, algorithm);
    return OidText(object);
}

// Points into the constant table, so the result stays valid and must not be freed. An OID that
// could not be read matches no row.
const Algorithm* Find(std::string_view oid) {
    const auto found = std::find_if(kAlgorithms.begin(), kAlgorithms.end(),
                                    [&](const Algorithm& algorithm) { return algorithm.Oid == oid; });
    return found == kAlgorithms.end() ? nullptr : &*found;
}

// The key of the signer when the algorithm is one of the table and the key is of its type.
EVP_PKEY* KeyFor(X509* signer, std::string_view oid) {
    // The key is borrowed from the certificate: callers must not free it, and signer has to
    // outlive its use. A null signer gives null, which lets callers pass a handle unchecked.
    const Algorithm* algorithm = Find(oid);
    EVP_PKEY* key = signer ? X509_get0_pubkey(signer) : nullptr;
    ERR_clear_error();
    return algorithm && key && EVP_PKEY_get_base_id(key) == algorithm->KeyType ? key : nullptr;
}

// Compares the encoded bytes, so names that differ only in letter case or string type count as
// different. The four-iterator std::equal also returns false for different lengths, and a missing
// name equals nothing.
bool SameDer(const X509_NAME* a, const X509_NAME* b) {
    const unsigned char* aDer = nullptr;
    const unsigned char* bDer = nullptr;
    std::size_t aLength = 0, bLength = 0;
    if (!a || !b || X509_NAME_get0_der(a, &aDer, &aLength) != 1 ||
        X509_NAME_get0_der(b, &bDer, &bLength) != 1)
        return false;
    return std::equal(aDer, aDer + aLength, bDer, bDer + bLength);
}

std::optional<PdfTime> TimeOf(const ASN1_TIME* time) {
    const auto utc = ossl::ToUtc(time);
    if (!utc) return std::nullopt;
    return PdfTime::FromUtc(*utc);
}

// Calls take(value) for every extension of the certificate with the NID that decodes, in order; one that
// cannot be decoded gives nothing.
template <class T, auto Free, class Take>
void EachExtension(const PdfCertificate& certificate, int nid, Take take) {
    // Goes through the extensions by index because X509_get_ext_d2i gives null when an extension
    // occurs more than once. A null handle ends the loop at once.
    X509* handle = certificate.Handle();
    for (int i = 0; handle && i < X509_get_ext_count(handle); ++i) {
        X509_EXTENSION* extension = X509_get_ext(handle, i);
        if (OBJ_obj2nid(X509_EXTENSION_get_object(extension)) != nid) continue;
        // The decoded value is freed at the end of each round, so take has to copy whatever it
        // wants to keep.
        std::unique_ptr<T, ossl::Deleter<Free>> value(static_cast<T*>(X509V3_EXT_d2i(extension)));
        ERR_clear_error();
        if (value) take(value.get());
    }
}

void TakeUri(const GENERAL_NAME* name, std::vector<std::string>& out) {
    if (!name || name->type != GEN_URI) return;
    // The string is built from the stored length, not up to the first zero byte. An embedded zero
    // therefore reaches IsWebAddress, which refuses it as a control character, instead of silently
    // shortening the address.
    const ASN1_IA5STRING* text = name->d.uniformResourceIdentifier;
    std::string uri(reinterpret_cast<const char*>(ASN1_STRING_get0_data(text)),
                    static_cast<std::size_t>(ASN1_STRING_length(text)));
    if (PdfRevocation::IsWebAddress(uri)) out.push_back(std::move(uri));
}

// A null list gives nothing, so optional fields can be passed without a check.
void TakeUris(const GENERAL_NAMES* names, std::vector<std::string>& out) {
    for (int i = 0; names && i < sk_GENERAL_NAME_num(names); ++i)
        TakeUri(sk_GENERAL_NAME_value(names, i), out);
}

// The hash a CertID names: SHA-1 or SHA-2; none for anything else, which then matches nothing.
const EVP_MD* CertIdHash(const OCSP_CERTID* id) {
    // The id is only read; the cast is there because OpenSSL's getter takes a non-const pointer.
    // The OID it hands out still belongs to the id.
    ASN1_OBJECT* algorithm = nullptr;
    if (OCSP_id_get0_info(nullptr, &algorithm, nullptr, nullptr, const_cast<OCSP_CERTID*>(id)) != 1)
        return nullptr;
    const std::string oid = OidText(algorithm);
    return oid == PdfRevocation::Sha1        ? EVP_sha1()
           : oid == PdfRevocation::Sha256    ? EVP_sha256()
           : oid == "2.16.840.1.101.3.4.2.2" ? EVP_sha384()
           : oid == "2.16.840.1.101.3.4.2.3" ? EVP_sha512()
                                             : nullptr;
}

// Whether the answer's signature is the issuer's, or a delegated responder's that the issuer issued with the
// OCSP-signing usage (taken from the certificates the answer carries). Only the signature is checked: neither
// the responder's validity nor the answer's freshness, since stored answers are judged years later.
bool SignedByIssuerOrDelegate(OCSP_BASICRESP* basic, const PdfCertificate& issuer) {
    const std::string algorithm = AlgorithmOf(OCSP_resp_get0_tbs_sigalg(basic));
    // The issuer is tried first, then the delegates that pass all the checks below.
    std::vector<X509*> candidates{issuer.Handle()};
    const STACK_OF(X509)* carried = OCSP_resp_get0_certs(basic);
    for (int i = 0; carried && i < sk_X509_num(carried); ++i) {
        X509* responder = sk_X509_value(carried, i);
        PdfCertificate held(responder, nullptr);
        // The name comparison comes first as the cheap filter; IssuedBy then proves with the
        // issuer's key that the name is not merely claimed. Without the usage check, any
        // certificate of the issuer could vouch for the others.
        if (SameDer(X509_get_issuer_name(responder), X509_get_subject_name(issuer.Handle())) &&
            PdfRevocation::IsOcspSigner(held) && PdfRevocation::IssuedBy(held, issuer))
            candidates.push_back(responder);
    }
    for (X509* candidate : candidates) {
        if (!KeyFor(candidate, algorithm)) continue;
        ossl::X509Stack only(sk_X509_new_null());
        ossl::Store store(X509_STORE_new());
        // The extra reference is meant for the stack. If the push fails nobody has taken it over,
        // so it is given back here.
        if (!only || !store || !X509_up_ref(candidate)) continue;
        if (!sk_X509_push(only.get(), candidate)) {
            X509_free(candidate);
            continue;
        }
        // The signer is looked up among the given certificate alone (by the answer's responder id), and
        // with OCSP_NOVERIFY no path is built and no time is judged.
        const bool verified =
            OCSP_basic_verify(basic, only.get(), store.get(), OCSP_NOINTERN | OCSP_NOVERIFY) == 1;
        ERR_clear_error();
        if (verified) return true;
    }
    return false;
}

std::optional<RevocationAnswer> JudgeOcsp(std::span<const std::uint8_t> response,
                                          const PdfCertificate& certificate, const PdfCertificate& issuer) {
    // The decoder takes a long, so a longer input is refused before the cast could change its
    // size.
    if (response.empty() || response.size() > static_cast<std::size_t>(LONG_MAX)) return std::nullopt;
    const unsigned char* cursor = response.data();
    OcspResponse parsed(d2i_OCSP_RESPONSE(nullptr, &cursor, static_cast<long>(response.size())));
    if (!parsed || OCSP_response_status(parsed.get()) != OCSP_RESPONSE_STATUS_SUCCESSFUL) return std::nullopt;
    // Null without responseBytes or for a response type other than id-pkix-ocsp-basic.
    OcspBasic basic(OCSP_response_get1_basic(parsed.get()));
    // The signature is settled before any status is read, so nothing from an unverified answer
    // reaches the result.
    if (!basic || !SignedByIssuerOrDelegate(basic.get(), issuer)) return std::nullopt;

    // The first single response about the certificate decides; its CertID is matched with hashes made with
    // its own hash algorithm.
    for (int i = 0; i < OCSP_resp_count(basic.get()); ++i) {
        OCSP_SINGLERESP* single = OCSP_resp_get0(basic.get(), i);
        const OCSP_CERTID* id = OCSP_SINGLERESP_get0_id(single);
        const EVP_MD* hash = CertIdHash(id);
        if (!hash) continue;
        // OpenSSL compares the hash algorithm, the issuer's name and key hashes, and the serial
        // number. Building the expected id with the answer's own hash lets a SHA-256 id match
        // although OcspRequest asks with SHA-1.
        OcspCertId expected(OCSP_cert_to_id(hash, certificate.Handle(), issuer.Handle()));
        if (!expected || OCSP_id_cmp(expected.get(), id) != 0) continue;
        int status = -1;
        ASN1_GENERALIZEDTIME* revokedAt = nullptr;
        ASN1_GENERALIZEDTIME* thisUpdate = nullptr;
        // An "unknown" status ends the search with no answer instead of trying later entries, and
        // the caller can then turn to another source.
        if (OCSP_resp_find_status(basic.get(), expected.get(), &status, nullptr, &revokedAt, &thisUpdate,
                                  nullptr) != 1 ||
            status == V_OCSP_CERTSTATUS_UNKNOWN)
            return std::nullopt;
        RevocationAnswer answer;
        answer.Revoked = status == V_OCSP_CERTSTATUS_REVOKED;
        const auto issuedAt = TimeOf(thisUpdate);
        if (!issuedAt) return std::nullopt;
        answer.IssuedAt = *issuedAt;
        // A revocation without a readable date gives no answer at all, so it is never passed on as
        // a revocation lacking its time.
        if (answer.Revoked) {
            answer.RevokedAt = TimeOf(revokedAt);
            if (!answer.RevokedAt) return std::nullopt;
        }
        answer.FromOcsp = true;
        return answer;
    }
    return std::nullopt;
}

std::optional<RevocationAnswer> JudgeCrl(std::span<const std::uint8_t> bytes,
                                         const PdfCertificate& certificate, const PdfCertificate& issuer) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(LONG_MAX)) return std::nullopt;
    const unsigned char* cursor = bytes.data();
    Crl crl(d2i_X509_CRL(nullptr, &cursor, static_cast<long>(bytes.size())));
    // The list has to be issued under the issuer's own name and, below, verify with its key. A
    // list that another authority publishes on its behalf gives no answer.
    if (!crl || !SameDer(X509_CRL_get_issuer(crl.get()), X509_get_subject_name(issuer.Handle())))
        return std::nullopt;
    const X509_ALGOR* algorithm = nullptr;
    X509_CRL_get0_signature(crl.get(), nullptr, &algorithm);
    EVP_PKEY* key = KeyFor(issuer.Handle(), AlgorithmOf(algorithm));
    if (!key || X509_CRL_verify(crl.get(), key) != 1) return std::nullopt;

    RevocationAnswer answer;
    // The list's issue time is reported and its next-update time is not consulted, so an old list
    // is still judged.
    const auto issuedAt = TimeOf(X509_CRL_get0_lastUpdate(crl.get()));
    if (!issuedAt) return std::nullopt;
    answer.IssuedAt = *issuedAt;
    // Any entry for the serial revokes, whatever its reason code.
    X509_REVOKED* entry = nullptr;
    // The lookup returns 2 rather than 1 for an entry whose reason is removeFromCRL, so the test
    // is for any positive value.
    if (X509_CRL_get0_by_serial(crl.get(), &entry, X509_get0_serialNumber(certificate.Handle())) > 0 &&
        entry) {
        answer.Revoked = true;
        answer.RevokedAt = TimeOf(X509_REVOKED_get0_revocationDate(entry));
        if (!answer.RevokedAt) return std::nullopt;
    }
    answer.FromOcsp = false;
    return answer;
}

}  // namespace

bool PdfRevocation::IsWebAddress(std::string_view text) {
    // The length of the scheme prefix, and so the index where the authority begins; 0 stands for
    // any other scheme.
    const std::size_t rest = StartsWithIgnoringAsciiCase(text, "http://")    ? 7
                             : StartsWithIgnoringAsciiCase(text, "https://") ? 8
                                                                             : 0;
    if (rest == 0) return false;
    // Refuses spaces, control characters and everything outside ASCII. Where char is signed, bytes
    // from 0x80 up are negative and the first comparison catches them; where it is unsigned, the
    // second does.
    if (std::any_of(text.begin(), text.end(), [](char ch) { return ch <= 0x20 || ch >= 0x7F; })) return false;
    std::string_view authority = text.substr(rest, text.find_first_of("/?#", rest) - rest);
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    return !authority.empty() && authority.front() != ':';
}

// Addresses keep the certificate's order, which is the order Revocation tries them in, and
// repeated ones are not removed. Access entries for other methods are passed over.
std::vector<std::string> PdfRevocation::OcspUris(const PdfCertificate& certificate) {
    std::vector<std::string> uris;
    EachExtension<AUTHORITY_INFO_ACCESS, AUTHORITY_INFO_ACCESS_free>(
        certificate, NID_info_access, [&](AUTHORITY_INFO_ACCESS* access) {
            for (int i = 0; i < sk_ACCESS_DESCRIPTION_num(access); ++i) {
                const ACCESS_DESCRIPTION* description = sk_ACCESS_DESCRIPTION_value(access, i);
                if (OBJ_obj2nid(description->method) == NID_ad_OCSP) TakeUri(description->location, uris);
            }
        });
    return uris;
}

std::vector<std::string> PdfRevocation::CrlUris(const PdfCertificate& certificate) {
    std::vector<std::string> uris;
    EachExtension<CRL_DIST_POINTS, CRL_DIST_POINTS_free>(
        certificate, NID_crl_distribution_points, [&](CRL_DIST_POINTS* points) {
            for (int i = 0; i < sk_DIST_POINT_num(points); ++i) {
                const DIST_POINT* point = sk_DIST_POINT_value(points, i);
                // Type 0 is the full-name form. The other form, a name relative to the issuer,
                // uses a different member of the union, so fullname must not be read for it.
                if (point->distpoint && point->distpoint->type == 0)
                    TakeUris(point->distpoint->name.fullname, uris);
                TakeUris(point->CRLissuer, uris);
            }
        });
    return uris;
}

PdfBytes PdfRevocation::OcspRequest(const PdfCertificate& certificate, const PdfCertificate& issuer) {
    OcspRequestPtr request(OCSP_REQUEST_new());
    // The id belongs to this function until OCSP_request_add0_id succeeds; from then on the
    // request frees it. That is why both failure branches free it by hand and the normal path does
    // not. Freeing a null id does nothing.
    OCSP_CERTID* id = OCSP_cert_to_id(EVP_sha1(), certificate.Handle(), issuer.Handle());
    if (!request || !id) {
        OCSP_CERTID_free(id);
        ossl::Throw("The OCSP request could not be made.");
    }
    if (!OCSP_request_add0_id(request.get(), id)) {
        OCSP_CERTID_free(id);
        ossl::Throw("The OCSP request could not be made.");
    }
    return ossl::ToDer(request.get(), i2d_OCSP_REQUEST);
}

std::optional<RevocationAnswer> PdfRevocation::CheckOcsp(std::span<const std::uint8_t> response,
                                                         const PdfCertificate& certificate,
                                                         const PdfCertificate& issuer) {
    // The judging code uses both handles without checking them, so empty certificates are turned
    // away here. The wrapper also gives its many early returns a single place where the error
    // queue is cleared.
    if (certificate.IsEmpty() || issuer.IsEmpty()) return std::nullopt;
    auto answer = JudgeOcsp(response, certificate, issuer);
    ERR_clear_error();
    return answer;
}

std::optional<RevocationAnswer> PdfRevocation::CheckCrl(std::span<const std::uint8_t> crl,
                                                        const PdfCertificate& certificate,
                                                        const PdfCertificate& issuer) {
    if (certificate.IsEmpty() || issuer.IsEmpty()) return std::nullopt;
    auto answer = JudgeCrl(crl, certificate, issuer);
    ERR_clear_error();
    return answer;
}

// Checks a signature over data with the signer's key. An ECDSA signature has to be in the DER form
// that OpenSSL expects.
bool PdfRevocation::Verify(const PdfCertificate& signer, std::string_view algorithm,
                           std::span<const std::uint8_t> data, std::span<const std::uint8_t> signature) {
    EVP_PKEY* key = KeyFor(signer.Handle(), algorithm);
    if (!key) return false;
    ossl::MdCtx context(EVP_MD_CTX_new());
    const bool valid =
        context && EVP_DigestVerifyInit(context.get(), nullptr, Find(algorithm)->Md(), nullptr, key) == 1 &&
        EVP_DigestVerify(context.get(), signature.data(), signature.size(), data.data(), data.size()) == 1;
    ERR_clear_error();
    return valid;
}

// True only when the extended key usage names OCSP signing itself. A certificate without the
// extension, or with only the "any" usage, does not qualify.
bool PdfRevocation::IsOcspSigner(const PdfCertificate& certificate) {
    bool found = false;
    EachExtension<EXTENDED_KEY_USAGE, EXTENDED_KEY_USAGE_free>(
        certificate, NID_ext_key_usage, [&](EXTENDED_KEY_USAGE* usages) {
            for (int i = 0; i < sk_ASN1_OBJECT_num(usages); ++i)
                if (OBJ_obj2nid(sk_ASN1_OBJECT_value(usages, i)) == NID_OCSP_sign) found = true;
        });
    return found;
}

// Proves only that the issuer's key made the certificate's signature. Names, validity dates and
// the issuer's right to issue are not looked at, so SignedByIssuerOrDelegate compares the names
// itself. An issuer without a handle gives false through KeyFor.
bool PdfRevocation::IssuedBy(const PdfCertificate& certificate, const PdfCertificate& issuer) {
    if (certificate.IsEmpty()) return false;
    const X509_ALGOR* algorithm = nullptr;
    X509_get0_signature(nullptr, &algorithm, certificate.Handle());
    EVP_PKEY* key = KeyFor(issuer.Handle(), AlgorithmOf(algorithm));
    const bool issued = key && X509_verify(certificate.Handle(), key) == 1;
    ERR_clear_error();
    return issued;
}

}  // namespace vantle::pdfengine
