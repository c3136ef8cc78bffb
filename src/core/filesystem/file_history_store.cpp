/*
 * Keeps gzip snapshots of documents, one folder per document key, with no index besides the file
 * names: time, reason, content hash and size are read back from each name. A save lists the
 * folder, then skips, renames or writes a snapshot, refreshes the folder's description file and
 * prunes. Saving, deleting and clearing hold gate_ while they change the disk; listing and loading
 * read it without the lock. Documents relies on the description files alone, not on the snapshots.
 */
#include "core/filesystem/file_history_store.h"

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>

#include "common/atomic_write.h"
#include "common/byte_stream.h"
#include "common/errors.h"
#include "common/json.h"
#include "common/sha256.h"
#include "common/text.h"
#include "core/filesystem/atomic_file_writer.h"

namespace fs = std::filesystem;
using namespace std::chrono;

namespace vantle {

namespace {

constexpr std::string_view UntitledPrefix = "untitled:";

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Keys and snapshot names become single path components; anything that could leave the store's root is
// refused.
void CheckComponent(std::string_view name, const char* parameter) {
    // A NUL is refused too, since the system would end the path there and use a different name
    // from the one checked.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos)
        throw ArgumentException(std::string("Not a valid history name: ") + std::string(name), parameter);
}

// A UTC instant as calendar date and time of day, for building names and bucket keys.
struct Civil {
    year_month_day date;
    hh_mm_ss<milliseconds> clock;
};

Civil Split(UtcTime time) {
    // Rounds down rather than towards zero, so the time of day is never negative: 1 ms before 1970
    // becomes 1969-12-31 23:59:59.999.
    const auto ms = floor<milliseconds>(time);
    const auto day = floor<days>(ms);
    return {year_month_day{day}, hh_mm_ss<milliseconds>{ms - day}};
}

// "yyyyMMdd'T'HHmmssfff'Z'"
std::string FormatSnapshotTime(UtcTime time) {
    // 2024-03-05 07:08:09.012 gives "20240305T070809012Z". The zero-padded fields make the order
    // of names the order of times, which Prune relies on.
    const auto [date, clock] = Split(time);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d%02u%02uT%02d%02d%02lld%03lldZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<long long>(clock.seconds().count()),
                  static_cast<long long>(clock.subseconds().count()));
    return buffer;
}

std::optional<UtcTime> ParseSnapshotTime(std::string_view text) {
    // Eight date digits, "T", nine time digits and "Z" make 19 characters.
    if (text.size() != 19 || text[8] != 'T' || text[18] != 'Z') return std::nullopt;
    // The digits are checked first because from_chars accepts a minus sign and stops quietly at a
    // letter: "1x" would pass as 1.
    const auto number = [&](std::size_t at, std::size_t count, int& value) {
        for (std::size_t i = at; i < at + count; ++i)
            if (text[i] < '0' || text[i] > '9') return false;
        return std::from_chars(text.data() + at, text.data() + at + count, value).ec == std::errc{};
    };
    int y, mo, d, h, mi, s, f;
    if (!number(0, 4, y) || !number(4, 2, mo) || !number(6, 2, d) || !number(9, 2, h) || !number(11, 2, mi) ||
        !number(13, 2, s) || !number(15, 3, f))
        return std::nullopt;
    // The fields may be digits and still name no day, as in 20230230; ok() catches that.
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
    if (!date.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
    return time_point_cast<Ticks>(sys_days{date} + hours{h} + minutes{mi} + seconds{s} + milliseconds{f});
}

// The round-trip form with the fraction's trailing zeros dropped, as "document.json" carries it.
std::string FormatMetaTime(UtcTime time) {
    // "12:30:05.1200000+00:00" becomes "12:30:05.12+00:00".
    std::string text = FormatRoundTrip(time, UtcSuffix::Offset);  // "...:ss.fffffff+00:00"
    const auto dot = text.find('.');
    auto end = text.find('+', dot);
    auto last = end;
    while (last > dot + 1 && text[last - 1] == '0') --last;
    // When every digit of the fraction is zero the dot goes as well, leaving "12:30:05+00:00".
    if (last == dot + 1) last = dot;
    text.erase(last, end - last);
    return text;
}

void Gzip(std::string_view bytes, OutputStream& out) {
    z_stream z{};
    // 15 is the largest window (32 KiB); adding 16 asks zlib for a gzip header and trailer.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw IOException("Could not start the compression.");
    std::string buffer(64 * 1024, '\0');
    // zlib declares its input pointer non-const but only reads through it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    std::size_t left = bytes.size();
    int status = Z_OK;
    do {
        // avail_in is 32 bits wide; feed large inputs in slices.
        if (z.avail_in == 0 && left > 0) {
            // An input of 2.5 GiB goes in as slices of 1, 1 and 0.5 GiB.
            const auto slice = static_cast<uInt>(std::min<std::size_t>(left, 1u << 30));
            z.avail_in = slice;
            left -= slice;
        }
        z.next_out = reinterpret_cast<Bytef*>(buffer.data());
        z.avail_out = static_cast<uInt>(buffer.size());
        // Z_FINISH may be given only once the last slice has been handed over. Empty input starts
        // with it and still yields a complete gzip stream.
        status = deflate(&z, left == 0 ? Z_FINISH : Z_NO_FLUSH);
        if (status == Z_STREAM_ERROR) {
            deflateEnd(&z);
            throw IOException("Could not compress the snapshot.");
        }
        // z owns memory that no destructor frees, so a failing write must release it before the
        // exception passes on.
        try {
            out.Write(buffer.data(), buffer.size() - z.avail_out);
        } catch (...) {
            deflateEnd(&z);
            throw;
        }
    } while (status != Z_STREAM_END);
    deflateEnd(&z);
}

std::string Gunzip(std::string_view compressed, const fs::path& path) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) throw IOException("Could not start the decompression.");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    z.avail_in = static_cast<uInt>(compressed.size());
    std::string out;
    std::string buffer(64 * 1024, '\0');
    int status;
    do {
        z.next_out = reinterpret_cast<Bytef*>(buffer.data());
        z.avail_out = static_cast<uInt>(buffer.size());
        status = inflate(&z, Z_NO_FLUSH);
        // Damaged data and a wrong checksum end here, and so does an empty file, where inflate can
        // make no progress.
        if (status != Z_OK && status != Z_STREAM_END) {
            inflateEnd(&z);
            throw InvalidDataException("The snapshot is not a valid gzip file: " + path.string());
        }
        out.append(buffer.data(), buffer.size() - z.avail_out);
        // All input is used and the buffer still has room, yet the end of the stream has not come:
        // the file was truncated. With a full buffer zlib may hold more output, so the loop goes
        // on.
        if (status == Z_OK && z.avail_in == 0 && z.avail_out != 0) {
            inflateEnd(&z);
            throw InvalidDataException("The snapshot is cut short: " + path.string());
        }
    } while (status != Z_STREAM_END);
    inflateEnd(&z);
    return out;
}

// Renames without replacing a file that is there already.
void RenameNoReplace(const fs::path& from, const fs::path& to) {
    if (const int error = RenameWithoutReplacing(from, to); error != 0)
        ThrowSystemError(error, "Could not rename " + from.string() + " to " + to.filename().string());
}

// A file that has vanished counts as 0. The error must be tested because file_size then returns
// the largest unsigned value, not 0.
std::int64_t SizeOnDisk(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

// A folder that cannot be read counts 0, which makes Prune leave its files alone.
int SnapshotFilesIn(const fs::path& folder) {
    int count = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (EndsWith(it->path().filename().native(), FileHistoryStore::Extension)) ++count;
    return count;
}

// Selects by extension only, so files whose names Parse would reject count towards the total size
// too. The order is unspecified; Prune sorts the result.
std::vector<fs::path> SnapshotFilesUnder(const fs::path& root) {
    std::vector<fs::path> files;
    std::error_code error;
    if (!fs::is_directory(root, error)) return files;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError) &&
            EndsWith(it->path().filename().native(), FileHistoryStore::Extension))
            files.push_back(it->path());
    }
    return files;
}

}  // namespace

// The limits are raised to at least 1 snapshot and 1024 bytes. With a count of 0, Prune would
// delete the snapshot just saved; a negative count would become a huge index and prune nothing.
FileHistoryStore::FileHistoryStore(const fs::path& root, int maxPerDocument, std::int64_t maxTotalBytes)
    : root_(root),
      maxPerDocument_(std::max(1, maxPerDocument)),
      maxTotalBytes_(std::max<std::int64_t>(1024, maxTotalBytes)) {
    if (IsBlank(root.native())) throw ArgumentException("The history folder must not be blank.", "root");
}

// Spellings of one path share a key: "/a/./b.txt" and "/a/c/../b.txt" both hash as "/a/b.txt".
// Links are not resolved, and a relative path depends on the working folder. Untitled identities
// are hashed as they are. Changing any of this cuts existing histories off from their documents.
std::string FileHistoryStore::KeyFor(std::string_view pathOrId) {
    std::string identity;
    if (pathOrId.starts_with(UntitledPrefix))
        identity = pathOrId;
    else
        identity = fs::absolute(fs::path(pathOrId)).lexically_normal().string();
    return Sha256Hex(identity).substr(0, 24);
}

// Sixteen hex digits hold 64 bits of the hash. They contain no "_", so they fit into a snapshot
// name as one part.
std::string FileHistoryStore::HashOf(std::string_view bytes) {
    return Sha256Hex(bytes).substr(0, 16);
}

// "Auto Save_2" becomes "autosave2". Dropping "_" matters, since Parse splits names there and
// expects four parts; an empty slug is allowed.
std::string FileHistoryStore::ReasonSlug(std::string_view reason) {
    std::string slug;
    for (char c : reason) {
        // Invariant lower-casing; every character outside a-z, 0-9 and "-" is then dropped anyway.
        c = ToLowerAscii(c);
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') slug += c;
    }
    return slug;
}

fs::path FileHistoryStore::DocumentFolder(const std::string& documentKey) const {
    CheckComponent(documentKey, "documentKey");
    return root_ / documentKey;
}

// Checks the file name here and the key in DocumentFolder, so neither field of an entry can add a
// path step.
fs::path FileHistoryStore::EntryPath(const HistoryEntry& entry) const {
    CheckComponent(entry.FileName, "entry");
    return DocumentFolder(entry.DocumentKey) / entry.FileName;
}

// Keeps each content once per document. Saving A, B and A again renames the first A to the new
// time and leaves two snapshots. Saving A straight after A returns nullopt and only refreshes the
// description.
std::optional<HistoryEntry> FileHistoryStore::SaveBytes(const std::string& documentKey,
                                                        const std::string& displayName,
                                                        const std::optional<std::string>& filePath,
                                                        std::string_view bytes, std::string_view reason,
                                                        std::optional<UtcTime> time) {
    if (IsBlank(documentKey)) throw ArgumentException("The document key must not be blank.", "documentKey");
    const fs::path folder = DocumentFolder(documentKey);
    const std::string hash = HashOf(bytes);
    const UtcTime when = time.value_or(UtcNow());
    const HistoryDocument meta{documentKey, displayName, filePath, when};

    // Held from the listing to the pruning, so two saves through this store cannot both find a
    // content missing. List, WriteMeta and Prune do not lock gate_ themselves and can be called
    // under it.
    std::lock_guard lock(gate_);
    fs::create_directories(folder);
    const auto existing = List(documentKey);
    // List puts the newest entry first, so front() is the last saved state.
    if (!existing.empty() && existing.front().Hash == hash) {
        WriteMeta(folder, meta);
        return std::nullopt;
    }

    // The order time, reason, hash, size must match Parse, which reads the parts by position.
    const std::string name = FormatSnapshotTime(when) + "_" + ReasonSlug(reason) + "_" + hash + "_" +
                             std::to_string(bytes.size()) + std::string(Extension);
    // Hash and size must both agree before an older snapshot stands in for the new bytes.
    const auto same = std::find_if(existing.begin(), existing.end(), [&](const HistoryEntry& entry) {
        return entry.Hash == hash && entry.Size == static_cast<std::int64_t>(bytes.size());
    });
    // The name comparison below skips renaming a file onto itself, when time and reason are the
    // same as well.
    if (same != existing.end()) {
        // The content is kept once, under the new time and reason.
        if (same->FileName != name) RenameNoReplace(folder / same->FileName, folder / name);
    } else {
        AtomicFileWriter::Write(
            folder / name, [bytes](OutputStream& out, std::stop_token) { Gzip(bytes, out); }, true);
    }
    // Comes after the snapshot is in place: if writing that throws, the description keeps its
    // earlier time.
    WriteMeta(folder, meta);
    // Ages are measured from this snapshot's time, not from the clock, so a save with a given time
    // prunes as of that time.
    Prune(documentKey, when);
    return Parse(documentKey, name);
}

std::optional<HistoryEntry> FileHistoryStore::Save(const std::string& documentKey,
                                                   const std::string& displayName,
                                                   const std::optional<std::string>& filePath,
                                                   std::string_view text, std::string_view reason,
                                                   std::optional<UtcTime> time) {
    return SaveBytes(documentKey, displayName, filePath, text, reason, time);
}

// The inverse of the name built in SaveBytes; nullopt for any other name, so foreign files in the
// folder are passed over. Does not touch the disk.
std::optional<HistoryEntry> FileHistoryStore::Parse(const std::string& documentKey,
                                                    const std::string& fileName) {
    if (fileName.size() <= 11 || !EndsWith(fileName, Extension)) return std::nullopt;
    const std::string_view rest(fileName.data(), fileName.size() - Extension.size());
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    for (;;) {
        // Keeps empty parts, so a name with an empty reason ("time__hash_size") still splits into
        // four.
        const auto at = rest.find('_', from);
        parts.push_back(rest.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) break;
        from = at + 1;
    }
    if (parts.size() != 4) return std::nullopt;
    const auto time = ParseSnapshotTime(parts[0]);
    if (!time) return std::nullopt;
    // Only digits are accepted, which rules out signs and trailing text; a number too large for 64
    // bits is refused by from_chars.
    const std::string_view sizeText = parts[3];
    std::int64_t size = 0;
    if (sizeText.empty() ||
        !std::all_of(sizeText.begin(), sizeText.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        std::from_chars(sizeText.data(), sizeText.data() + sizeText.size(), size).ec != std::errc{})
        return std::nullopt;
    // The entry takes the size before the hash, the reverse of their order in the name.
    return HistoryEntry{documentKey, fileName, *time, std::string(parts[1]), size, std::string(parts[2])};
}

// Newest first. SaveBytes takes the front as the last state, and both thinning and the count limit
// in Prune depend on this order. A document without a folder has an empty list.
std::vector<HistoryEntry> FileHistoryStore::List(const std::string& documentKey) const {
    std::vector<HistoryEntry> entries;
    const fs::path folder = DocumentFolder(documentKey);
    std::error_code error;
    if (!fs::is_directory(folder, error)) return entries;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!EndsWith(name, Extension)) continue;
        if (auto entry = Parse(documentKey, name)) entries.push_back(std::move(*entry));
    }
    std::sort(entries.begin(), entries.end(), [](const HistoryEntry& a, const HistoryEntry& b) {
        // Snapshots of the same millisecond are ordered by name, so the result does not depend on
        // the order of the directory.
        if (a.Time != b.Time) return a.Time > b.Time;
        return a.FileName > b.FileName;
    });
    return entries;
}

// Takes no lock: a snapshot pruned or renamed since it was listed is no longer found under its old
// name.
std::string FileHistoryStore::LoadBytes(const HistoryEntry& entry) const {
    const fs::path path = EntryPath(entry);
    return Gunzip(ReadAllBytes(path), path);
}

std::string FileHistoryStore::Load(const HistoryEntry& entry) const {
    return LoadBytes(entry);
}

// A snapshot that is already gone is no error; other failures throw filesystem_error. The
// description file stays, even after the last snapshot.
void FileHistoryStore::Delete(const HistoryEntry& entry) {
    const fs::path path = EntryPath(entry);
    std::lock_guard lock(gate_);
    fs::remove(path);
}

// Removes the description file with the snapshots, so the document also leaves the list from
// Documents.
void FileHistoryStore::Clear(const std::string& documentKey) {
    const fs::path folder = DocumentFolder(documentKey);
    std::lock_guard lock(gate_);
    fs::remove_all(folder);
}

// Adds up compressed sizes, the same measure that Prune holds against the limit.
std::int64_t FileHistoryStore::TotalBytes() const {
    std::int64_t total = 0;
    for (const auto& file : SnapshotFilesUnder(root_)) total += SizeOnDisk(file);
    return total;
}

std::vector<HistoryDocument> FileHistoryStore::Documents() const {
    std::vector<HistoryDocument> documents;
    std::error_code error;
    if (!fs::is_directory(root_, error)) return documents;
    for (fs::directory_iterator it(root_, error), end; !error && it != end; it.increment(error)) {
        const fs::path meta = it->path() / MetaFile;
        std::error_code existsError;
        if (!it->is_directory(existsError) || !fs::is_regular_file(meta, existsError)) continue;
        try {
            const Json json = ParseJson(ReadAllBytes(meta, 1 << 20));
            // Null when the member is missing or not a string. The pointer leads into json and is
            // valid only as long as that lives.
            const auto text = [&](const char* name) -> const Json* {
                auto found = json.find(name);
                return found != json.end() && found->is_string() ? &*found : nullptr;
            };
            const Json* key = text("Key");
            const Json* displayName = text("DisplayName");
            const Json* lastSnapshot = text("LastSnapshot");
            if (!key || !displayName || !lastSnapshot) continue;
            const auto last = TryParseRoundTrip(lastSnapshot->get<std::string>());
            if (!last) continue;
            std::optional<std::string> filePath;
            // A JSON null, as WriteMeta stores it for a document without a file, leaves the path
            // unset.
            if (const Json* path = text("FilePath")) filePath = path->get<std::string>();
            documents.push_back({key->get<std::string>(), displayName->get<std::string>(), filePath, *last});
        } catch (const VantleException&) {
            // Unreadable or malformed: that document is not listed.
        } catch (const Json::exception&) {
        }
    }
    std::stable_sort(
        documents.begin(), documents.end(),
        [](const HistoryDocument& a, const HistoryDocument& b) { return a.LastSnapshot > b.LastSnapshot; });
    return documents;
}

void FileHistoryStore::WriteMeta(const fs::path& folder, const HistoryDocument& document) {
    Json json = Json::object();
    json["Key"] = document.Key;
    json["DisplayName"] = document.DisplayName;
    json["FilePath"] = document.FilePath ? Json(*document.FilePath) : Json(nullptr);
    json["LastSnapshot"] = FormatMetaTime(document.LastSnapshot);
    try {
        // Written atomically because Documents reads without gate_: it finds the old description
        // or the new one, never half of one.
        AtomicFileWriter::WriteAllText(folder / MetaFile, WriteJson(json, {.indented = true}), true);
    } catch (const IOException&) {
        // The snapshots matter; a description that could not be written is rewritten by the next save.
    } catch (const UnauthorizedAccessException&) {
    } catch (const fs::filesystem_error&) {
    }
}

// Picks the autosaves to delete: those under an hour old all stay, then one per UTC hour up to a
// day, then one per UTC day. With now at 12:00 and autosaves at 10:50, 10:20 and 9:40, only 10:20
// is returned. The input must be newest first, since the first entry of each bucket is the one
// kept.
std::vector<HistoryEntry> FileHistoryStore::ThinnedAutosaves(const std::vector<HistoryEntry>& newestFirst,
                                                             UtcTime now) {
    std::vector<HistoryEntry> removed;
    std::set<std::string> buckets;
    for (const auto& entry : newestFirst) {
        // Snapshots saved for other reasons are never thinned; only the limits in Prune can remove
        // them.
        if (entry.Reason != AutosaveReason) continue;
        const auto age = now - entry.Time;
        if (age < hours(1)) continue;
        const auto [date, clock] = Split(entry.Time);
        char key[16];
        // Hour keys have ten digits and day keys eight, so the two kinds never share a bucket.
        if (age < days(1))
            std::snprintf(key, sizeof key, "%04d%02u%02u%02d", static_cast<int>(date.year()),
                          static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                          static_cast<int>(clock.hours().count()));
        else
            std::snprintf(key, sizeof key, "%04d%02u%02u", static_cast<int>(date.year()),
                          static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
        // A failed insert means a newer autosave already holds this bucket.
        if (!buckets.insert(key).second) removed.push_back(entry);
    }
    return removed;
}

// Applies three limits in turn: thinning of autosaves, the count per document, then the size of
// the whole store, which may delete snapshots of other documents. The caller holds gate_. A
// deletion that fails is ignored, so pruning does not make a save fail for it.
void FileHistoryStore::Prune(const std::string& documentKey, UtcTime now) {
    const fs::path folder = DocumentFolder(documentKey);
    for (const auto& entry : ThinnedAutosaves(List(documentKey), now))
        AtomicFileWriter::TryDelete(folder / entry.FileName);

    // Listed again so that autosaves just thinned out do not use up the count.
    const auto entries = List(documentKey);
    // Entries are newest first, so with a limit of 3 and 5 entries, the two oldest at indexes 3
    // and 4 go.
    for (std::size_t i = static_cast<std::size_t>(maxPerDocument_); i < entries.size(); ++i)
        AtomicFileWriter::TryDelete(folder / entries[i].FileName);

    // Names begin with the UTC time, so ordering by name puts the oldest snapshots of all documents first.
    auto files = SnapshotFilesUnder(root_);
    // Comparing whole paths first would group the files by document instead of by age; the path
    // only breaks ties.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        if (a.filename().native() != b.filename().native())
            return a.filename().native() < b.filename().native();
        return a.native() < b.native();
    });
    std::int64_t total = 0;
    std::vector<std::int64_t> sizes;
    // emplace_back returns the new element, so sizes[i] stays paired with files[i].
    for (const auto& file : files) total += sizes.emplace_back(SizeOnDisk(file));
    // With a limit of 1000 and sizes 400, 500 and 300, deleting the first brings 1200 down to 800
    // and the loop stops. The files in a folder are counted afresh each time because earlier
    // rounds may have removed some.
    for (std::size_t i = 0; i < files.size() && total > maxTotalBytes_; ++i) {
        // Every document keeps its last snapshot, even when the store stays over its limit.
        if (SnapshotFilesIn(files[i].parent_path()) < 2) continue;
        total -= sizes[i];
        AtomicFileWriter::TryDelete(files[i]);
    }
}

}  // namespace vantle
