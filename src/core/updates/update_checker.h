// Checks the signed update feed, picks the release this install can take, and downloads its package.
#pragma once

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "core/product_info.h"
#include "core/updates/http_client.h"
#include "core/updates/install_channel.h"
#include "core/updates/update_exception.h"
#include "core/updates/update_feed.h"
#include "core/updates/update_keys.h"
#include "core/updates/web_address.h"

namespace vantle {

struct UpdateOffer {
    ProductVersion Version;  // major, minor, build
    bool Mandatory = false;
    std::optional<std::string> Date;
    std::map<std::string, std::string> Notes;
    UpdateFile File;

    bool operator==(const UpdateOffer&) const = default;

    // "major.minor.build", an undefined build shown as 0.
    std::string VersionText() const;
    // The note for the culture, else for its language, else "en", else empty.
    std::string NotesFor(const std::string& culture) const;
};

// The feed to use: VANTLE_UPDATE_FEED when it holds an absolute address (of any kind: one the checker cannot
// use turns updates off when the checker refuses it), else the product's own feed.
std::optional<std::string> ResolveUpdateFeed(const std::optional<std::string>& productFeed,
                                             const char* environmentValue);

using UpdateProgress = std::function<void(double)>;

class UpdateChecker {
public:
    static constexpr std::size_t MaxFeedBytes = 1048576;
    static constexpr std::size_t MaxSignatureBytes = 4096;

    // trustedKeys: the keys a feed may be signed with; UpdateKeys::Trusted() when none are given. Throws
    // ArgumentNullException for a missing client or feed, ArgumentException ("feed") for a feed that is not
    // HTTPS or HTTP to a loopback host.
    UpdateChecker(std::shared_ptr<const HttpClient> http, const std::string& feed, std::string productId,
                  const ProductVersion& current, InstallChannel channel,
                  std::optional<std::vector<PublicKeyBytes>> trustedKeys = std::nullopt);

    InstallChannel Channel() const { return channel_; }

    // The newest release this channel can install, or nullopt. Throws UpdateException; a stop request
    // propagates as OperationCanceledException.
    std::optional<UpdateOffer> Check(std::stop_token stop = {}) const;
    QCoro::Task<std::optional<UpdateOffer>> CheckAsync(std::stop_token stop = {}) const;

    std::optional<UpdateOffer> Select(const UpdateFeed& feed) const;

    // Streams the offered package into folder (created for the user alone when missing) and returns its path.
    // Progress receives fractions from 0 to 1 on the downloading thread.
    std::filesystem::path Download(const UpdateOffer& offer, const std::filesystem::path& folder,
                                   const UpdateProgress& progress = {}, std::stop_token stop = {}) const;
    QCoro::Task<std::filesystem::path> DownloadAsync(UpdateOffer offer, std::filesystem::path folder,
                                                     UpdateProgress progress = {},
                                                     std::stop_token stop = {}) const;

    // Whether a package address may be fetched for this feed (its host and scheme rules).
    bool IsAllowed(const UpdateFile& file) const;

    // A file name made from the address's last path segment: ASCII letters, digits, "-", "." and "_" only,
    // and "update.bin" when that leaves nothing or a name that begins with ".".
    static std::string SafeFileName(const std::string& address);

private:
    std::string GetLimited(const std::string& address, std::size_t limit, std::stop_token stop) const;

    std::shared_ptr<const HttpClient> http_;
    WebAddress feed_;
    std::string productId_;
    ProductVersion current_;
    InstallChannel channel_;
    std::vector<PublicKeyBytes> trustedKeys_;
};

}  // namespace vantle
