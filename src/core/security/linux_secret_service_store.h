// Secrets in the desktop keyring through the freedesktop secret service (libsecret). Every item carries the
// attributes "product" (the product id) and "key". When no keyring can be reached at first use the store
// serves silently from memory instead, and IsPersistent() reports false.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "core/security/memory_secret_store.h"

namespace vantle {

class LinuxSecretServiceStore final : public ISecretStore {
public:
    // Stored with every item and matched on lookup, so it must never change.
    static constexpr const char* SchemaName = "org.folvary.Vantle.Secret";

    // An empty product id is an ArgumentException naming "productId".
    LinuxSecretServiceStore(std::string productId, const std::string& displayName);

    bool IsPersistent() override { return Available(); }
    std::optional<std::string> Read(const std::string& key) override;
    void Write(const std::string& key, const std::string& text) override;
    void Delete(const std::string& key) override;
    int DeleteAll() override;

private:
    bool Available();

    std::string product_;
    std::string labelPrefix_;
    std::once_flag probed_;
    bool available_ = false;
    MemorySecretStore fallback_;
};

}  // namespace vantle
