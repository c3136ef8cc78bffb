/*
 * Finds the certificates behind a document's signatures and time stamps, collects one revocation
 * answer for each where it may ask, and writes both into the document's security store. Add drives
 * it: SignersOf unpacks each signature value, a path is built per signer, Revocation fetches and
 * checks answers, and Stream packs the results for the update. All paths are planned before the
 * first request, because whether a shared certificate is asked about depends on every path it
 * occurs in. Nothing is written until the asking is over, so a failure that propagates from a
 * fetch leaves no partial result.
 */
#include "engine/signing/pdf_long_term_validation.h"

#include <zlib.h>

#include <map>
#include <set>
#include <unordered_set>

#include "engine/pdf_exception.h"
#include "engine/signing/openssl_support.h"
#include "engine/signing/pdf_revocation.h"
#include "engine/signing/pdf_signature_validator.h"
#include "engine/signing/pdf_signer.h"
#include "engine/signing/pdf_validation_store.h"
#include "engine/writing/pdf_file.h"
#include "engine/writing/pdf_update.h"

namespace vantle::pdfengine {

namespace {

// A certificate to build a path from, with the certificates that came beside it in the same CMS
// structure or time-stamp token as candidates for the rest of the path.
struct SignerEntry {
    PdfCertificate Certificate;
    std::vector<PdfCertificate> Extra;
    bool Own = false;  // part of the signature the caller has just made
};

// The signer and time-stamp authorities of one signature value.
std::vector<SignerEntry> SignersOf(const PdfString& contents) {
    // Only the first signer of the CMS structure is read. Content that does not parse, is not
    // signed data or does not carry its signer's certificate gives an empty list, which Add treats
    // as no certificate signature.
    std::vector<SignerEntry> out;
    const PdfBytes der = PdfSigner::TrimDer(contents.Bytes);
    // d2i moves the pointer it is given, so it gets a copy and der keeps its own start.
    const unsigned char* cursor = der.data();
    ossl::Cms cms(d2i_CMS_ContentInfo(nullptr, &cursor, static_cast<long>(der.size())));
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) {
        ERR_clear_error();
        return out;
    }
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms.get());
    if (!signers || sk_CMS_SignerInfo_num(signers) < 1) return out;
    CMS_SignerInfo* info = sk_CMS_SignerInfo_value(signers, 0);
    // Matches the signer infos with the certificates embedded in the structure. Without this step
    // the signer read below would still be null.
    CMS_set1_signers_certs(cms.get(), nullptr, 0);
    X509* signer = nullptr;
    CMS_SignerInfo_get0_algs(info, nullptr, &signer, nullptr, nullptr);
    ERR_clear_error();
    if (!signer) return out;
    out.push_back({PdfCertificate(signer, nullptr), ossl::CmsCertificates(cms.get())});

    // The 1 makes OpenSSL read the text as a dotted OID only, never as a name.
    std::unique_ptr<ASN1_OBJECT, ossl::Deleter<ASN1_OBJECT_free>> oid(
        OBJ_txt2obj(std::string(PdfSigner::TimestampTokenOid).c_str(), 1));
    for (int i = 0; i < CMS_unsigned_get_attr_count(info); ++i) {
        X509_ATTRIBUTE* attribute = CMS_unsigned_get_attr(info, i);
        if (OBJ_cmp(X509_ATTRIBUTE_get0_object(attribute), oid.get()) != 0 ||
            X509_ATTRIBUTE_count(attribute) < 1)
            continue;
        // Only the first value of a time-stamp attribute is used, and only if it is a SEQUENCE,
        // since value.sequence is valid for that type alone. A token that fails its check is left
        // out while the signer itself stays in the list.
        ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(attribute, 0);
        if (!value || value->type != V_ASN1_SEQUENCE) continue;
        auto check = ossl::CheckToken({ASN1_STRING_get0_data(value->value.sequence),
                                       static_cast<std::size_t>(ASN1_STRING_length(value->value.sequence))});
        if (check.Info && !check.Signer.IsEmpty()) out.push_back({check.Signer, check.Certificates});
    }
    return out;
}

// Gives a new array holding the old entries, or an empty one when the key is missing or is no
// array. Appending to it therefore leaves the array read from the file as it was.
PdfObjectPtr CopyArray(PdfFile& file, const std::shared_ptr<PdfDictionary>& dss, const char* key) {
    auto array = std::make_shared<PdfArray>();
    if (dss)
        if (auto existing = As<PdfArray>(file.Resolve(dss->Get(key)))) array->Items = existing->Items;
    return array;
}

}  // namespace

// The handlers are empty on purpose: a listed failure falls through to an empty result, and
// Revocation moves on to the next address.
std::optional<PdfBytes> PdfLongTermValidation::Ask(const std::function<std::optional<PdfBytes>()>& call) {
    try {
        return call();
    } catch (const IOException&) {
    } catch (const OperationCanceledException&) {
    } catch (const TimeoutException&) {
    } catch (const InvalidOperationException&) {
    }
    return std::nullopt;
}

std::shared_ptr<PdfStream> PdfLongTermValidation::Stream(const PdfBytes& bytes) {
    // compressBound gives the largest size the output can reach. compress2 then overwrites size
    // with the real length, so the buffer has to be cut to it afterwards.
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    PdfBytes compressed(size);
    if (compress2(compressed.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        throw InvalidOperationException("The validation data could not be compressed.");
    compressed.resize(size);
    auto dictionary = std::make_shared<PdfDictionary>();
    dictionary->Set("Filter", std::make_shared<PdfName>("FlateDecode"));
    return std::make_shared<PdfStream>(dictionary, std::move(compressed));
}

std::optional<PdfLongTermValidation::Answer> PdfLongTermValidation::Revocation(
    const PdfCertificate& certificate, const PdfCertificate& issuer, const PdfFetchFunction& fetch) {
    for (const auto& uri : PdfRevocation::OcspUris(certificate)) {
        // Built outside Ask, so a request that cannot be made ends the whole operation instead of
        // moving on to the next address.
        const PdfBytes request = PdfRevocation::OcspRequest(certificate, issuer);
        auto reply = Ask([&] { return fetch(uri, request); });
        // A reply counts when it can be judged, not when it is favourable: a "revoked" verdict is
        // kept as an answer too. A reply that fails the check is dropped and the next address is
        // tried.
        if (reply && PdfRevocation::CheckOcsp(*reply, certificate, issuer))
            return Answer{std::move(*reply), true};
    }
    for (const auto& uri : PdfRevocation::CrlUris(certificate)) {
        auto reply = Ask([&] { return fetch(uri, std::nullopt); });
        if (reply && PdfRevocation::CheckCrl(*reply, certificate, issuer))
            return Answer{std::move(*reply), false};
    }
    return std::nullopt;
}

PdfValidationDataResult PdfLongTermValidation::Add(const PdfBytes& pdf, const PdfFetchFunction& fetch,
                                                   const std::optional<std::string>& password,
                                                   const std::optional<std::string>& signedField) {
    if (!fetch) throw ArgumentNullException("fetch");
    PdfFile file(pdf, password);
    const auto store = PdfValidationStore::Read(file);

    std::vector<std::pair<std::string, std::vector<SignerEntry>>> perSignature;
    // Signatures without a Contents string or a readable signer are skipped, so the indexes used
    // for own below count the entries of perSignature, not the document's fields.
    for (const auto& entry : PdfSignatureValidator::Signatures(file)) {
        auto contents = As<PdfString>(entry.Signature->Get("Contents"));
        if (!contents) continue;
        auto signers = SignersOf(*contents);
        if (!signers.empty()) perSignature.emplace_back(entry.Name, std::move(signers));
    }
    if (perSignature.empty())
        throw PdfException(PdfError::Unknown,
                           "The document has no certificate signatures to add validation data for.");
    std::optional<std::size_t> own;
    for (std::size_t i = 0; i < perSignature.size(); ++i)
        if (signedField && perSignature[i].first == *signedField) own = i;
    std::vector<SignerEntry> signers;
    for (std::size_t i = 0; i < perSignature.size(); ++i)
        for (auto& entry : perSignature[i].second) {
            // An empty own equals no index, so without a matching field every entry gets false.
            entry.Own = own == i;
            signers.push_back(std::move(entry));
        }

    // Paths first, so that a certificate that some path will ask about is never listed as not covered by
    // another path that may not ask.
    struct PathPlan {
        std::vector<PdfCertificate> Path;
        bool Ask = false;
    };
    std::vector<PathPlan> plans;
    std::set<std::string> willAsk;
    for (const auto& signer : signers) {
        // These are borrowed handles; signer and store have to outlive the BuildPath call. The
        // store's certificates are offered too, so a path can be completed from what an earlier
        // update saved.
        std::vector<X509*> extra;
        for (const auto& item : signer.Extra) extra.push_back(item.Handle());
        for (const auto& item : store.Certificates) extra.push_back(item.Handle());
        auto path = ossl::BuildPath(signer.Certificate.Handle(), extra, std::nullopt, true);
        PathPlan plan{std::move(path.Chain), signer.Own || path.Trusted};
        // The last certificate of a path has no issuer after it to check an answer with, so it is
        // stored but not asked about. For a path of three, indexes 0 and 1 are asked about.
        if (plan.Ask)
            for (std::size_t i = 0; i + 1 < plan.Path.size(); ++i) willAsk.insert(plan.Path[i].Thumbprint());
        plans.push_back(std::move(plan));
    }

    // The vector keeps the order in which certificates are first met, and the set beside it keeps
    // one shared by several paths from being recorded twice.
    std::vector<std::pair<std::string, PdfCertificate>> recorded;
    std::set<std::string> recordedThumbprints;
    std::set<std::string> handled;
    std::vector<Answer> answers;
    PdfValidationDataResult result;
    for (const auto& plan : plans) {
        for (const auto& certificate : plan.Path) {
            auto thumbprint = certificate.Thumbprint();
            if (recordedThumbprints.insert(thumbprint).second) recorded.emplace_back(thumbprint, certificate);
        }
        for (std::size_t i = 0; i + 1 < plan.Path.size(); ++i) {
            const auto thumbprint = plan.Path[i].Thumbprint();
            if (handled.contains(thumbprint)) continue;
            // Skipped without being marked as handled, so that the asking path still gets its
            // turn. Say path A (S1, I, R) may not ask and path B (S2, I, R) may: A lists S1 as not
            // covered and passes over I, then B asks about S2 and I.
            if (!plan.Ask && willAsk.contains(thumbprint)) continue;
            handled.insert(thumbprint);
            std::optional<Answer> answer;
            if (plan.Ask) answer = Revocation(plan.Path[i], plan.Path[i + 1], fetch);
            if (answer)
                answers.push_back(std::move(*answer));
            else
                result.NotCovered.push_back(plan.Path[i].SubjectName());
        }
    }

    PdfUpdate update(file);
    auto root = file.Root();
    auto existingCatalog = file.Dict(root);
    if (!existingCatalog) throw InvalidDataException("The document catalog is missing.");
    // The changes go into copies, and at the end the new catalog takes the old one's object
    // number. Entries of the old DSS other than the three arrays set below are carried over.
    auto catalog = existingCatalog->Copy();
    auto existingDss = As<PdfDictionary>(file.Resolve(catalog->Get("DSS")));
    auto dss = existingDss ? existingDss->Copy() : std::make_shared<PdfDictionary>();
    auto certs = std::static_pointer_cast<PdfArray>(CopyArray(file, existingDss, "Certs"));
    auto crls = std::static_pointer_cast<PdfArray>(CopyArray(file, existingDss, "CRLs"));
    auto ocsps = std::static_pointer_cast<PdfArray>(CopyArray(file, existingDss, "OCSPs"));

    // Starts with what the store already holds, so running Add again does not store the same
    // certificate twice, and result.Certificates counts only the new ones.
    std::set<std::string> known;
    for (const auto& certificate : store.Certificates) known.insert(certificate.Thumbprint());
    for (const auto& [thumbprint, certificate] : recorded) {
        if (!known.insert(thumbprint).second) continue;
        certs->Items.push_back(update.Add(Stream(certificate.Der())));
        ++result.Certificates;
    }
    for (const auto& answer : answers) {
        auto reference = update.Add(Stream(answer.Bytes));
        (answer.FromOcsp ? ocsps : crls)->Items.push_back(reference);
        ++result.RevocationAnswers;
    }
    dss->Set("Certs", certs);
    dss->Set("CRLs", crls->Items.empty() ? nullptr : crls);
    dss->Set("OCSPs", ocsps->Items.empty() ? nullptr : ocsps);
    catalog->Set("DSS", update.Add(dss));

    auto existingExtensions = As<PdfDictionary>(file.Resolve(catalog->Get("Extensions")));
    auto extensions = existingExtensions ? existingExtensions->Copy() : std::make_shared<PdfDictionary>();
    // An ESIC entry that is already there stays untouched, whatever level it states.
    if (!extensions->Has("ESIC")) {
        auto esic = std::make_shared<PdfDictionary>();
        esic->Set("BaseVersion", std::make_shared<PdfName>("1.7"));
        esic->Set("ExtensionLevel", std::make_shared<PdfNumber>(5.0));
        extensions->Set("ESIC", esic);
    }
    catalog->Set("Extensions", extensions);
    update.Replace(root->Number, catalog);
    result.Pdf = update.Write();
    return result;
}

}  // namespace vantle::pdfengine
