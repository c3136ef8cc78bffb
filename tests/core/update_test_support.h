// Shared helpers of the update tests: running the openssl program, a signing key made at test time, and
// checking an UpdateException's kind and message.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/updates/update_exception.h"
#include "core/updates/update_keys.h"
#include "support/run_tool.h"

namespace vantle::testing {

// An EC P-256 key pair made by `openssl` in folder.
class SigningKey {
public:
    SigningKey(const std::filesystem::path& folder, const std::string& name);
    const PublicKeyBytes& PublicKey() const { return publicKey_; }
    // The Base64 r||s signature of the bytes over SHA-256, made by `openssl dgst`, without a line end.
    std::string Sign(const std::string& bytes) const;

private:
    std::filesystem::path folder_;
    std::filesystem::path privateKey_;
    PublicKeyBytes publicKey_;
};

// Runs the call and returns the UpdateException it throws (a failed expectation when it throws nothing else).
template <typename Call>
UpdateException CatchUpdateException(Call call) {
    try {
        call();
    } catch (const UpdateException& e) {
        return e;
    }
    ADD_FAILURE() << "no UpdateException was thrown";
    return UpdateException(UpdateFailure::Network, "<none>");
}

}  // namespace vantle::testing
