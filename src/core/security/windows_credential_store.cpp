/*
 * Stores a secret as a run of numbered credentials and joins them again on reading. Write, Read
 * and DeleteChunksFrom rely on the same rule: chunks are numbered from 0 without gaps, and a chunk
 * shorter than ChunkSize is the last. System calls go through the ICredentialApi object, whose
 * codes other than success and "not found" become an IOException.
 */
#include "core/security/windows_credential_store.h"

#include "common/errors.h"

namespace vantle {

namespace {

// The caller's text ends in an open "(error ", which is closed here: code 5 ends the message with
// "(error 5).".
[[noreturn]] void ThrowCredentialError(const char* textBeforeCode, unsigned code) {
    throw IOException(std::string(textBeforeCode) + std::to_string(code) + ").");
}

}  // namespace

WindowsCredentialStore::WindowsCredentialStore(std::string prefix, std::unique_ptr<ICredentialApi> api)
    : prefix_(std::move(prefix)), api_(std::move(api)) {
    if (!api_) throw ArgumentNullException("api");
}

std::string WindowsCredentialStore::TargetName(const std::string& key, std::size_t chunk) const {
    return chunk == 0 ? prefix_ + key : prefix_ + key + "~" + std::to_string(chunk);
}

// A missing chunk 0 means there is no secret, while a missing later chunk just ends the text.
std::optional<std::string> WindowsCredentialStore::Read(const std::string& key) {
    std::string text;
    for (std::size_t chunk = 0;; ++chunk) {
        std::string blob;
        const unsigned code = api_->ReadGeneric(TargetName(key, chunk), blob);
        if (code == ICredentialApi::ErrorNotFound) {
            if (chunk == 0) return std::nullopt;
            break;
        }
        if (code != 0)
            ThrowCredentialError("Could not read the secret from Windows Credential Manager (error ", code);
        text += blob;
        // Only a full chunk can have a successor.
        if (blob.size() != ChunkSize) break;
    }
    return text;
}

void WindowsCredentialStore::Write(const std::string& key, const std::string& text) {
    if (text.empty()) return Delete(key);
    // The last chunk is always shorter than a full one (empty when the length is a multiple of the chunk
    // size), so a reader knows where the secret ends.
    const std::size_t last = text.size() / ChunkSize;
    // 5000 bytes give last = 1 and chunks of 2560 and 2440 bytes. Exactly 2560 bytes also give
    // last = 1, with an empty chunk 1; substr allows a start equal to the size.
    for (std::size_t chunk = 0; chunk <= last; ++chunk) {
        const std::size_t from = chunk * ChunkSize;
        const unsigned code = api_->WriteGeneric(TargetName(key, chunk), text.substr(from, ChunkSize));
        if (code != 0)
            ThrowCredentialError("Could not store the secret in Windows Credential Manager (error ", code);
    }
    // Chunks left over from an earlier, longer secret.
    DeleteChunksFrom(key, last + 1);
}

void WindowsCredentialStore::Delete(const std::string& key) {
    DeleteChunksFrom(key, 0);
}

// The loop body is empty because the condition does the deleting; it stops at the first number not
// found.
void WindowsCredentialStore::DeleteChunksFrom(const std::string& key, std::size_t first) {
    for (std::size_t chunk = first; DeleteTarget(TargetName(key, chunk)); ++chunk) {
    }
}

bool WindowsCredentialStore::DeleteTarget(const std::string& targetName) {
    const unsigned code = api_->DeleteGeneric(targetName);
    if (code == ICredentialApi::ErrorNotFound) return false;
    if (code != 0)
        ThrowCredentialError("Could not delete the secret from Windows Credential Manager (error ", code);
    return true;
}

int WindowsCredentialStore::DeleteAll() {
    std::vector<std::string> names;
    const unsigned code = api_->Enumerate(prefix_ + "*", names);
    if (code == ICredentialApi::ErrorNotFound) return 0;
    if (code != 0)
        ThrowCredentialError("Could not list the secrets in Windows Credential Manager (error ", code);
    int removed = 0;
    for (const auto& name : names) {
        // The prefix is checked again so that a name the filter let through by looser matching is
        // not deleted.
        if (name.compare(0, prefix_.size(), prefix_) != 0) continue;
        // A credential that vanished since the listing is not counted.
        if (DeleteTarget(name)) ++removed;
    }
    return removed;
}

}  // namespace vantle
