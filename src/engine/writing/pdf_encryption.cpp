/*
 * Implements PDF's password-based standard security handler on top of OpenSSL. Open reads the
 * encryption dictionary, tries the password as user and then as owner password, and builds an
 * object that holds the file key and the ciphers for strings and streams. Revisions 2 to 4 derive
 * that key with MD5 and check it with RC4, while revisions 5 and 6 check a salted SHA-2 hash and
 * unwrap a stored key with AES. Decrypt and Encrypt then work on the data of one object at a time,
 * deriving a key per object where the revision asks for it.
 */
#include "engine/writing/pdf_encryption.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "common/utf.h"
#include "engine/pdf_exception.h"

namespace vantle::pdfengine {

namespace {

using Bytes = PdfBytes;
using ByteSpan = std::span<const std::uint8_t>;

const char kWrongPassword[] = "The password is not correct.";

// Hashes the parts as if they were one joined buffer. After a failed step the others are skipped,
// so the context is still freed before the exception. The buffer starts at OpenSSL's largest
// digest size and is cut to the real one, 16 bytes for MD5 or 32 for SHA-256.
Bytes Digest(const EVP_MD* md, std::initializer_list<ByteSpan> parts) {
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    bool ok = context && EVP_DigestInit_ex(context, md, nullptr) == 1;
    for (auto part : parts)
        if (ok) ok = EVP_DigestUpdate(context, part.data(), part.size()) == 1;
    if (ok) ok = EVP_DigestFinal_ex(context, out.data(), &length) == 1;
    EVP_MD_CTX_free(context);
    if (!ok) throw std::runtime_error("The digest could not be computed.");
    out.resize(length);
    return out;
}

Bytes Md5(std::initializer_list<ByteSpan> parts) {
    return Digest(EVP_md5(), parts);
}

// AES-CBC over whole blocks. Returns nullopt when `padding` is on and the padding is not valid.
std::optional<Bytes> AesCbc(bool encrypt, ByteSpan key, ByteSpan iv, ByteSpan data, bool padding) {
    // The key length alone picks the cipher. Any length but 32 means AES-128, which reads 16
    // bytes, so callers must pass a key of exactly 16 or 32 bytes and an IV of 16.
    const EVP_CIPHER* cipher = key.size() == 32 ? EVP_aes_256_cbc() : EVP_aes_128_cbc();
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    if (!context) throw std::runtime_error("The cipher could not be set up.");
    // Padding adds up to one block of 16 bytes, so the output can be longer than the input: 40
    // bytes become 48, and 48 become 64.
    Bytes out(data.size() + 32);
    int written = 0, last = 0;
    bool ok =
        EVP_CipherInit_ex(context, cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) == 1 &&
        EVP_CIPHER_CTX_set_padding(context, padding ? 1 : 0) == 1 &&
        EVP_CipherUpdate(context, out.data(), &written, data.data(), static_cast<int>(data.size())) == 1;
    if (!ok) {
        EVP_CIPHER_CTX_free(context);
        throw std::runtime_error("The cipher failed.");
    }
    ok = EVP_CipherFinal_ex(context, out.data() + written, &last) == 1;
    EVP_CIPHER_CTX_free(context);
    // With padding off, this is reached when the data is not a multiple of 16 bytes. Callers that
    // dereference the result directly rely on passing whole blocks.
    if (!ok) return std::nullopt;
    out.resize(static_cast<std::size_t>(written + last));
    return out;
}

// A view, not a copy, so the source must outlive it. The count is cut to what is there, unlike in
// Slice, whose callers must have checked the size.
ByteSpan Prefix(const Bytes& bytes, std::size_t count) {
    return ByteSpan(bytes.data(), std::min(count, bytes.size()));
}
ByteSpan Slice(const Bytes& bytes, std::size_t from, std::size_t to) {
    return ByteSpan(bytes).subspan(from, to - from);
}

// Unicode code points -> PDFDocEncoding, for the bytes that differ from Latin-1.
const std::pair<char32_t, std::uint8_t> kPdfDocDifferences[] = {
    {0x02D8, 0x18}, {0x02C7, 0x19}, {0x02C6, 0x1A}, {0x02D9, 0x1B}, {0x02DD, 0x1C}, {0x02DB, 0x1D},
    {0x02DA, 0x1E}, {0x02DC, 0x1F}, {0x2022, 0x80}, {0x2020, 0x81}, {0x2021, 0x82}, {0x2026, 0x83},
    {0x2014, 0x84}, {0x2013, 0x85}, {0x0192, 0x86}, {0x2044, 0x87}, {0x2039, 0x88}, {0x203A, 0x89},
    {0x2212, 0x8A}, {0x2030, 0x8B}, {0x201E, 0x8C}, {0x201C, 0x8D}, {0x201D, 0x8E}, {0x2018, 0x8F},
    {0x2019, 0x90}, {0x201A, 0x91}, {0x2122, 0x92}, {0xFB01, 0x93}, {0xFB02, 0x94}, {0x0141, 0x95},
    {0x0152, 0x96}, {0x0160, 0x97}, {0x0178, 0x98}, {0x017D, 0x99}, {0x0131, 0x9A}, {0x0142, 0x9B},
    {0x0153, 0x9C}, {0x0161, 0x9D}, {0x017E, 0x9E}, {0x20AC, 0xA0},
};

// The password in PDFDocEncoding, as revisions 2 to 4 define it; nullopt when a character has no code there.
std::optional<Bytes> ToPdfDocEncoding(const std::string& utf8) {
    Bytes out;
    std::size_t at = 0;
    while (at < utf8.size()) {
        char32_t cp = NextCodePoint(utf8, at);
        std::optional<std::uint8_t> byte;
        for (auto [code, value] : kPdfDocDifferences)
            if (code == cp) byte = value;
        // Latin-1 codes that PDFDocEncoding uses for other characters, or leaves undefined, must
        // not pass through unchanged. So U+00E9 stays E9 and U+20AC becomes A0 through the table,
        // but U+0416 has no code and the whole conversion gives nothing.
        bool latin1Slot =
            cp < 0x100 && !(cp >= 0x18 && cp <= 0x1F) && !(cp >= 0x7F && cp <= 0xA0) && cp != 0xAD;
        if (!byte && latin1Slot) byte = static_cast<std::uint8_t>(cp);
        if (!byte) return std::nullopt;
        out.push_back(*byte);
    }
    return out;
}

// Gives exactly 32 bytes: a longer password is cut, a shorter one is filled from the start of
// Padding. A password of 5 bytes is followed by the first 27 padding bytes, and an empty one gives
// Padding itself.
Bytes Pad(ByteSpan password) {
    Bytes padded(password.begin(), password.begin() + std::min<std::size_t>(32, password.size()));
    for (std::size_t i = 0; padded.size() < 32; ++i) padded.push_back(PdfEncryption::Padding[i]);
    return padded;
}

// The dictionary values that the key derivation of revisions 2 to 4 depends on, gathered once by
// Open. `id` is the first string of the document ID, and `n` is the key length in bytes, from 5 to
// 16.
struct Rc4Inputs {
    Bytes o, u, id;
    std::int32_t p;
    int r;
    std::size_t n;
    bool encryptMetadata;
};

// Derives the file key from a padded user password. The order of the hashed parts is fixed by the
// format, and the four extra bytes join only from revision 4 on when the metadata is left
// unencrypted.
Bytes UserKey(const Bytes& padded, const Rc4Inputs& in) {
    std::uint8_t p[4];
    auto unsignedP = static_cast<std::uint32_t>(in.p);
    // The permissions are hashed low byte first: -4 gives FC FF FF FF.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(unsignedP >> (8 * i));
    static const std::uint8_t kNoMetadata[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    ByteSpan tail = (in.r >= 4 && !in.encryptMetadata) ? ByteSpan(kNoMetadata) : ByteSpan();
    Bytes digest = Md5({padded, Prefix(in.o, 32), ByteSpan(p), in.id, tail});
    // Only the first n bytes go into each further round, unlike the owner key in Rc4FileKey, which
    // hashes the full 16 bytes each time.
    if (in.r >= 3)
        for (int i = 0; i < 50; ++i) digest = Md5({Prefix(digest, in.n)});
    digest.resize(in.n);
    return digest;
}

// Recomputes the U entry from a candidate key and compares. Revision 2 encrypts Padding once;
// later ones encrypt a hash of Padding and the document ID, then run 19 more passes with each key
// byte XORed with the pass number.
bool UserPasswordMatches(const Bytes& key, const Rc4Inputs& in) {
    if (in.r == 2) {
        if (in.u.size() < 32) return false;
        Bytes check = PdfEncryption::Rc4(key, PdfEncryption::Padding);
        return std::equal(check.begin(), check.end(), in.u.begin());
    }
    if (in.u.size() < 16) return false;
    Bytes check = PdfEncryption::Rc4(key, Md5({PdfEncryption::Padding, in.id}));
    Bytes roundKey(key.size());
    for (int i = 1; i <= 19; ++i) {
        for (std::size_t k = 0; k < key.size(); ++k) roundKey[k] = key[k] ^ static_cast<std::uint8_t>(i);
        check = PdfEncryption::Rc4(roundKey, check);
    }
    // Only 16 bytes are compared, because the rest of U is arbitrary filler from revision 3 on.
    return std::equal(check.begin(), check.begin() + 16, in.u.begin());
}

// Tries the bytes as the user password first, then as the owner password, and gives nothing when
// neither key reproduces U.
std::optional<Bytes> Rc4FileKey(ByteSpan password, const Rc4Inputs& in) {
    Bytes key = UserKey(Pad(password), in);
    if (UserPasswordMatches(key, in)) return key;
    // As the owner password: it decrypts O to the padded user password.
    Bytes ownerKey = Md5({Pad(password)});
    if (in.r >= 3)
        for (int i = 0; i < 50; ++i) ownerKey = Md5({ownerKey});
    ownerKey.resize(in.n);
    Bytes user(in.o.begin(), in.o.begin() + std::min<std::size_t>(32, in.o.size()));
    if (in.r == 2) {
        user = PdfEncryption::Rc4(ownerKey, user);
    } else {
        Bytes roundKey(ownerKey.size());
        // The passes run from 19 down to 0 to undo an encryption that ran upwards. RC4 is its own
        // inverse, and pass 0 uses the owner key unchanged.
        for (int i = 19; i >= 0; --i) {
            for (std::size_t k = 0; k < ownerKey.size(); ++k)
                roundKey[k] = ownerKey[k] ^ static_cast<std::uint8_t>(i);
            user = PdfEncryption::Rc4(roundKey, user);
        }
    }
    // The recovered bytes go through the same check as a typed user password, and this is where a
    // wrong owner password shows up. When O has 32 bytes, Pad returns them unchanged.
    key = UserKey(Pad(user), in);
    if (UserPasswordMatches(key, in)) return key;
    return std::nullopt;
}

// The password hash of revisions 5 (one SHA-256) and 6 (the iterated hash of ISO 32000-2).
Bytes Hash(int revision, ByteSpan password, ByteSpan salt, ByteSpan userData) {
    Bytes k = Digest(EVP_sha256(), {password, salt, userData});
    if (revision < 6) return k;
    Bytes k1, e;
    for (int round = 0;; ++round) {
        k1.clear();
        for (int i = 0; i < 64; ++i) {
            k1.insert(k1.end(), password.begin(), password.end());
            k1.insert(k1.end(), k.begin(), k.end());
            k1.insert(k1.end(), userData.begin(), userData.end());
        }
        // The 64 repetitions make the input a multiple of 64 bytes, so encryption without padding
        // always has whole blocks and a result. Key and IV come from the first 32 bytes of k,
        // which is the shortest digest used here.
        e = *AesCbc(true, Slice(k, 0, 16), Slice(k, 16, 32), k1, false);
        unsigned sum = 0;
        // Since 256 leaves remainder 1 when divided by 3, the byte sum has the same remainder as
        // the 16 bytes read as one big number. That remainder picks the next digest.
        for (int i = 0; i < 16; ++i) sum += e[i];
        const EVP_MD* md = sum % 3 == 0 ? EVP_sha256() : sum % 3 == 1 ? EVP_sha384() : EVP_sha512();
        k = Digest(md, {e});
        // At least 64 rounds run. Round 63 ends the loop if the last byte is at most 32, and the
        // limit rises by one each round, so round 286 ends it for any byte.
        if (round >= 63 && e.back() <= round - 31) break;
    }
    // The last digest may have 48 or 64 bytes; only 32 are the result.
    k.resize(32);
    return k;
}

// Unwraps the file key from UE or OE. Those 32 bytes are two whole blocks, so the decryption
// without padding has a result.
Bytes AesNoPadding(const Bytes& hash, ByteSpan data) {
    static const std::uint8_t kZeroIv[16] = {};
    return *AesCbc(false, Prefix(hash, 32), kZeroIv, data, false);
}

}  // namespace

// Fixed by the PDF standard. Pad and UserPasswordMatches both depend on it, so a changed byte
// breaks the password check of revisions 2 to 4.
const std::array<std::uint8_t, 32> PdfEncryption::Padding = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

// The same call encrypts and decrypts, as the key stream is XORed onto the data. The casts to 8
// bits do the wrapping modulo 256 that the algorithm needs. An empty key skips the key setup,
// where its size would be a zero divisor.
PdfBytes PdfEncryption::Rc4(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
    std::uint8_t s[256];
    for (int i = 0; i < 256; ++i) s[i] = static_cast<std::uint8_t>(i);
    if (!key.empty()) {
        std::uint8_t j = 0;
        for (int i = 0; i < 256; ++i) {
            j = static_cast<std::uint8_t>(j + s[i] + key[static_cast<std::size_t>(i) % key.size()]);
            std::swap(s[i], s[j]);
        }
    }
    PdfBytes out(data.size());
    std::uint8_t i = 0, j = 0;
    for (std::size_t k = 0; k < data.size(); ++k) {
        i = static_cast<std::uint8_t>(i + 1);
        j = static_cast<std::uint8_t>(j + s[i]);
        std::swap(s[i], s[j]);
        out[k] = data[k] ^ s[static_cast<std::uint8_t>(s[i] + s[j])];
    }
    return out;
}

std::shared_ptr<PdfEncryption> PdfEncryption::Open(const PdfDictionary& dictionary, const PdfObjectPtr& id,
                                                   const std::string& password, const Resolver& resolve) {
    // Values may be indirect references, so each lookup goes through the resolver. A missing
    // number then reads as 0 and a missing string as empty, which the version and size checks
    // below turn into errors.
    auto value = [&](std::string_view key) { return resolve(dictionary.Get(key)); };
    auto integer = [&](std::string_view key) -> std::int64_t {
        auto number = As<PdfNumber>(value(key));
        return number ? number->Integer() : 0;
    };
    auto bytes = [&](std::string_view key) -> Bytes {
        auto string = As<PdfString>(value(key));
        return string ? string->Bytes : Bytes();
    };

    auto filter = As<PdfName>(value("Filter"));
    if (!filter || filter->Value != "Standard")
        throw PdfException(
            PdfError::UnsupportedSecurity,
            "This document is protected by a certificate or another program's method, so it cannot "
            "be changed this way.");
    std::int64_t v = integer("V");
    std::int64_t r = integer("R");
    Bytes o = bytes("O"), u = bytes("U");
    // Writers store the permissions as a signed or an unsigned 32-bit number. Keeping the low 32
    // bits makes 4294967292 and -4 the same value, as the key derivation requires.
    auto p = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(integer("P"))));
    auto encryptMetadataEntry = As<PdfBool>(value("EncryptMetadata"));
    // Metadata counts as encrypted unless the entry is present and false.
    bool encryptMetadata = !(encryptMetadataEntry && !encryptMetadataEntry->Value);
    Bytes documentId;
    if (auto ids = As<PdfArray>(resolve(id)); ids && !ids->Items.empty())
        if (auto first = As<PdfString>(resolve(ids->Items[0]))) documentId = first->Bytes;

    // Follows StrF or StmF to its entry in CF and maps the method named there. A missing name
    // means Identity, so that kind of data stays as it is; a name without a usable entry ends in
    // the exception.
    auto cryptFilter = [&](std::string_view key) -> Cipher {
        auto name = As<PdfName>(value(key));
        std::string filterName = name ? name->Value : "Identity";
        if (filterName == "Identity") return Cipher::None;
        std::string method;
        if (auto filters = As<PdfDictionary>(value("CF")))
            if (auto entry = As<PdfDictionary>(resolve(filters->Get(filterName))))
                if (auto cfm = As<PdfName>(resolve(entry->Get("CFM")))) method = cfm->Value;
        if (method == "AESV3") return Cipher::Aes256;
        if (method == "AESV2") return Cipher::Aes128;
        if (method == "V2") return Cipher::Rc4;
        if (method == "None") return Cipher::None;
        throw PdfException(PdfError::UnsupportedSecurity,
                           "The " + method + " encryption method is not supported.");
    };
    Cipher stringCipher, streamCipher;
    // Versions 1 and 2 have no crypt filters and use RC4 for everything. Strings and streams can
    // differ only in versions 4 and 5.
    if (v == 1 || v == 2) {
        stringCipher = streamCipher = Cipher::Rc4;
    } else if (v == 4 || v == 5) {
        stringCipher = cryptFilter("StrF");
        streamCipher = cryptFilter("StmF");
    } else {
        throw PdfException(PdfError::UnsupportedSecurity,
                           "Encryption version " + std::to_string(v) + " is not supported.");
    }

    if (r == 5 || r == 6) {
        Bytes oe = bytes("OE"), ue = bytes("UE");
        // Slice does not check its range, so the sizes are settled here. U and O each hold a
        // 32-byte hash, an 8-byte salt for checking the password and an 8-byte salt for the key.
        if (u.size() < 48 || o.size() < 48 || ue.size() < 32 || oe.size() < 32)
            throw PdfException(PdfError::UnsupportedSecurity, "The encryption dictionary is damaged.");
        ByteSpan pw(reinterpret_cast<const std::uint8_t*>(password.data()),
                    std::min<std::size_t>(127, password.size()));
        int revision = static_cast<int>(r);
        // The first salt proves the password; the hash with the second salt is the AES key that
        // unwraps UE. One must not stand in for the other.
        if (Hash(revision, pw, Slice(u, 32, 40), {}) == Bytes(u.begin(), u.begin() + 32)) {
            Bytes key = AesNoPadding(Hash(revision, pw, Slice(u, 40, 48), {}), Slice(ue, 0, 32));
            return std::make_shared<PdfEncryption>(std::move(key), revision, stringCipher, streamCipher);
        }
        // The owner hashes also take in the first 48 bytes of U, so an owner entry matches only
        // together with its own user entry.
        if (Hash(revision, pw, Slice(o, 32, 40), Slice(u, 0, 48)) == Bytes(o.begin(), o.begin() + 32)) {
            Bytes key = AesNoPadding(Hash(revision, pw, Slice(o, 40, 48), Slice(u, 0, 48)), Slice(oe, 0, 32));
            return std::make_shared<PdfEncryption>(std::move(key), revision, stringCipher, streamCipher);
        }
        throw PdfException(PdfError::PasswordRequired, kWrongPassword);
    }
    if (r < 2 || r > 4)
        throw PdfException(PdfError::UnsupportedSecurity,
                           "Encryption revision " + std::to_string(r) + " is not supported.");

    std::size_t n = 5;
    // Revision 2 keeps 5 bytes. Length counts bits, so 128 gives 16 bytes, and 256 is held to 16
    // because an MD5 digest has no more to give.
    if (r >= 3) {
        std::int64_t length = integer("Length");
        if (length > 0)
            n = static_cast<std::size_t>(std::clamp<std::int64_t>(length / 8, 5, 16));
        else if (v == 4 && (stringCipher == Cipher::Aes128 || streamCipher == Cipher::Aes128))
            n = 16;  // the AESV2 crypt filter always has a 128-bit key; files often leave Length out
    }
    Rc4Inputs inputs{o, u, documentId, p, static_cast<int>(r), n, encryptMetadata};
    // The password as typed (UTF-8), then in PDFDocEncoding, the encoding these revisions define for it:
    // writers differ in which one they hash, and a password that opens the file elsewhere must open it here.
    std::vector<Bytes> candidates{Bytes(password.begin(), password.end())};
    // Plain ASCII is the same in both encodings, so the second candidate is added only when its
    // bytes differ and no derivation is repeated.
    if (auto pdfDoc = ToPdfDocEncoding(password); pdfDoc && *pdfDoc != candidates.front())
        candidates.push_back(std::move(*pdfDoc));
    for (const auto& candidate : candidates)
        if (auto key = Rc4FileKey(candidate, inputs))
            return std::make_shared<PdfEncryption>(std::move(*key), static_cast<int>(r), stringCipher,
                                                   streamCipher);
    throw PdfException(PdfError::PasswordRequired, kWrongPassword);
}

// Up to revision 4, each object has its own key: a hash of the file key, the low three bytes of
// its number and the low two of its generation, low byte first. Data must therefore be decrypted
// under the same numbers it was encrypted with.
PdfBytes PdfEncryption::ObjectKey(std::int32_t number, std::int32_t generation, bool aes) const {
    if (_revision > 4) return _key;
    auto n = static_cast<std::uint32_t>(number);
    auto g = static_cast<std::uint32_t>(generation);
    std::uint8_t tail[9] = {static_cast<std::uint8_t>(n),
                            static_cast<std::uint8_t>(n >> 8),
                            static_cast<std::uint8_t>(n >> 16),
                            static_cast<std::uint8_t>(g),
                            static_cast<std::uint8_t>(g >> 8),
                            0x73,
                            0x41,
                            0x6C,
                            0x54};
    // AES adds the four fixed bytes at the end of the tail, RC4 stops after five. The key is five
    // bytes longer than the file key, up to 16: 5 bytes give 10, and 16 stay 16.
    Bytes digest = Md5({_key, ByteSpan(tail, aes ? 9 : 5)});
    digest.resize(std::min<std::size_t>(_key.size() + 5, 16));
    return digest;
}

PdfBytes PdfEncryption::AesKey(Cipher cipher, std::int32_t number, std::int32_t generation) const {
    // AES-256 uses the file key itself; AES-128 derives one per object. Odd stored lengths are cut or padded.
    Bytes key = cipher == Cipher::Aes256 ? _key : ObjectKey(number, generation, true);
    // AesCbc chooses its cipher by key length, so the exact size here is what makes it match the
    // requested one.
    key.resize(cipher == Cipher::Aes256 ? 32 : 16);
    return key;
}

PdfBytes PdfEncryption::Decrypt(Cipher cipher, std::span<const std::uint8_t> data, std::int32_t number,
                                std::int32_t generation) const {
    switch (cipher) {
        case Cipher::None:
            return Bytes(data.begin(), data.end());
        case Cipher::Rc4:
            return Rc4(ObjectKey(number, generation, false), data);
        case Cipher::Aes128:
        case Cipher::Aes256: {
            // The data starts with its 16-byte IV. With nothing behind the IV the text is empty,
            // and data that cannot be an IV plus whole blocks is returned unchanged.
            if (data.size() == 16) return {};
            if (data.size() < 32 || data.size() % 16 != 0) return Bytes(data.begin(), data.end());
            Bytes key = AesKey(cipher, number, generation);
            auto iv = data.subspan(0, 16), body = data.subspan(16);
            // When the padding is not valid, the data is decrypted again without removing any, so
            // the caller gets every block, padding bytes included, instead of an error.
            if (auto plain = AesCbc(false, key, iv, body, true)) return std::move(*plain);
            return *AesCbc(false, key, iv, body, false);
        }
    }
    return Bytes(data.begin(), data.end());
}

PdfBytes PdfEncryption::Encrypt(Cipher cipher, std::span<const std::uint8_t> data, std::int32_t number,
                                std::int32_t generation) const {
    switch (cipher) {
        case Cipher::None:
            return Bytes(data.begin(), data.end());
        case Cipher::Rc4:
            return Rc4(ObjectKey(number, generation, false), data);
        case Cipher::Aes128:
        case Cipher::Aes256: {
            Bytes key = AesKey(cipher, number, generation);
            // The output begins as the random IV, and the encrypted blocks are added behind it,
            // the layout Decrypt expects. A fresh IV per call makes equal data encrypt
            // differently. Padding is always added: 20 bytes give 16 + 32 = 48, and empty data
            // gives 32.
            Bytes out(16);
            if (RAND_bytes(out.data(), 16) != 1) throw std::runtime_error("No random bytes are available.");
            Bytes body = *AesCbc(true, key, ByteSpan(out.data(), 16), data, true);
            out.insert(out.end(), body.begin(), body.end());
            return out;
        }
    }
    return Bytes(data.begin(), data.end());
}

}  // namespace vantle::pdfengine
