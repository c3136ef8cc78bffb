// Secrets in the Windows Credential Manager. A credential blob holds at most 2560 bytes, so a secret is split
// into chunks: chunk 0 under prefix + key, chunk i under prefix + key + "~" + i. The chunking is
// platform-neutral; the system calls sit behind ICredentialApi, which only a Windows build implements.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/security/secret_store.h"

namespace vantle {

// The four Credential Manager calls the store needs, each returning the system error code (0 on success).
class ICredentialApi {
public:
    static constexpr unsigned ErrorNotFound = 1168;

    virtual ~ICredentialApi() = default;
    // A generic credential persisted on the local machine, no user name, the bytes as its blob.
    virtual unsigned WriteGeneric(const std::string& targetName, const std::string& blob) = 0;
    virtual unsigned ReadGeneric(const std::string& targetName, std::string& blob) = 0;
    virtual unsigned DeleteGeneric(const std::string& targetName) = 0;
    // Target names matching a filter such as "prefix*".
    virtual unsigned Enumerate(const std::string& filter, std::vector<std::string>& targetNames) = 0;
};

class WindowsCredentialStore final : public ISecretStore {
public:
    static constexpr int CredTypeGeneric = 1;
    static constexpr int CredPersistLocalMachine = 2;
    static constexpr std::size_t ChunkSize = 2560;

    WindowsCredentialStore(std::string prefix, std::unique_ptr<ICredentialApi> api);

    bool IsPersistent() override { return true; }
    std::optional<std::string> Read(const std::string& key) override;
    void Write(const std::string& key, const std::string& text) override;
    void Delete(const std::string& key) override;
    int DeleteAll() override;

    std::string TargetName(const std::string& key, std::size_t chunk) const;

private:
    // Removes chunks from `first` on until one is missing.
    void DeleteChunksFrom(const std::string& key, std::size_t first);
    bool DeleteTarget(const std::string& targetName);

    std::string prefix_;
    std::unique_ptr<ICredentialApi> api_;
};

}  // namespace vantle
