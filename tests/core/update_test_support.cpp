/*
 * Makes signing keys and signatures by running the openssl program, for tests that need signed
 * bytes. The constructor writes a private key as a PEM file and loads its public half as DER
 * bytes; Sign then works from that PEM file and turns openssl's signature into Base64. The folder
 * must therefore outlive the last call of Sign.
 */
#include "update_test_support.h"

#include <sstream>

#include "common/process.h"
#include "support/temp_dir.h"

namespace vantle::testing {

SigningKey::SigningKey(const std::filesystem::path& folder, const std::string& name)
    : folder_(folder), privateKey_(folder / (name + ".pem")) {
    RunToolChecked(
        {"openssl", "ecparam", "-name", "prime256v1", "-genkey", "-noout", "-out", privateKey_.string()});
    auto der = folder / (name + ".pub.der");
    RunToolChecked(
        {"openssl", "ec", "-in", privateKey_.string(), "-pubout", "-outform", "DER", "-out", der.string()});
    std::string bytes = ReadFile(der);
    publicKey_.assign(bytes.begin(), bytes.end());
}

std::string SigningKey::Sign(const std::string& bytes) const {
    // The three names are fixed, so a later call overwrites these files and keys sharing a folder
    // must not sign at once.
    auto data = folder_ / "signed.bin";
    auto der = folder_ / "signature.der";
    auto raw = folder_ / "signature.raw";
    WriteFile(data, bytes);
    RunToolChecked(
        {"openssl", "dgst", "-sha256", "-sign", privateKey_.string(), "-out", der.string(), data.string()});

    // openssl writes the DER form; the feed carries r and s as two 32-byte numbers side by side.
    std::istringstream lines(RunToolChecked({"openssl", "asn1parse", "-inform", "DER", "-in", der.string()}));
    std::string rs;
    for (std::string line; std::getline(lines, line);) {
        if (line.find("INTEGER") == std::string::npos) continue;
        // Offsets at the start of an asn1parse line also use colons, so the value is what follows
        // the last one.
        std::string hex = line.substr(line.rfind(':') + 1);
        while (hex.size() > 64 && hex.front() == '0') hex.erase(0, 1);
        // A 62-digit number gets 00 in front, which keeps s starting at digit 64.
        rs += std::string(64 - hex.size(), '0') + hex;
    }
    EXPECT_EQ(rs.size(), 128u);
    std::string binary;
    for (std::size_t i = 0; i + 1 < rs.size(); i += 2)
        binary.push_back(static_cast<char>(std::stoi(rs.substr(i, 2), nullptr, 16)));
    WriteFile(raw, binary);
    std::string base64 = RunToolChecked({"openssl", "base64", "-A", "-in", raw.string()});
    while (!base64.empty() && (base64.back() == '\n' || base64.back() == '\r')) base64.pop_back();
    return base64;
}

}  // namespace vantle::testing
