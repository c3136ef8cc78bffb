/*
 * Keeps password sets in one process-wide map behind a mutex; an entry made by Keep can be fetched
 * repeatedly with Get and stays until Forget removes it.
 */
#include "app/batch/pdf_batch_secrets.h"

#include <map>
#include <mutex>
#include <utility>

#include "common/guid.h"

namespace vantle::pdfvantle {

namespace {

struct Store {
    std::mutex lock;
    std::map<std::string, PdfBatchPasswords, std::less<>> entries;
};

// A local static is built on the first call, and the language makes that safe when several threads
// arrive together.
Store& TheStore() {
    static Store store;
    return store;
}

}  // namespace

std::string PdfBatchSecrets::Keep(std::string input, std::string open, std::string permissions) {
    std::string key = Guid::NewGuid().ToStringN();
    Store& store = TheStore();
    std::lock_guard guard(store.lock);
    store.entries[key] = PdfBatchPasswords{std::move(input), std::move(open), std::move(permissions)};
    return key;
}

std::optional<PdfBatchPasswords> PdfBatchSecrets::Get(const std::string& key) {
    if (key.empty()) return std::nullopt;
    Store& store = TheStore();
    std::lock_guard guard(store.lock);
    const auto found = store.entries.find(key);
    if (found == store.entries.end()) return std::nullopt;
    // Returns a copy made under the lock, so a later Forget cannot pull it away from the caller.
    return found->second;
}

bool PdfBatchSecrets::Forget(const std::string& key) {
    Store& store = TheStore();
    std::lock_guard guard(store.lock);
    return store.entries.erase(key) > 0;
}

}  // namespace vantle::pdfvantle
