/*
 * Signs by leaving a hole in a finished file and filling it later. Sign writes the update with
 * fixed-width placeholders for the byte range and the signature value, finds both in the written
 * bytes, patches the range, signs everything around the hole and puts the hexadecimal CMS into it.
 * That order is binding: the range is itself signed, and nothing may change length once the file
 * is written. A time stamp comes after signing because it covers the signature value;
 * BuildTimestampRequest and TokenFromReply form a pair joined by the imprint and nonce kept in
 * TimestampRequest. No state outlives a call.
 */
#include "engine/signing/pdf_signer.h"

#include <openssl/asn1.h>
#include <openssl/rand.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>

#include "common/time_text.h"
#include "engine/pdf_exception.h"
#include "engine/signing/openssl_support.h"
#include "engine/writing/pdf_file.h"
#include "engine/writing/pdf_update.h"

namespace vantle::pdfengine {

namespace {

// Each byte takes two digits, so 32768 bytes need 65536 digits, and the brackets make the hole
// 65538 bytes long.
constexpr std::size_t kPlaceholderDigits = 2 * PdfSigner::ContentsCapacity;  // hexadecimal digits
constexpr std::size_t kPlaceholderBytes = kPlaceholderDigits + 2;            // with "<" and ">"
constexpr std::string_view kTimestampUnusable = "The time-stamping server's reply could not be used: ";

// The length of the BER element that starts data: definite lengths read, indefinite ones measured through
// their elements up to the end-of-contents octets; none when it is malformed or runs past the end.
std::optional<std::size_t> ElementLength(const unsigned char* data, long size, int depth) {
    if (depth > 64) return std::nullopt;  // nested indefinite lengths deeper than this are hostile
    const unsigned char* cursor = data;
    long length = 0;
    int tag = 0, tagClass = 0;
    // The result packs flags: 0x80 reports an error, which includes a definite length that runs
    // past size, and the lowest bit marks an indefinite length. The call moves cursor to the
    // content, so cursor minus data is the header's length.
    const int info = ASN1_get_object(&cursor, &length, &tag, &tagClass, size);
    if (info & 0x80) return std::nullopt;
    const long header = cursor - data;
    // A definite length needs no look inside: 30 03 02 01 05 has a header of 2 and a content of 3,
    // so 5 bytes.
    if (info != (V_ASN1_CONSTRUCTED | 1)) return static_cast<std::size_t>(header + length);
    // An indefinite length ends at two zero octets found where an element would start, so each
    // inner element has to be measured and stepped over. For 30 80 02 01 05 00 00, at goes from 2
    // to 5, finds the zeros and gives 7. When the data ends without them, the inner call gets a
    // size of 0 and fails, which ends the loop.
    for (long at = header;;) {
        if (size - at >= 2 && data[at] == 0 && data[at + 1] == 0) return static_cast<std::size_t>(at + 2);
        const auto inner = ElementLength(data + at, size - at, depth + 1);
        if (!inner) return std::nullopt;
        at += static_cast<long>(*inner);
    }
}

std::shared_ptr<PdfName> Name(std::string value) {
    return std::make_shared<PdfName>(std::move(value));
}

std::shared_ptr<PdfNumber> Number(double value) {
    return std::make_shared<PdfNumber>(value);
}

// A wanted name that is already taken is not an error: the field silently gets the first free
// numbered name instead, as it does when no name is wanted.
std::string ChooseFieldName(const std::string& wanted, const std::set<std::string>& taken) {
    if (!wanted.empty() && !taken.contains(wanted)) return wanted;
    for (int i = 1; i <= 10000; ++i) {
        std::string candidate = "Signature" + std::to_string(i);
        if (!taken.contains(candidate)) return candidate;
    }
    throw InvalidOperationException("Every signature field name from Signature1 to Signature10000 is taken.");
}

// The offset of the last occurrence of needle in data at or after from; npos when there is none.
std::size_t FindLast(const PdfBytes& data, std::size_t from, std::string_view needle) {
    // from must not exceed the size of data. The result counts from the start of data, not from
    // from.
    auto begin = data.begin() + static_cast<std::ptrdiff_t>(from);
    auto found = std::find_end(begin, data.end(), needle.begin(), needle.end());
    return found == data.end() ? std::string::npos : static_cast<std::size_t>(found - data.begin());
}

[[noreturn]] void Unusable(const std::string& reason) {
    throw PdfException(PdfError::Unknown, std::string(kTimestampUnusable) + reason);
}

// Der is what the server receives; Imprint and Nonce stay here so that the reply can be compared
// with what was asked.
struct TimestampRequest {
    PdfBytes Der;
    PdfBytes Imprint;
    std::unique_ptr<ASN1_INTEGER, ossl::Deleter<ASN1_INTEGER_free>> Nonce;
};

// The imprint is the SHA-256 digest of the signature value, not of the document, so the token
// proves when the signature existed. The nonce is eight random bytes, new for each request.
TimestampRequest BuildTimestampRequest(std::span<const std::uint8_t> signatureValue) {
    TimestampRequest out;
    out.Imprint = ossl::Digest(EVP_sha256(), signatureValue);
    ossl::TsReq request(TS_REQ_new());
    std::unique_ptr<TS_MSG_IMPRINT, ossl::Deleter<TS_MSG_IMPRINT_free>> imprint(TS_MSG_IMPRINT_new());
    std::unique_ptr<X509_ALGOR, ossl::Deleter<X509_ALGOR_free>> algorithm(X509_ALGOR_new());
    std::uint8_t random[8];
    std::unique_ptr<BIGNUM, ossl::Deleter<BN_free>> number;
    // The steps run left to right and stop at the first failure, so each may rely on those before
    // it. The comma expressions store a new pointer and then test it. The TS setters copy what
    // they are given, which leaves out.Nonce owned by the result. The last setter asks the server
    // to put its certificate into the token.
    if (!request || !imprint || !algorithm || RAND_bytes(random, sizeof random) != 1 ||
        !(number.reset(BN_bin2bn(random, sizeof random, nullptr)), number) ||
        !(out.Nonce.reset(BN_to_ASN1_INTEGER(number.get(), nullptr)), out.Nonce) ||
        X509_ALGOR_set0(algorithm.get(), OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr) != 1 ||
        TS_MSG_IMPRINT_set_algo(imprint.get(), algorithm.get()) != 1 ||
        TS_MSG_IMPRINT_set_msg(imprint.get(), out.Imprint.data(), static_cast<int>(out.Imprint.size())) !=
            1 ||
        TS_REQ_set_version(request.get(), 1) != 1 ||
        TS_REQ_set_msg_imprint(request.get(), imprint.get()) != 1 ||
        TS_REQ_set_nonce(request.get(), out.Nonce.get()) != 1 || TS_REQ_set_cert_req(request.get(), 1) != 1)
        Unusable(ossl::ErrorText("the request could not be built."));
    out.Der = ossl::ToDer(request.get(), i2d_TS_REQ);
    return out;
}

// Checks the reply against the request and returns the token's DER.
PdfBytes TokenFromReply(const TimestampRequest& request, const PdfBytes& reply) {
    if (reply.empty()) Unusable("the reply is empty.");
    const unsigned char* cursor = reply.data();
    ossl::TsResp response(d2i_TS_RESP(nullptr, &cursor, static_cast<long>(reply.size())));
    if (!response) Unusable(ossl::ErrorText("the reply is not a time-stamp response."));
    const ASN1_INTEGER* status = TS_STATUS_INFO_get0_status(TS_RESP_get_status_info(response.get()));
    // A missing status becomes -1, which matches neither accepted code and is therefore refused.
    const long code = status ? ASN1_INTEGER_get(status) : -1;
    if (code != TS_STATUS_GRANTED && code != TS_STATUS_GRANTED_WITH_MODS)
        Unusable("the server did not grant the time stamp (status " + std::to_string(code) + ").");
    PKCS7* token = TS_RESP_get_token(response.get());
    if (!token) Unusable("the reply holds no time-stamp token.");
    // The token belongs to response, so it is encoded into bytes of its own that outlive it.
    PdfBytes tokenDer = ossl::ToDer(token, i2d_PKCS7);

    // Verified is looked at only at the end, so a token made for other data is reported as a
    // mismatch rather than as a failed verification.
    auto check = ossl::CheckToken(tokenDer);
    if (!check.Info) Unusable(check.Problem + ".");
    TS_MSG_IMPRINT* imprint = TS_TST_INFO_get_msg_imprint(check.Info.get());
    const ASN1_OCTET_STRING* digest = imprint ? TS_MSG_IMPRINT_get_msg(imprint) : nullptr;
    X509_ALGOR* algorithm = imprint ? TS_MSG_IMPRINT_get_algo(imprint) : nullptr;
    const ASN1_OBJECT* algorithmOid = nullptr;
    if (algorithm) X509_ALGOR_get0(&algorithmOid, nullptr, nullptr, algorithm);
    // The order matters: a missing digest stops the test before its data is read, and a missing
    // algorithm leaves algorithmOid null, which maps to no known identifier and so differs from
    // SHA-256.
    if (!digest || OBJ_obj2nid(algorithmOid) != NID_sha256 ||
        !std::equal(request.Imprint.begin(), request.Imprint.end(), ASN1_STRING_get0_data(digest),
                    ASN1_STRING_get0_data(digest) + ASN1_STRING_length(digest)) ||
        static_cast<int>(request.Imprint.size()) != ASN1_STRING_length(digest))
        Unusable("the token's message imprint does not match the signature.");
    // The nonce ties the token to this one request: an earlier token over the same imprint would
    // pass the test above but fail here. A token without a nonce is refused too.
    const ASN1_INTEGER* nonce = TS_TST_INFO_get_nonce(check.Info.get());
    if (!nonce || ASN1_INTEGER_cmp(nonce, request.Nonce.get()) != 0)
        Unusable("the token's nonce does not match the request.");
    if (!check.Verified) Unusable(check.Problem + ".");
    return tokenDer;
}

}  // namespace

// The local clock is read only to learn the offset in force now, daylight saving included; the
// moment itself comes from UtcNow. tm_gmtoff is in seconds, so 19800 becomes 330 minutes.
PdfTime PdfSigner::LocalNow() {
    const UtcTime now = UtcNow();
    std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now()));
    std::tm local{};
    localtime_r(&seconds, &local);
    return PdfTime{now, std::chrono::minutes(local.tm_gmtoff / 60)};
}

std::string PdfSigner::PdfDate(const PdfTime& time) {
    const CivilTime clock = time.Clock();
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "D:%04d%02d%02d%02d%02d%02d", clock.Year, clock.Month, clock.Day,
                  clock.Hour, clock.Minute, clock.Second);
    std::string text = buffer;
    const long long offset = time.Offset.count();
    if (offset == 0) return text + "Z";
    // The sign is written separately, because dividing a negative offset would give negative hours
    // and minutes. An offset of -330 has magnitude 330 and becomes -05'30'.
    const long long magnitude = offset < 0 ? -offset : offset;
    std::snprintf(buffer, sizeof buffer, "%c%02lld'%02lld'", offset < 0 ? '-' : '+', magnitude / 60,
                  magnitude % 60);
    return text + buffer;
}

// Useful for a value read from a padded placeholder, where zeros follow the real encoding. Sizes
// beyond LONG_MAX count as unmeasurable, since OpenSSL takes the size as a long.
PdfBytes PdfSigner::TrimDer(std::span<const std::uint8_t> data) {
    const auto length = data.size() <= static_cast<std::size_t>(LONG_MAX)
                            ? ElementLength(data.data(), static_cast<long>(data.size()), 0)
                            : std::nullopt;
    // A failed measurement leaves entries in OpenSSL's error queue for this thread; left there,
    // they could be mistaken for the cause of a later failure.
    ERR_clear_error();
    if (!length) return PdfBytes(data.begin(), data.end());
    return PdfBytes(data.begin(), data.begin() + *length);
}

// Works in three stages: build the update with placeholders, compute the CMS over the written
// bytes, then fill the hole. Any failure throws before the return, so a caller never receives a
// file whose placeholder is still empty.
PdfBytes PdfSigner::Sign(const PdfBytes& pdf, const PdfSignRequest& request,
                         const PdfCertificate& certificate, const PdfTimestampFunction& timestamp,
                         const std::optional<std::string>& password,
                         const std::vector<PdfCertificate>& chain) {
    if (certificate.IsEmpty()) throw ArgumentNullException("certificate");
    if (!certificate.HasPrivateKey())
        throw PdfException(PdfError::Unknown, "The certificate has no private key, so it cannot sign.");

    PdfFile file(pdf, password);
    PdfUpdate update(file);
    const auto pages = file.PageReferences();
    // Pages count from 0 here but from 1 in the message. The negative test must come before the
    // cast to an unsigned type, and the sum is made in 64 bits so that the largest page number
    // cannot overflow.
    if (request.Page < 0 || static_cast<std::size_t>(request.Page) >= pages.size())
        throw PdfException(PdfError::PageNotFound,
                           "Page " + std::to_string(std::int64_t{request.Page} + 1) + " does not exist.");
    const auto& page = pages[static_cast<std::size_t>(request.Page)];
    const std::string fieldName = ChooseFieldName(request.FieldName, update.FieldNames());

    auto signature = std::make_shared<PdfDictionary>();
    signature->Set("Type", Name("Sig"));
    signature->Set("Filter", Name("Adobe.PPKLite"));
    signature->Set("SubFilter", Name("adbe.pkcs7.detached"));
    // Both placeholders are raw text of fixed length, because the real offsets and the CMS are
    // known only after the file is written. Changing their form also means changing the searches
    // and the offset arithmetic below.
    signature->Set("ByteRange", std::make_shared<PdfRaw>(std::string(ByteRangePlaceholder)));
    signature->Set("Contents", std::make_shared<PdfRaw>("<" + std::string(kPlaceholderDigits, '0') + ">"));
    signature->Set("M", PdfString::Text(PdfDate(LocalNow())));
    signature->Set("Name", PdfString::Text(certificate.SubjectName()));
    if (!request.Reason.empty()) signature->Set("Reason", PdfString::Text(request.Reason));
    if (!request.Location.empty()) signature->Set("Location", PdfString::Text(request.Location));
    if (!request.ContactInfo.empty()) signature->Set("ContactInfo", PdfString::Text(request.ContactInfo));
    // The signature becomes an object of its own so that the widget's V entry can refer to it.
    auto signatureReference = update.Add(signature);

    const PdfRect rect = request.Rect.value_or(PdfRect{});
    // A reversed rectangle gives an appearance box of zero size rather than a negative one; the
    // widget's Rect is written as given. The appearance stream is empty, so the signature draws
    // nothing even when it has an area.
    const double width = std::max(0.0, rect.Right - rect.Left);
    const double height = std::max(0.0, rect.Top - rect.Bottom);
    auto appearanceDictionary = std::make_shared<PdfDictionary>();
    appearanceDictionary->Set("Type", Name("XObject"));
    appearanceDictionary->Set("Subtype", Name("Form"));
    appearanceDictionary->Set("BBox", std::make_shared<PdfArray>(std::vector<PdfObjectPtr>{
                                          Number(0), Number(0), Number(width), Number(height)}));
    auto appearance = update.Add(std::make_shared<PdfStream>(appearanceDictionary, PdfBytes{}));

    // Field and widget annotation share one dictionary, which is why the same reference later goes
    // both to the page's annotations and to the form's fields.
    auto widget = std::make_shared<PdfDictionary>();
    widget->Set("Type", Name("Annot"));
    widget->Set("Subtype", Name("Widget"));
    widget->Set("FT", Name("Sig"));
    widget->Set("T", PdfString::Text(fieldName));
    widget->Set("V", signatureReference);
    widget->Set("P", page);
    // 132 is 128 + 4, the annotation flags Locked and Print.
    widget->Set("F", Number(132));
    widget->Set("Rect", std::make_shared<PdfArray>(std::vector<PdfObjectPtr>{
                            Number(rect.Left), Number(rect.Bottom), Number(rect.Right), Number(rect.Top)}));
    auto appearances = std::make_shared<PdfDictionary>();
    appearances->Set("N", appearance);
    widget->Set("AP", appearances);
    auto widgetReference = update.Add(widget);

    update.AddAnnotation(*page, widgetReference);
    // 3 is 1 + 2: the document contains signatures, and it should be changed only by appending, as
    // a full rewrite would break them.
    update.AddFields({widgetReference}, [](PdfDictionary& form) { form.Set("SigFlags", Number(3)); });
    // From here on the layout is final: later steps only overwrite bytes in place.
    PdfBytes out = update.Write();

    // The search starts behind the given bytes, so that an equal placeholder text inside the
    // original document can never be patched.
    const std::size_t given = pdf.size();
    const std::string contentsKey = "/Contents <" + std::string(32, '0');
    const std::size_t contentsAt = FindLast(out, given, contentsKey);
    const std::size_t rangeAt = FindLast(out, given, ByteRangePlaceholder);
    if (contentsAt == std::string::npos || rangeAt == std::string::npos)
        throw PdfException(PdfError::Unknown, "The signature could not be prepared.");
    // "/Contents " is 10 characters long, so a is the offset of "<" and b the offset just past
    // ">". With contentsAt at 990, a is 1000 and b is 66538.
    const std::size_t a = contentsAt + 10;
    const std::size_t b = a + kPlaceholderBytes;
    // Without this test the unsigned subtraction below could wrap round to a huge count.
    if (b > out.size()) throw PdfException(PdfError::Unknown, "The signature could not be prepared.");
    const std::size_t c = out.size() - b;
    std::string range = "[0 " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + "]";
    // Spaces fill the rest of the 36-character placeholder, and PDF readers skip them after the
    // bracket. "[0 1000 66538 500]" has 18 characters and gets 18 spaces. Ten digits for each
    // number are the most that fit.
    range.resize(ByteRangePlaceholder.size(), ' ');
    std::copy(range.begin(), range.end(), out.begin() + static_cast<std::ptrdiff_t>(rangeAt));

    // Copied only after the range is patched, since the range lies inside the signed bytes. The
    // brackets are left out together with the digits.
    PdfBytes signedBytes(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(a));
    signedBytes.insert(signedBytes.end(), out.begin() + static_cast<std::ptrdiff_t>(b), out.end());

    // The CMS: detached id-data, one signer by issuer and serial, SHA-256, exactly the content-type,
    // message-digest and signing-time attributes (no S/MIME capabilities), the whole chain.
    constexpr unsigned kFlags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL | CMS_NOSMIMECAP;
    ossl::Cms cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, kFlags));
    if (!cms) ossl::Throw("The signature could not be created.");
    // signer points into cms and must not be freed or used after it. This call also embeds the
    // signing certificate.
    CMS_SignerInfo* signer =
        CMS_add1_signer(cms.get(), certificate.Handle(), certificate.Key(), EVP_sha256(), kFlags);
    if (!signer) ossl::Throw("The certificate cannot sign.");

    // Starts with the signer's own thumbprint, as that certificate is already in the CMS; include
    // then skips each certificate it has met before.
    std::set<std::string> included{certificate.Thumbprint()};
    std::vector<X509*> extra;
    for (const auto& item : chain)
        if (!item.IsEmpty()) extra.push_back(item.Handle());
    auto path = ossl::BuildPath(certificate.Handle(), extra, std::nullopt);
    auto include = [&](const PdfCertificate& item) {
        if (item.IsEmpty() || !included.insert(item.Thumbprint()).second) return;
        if (CMS_add1_cert(cms.get(), item.Handle()) != 1) ossl::Throw("A certificate could not be added.");
    };
    // The built path goes in first, then whatever else the caller supplied, even certificates that
    // are not part of the path.
    for (const auto& item : path.Chain) include(item);
    for (const auto& item : chain) include(item);

    auto content = ossl::MemoryBio(signedBytes);
    // Digests the content and signs the attributes; only after this does signer hold a signature
    // value to time-stamp.
    if (CMS_final(cms.get(), content.get(), nullptr, CMS_DETACHED | CMS_BINARY) != 1)
        ossl::Throw("The signature could not be computed.");

    // The token is stored as an unsigned attribute, so adding it leaves the finished signature
    // valid. There is no fall-back to a signature without a time stamp: an unusable reply ends the
    // signing.
    if (timestamp) {
        const ASN1_OCTET_STRING* value = CMS_SignerInfo_get0_signature(signer);
        auto tsRequest = BuildTimestampRequest(
            {ASN1_STRING_get0_data(value), static_cast<std::size_t>(ASN1_STRING_length(value))});
        std::optional<PdfBytes> reply = timestamp(tsRequest.Der);
        PdfBytes token = TokenFromReply(tsRequest, reply.value_or(PdfBytes{}));
        std::unique_ptr<ASN1_OBJECT, ossl::Deleter<ASN1_OBJECT_free>> oid(
            OBJ_txt2obj(std::string(TimestampTokenOid).c_str(), 1));
        // With V_ASN1_SEQUENCE the data has to be the token's complete encoding, tag and length
        // included.
        if (!oid || CMS_unsigned_add1_attr_by_OBJ(signer, oid.get(), V_ASN1_SEQUENCE, token.data(),
                                                  static_cast<int>(token.size())) != 1)
            Unusable(ossl::ErrorText("the token could not be added to the signature."));
    }

    PdfBytes encoded = ossl::ToDer(cms.get(), i2d_CMS_ContentInfo);
    // Tested after the time stamp, because the token adds to the size. Exactly 32768 bytes still
    // fit and fill every digit.
    if (encoded.size() > static_cast<std::size_t>(ContentsCapacity))
        throw PdfException(PdfError::Unknown,
                           "The signature is too large (the certificate chain is very long).");
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Starts one past "<". The byte 0x3A becomes the digits 3 and A, and the unused digits keep
    // their zeros up to ">".
    std::size_t at = a + 1;
    for (std::uint8_t byte : encoded) {
        out[at++] = static_cast<std::uint8_t>(kDigits[byte >> 4]);
        out[at++] = static_cast<std::uint8_t>(kDigits[byte & 15]);
    }
    return out;
}

}  // namespace vantle::pdfengine
