/*
 * Finds a newer release in a signed feed and downloads its package. Check fetches the feed and its
 * signature, verifies the raw bytes, and only then parses them and lets Select pick the newest
 * release that IsAllowed accepts for this install channel. Download takes that offer, streams the
 * package into a private folder under a ".part" name while hashing it, and renames it once size
 * and checksum agree. The network work of both runs inside CatchTransferFailure, which separates
 * an unreachable server from a bad feed or package.
 */
#include "core/updates/update_checker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <utility>

#include "common/json.h"
#include "common/text.h"
#include "common/unique_fd.h"
#include "core/async.h"
#include "core/updates/package_check.h"

namespace vantle {

namespace {

// The failures of a transfer that count as "could not get there": the caller maps them to Network.
template <typename Body>
auto CatchTransferFailure(const std::stop_token& stop, Body body, const std::string& prefix) {
    // UpdateException and cancellation pass through first, so a BadFeed or BadDownload raised
    // inside body is not relabelled as Network.
    try {
        return body();
    } catch (const UpdateException&) {
        throw;
    } catch (const OperationCanceledException&) {
        throw;
    } catch (const VantleException& e) {
        // HttpRequestException is an IOException, so a status such as 404 also ends up as Network.
        const bool transfer = dynamic_cast<const IOException*>(&e) ||
                              dynamic_cast<const TimeoutException*>(&e) ||
                              dynamic_cast<const UnauthorizedAccessException*>(&e);
        if (!transfer) throw;
        // Once a stop is requested, a broken transfer counts as cancelled rather than failed.
        if (stop.stop_requested()) throw OperationCanceledException();
        throw UpdateException(UpdateFailure::Network, prefix + e.what(), std::current_exception());
    }
}

void WriteAll(int fd, std::span<const char> bytes, const std::string& name) {
    // write may take fewer bytes than offered: if 50000 of 81920 are taken, the next round offers
    // the remaining 31920. An interrupted call is simply repeated.
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ThrowSystemError(errno, "Could not write " + name);
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

// Opens the download folder, creating it when missing, and makes sure only the user can open it: a package
// waiting there is later installed with raised rights, so nobody else may put anything in its place.
UniqueFd OpenPrivateFolder(const std::filesystem::path& folder) {
    // Skipped for a bare relative name, which has no parent, and for the root, which is its own
    // parent. Only the last folder is made private; the parents get default permissions.
    if (folder.has_parent_path() && folder.parent_path() != folder) {
        std::error_code error;
        std::filesystem::create_directories(folder.parent_path(), error);
        if (error) ThrowSystemError(error.value(), "Could not create " + folder.parent_path().string());
    }
    // An existing entry is accepted for now; its kind, owner and mode are checked below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        ThrowSystemError(errno, "Could not create " + folder.string());
    // Refuses a link or a plain file under the folder's name. The following checks use this
    // descriptor, and Download works relative to it, so they concern the same folder even if the
    // path is later renamed.
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) ThrowSystemError(errno, "Could not open " + folder.string());
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) ThrowSystemError(errno, "Could not read " + folder.string());
    if (info.st_uid != ::geteuid())
        throw UnauthorizedAccessException("The download folder " + folder.string() +
                                          " belongs to another user.");
    // The mask includes the setuid, setgid and sticky bits, so 02700 is reset just like 0755.
    if ((info.st_mode & 07777) != 0700 && ::fchmod(fd.Get(), 0700) != 0)
        ThrowSystemError(errno, "Could not protect " + folder.string());
    return fd;
}

}  // namespace

std::string UpdateOffer::VersionText() const {
    // A negative Build means the part is absent: version 1.4 is shown as "1.4.0".
    return std::to_string(Version.Major) + "." + std::to_string(Version.Minor) + "." +
           std::to_string(Version.Build < 0 ? 0 : Version.Build);
}

std::string UpdateOffer::NotesFor(const std::string& culture) const {
    // Goes from the exact culture to its language and then to English: "pt-BR", "pt", "en". A
    // culture without a hyphen repeats the first lookup, and with no match the notes are empty.
    if (auto it = Notes.find(culture); it != Notes.end()) return it->second;
    if (auto it = Notes.find(culture.substr(0, culture.find('-'))); it != Notes.end()) return it->second;
    if (auto it = Notes.find("en"); it != Notes.end()) return it->second;
    return {};
}

std::optional<std::string> ResolveUpdateFeed(const std::optional<std::string>& productFeed,
                                             const char* environmentValue) {
    // An override that does not parse is ignored in favour of the product's feed. The scheme is
    // not checked here; the UpdateChecker constructor does that and throws.
    if (environmentValue != nullptr && ParseAbsoluteAddress(environmentValue))
        return std::string(environmentValue);
    return productFeed;
}

// Leaving out trustedKeys selects the built-in keys, whereas a list that is given, even an empty
// one, is used as it stands.
UpdateChecker::UpdateChecker(std::shared_ptr<const HttpClient> http, const std::string& feed,
                             std::string productId, const ProductVersion& current, InstallChannel channel,
                             std::optional<std::vector<PublicKeyBytes>> trustedKeys)
    : http_(std::move(http)),
      productId_(std::move(productId)),
      current_(NormalizeVersion(current)),
      channel_(channel),
      trustedKeys_(trustedKeys ? std::move(*trustedKeys) : UpdateKeys::Trusted()) {
    if (!http_) throw ArgumentNullException("http");
    if (feed.empty()) throw ArgumentNullException("feed");
    auto address = ParseAbsoluteAddress(feed);
    // Plain http is accepted only for a loopback host, which allows a feed served from the same
    // machine.
    if (!address || address->Host.empty() ||
        !(address->Scheme == "https" || (address->Scheme == "http" && address->IsLoopback())))
        throw ArgumentException("The update feed must use HTTPS.", "feed");
    feed_ = std::move(*address);
}

std::string UpdateChecker::GetLimited(const std::string& address, std::size_t limit,
                                      std::stop_token stop) const {
    std::string body;
    HttpBodyReceiver receiver;
    receiver.onData = [&](std::span<const char> chunk) {
        // Tested before appending, so body never grows past limit. The exception ends the transfer
        // and leaves HttpClient::Get unchanged.
        if (body.size() + chunk.size() > limit)
            throw UpdateException(UpdateFailure::BadFeed, "The update feed is too large.");
        body.append(chunk.data(), chunk.size());
    };
    http_->Get(address, receiver, 16384, stop);
    return body;
}

std::optional<UpdateOffer> UpdateChecker::Check(std::stop_token stop) const {
    std::string feedBytes;
    std::string signature;
    CatchTransferFailure(
        stop,
        [&] {
            feedBytes = GetLimited(feed_.Text, MaxFeedBytes, stop);
            // The suffix goes after the whole address, query included.
            signature = TrimWhiteSpace(GetLimited(feed_.Text + ".sig", MaxSignatureBytes, stop));
        },
        "Could not reach " + feed_.Host + ": ");

    std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(feedBytes.data()),
                                       feedBytes.size());
    // Verified over the bytes exactly as received and before the JSON parser sees them; parsing
    // and re-serialising first could change the bytes the signature covers.
    if (!UpdateKeys::Verify(data, signature, trustedKeys_))
        throw UpdateException(UpdateFailure::BadSignature, "The update feed's signature is not valid.");

    UpdateFeed feed;
    try {
        feed = ReadUpdateFeed(feedBytes);
    } catch (const JsonException&) {
        throw UpdateException(UpdateFailure::BadFeed, "The update feed could not be read.",
                              std::current_exception());
    }
    // A valid signature is not enough, since a correctly signed feed may belong to another
    // product.
    if (feed.Schema != 1 || feed.Product != productId_)
        throw UpdateException(UpdateFailure::BadFeed, "The update feed is for another product or format.");
    return Select(feed);
}

QCoro::Task<std::optional<UpdateOffer>> UpdateChecker::CheckAsync(std::stop_token stop) const {
    // The task holds a bare this pointer, so the checker must outlive it. The token copy still
    // shares the caller's stop state.
    return RunOnPool([this, stop] { return Check(stop); });
}

std::optional<UpdateOffer> UpdateChecker::Select(const UpdateFeed& feed) const {
    const std::string key = InstallChannels::Key(channel_);
    struct Candidate {
        ProductVersion version;
        // Points into feed.Releases, so candidates are usable only while the feed is alive and
        // unchanged.
        const UpdateRelease* release;
    };
    std::vector<Candidate> candidates;
    for (const auto& release : feed.Releases) {
        auto version = TryParseVersion(release.Version);
        // Releases with an unreadable version are skipped, as are those equal to or older than the
        // current one.
        if (version && current_ < *version) candidates.push_back({*version, &release});
    }
    // Newest first; being stable, the sort leaves equal versions in feed order, so the earlier
    // entry is tried first.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return b.version < a.version; });

    const Candidate* chosen = nullptr;
    for (const auto& candidate : candidates) {
        auto file = candidate.release->Files.find(key);
        // A release without an allowed file for this channel is passed over for the next older
        // one, so the first hit is the newest that can be installed.
        if (file != candidate.release->Files.end() && IsAllowed(file->second)) {
            chosen = &candidate;
            break;
        }
    }
    if (chosen == nullptr) return std::nullopt;

    // A mandatory release this channel skips still makes the newer offer mandatory; a newer mandatory one it
    // cannot install does not.
    const bool mandatory = std::any_of(candidates.begin(), candidates.end(), [&](const Candidate& candidate) {
        // From 1.0, with 1.1 mandatory but lacking a file for this channel and 1.2 optional and
        // chosen, the offer of 1.2 is mandatory. A mandatory 1.3 without such a file does not
        // count.
        return candidate.release->Mandatory && candidate.version <= chosen->version;
    });
    const UpdateRelease& release = *chosen->release;
    // at cannot fail here, because the chosen release was found by this key.
    return UpdateOffer{chosen->version, mandatory, release.Date, release.Notes, release.Files.at(key)};
}

bool UpdateChecker::IsAllowed(const UpdateFile& file) const {
    auto address = ParseAbsoluteAddress(file.Url);
    // SHA-256 in hex has 64 digits. Only the length is tested here; a text with other characters
    // would fail the comparison in Download.
    if (!address || file.Size <= 0 || file.Sha256.size() != 64 || address->Host.empty()) return false;
    const bool https = address->Scheme == "https";
    // An http package needs both the feed and the package on loopback hosts.
    const bool secure = https || (address->Scheme == "http" && feed_.IsLoopback() && address->IsLoopback());
    // The added dot limits the match to real subdomains: for feed host "feed.test",
    // "cdn.feed.test" passes and "myfeed.test" does not.
    if (EqualsIgnoringAsciiCase(address->Host, feed_.Host) ||
        EndsWithIgnoringAsciiCase(address->Host, "." + feed_.Host))
        return secure;
    // The separate packages host must use https, even when the feed is on loopback.
    return https && EqualsIgnoringAsciiCase(address->Host, UpdateKeys::PackagesHost());
}

std::string UpdateChecker::SafeFileName(const std::string& address) {
    auto parsed = ParseAbsoluteAddress(address);
    std::string segment;
    if (parsed) {
        auto slash = parsed->Path.rfind('/');
        segment = slash == std::string::npos ? parsed->Path : parsed->Path.substr(slash + 1);
    }
    std::string name;
    // Drops other characters instead of replacing them: the segment "my app(1).deb" becomes
    // "myapp1.deb".
    for (char c : segment)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_')
            name.push_back(c);
    // A leading dot is refused, which covers "." and ".." as well as hidden names.
    if (name.empty() || name.front() == '.') return "update.bin";
    return name;
}

std::filesystem::path UpdateChecker::Download(const UpdateOffer& offer, const std::filesystem::path& folder,
                                              const UpdateProgress& progress, std::stop_token stop) const {
    const std::string name = SafeFileName(offer.File.Url);
    const std::string partName = name + ".part";
    const std::int64_t expected = offer.File.Size;

    // Declared outside the lambda so that they outlive it and the cleanup object can still use the
    // folder descriptor when an exception passes.
    UniqueFd folderFd;
    UniqueFd partFd;
    bool partCreated = false;
    bool moved = false;
    // Runs before the descriptors above close: a partial download that was not moved into place goes.
    struct RemovePartial {
        const UniqueFd& folderFd;
        const bool& partCreated;
        const bool& moved;
        const std::string& partName;
        ~RemovePartial() {
            // The partCreated test leaves alone a file this call did not create.
            if (partCreated && !moved) ::unlinkat(folderFd.Get(), partName.c_str(), 0);
        }
    } removePartial{folderFd, partCreated, moved, partName};

    CatchTransferFailure(
        stop,
        [&] {
            folderFd = OpenPrivateFolder(folder);
            Sha256Hasher hash;
            std::int64_t total = 0;
            HttpBodyReceiver receiver;
            // Runs only after a success status, so a refused request leaves an existing ".part"
            // file untouched.
            receiver.onResponse = [&] {
                // A fresh file, never one found in its place: a link there is removed, not followed.
                if (::unlinkat(folderFd.Get(), partName.c_str(), 0) != 0 && errno != ENOENT)
                    ThrowSystemError(errno, "Could not remove " + (folder / partName).string());
                partFd.Reset(::openat(folderFd.Get(), partName.c_str(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
                if (!partFd) ThrowSystemError(errno, "Could not create " + (folder / partName).string());
                partCreated = true;
            };
            receiver.onData = [&](std::span<const char> chunk) {
                if (chunk.empty()) return;
                total += static_cast<std::int64_t>(chunk.size());
                // Tested before writing, so no more than the announced size reaches the disk,
                // whatever the server sends.
                if (total > expected)
                    throw UpdateException(UpdateFailure::BadDownload,
                                          "The download is larger than the update feed says.");
                hash.Update(chunk);
                WriteAll(partFd.Get(), chunk, (folder / partName).string());
                // Reports a fraction, such as 0.25 for 50 of 200 bytes. It can reach 1.0 before
                // the checksum has been compared, so it does not signal success.
                if (progress)
                    progress(expected < 1 ? 0.0 : static_cast<double>(total) / static_cast<double>(expected));
            };
            http_->Get(offer.File.Url, receiver, 81920, stop);

            if (total != expected)
                throw UpdateException(UpdateFailure::BadDownload, "The download is incomplete.");
            // Closed before the rename, because some file systems report a failed write only on
            // close.
            if (!partFd.Close()) ThrowSystemError(errno, "Could not write " + (folder / partName).string());
            if (!EqualsHexIgnoringCase(hash.FinishHex(), offer.File.Sha256))
                throw UpdateException(UpdateFailure::BadDownload,
                                      "The download does not match the update feed's checksum.");
            // Replaces an earlier file of that name in a single step, so the final name never
            // shows a half-written package.
            if (::renameat(folderFd.Get(), partName.c_str(), folderFd.Get(), name.c_str()) != 0)
                ThrowSystemError(errno, "Could not move the download to " + (folder / name).string());
            moved = true;
        },
        "The download failed: ");
    return folder / name;
}

QCoro::Task<std::filesystem::path> UpdateChecker::DownloadAsync(UpdateOffer offer,
                                                                std::filesystem::path folder,
                                                                UpdateProgress progress,
                                                                std::stop_token stop) const {
    // The arguments move into the task, so the caller need not keep them, but the checker itself
    // must stay alive. progress is called on whichever thread runs Download.
    return RunOnPool([this, offer = std::move(offer), folder = std::move(folder),
                      progress = std::move(progress),
                      stop] { return Download(offer, folder, progress, stop); });
}

}  // namespace vantle
