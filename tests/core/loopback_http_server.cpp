/*
 * Runs a minimal HTTP server for tests on one background thread. The constructor opens a loopback
 * listener and starts that thread, which accepts connections and answers them one after another.
 * The test thread fills the response table and reads the request counts under the same mutex that
 * the server thread takes. An atomic flag ends the waiting loops, and the destructor sets it
 * before joining.
 */
#include "loopback_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace vantle::testing {

namespace {

std::string Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
    // SOCK_CLOEXEC keeps programs started by the tests from inheriting the listener, which would
    // hold the port open.
    listener_.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!listener_) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, and getsockname below reads back which one it was.
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener_.Get(), 16) != 0 ||
        ::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on loopback");
    port_ = ntohs(address.sin_port);
    // Started last, so the thread sees a listening socket, and a constructor that throws earlier
    // leaves no thread to join.
    thread_ = std::thread([this] { Run(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // The flag has to be set before the join, or Run would not end.
    stopping_ = true;
    thread_.join();
}

void LoopbackHttpServer::Serve(const std::string& path, Response response) {
    std::lock_guard lock(mutex_);
    // Serving a path again replaces its earlier response.
    responses_[path] = std::move(response);
}

int LoopbackHttpServer::RequestCount(const std::string& path) const {
    std::lock_guard lock(mutex_);
    auto it = counts_.find(path);
    return it == counts_.end() ? 0 : it->second;
}

void LoopbackHttpServer::Run() {
    while (!stopping_) {
        pollfd waiting{listener_.Get(), POLLIN, 0};
        // The 20 ms limit bounds how long an idle server takes to notice the flag; a blocking
        // accept would not notice it at all.
        if (::poll(&waiting, 1, 20) <= 0) continue;
        const UniqueFd connection(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!connection) continue;
        // Handled on the accepting thread, so a delayed response holds up later connections too.
        Handle(connection.Get());
    }
}

void LoopbackHttpServer::Handle(int connection) {
    std::string request;
    char buffer[4096];
    // The blank line that ends the headers can be split between two reads, so the search covers
    // everything received so far.
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd waiting{connection, POLLIN, 0};
        // A client that sends nothing for two seconds is dropped without an answer.
        if (stopping_ || ::poll(&waiting, 1, 2000) <= 0) return;
        ssize_t n = ::recv(connection, buffer, sizeof(buffer), 0);
        if (n <= 0) return;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    auto first = request.find(' ');
    auto second = request.find(' ', first + 1);
    // For "GET /a?b=1 HTTP/1.1" the blanks are at 3 and 10, so six characters from 4 give
    // "/a?b=1", query included.
    std::string path = request.substr(first + 1, second - first - 1);

    Response response{404, "not found", {}, {}};
    {
        std::lock_guard lock(mutex_);
        // Counted before the answer is sent, and for unknown paths as well. The response is copied
        // under the lock, so the delay and the sending below do not block the test thread.
        ++counts_[path];
        if (auto it = responses_.find(path); it != responses_.end()) response = it->second;
    }
    // Waits in steps of 10 ms so that a long delay does not hold up the destructor.
    for (auto waited = std::chrono::milliseconds(0); waited < response.delay && !stopping_;
         waited += std::chrono::milliseconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (stopping_) return;

    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + Reason(response.status) + "\r\n";
    out += "Content-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n";
    for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
    out += "\r\n";
    out += response.body;
    std::size_t sent = 0;
    while (sent < out.size()) {
        // MSG_NOSIGNAL turns a closed connection into an error result; without it SIGPIPE could
        // end the test process. One send may take only part of the data, hence the loop.
        ssize_t n = ::send(connection, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(connection, SHUT_WR);
}

}  // namespace vantle::testing
