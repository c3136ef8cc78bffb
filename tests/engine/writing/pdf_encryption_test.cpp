/*
 * Checks the ciphers against outside references, fixed RC4 results and the openssl tool, and then
 * the edges of the AES form. AES data here is a 16-byte IV followed by the CBC blocks, so the
 * openssl tests join or split the bytes at 16. Decryption is expected to be lenient: data it
 * cannot unpad or divide into blocks comes back and does not throw.
 */
#include "engine/writing/pdf_encryption.h"

#include <gtest/gtest.h>

#include "common/hex.h"
#include "engine/pdf_exception.h"
#include "engine/writing/pdf_file.h"
#include "engine/writing/writing_test_support.h"
#include "support/temp_dir.h"

namespace vantle::pdfengine {
namespace {

using namespace vantle::pdfengine::testing;
using Cipher = PdfEncryption::Cipher;

PdfBytes Hex(const std::string& text) {
    auto bytes = FromHex(text);
    return PdfBytes(bytes.begin(), bytes.end());
}

TEST(PdfEncryption, Rc4KnownVectors) {
    struct Case {
        std::string key, plain, cipherHex;
    } cases[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
    };
    for (const auto& c : cases) {
        // RC4 combines the data with a key stream, so the same call with the same key also
        // decrypts.
        auto encrypted = PdfEncryption::Rc4(ToBytes(c.key), ToBytes(c.plain));
        EXPECT_EQ(ToHexLower(encrypted), c.cipherHex);
        EXPECT_EQ(BytesToString(PdfEncryption::Rc4(ToBytes(c.key), encrypted)), c.plain);
    }
}

TEST(PdfEncryption, AesLengthsAndFreshIvs) {
    PdfEncryption security(PdfBytes(32, 7), 6, Cipher::Aes256, Cipher::Aes256);
    // 16 bytes are an IV with nothing behind it and give an empty result. 20 bytes leave 4, which
    // is no whole block, and are returned unchanged. Empty input encrypts to 32 bytes: the IV and
    // one full block of padding.
    EXPECT_TRUE(security.Decrypt(Cipher::Aes256, PdfBytes(16, 1), 1, 0).empty());
    EXPECT_EQ(security.Decrypt(Cipher::Aes256, PdfBytes(20, 1), 1, 0), PdfBytes(20, 1));
    EXPECT_EQ(security.Encrypt(Cipher::Aes256, {}, 1, 0).size(), 32u);
    PdfBytes text = ToBytes("the same string");
    auto a = security.EncryptString(text, 4, 0), b = security.EncryptString(text, 4, 0);
    // Each call draws a new IV, so equal strings do not show as equal in the file, yet both
    // decrypt.
    EXPECT_NE(a, b);
    EXPECT_EQ(security.DecryptString(a, 4, 0), text);
    EXPECT_EQ(security.DecryptString(b, 4, 0), text);
    EXPECT_EQ(security.Encrypt(Cipher::None, text, 1, 0), text);
}

// A block that does not end in valid padding comes back whole instead of failing. The block is made by the
// openssl tool without padding and ends in a zero byte, which no padding has.
TEST(PdfEncryption, AesBlockWithoutValidPaddingComesBackWhole) {
    PdfBytes key(32, 7);
    PdfEncryption security(key, 6, Cipher::Aes256, Cipher::Aes256);
    std::string iv(16, '\x11');
    std::string plain = "fifteen bytes..";
    // Fills the text up to 16 bytes, since openssl with -nopad takes whole blocks only.
    plain.push_back('\0');
    vantle::testing::TempDir dir;
    vantle::testing::WriteFile(dir / "plain", plain);
    auto result = RunTool({"openssl", "enc", "-aes-256-cbc", "-nopad", "-K", ToHexLower(key), "-iv",
                           ToHexLower(iv), "-in", (dir / "plain").string()});
    ASSERT_EQ(result.exitCode, 0);
    ASSERT_EQ(result.output.size(), 16u);
    PdfBytes data(iv.begin(), iv.end());
    data.insert(data.end(), result.output.begin(), result.output.end());
    EXPECT_EQ(security.Decrypt(Cipher::Aes256, data, 4, 0), PdfBytes(plain.begin(), plain.end()));
}

// The ciphertext is plain AES-256-CBC with the IV in front, as the openssl tool reads it.
TEST(PdfEncryption, AesMatchesOpenssl) {
    PdfBytes key = Hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    PdfEncryption security(key, 6, Cipher::Aes256, Cipher::Aes256);
    auto encrypted = security.Encrypt(Cipher::Aes256, ToBytes("hello, openssl"), 3, 0);
    vantle::testing::TempDir dir;
    // Leaves out the IV, which openssl takes as an argument and not from the file.
    vantle::testing::WriteFile(dir / "body", std::string(encrypted.begin() + 16, encrypted.end()));
    auto result = RunTool({"openssl", "enc", "-d", "-aes-256-cbc", "-K", ToHexLower(key), "-iv",
                           ToHexLower(std::span(encrypted.data(), 16)), "-in", (dir / "body").string()});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "hello, openssl");
}

}  // namespace
}  // namespace vantle::pdfengine
