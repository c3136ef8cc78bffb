/*
 * Turns text into a WebAddress and tells whether its host is the local machine.
 * ParseAbsoluteAddress turns away text without a scheme or with blanks, then copies out the parts
 * libcurl finds. IsLoopback looks at the resulting Host as text and does no name lookup.
 */
#include "core/updates/web_address.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "common/text.h"

namespace vantle {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// libcurl allocates the value, so it is copied and released with curl_free. A part the address
// lacks reads as empty.
std::string Part(CURLU* url, CURLUPart part) {
    char* value = nullptr;
    if (curl_url_get(url, part, &value, 0) != CURLUE_OK || value == nullptr) return {};
    std::string text(value);
    curl_free(value);
    return text;
}

// scheme ":" with the scheme's own grammar: a letter, then letters, digits, "+", "-" or ".".
bool HasScheme(std::string_view text) {
    auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    if (!std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    // Keeps a colon later in a relative reference from passing as a scheme: in "path/a:b" the "/"
    // before the colon fails.
    return std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

}  // namespace

bool WebAddress::IsLoopback() const {
    if (EqualsIgnoringAsciiCase(Host, "localhost")) return true;
    in_addr v4{};
    if (inet_pton(AF_INET, Host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    if (Host.size() > 2 && Host.front() == '[' && Host.back() == ']') {
        in6_addr v6{};
        // inet_pton takes IPv6 addresses without the brackets.
        std::string inner = Host.substr(1, Host.size() - 2);
        return inet_pton(AF_INET6, inner.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
    }
    return false;
}

std::optional<WebAddress> ParseAbsoluteAddress(std::string_view text) {
    if (!HasScheme(text)) return std::nullopt;
    // Refuses the space and the control characters below it before libcurl sees the text.
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 0x20; }))
        return std::nullopt;

    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url) return std::nullopt;
    std::string owned(text);
    WebAddress address;
    // The flag admits schemes libcurl cannot transfer, so callers must check Scheme themselves.
    if (curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        address.Text = Part(url.get(), CURLUPART_URL);
        address.Scheme = Part(url.get(), CURLUPART_SCHEME);
        address.Host = Part(url.get(), CURLUPART_HOST);
        address.Path = Part(url.get(), CURLUPART_PATH);
    } else {
        // Addresses without an authority ("mailto:...") are still absolute, just of a kind nothing here
        // fetches.
        if (owned.find("://") != std::string::npos) return std::nullopt;
        // Host and Path stay empty here, so IsLoopback is false for such an address.
        address.Text = owned;
        address.Scheme = owned.substr(0, owned.find(':'));
    }
    address.Scheme = ToLowerAscii(address.Scheme);
    return address;
}

}  // namespace vantle
