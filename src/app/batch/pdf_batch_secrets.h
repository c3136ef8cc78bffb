// The passwords of running batches, in this process's memory only: the batch page keeps them here under a
// random key and the payload carries only the key, so no password reaches a job's payload, the job store, a
// workflow file or a log. A job whose key is no longer held (the program was started again) cannot run.
#pragma once

#include <optional>
#include <string>

namespace vantle::pdfvantle {

struct PdfBatchPasswords {
    std::string Input;        // opens the input files
    std::string Open;         // the user password a Protect step sets
    std::string Permissions;  // the owner password a Protect step sets; also unlocks for RemovePassword

    bool operator==(const PdfBatchPasswords&) const = default;
};

class PdfBatchSecrets {
public:
    PdfBatchSecrets() = delete;

    // Stores the three under a new key (32 lower-case hexadecimal digits) and returns it; every call makes a
    // new key.
    static std::string Keep(std::string input, std::string open, std::string permissions);
    // None for an empty key (the store is not consulted) or a key that is not held.
    static std::optional<PdfBatchPasswords> Get(const std::string& key);
    // True when an entry was removed.
    static bool Forget(const std::string& key);
};

}  // namespace vantle::pdfvantle
