// Which secret store the application uses: the desktop keyring (which falls back to memory by itself when no
// keyring can be reached), or memory only under a data-root override, so that a test or portable run never
// writes to the user's keyring.
#pragma once

#include <memory>
#include <string>

#include "core/security/secret_store.h"

namespace vantle {

std::unique_ptr<ISecretStore> CreateSecretStore(const std::string& productId, const std::string& displayName,
                                                bool dataRootOverridden);

// The same, with the override taken from the environment (VANTLE_DATA_ROOT set, even empty).
std::unique_ptr<ISecretStore> CreateSecretStoreForEnvironment(const std::string& productId,
                                                              const std::string& displayName);

}  // namespace vantle
