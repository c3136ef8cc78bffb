/*
 * Wraps the OpenSSL calls the signing code shares: error texts, memory buffers, hashing, time and
 * name conversion, certificate paths and time-stamp tokens. OpenSSL queues its errors per thread,
 * and ErrorText empties that queue into one message; code that tolerates a failure clears the
 * queue, so that a stale reason does not turn up in a later message. BuildPath collects faults
 * through the RecordProblem callback instead of stopping at the first. CheckToken runs its checks
 * in a fixed order and returns at the first that fails, keeping what it has read so far. Both
 * return PdfCertificate values with references of their own, which outlive the OpenSSL objects
 * they came from.
 */
#include "engine/signing/openssl_support.h"

#include <openssl/ess.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <chrono>
#include <ctime>

#include "common/text.h"

namespace vantle::pdfengine::ossl {

namespace {

// Called by OpenSSL during X509_verify_cert, with ok 0 for a fault. The list to fill arrives as
// the context's app data, which BuildPath sets. The same text can come up for several certificates
// of a path and is kept once.
int RecordProblem(int ok, X509_STORE_CTX* context) {
    if (!ok) {
        auto* problems = static_cast<std::vector<std::string>*>(X509_STORE_CTX_get_app_data(context));
        std::string text = TrimWhiteSpace(X509_verify_cert_error_string(X509_STORE_CTX_get_error(context)));
        if (problems && !text.empty() &&
            std::find(problems->begin(), problems->end(), text) == problems->end())
            problems->push_back(std::move(text));
    }
    // Every fault is noted and overlooked, so that the path is built as far as it goes and every fault of it
    // is named, not only the first.
    return 1;
}

template <class Free, class T>
std::unique_ptr<T, Free> Own(T* p) {
    return std::unique_ptr<T, Free>(p);
}

}  // namespace

std::string ErrorText(const std::string& fallback) {
    std::string text;
    // Takes the oldest error first and joins the reasons with a semicolon. A code without a known
    // reason text appears as its number.
    while (unsigned long code = ERR_get_error()) {
        const char* reason = ERR_reason_error_string(code);
        std::string part = reason ? reason : "error " + std::to_string(code);
        if (!text.empty()) text += "; ";
        text += part;
    }
    return text.empty() ? fallback : text;
}

void Throw(const std::string& fallback) {
    throw CryptographicException(ErrorText(fallback));
}

// The BIO reads the caller's bytes in place, so they must outlive it.
Bio MemoryBio(std::span<const std::uint8_t> bytes) {
    static const std::uint8_t kEmpty = 0;
    // An empty span may carry a null pointer, which BIO_new_mem_buf refuses; a dummy address with
    // length 0 gives a valid, empty BIO instead.
    Bio bio(BIO_new_mem_buf(bytes.empty() ? &kEmpty : bytes.data(), static_cast<int>(bytes.size())));
    if (!bio) Throw("Memory for the data could not be allocated.");
    return bio;
}

// Copies the contents out, because the pointer belongs to the BIO. It must be a memory BIO.
PdfBytes BioBytes(BIO* bio) {
    char* data = nullptr;
    long length = BIO_get_mem_data(bio, &data);
    return PdfBytes(reinterpret_cast<std::uint8_t*>(data), reinterpret_cast<std::uint8_t*>(data) + length);
}

PdfBytes Digest(const EVP_MD* md, std::span<const std::uint8_t> data) {
    PdfBytes out(static_cast<std::size_t>(EVP_MD_get_size(md)));
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &length, md, nullptr) != 1) Throw("Hashing failed.");
    out.resize(length);
    return out;
}

std::optional<UtcTime> ToUtc(const ASN1_TIME* time) {
    // ASN1_TIME_to_tm takes a null time to mean the current time, so an absent value has to be
    // caught first.
    if (!time) return std::nullopt;
    std::tm tm{};
    if (ASN1_TIME_to_tm(time, &tm) != 1) {
        ERR_clear_error();
        return std::nullopt;
    }
    using namespace std::chrono;
    // std::tm counts years from 1900 and months from 0: 124 and 0 mean January 2024. It has no
    // fraction, so the result is in whole seconds.
    year_month_day date{year(tm.tm_year + 1900), month(static_cast<unsigned>(tm.tm_mon + 1)),
                        day(static_cast<unsigned>(tm.tm_mday))};
    if (!date.ok()) return std::nullopt;
    return time_point_cast<Ticks>(sys_days(date) + hours(tm.tm_hour) + minutes(tm.tm_min) +
                                  seconds(tm.tm_sec));
}

std::string SimpleName(const X509_NAME* name) {
    if (!name || X509_NAME_entry_count(name) == 0) return {};
    // The first common name is preferred; a name without one is represented by its first entry,
    // whatever its type.
    int index = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (index < 0) index = 0;
    const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    unsigned char* utf8 = nullptr;
    int length = ASN1_STRING_to_UTF8(&utf8, data);
    if (length < 0) {
        ERR_clear_error();
        return {};
    }
    std::string text(reinterpret_cast<char*>(utf8), static_cast<std::size_t>(length));
    // ASN1_STRING_to_UTF8 allocates the buffer, so it is released here once the text has been
    // copied.
    OPENSSL_free(utf8);
    return text;
}

PathResult BuildPath(X509* leaf, const std::vector<X509*>& extra, std::optional<UtcTime> at, bool noTimeCheck,
                     int purpose) {
    PathResult result;
    Store store(X509_STORE_new());
    if (!store) Throw("The certificate store could not be created.");
    // The system's trusted roots: OpenSSL's default verify paths, which honour SSL_CERT_FILE and
    // SSL_CERT_DIR.
    X509_STORE_set_default_paths(store.get());
    ERR_clear_error();  // a missing default file is no failure: there are simply no roots from it
    // Must come before X509_STORE_CTX_init, which copies the callback from the store into the
    // context.
    X509_STORE_set_verify_cb(store.get(), &RecordProblem);
    X509Stack untrusted(sk_X509_new_null());
    for (X509* certificate : extra) {
        if (!certificate) continue;
        // The stack frees each of its certificates when it goes, so it needs a reference of its
        // own on those the caller lends.
        X509_up_ref(certificate);
        sk_X509_push(untrusted.get(), certificate);
    }
    StoreCtx context(X509_STORE_CTX_new());
    if (!context || X509_STORE_CTX_init(context.get(), store.get(), leaf, untrusted.get()) != 1)
        Throw("The certificate path could not be built.");
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
    if (at)
        X509_VERIFY_PARAM_set_time(param, std::chrono::system_clock::to_time_t(
                                              std::chrono::time_point_cast<std::chrono::seconds>(*at)));
    if (noTimeCheck) X509_VERIFY_PARAM_set_flags(param, X509_V_FLAG_NO_CHECK_TIME);
    if (purpose) X509_STORE_CTX_set_purpose(context.get(), purpose);
    // Has to be in place before X509_verify_cert, or RecordProblem finds no list and the faults
    // are lost.
    X509_STORE_CTX_set_app_data(context.get(), &result.Problems);
    const int verified = X509_verify_cert(context.get());
    if (verified < 0) Throw("The certificate path could not be built.");
    // Verification can fail without a fault having gone through the callback; the context's own
    // error then supplies the text, so the failure does not go unexplained.
    if (verified == 0 && result.Problems.empty()) {
        std::string text =
            TrimWhiteSpace(X509_verify_cert_error_string(X509_STORE_CTX_get_error(context.get())));
        if (!text.empty()) result.Problems.push_back(text);
    }
    ERR_clear_error();
    // RecordProblem answers 1 to each fault, so a result of 1 alone does not mean that the path is
    // good. The list must be empty as well.
    result.Trusted = verified == 1 && result.Problems.empty();
    // The chain still belongs to the context, which is freed on return; each PdfCertificate takes
    // its own reference.
    if (STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(context.get()))
        for (int i = 0; i < sk_X509_num(chain); ++i)
            result.Chain.emplace_back(sk_X509_value(chain, i), nullptr);
    // Callers can count on at least the leaf being in the chain.
    if (result.Chain.empty()) result.Chain.emplace_back(leaf, nullptr);
    return result;
}

std::vector<PdfCertificate> CmsCertificates(CMS_ContentInfo* cms) {
    std::vector<PdfCertificate> out;
    // The get1 call hands over a new stack with its own references, which X509Stack releases. It
    // is null when the CMS carries no certificates, and the result is then empty.
    X509Stack certificates(CMS_get1_certs(cms));
    ERR_clear_error();
    if (!certificates) return out;
    for (int i = 0; i < sk_X509_num(certificates.get()); ++i)
        out.emplace_back(sk_X509_value(certificates.get(), i), nullptr);
    return out;
}

// Fills the result step by step. Each failed check sets Problem and returns, and Verified turns
// true only after the last one, so the other fields may be filled for a token that failed.
TokenCheck CheckToken(std::span<const std::uint8_t> tokenDer) {
    TokenCheck check;
    const unsigned char* cursor = tokenDer.data();
    check.Token.reset(d2i_CMS_ContentInfo(nullptr, &cursor, static_cast<long>(tokenDer.size())));
    if (!check.Token || OBJ_obj2nid(CMS_get0_type(check.Token.get())) != NID_pkcs7_signed) {
        ERR_clear_error();
        // A CMS of another type does decode, so it is dropped here to keep Token null for anything
        // but signed data.
        check.Token.reset();
        check.Problem = "the time-stamp token is not signed data";
        return check;
    }
    CMS_ContentInfo* token = check.Token.get();
    check.Certificates = CmsCertificates(token);
    if (OBJ_obj2nid(CMS_get0_eContentType(token)) != NID_id_smime_ct_TSTInfo) {
        check.Problem = "the time-stamp token holds no time-stamp information";
        return check;
    }
    ASN1_OCTET_STRING** content = CMS_get0_content(token);
    if (content && *content) {
        const unsigned char* p = ASN1_STRING_get0_data(*content);
        check.Info.reset(d2i_TS_TST_INFO(nullptr, &p, ASN1_STRING_length(*content)));
    }
    if (!check.Info) {
        ERR_clear_error();
        check.Problem = "the time-stamp information cannot be read";
        return check;
    }
    // Read before the signature is checked, so the time proves nothing unless Verified is also
    // true.
    check.Time = ToUtc(TS_TST_INFO_get_time(check.Info.get()));

    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(token);
    if (!signers || sk_CMS_SignerInfo_num(signers) != 1) {
        check.Problem = "the time-stamp token does not have exactly one signer";
        return check;
    }
    CMS_SignerInfo* info = sk_CMS_SignerInfo_value(signers, 0);
    // Matches the signer to the certificates embedded in the token. Without this step the signer
    // asked for below would stay null, and CMS_verify is not reached without one.
    CMS_set1_signers_certs(token, nullptr, 0);
    X509* signer = nullptr;
    CMS_SignerInfo_get0_algs(info, nullptr, &signer, nullptr, nullptr);
    ERR_clear_error();
    if (!signer) {
        check.Problem = "the time-stamping authority's certificate is not in the token";
        return check;
    }
    check.Signer = PdfCertificate(signer, nullptr);
    // Checks the signature and the content digest only; the signer's own path is not judged here,
    // which is what BuildPath does. CMS_BINARY keeps the content from being treated as text with
    // line endings to convert.
    if (CMS_verify(token, nullptr, nullptr, nullptr, nullptr, CMS_NO_SIGNER_CERT_VERIFY | CMS_BINARY) != 1) {
        check.Problem = ErrorText("the time-stamp token's signature does not verify");
        return check;
    }
    // The signing-certificate attribute (version 1 or 2) must name the certificate that signed.
    auto* v1 = static_cast<ASN1_STRING*>(CMS_signed_get0_data_by_OBJ(
        info, OBJ_nid2obj(NID_id_smime_aa_signingCertificate), -3, V_ASN1_SEQUENCE));
    auto* v2 = static_cast<ASN1_STRING*>(CMS_signed_get0_data_by_OBJ(
        info, OBJ_nid2obj(NID_id_smime_aa_signingCertificateV2), -3, V_ASN1_SEQUENCE));
    // The -3 in both lookups accepts an attribute only if it occurs once and has a single value;
    // otherwise the pointer is null, as if it were absent. The data found still belongs to the
    // signer info.
    std::unique_ptr<ESS_SIGNING_CERT, Deleter<ESS_SIGNING_CERT_free>> ss;
    std::unique_ptr<ESS_SIGNING_CERT_V2, Deleter<ESS_SIGNING_CERT_V2_free>> ssv2;
    if (v1) {
        const unsigned char* p = ASN1_STRING_get0_data(v1);
        ss.reset(d2i_ESS_SIGNING_CERT(nullptr, &p, ASN1_STRING_length(v1)));
    }
    if (v2) {
        const unsigned char* p = ASN1_STRING_get0_data(v2);
        ssv2.reset(d2i_ESS_SIGNING_CERT_V2(nullptr, &p, ASN1_STRING_length(v2)));
    }
    X509Stack chain(sk_X509_new_null());
    X509_up_ref(signer);
    // The signer is the only certificate offered for comparison, so an attribute that names some
    // other certificate fails. The extra reference is for the stack, which frees its members.
    sk_X509_push(chain.get(), signer);
    if ((!ss && !ssv2) || OSSL_ESS_check_signing_certs(ss.get(), ssv2.get(), chain.get(), 1) <= 0) {
        ERR_clear_error();
        check.Problem = "the token's signing-certificate attribute does not name its signer";
        return check;
    }
    // The flag has to be tested too: without the extension, X509_get_extended_key_usage returns
    // all bits set, and the time-stamping bit would seem present.
    if ((X509_get_extension_flags(signer) & EXFLAG_XKUSAGE) == 0 ||
        (X509_get_extended_key_usage(signer) & XKU_TIMESTAMP) == 0) {
        check.Problem = "the authority's certificate is not meant for time-stamping";
        return check;
    }
    check.Verified = true;
    return check;
}

}  // namespace vantle::pdfengine::ossl
