// Versions (snapshots) of documents on the local disk. Each document has a folder named by its key, holding
// one gzip file per snapshot and "document.json". Identical content is stored once per document, automatic
// saves are thinned as they age, and limits per document and for the whole store keep it small; a document's
// last snapshot is never removed.
//
// Snapshot file name: "<yyyyMMddTHHmmssfffZ>_<reason slug>_<16 hex digits of SHA-256>_<size>.snapshot.gz".
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/time_text.h"

namespace vantle {

// One stored snapshot.
struct HistoryEntry {
    std::string DocumentKey;
    std::string FileName;   // the snapshot file's name
    UtcTime Time;           // millisecond precision
    std::string Reason;     // the slug from the name
    std::int64_t Size = 0;  // uncompressed bytes
    std::string Hash;       // 16 hexadecimal digits

    bool operator==(const HistoryEntry&) const = default;
};

// The content of "document.json".
struct HistoryDocument {
    std::string Key;
    std::string DisplayName;
    std::optional<std::string> FilePath;
    UtcTime LastSnapshot;  // the latest save request

    bool operator==(const HistoryDocument&) const = default;
};

class FileHistoryStore {
public:
    static constexpr std::string_view MetaFile = "document.json";
    static constexpr std::string_view Extension = ".snapshot.gz";
    static constexpr std::string_view AutosaveReason = "autosave";

    // The limits the product's document history uses. Files above LargestDocumentBytes are not snapshotted at
    // all; the caller checks that, as whole documents are held in memory.
    static constexpr int ProductMaxPerDocument = 100;
    static constexpr std::int64_t ProductMaxTotalBytes = 256LL * 1024 * 1024;
    static constexpr std::int64_t LargestDocumentBytes = 64LL * 1024 * 1024;

    // A blank root is an ArgumentException naming "root". The limits are raised to at least 1 snapshot per
    // document and 1,024 bytes in all. The root is created by the first save, not here.
    FileHistoryStore(const std::filesystem::path& root, int maxPerDocument, std::int64_t maxTotalBytes);

    int MaxPerDocument() const { return maxPerDocument_; }
    std::int64_t MaxTotalBytes() const { return maxTotalBytes_; }
    const std::filesystem::path& Root() const { return root_; }

    // 24 hexadecimal digits of the SHA-256 of the document's identity: an "untitled:" id as given, else the
    // full path.
    static std::string KeyFor(std::string_view pathOrId);
    // 16 hexadecimal digits of the SHA-256 of the bytes.
    static std::string HashOf(std::string_view bytes);

    // The new entry, or nothing when the bytes equal the newest snapshot (then only "document.json" is
    // rewritten). An identical older snapshot is renamed to the new time and reason instead of being stored
    // again. Blocks while the snapshot is written and pruned.
    std::optional<HistoryEntry> SaveBytes(const std::string& documentKey, const std::string& displayName,
                                          const std::optional<std::string>& filePath, std::string_view bytes,
                                          std::string_view reason,
                                          std::optional<UtcTime> time = std::nullopt);
    std::optional<HistoryEntry> Save(const std::string& documentKey, const std::string& displayName,
                                     const std::optional<std::string>& filePath, std::string_view text,
                                     std::string_view reason, std::optional<UtcTime> time = std::nullopt);

    // The document's snapshots, newest first; empty (and nothing created) for an unknown key.
    std::vector<HistoryEntry> List(const std::string& documentKey) const;
    // The snapshot's bytes; FileNotFoundException when it is gone, InvalidDataException when it is not gzip.
    std::string LoadBytes(const HistoryEntry& entry) const;
    std::string Load(const HistoryEntry& entry) const;
    // Deletes the snapshot file; "document.json" stays.
    void Delete(const HistoryEntry& entry);
    // Every readable "document.json", latest save first.
    std::vector<HistoryDocument> Documents() const;
    // Deletes the document's folder with everything in it.
    void Clear(const std::string& documentKey);
    // The size on disk of every snapshot file under the root.
    std::int64_t TotalBytes() const;

    // Applies the limits: autosave thinning, the count per document, then the store's total size.
    void Prune(const std::string& documentKey, UtcTime now);
    // Automatic saves to remove: all younger than an hour stay, then the newest per clock hour up to a day
    // old, then the newest per day.
    static std::vector<HistoryEntry> ThinnedAutosaves(const std::vector<HistoryEntry>& newestFirst,
                                                      UtcTime now);
    // The entry a snapshot file name describes, or nothing.
    static std::optional<HistoryEntry> Parse(const std::string& documentKey, const std::string& fileName);
    // The reason as it appears in file names: lower case, only a-z, 0-9 and "-".
    static std::string ReasonSlug(std::string_view reason);

private:
    std::filesystem::path DocumentFolder(const std::string& documentKey) const;
    std::filesystem::path EntryPath(const HistoryEntry& entry) const;
    static void WriteMeta(const std::filesystem::path& folder, const HistoryDocument& document);

    std::filesystem::path root_;
    int maxPerDocument_;
    std::int64_t maxTotalBytes_;
    std::mutex gate_;
};

}  // namespace vantle
