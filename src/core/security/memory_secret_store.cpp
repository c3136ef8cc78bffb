/*
 * Keeps secrets in a map, with each operation holding the one mutex from start to end. Read
 * returns a copy, so the caller's text stays valid after a later Write or Delete.
 */
#include "core/security/memory_secret_store.h"

namespace vantle {

std::optional<std::string> MemorySecretStore::Read(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

// An empty text removes the entry, so Read never finds an empty secret.
void MemorySecretStore::Write(const std::string& key, const std::string& text) {
    std::lock_guard lock(mutex_);
    if (text.empty())
        values_.erase(key);
    else
        values_.insert_or_assign(key, text);
}

void MemorySecretStore::Delete(const std::string& key) {
    std::lock_guard lock(mutex_);
    values_.erase(key);
}

int MemorySecretStore::DeleteAll() {
    std::lock_guard lock(mutex_);
    const int count = static_cast<int>(values_.size());
    values_.clear();
    return count;
}

}  // namespace vantle
