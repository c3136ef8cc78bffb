/*
 * Reads certificates with their private keys out of an NSS database and rebuilds both as OpenSSL
 * objects. Read checks that the database files exist, opens a context of its own, and walks the
 * user certificates; for each one ExportKey carries the key across as encrypted DER. A certificate
 * is kept only if OpenSSL confirms that the key belongs to it. A failure on one certificate skips
 * just that one, while a failure to open, unlock or list ends with an empty result.
 */
#include "app/signing/personal_certificate_store.h"

// NSS stays inside this file: its headers define names that collide with Qt's and the engine's.
#include <cert.h>
#include <keyhi.h>
#include <nss.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <pk11pub.h>
#include <secasn1.h>
#include <secerr.h>
#include <secmodt.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace vantle::pdfvantle {

namespace fs = std::filesystem;
using pdfengine::PdfCertificate;

namespace {

// Turns a C release function into a stateless deleter, so the smart pointers below stay as small
// as raw ones. Whatever the function returns is dropped, including the status of
// NSS_ShutdownContext.
template <auto Free>
struct Release {
    template <class T>
    void operator()(T* p) const {
        Free(p);
    }
};

// Gives the two-argument NSS call the one-argument form Release needs; PR_TRUE frees the structure
// itself as well as its contents.
void DestroyEncrypted(SECKEYEncryptedPrivateKeyInfo* info) {
    SECKEY_DestroyEncryptedPrivateKeyInfo(info, PR_TRUE);
}

using ContextPtr = std::unique_ptr<NSSInitContext, Release<NSS_ShutdownContext>>;
using SlotPtr = std::unique_ptr<PK11SlotInfo, Release<PK11_FreeSlot>>;
using CertListPtr = std::unique_ptr<CERTCertList, Release<CERT_DestroyCertList>>;
using NssKeyPtr = std::unique_ptr<SECKEYPrivateKey, Release<SECKEY_DestroyPrivateKey>>;
using EncryptedPtr = std::unique_ptr<SECKEYEncryptedPrivateKeyInfo, Release<DestroyEncrypted>>;
using SigPtr = std::unique_ptr<X509_SIG, Release<X509_SIG_free>>;
using P8Ptr = std::unique_ptr<PKCS8_PRIV_KEY_INFO, Release<PKCS8_PRIV_KEY_INFO_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Release<EVP_PKEY_free>>;

// A one-time password for carrying a key from NSS to OpenSSL: random, in memory only, wiped after use.
struct OneTimePassword {
    std::string text;
    OneTimePassword() {
        unsigned char bytes[24];
        // On failure the text stays empty, which ExportKey takes as "no password" and gives up.
        if (RAND_bytes(bytes, sizeof bytes) != 1) return;
        static constexpr char kDigits[] = "0123456789abcdef";
        for (unsigned char byte : bytes) {
            // High half first: byte 0xA7 becomes "a7", so 24 bytes give 48 digits.
            text += kDigits[byte >> 4];
            text += kDigits[byte & 15];
        }
        OPENSSL_cleanse(bytes, sizeof bytes);
    }
    ~OneTimePassword() { OPENSSL_cleanse(text.data(), text.size()); }
};

// The certificate's private key, exported from NSS under PBES2 (AES-256, HMAC-SHA-256) and decrypted by
// OpenSSL; null when NSS gives none.
KeyPtr ExportKey(PK11SlotInfo* slot, CERTCertificate* certificate) {
    NssKeyPtr key(PK11_FindKeyByAnyCert(certificate, nullptr));
    if (!key) return nullptr;
    OneTimePassword password;
    if (password.text.empty()) return nullptr;
    // The item only borrows the string's buffer, so the password must stay unchanged and alive
    // until the export is done.
    SECItem passwordItem{siBuffer, reinterpret_cast<unsigned char*>(password.text.data()),
                         static_cast<unsigned int>(password.text.size())};
    // The two libraries share no key objects, so the key travels as an encrypted PKCS #8 structure
    // that both understand; 2048 is the iteration count of the key derivation.
    EncryptedPtr encrypted(PK11_ExportEncryptedPrivKeyInfoV2(slot, SEC_OID_PKCS5_PBES2, SEC_OID_AES_256_CBC,
                                                             SEC_OID_HMAC_SHA256, &passwordItem, key.get(),
                                                             2048, nullptr));
    if (!encrypted) return nullptr;
    SECItem der{siBuffer, nullptr, 0};
    // With no arena given, NSS allocates the output buffer itself, and it has to be freed by hand
    // below.
    if (!SEC_ASN1EncodeItem(nullptr, &der, encrypted.get(), SECKEY_EncryptedPrivateKeyInfoTemplate))
        return nullptr;
    const unsigned char* cursor = der.data;
    SigPtr sig(d2i_X509_SIG(nullptr, &cursor, static_cast<long>(der.len)));
    // Freed before the null test so that both outcomes release it; sig holds its own copy by now.
    // PR_FALSE because der itself lives on the stack.
    SECITEM_FreeItem(&der, PR_FALSE);
    if (!sig) return nullptr;
    P8Ptr info(PKCS8_decrypt(sig.get(), password.text.c_str(), static_cast<int>(password.text.size())));
    if (!info) return nullptr;
    return KeyPtr(EVP_PKCS82PKEY(info.get()));
}

}  // namespace

fs::path PersonalCertificateStore::DefaultFolder() {
    const char* home = std::getenv("HOME");
    // An unset or empty HOME gives the relative path "./.pki/nssdb".
    return fs::path(home && *home ? home : ".") / ".pki" / "nssdb";
}

std::vector<PdfCertificate> PersonalCertificateStore::Read(const fs::path& folder) {
    std::vector<PdfCertificate> out;
    std::error_code error;
    // A missing database is no store; read-only opening never makes one.
    if (!fs::is_regular_file(folder / "cert9.db", error) || !fs::is_regular_file(folder / "key4.db", error))
        return out;
    const std::string config = "sql:" + folder.string();
    ContextPtr context(
        NSS_InitContext(config.c_str(), "", "", "", nullptr,
                        NSS_INIT_READONLY | NSS_INIT_NOMODDB | NSS_INIT_NOROOTINIT | NSS_INIT_OPTIMIZESPACE));
    if (!context) return out;
    {
        // The slot, list and keys are all released before the context, on the early returns too;
        // NSS cannot shut down cleanly while objects are still referenced.
        SlotPtr slot(PK11_GetInternalKeySlot());
        // Keys behind a password stay there: nothing prompts for it.
        if (!slot || (PK11_NeedLogin(slot.get()) && !PK11_IsLoggedIn(slot.get(), nullptr))) return out;
        CertListPtr list(PK11_ListCerts(PK11CertListUser, nullptr));
        if (!list) return out;
        for (CERTCertListNode* node = CERT_LIST_HEAD(list.get()); !CERT_LIST_END(node, list.get());
             node = CERT_LIST_NEXT(node)) {
            CERTCertificate* certificate = node->cert;
            KeyPtr key = ExportKey(slot.get(), certificate);
            if (!key) continue;
            // d2i_X509 advances the pointer it is given, so it gets a copy and the certificate's
            // own pointer stays put.
            const unsigned char* cursor = certificate->derCert.data;
            std::unique_ptr<X509, Release<X509_free>> x509(
                d2i_X509(nullptr, &cursor, static_cast<long>(certificate->derCert.len)));
            if (!x509 || X509_check_private_key(x509.get(), key.get()) != 1) continue;
            // Both raw pointers still belong to this iteration and are released at its end, so the
            // new entry must not depend on them staying owned here.
            out.emplace_back(x509.get(), key.get());
        }
    }
    // Skipped certificates can leave entries in this thread's OpenSSL error queue, which a later
    // caller could take for its own failure. The returns above come before the first OpenSSL call
    // and need no clearing.
    ERR_clear_error();
    return out;
}

}  // namespace vantle::pdfvantle
