/*
 * Answers HTTP requests on loopback from a worker thread, one connection after another. The
 * constructor opens the socket before it starts the thread, so the port is known and clients can
 * connect as soon as it returns. Run waits for connections and passes each to Handle, which reads
 * the request, records it, calls the handler and sends its reply. The recorded requests are shared
 * with the test's thread under a mutex, and an atomic flag, looked at between short waits, ends
 * the thread.
 */
#include "app/signing/http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace vantle::testing {

namespace {

std::string Lower(std::string text) {
    // The unsigned type is needed: tolower is undefined for negative values, which a plain char
    // can have.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// With port 0 the system picks a free port, and getsockname then tells which. The caller owns the
// returned descriptor; on failure it is closed before the throw.
int Listen(int port, int& boundPort) {
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) throw std::runtime_error("socket failed");
    int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t length = sizeof(address);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener, 16) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener);
        throw std::runtime_error("cannot listen on loopback");
    }
    boundPort = ntohs(address.sin_port);
    return listener;
}

// One send may take just part of the data, so the loop goes on from where it stopped. MSG_NOSIGNAL
// turns a client that hung up into an error here instead of a signal that could end the test
// process.
bool SendAll(int connection, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        ssize_t n = ::send(connection, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

std::optional<std::string> HttpTestRequest::Header(const std::string& lowerName) const {
    for (const auto& [name, value] : headers)
        if (name == lowerName) return value;
    return std::nullopt;
}

int FreeLoopbackPort() {
    int port = 0;
    ::close(Listen(0, port));
    return port;
}

HttpTestServer::HttpTestServer(Handler handler, int port) : handler_(std::move(handler)) {
    listener_ = Listen(port, port_);
    thread_ = std::thread([this] { Run(); });
}

HttpTestServer::~HttpTestServer() {
    // The order matters: the flag lets Run leave its loop, the join waits for that, and only then
    // may the socket it polls be closed.
    stopping_ = true;
    thread_.join();
    ::close(listener_);
}

std::vector<HttpTestRequest> HttpTestServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void HttpTestServer::Run() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        // The wait of 20 ms bounds how long a stop goes unnoticed. A timeout and an error both
        // lead back to the check of the flag.
        if (::poll(&waiting, 1, 20) <= 0) continue;
        int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        Handle(connection);
        ::close(connection);
    }
}

void HttpTestServer::Handle(int connection) {
    std::string data;
    char buffer[65536];
    // Gives false when the server stops, after five seconds of silence, or when the client closes
    // or fails. Handle then drops the request without recording it.
    auto receive = [&]() {
        pollfd waiting{connection, POLLIN, 0};
        if (stopping_ || ::poll(&waiting, 1, 5000) <= 0) return false;
        ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
        if (n <= 0) return false;
        data.append(buffer, static_cast<std::size_t>(n));
        return true;
    };
    while (data.find("\r\n\r\n") == std::string::npos)
        if (!receive()) return;
    const auto headerEnd = data.find("\r\n\r\n");
    HttpTestRequest request;
    std::size_t lineEnd = data.find("\r\n");
    const std::string first = data.substr(0, lineEnd);
    // For "GET /x HTTP/1.1" the spaces are at 3 and 6, so the method is "GET" and the path takes 2
    // characters from position 4, "/x".
    const auto space1 = first.find(' ');
    const auto space2 = first.find(' ', space1 + 1);
    request.method = first.substr(0, space1);
    request.path = first.substr(space1 + 1, space2 - space1 - 1);
    for (std::size_t at = lineEnd + 2; at < headerEnd;) {
        // The last header ends at headerEnd itself, so the next position is headerEnd + 2 and the
        // loop stops.
        const auto end = data.find("\r\n", at);
        const std::string line = data.substr(at, end - at);
        const auto colon = line.find(':');
        if (colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            request.headers.emplace_back(Lower(line.substr(0, colon)), value);
        }
        at = end + 2;
    }
    const std::size_t length = std::stoul(request.Header("content-length").value_or("0"));
    // Part of the body may have come with the headers, so the total is compared; 4 is the blank
    // line's length.
    while (data.size() < headerEnd + 4 + length)
        if (!receive()) return;
    request.body = data.substr(headerEnd + 4, length);
    {
        // Recorded before the handler runs, so a delayed reply does not hide the request. The lock
        // ends first, leaving Requests free to be called meanwhile.
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
    }
    HttpTestReply reply = handler_(request);
    // Sleeping in steps of 10 ms lets a stop cut a long delay short.
    for (auto waited = std::chrono::milliseconds(0); waited < reply.delay && !stopping_;
         waited += std::chrono::milliseconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (stopping_) return;
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) +
                       (reply.reason.empty() ? "" : " " + reply.reason) + "\r\nConnection: close\r\n";
    if (reply.declareLength)
        head +=
            "Content-Length: " + std::to_string(reply.declaredLength.value_or(reply.body.size())) + "\r\n";
    for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
    head += "\r\n";
    if (!SendAll(connection, head)) return;
    // Ending the write side afterwards tells the client that a body without a declared length is
    // complete.
    SendAll(connection, reply.body);
    ::shutdown(connection, SHUT_WR);
}

}  // namespace vantle::testing
