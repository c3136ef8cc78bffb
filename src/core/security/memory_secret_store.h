// Secrets held in process memory only; lost at exit. Safe for concurrent use.
#pragma once

#include <map>
#include <mutex>

#include "core/security/secret_store.h"

namespace vantle {

class MemorySecretStore final : public ISecretStore {
public:
    bool IsPersistent() override { return false; }
    std::optional<std::string> Read(const std::string& key) override;
    void Write(const std::string& key, const std::string& text) override;
    void Delete(const std::string& key) override;
    int DeleteAll() override;

private:
    std::mutex mutex_;
    std::map<std::string, std::string, std::less<>> values_;
};

}  // namespace vantle
