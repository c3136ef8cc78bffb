// Absolute web addresses as the update code reads them: one parser (libcurl's), so the host a rule checks is
// the host the transfer connects to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vantle {

struct WebAddress {
    std::string Text;    // the address as libcurl normalised it; what a transfer is given
    std::string Scheme;  // lower case
    std::string Host;    // as written (an IPv6 literal keeps its brackets); empty for an address without one
    std::string Path;    // escaped form, dot segments resolved, "/" at least for hierarchical addresses

    // Only when the address names a loopback host: "localhost", 127.0.0.0/8 or [::1].
    bool IsLoopback() const;
};

// An absolute address of any scheme; nullopt for relative references and text that does not parse.
std::optional<WebAddress> ParseAbsoluteAddress(std::string_view text);

}  // namespace vantle
