// The PDF standard security handler: opens a file's encryption with a password and then decrypts what the
// reader reads and encrypts what the incremental writer appends, so that an encrypted file stays encrypted.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/writing/pdf_object.h"

namespace vantle::pdfengine {

class PdfEncryption {
public:
    enum class Cipher { None = 0, Rc4 = 1, Aes128 = 2, Aes256 = 3 };
    using Resolver = std::function<PdfObjectPtr(const PdfObjectPtr&)>;

    // Opens the handler of an encryption dictionary with a password (UTF-8). `id` is the trailer's ID entry
    // as the trailer holds it (may be null); every value is read through `resolve`. Throws PdfException: code
    // 4 for a handler, version, revision or method that is not supported or a damaged dictionary, code 3 when
    // the password is neither the user nor the owner password.
    static std::shared_ptr<PdfEncryption> Open(const PdfDictionary& dictionary, const PdfObjectPtr& id,
                                               const std::string& password, const Resolver& resolve);

    Cipher StringCipher() const { return _stringCipher; }
    Cipher StreamCipher() const { return _streamCipher; }
    int Revision() const { return _revision; }

    // Never fail: AES data of a wrong length passes through unchanged, bad padding is tolerated.
    PdfBytes Decrypt(Cipher cipher, std::span<const std::uint8_t> data, std::int32_t number,
                     std::int32_t generation) const;
    // AES draws a fresh random IV on every call.
    PdfBytes Encrypt(Cipher cipher, std::span<const std::uint8_t> data, std::int32_t number,
                     std::int32_t generation) const;
    PdfBytes DecryptString(std::span<const std::uint8_t> data, std::int32_t number,
                           std::int32_t generation) const {
        return Decrypt(_stringCipher, data, number, generation);
    }
    PdfBytes DecryptStream(std::span<const std::uint8_t> data, std::int32_t number,
                           std::int32_t generation) const {
        return Decrypt(_streamCipher, data, number, generation);
    }
    PdfBytes EncryptString(std::span<const std::uint8_t> data, std::int32_t number,
                           std::int32_t generation) const {
        return Encrypt(_stringCipher, data, number, generation);
    }
    PdfBytes EncryptStream(std::span<const std::uint8_t> data, std::int32_t number,
                           std::int32_t generation) const {
        return Encrypt(_streamCipher, data, number, generation);
    }

    // The 32-byte padding string of the standard handler.
    static const std::array<std::uint8_t, 32> Padding;
    // RC4 with any key length (its own inverse).
    static PdfBytes Rc4(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);

    PdfEncryption(PdfBytes key, int revision, Cipher stringCipher, Cipher streamCipher)
        : _key(std::move(key)),
          _revision(revision),
          _stringCipher(stringCipher),
          _streamCipher(streamCipher) {}

private:
    PdfBytes ObjectKey(std::int32_t number, std::int32_t generation, bool aes) const;
    PdfBytes AesKey(Cipher cipher, std::int32_t number, std::int32_t generation) const;

    PdfBytes _key;
    int _revision;
    Cipher _stringCipher;
    Cipher _streamCipher;
};

}  // namespace vantle::pdfengine
