/*
 * Picks the secret store behind the common interface; the environment variant only works out the
 * flag and passes it on.
 */
#include "core/security/secret_store_choice.h"

#include <cstdlib>

#include "core/app_paths.h"
#include "core/security/linux_secret_service_store.h"
#include "core/security/memory_secret_store.h"

namespace vantle {

// The caller owns the result. An empty product id throws only on the keyring path, because the
// memory store takes neither name.
std::unique_ptr<ISecretStore> CreateSecretStore(const std::string& productId, const std::string& displayName,
                                                bool dataRootOverridden) {
    if (dataRootOverridden) return std::make_unique<MemorySecretStore>();
    return std::make_unique<LinuxSecretServiceStore>(productId, displayName);
}

std::unique_ptr<ISecretStore> CreateSecretStoreForEnvironment(const std::string& productId,
                                                              const std::string& displayName) {
    return CreateSecretStore(productId, displayName, std::getenv(AppPaths::RootOverrideVariable) != nullptr);
}

}  // namespace vantle
