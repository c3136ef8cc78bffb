// An HTTP/1.1 server on 127.0.0.1 for the signing clients' tests: it reads each request whole (body
// included), records it, and answers through a handler on a thread of its own, one connection at a time.
// Replies may declare a length, or none (the body then ends with the connection), or a false one.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace vantle::testing {

struct HttpTestRequest {
    std::string method, path;
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string body;
    std::optional<std::string> Header(const std::string& lowerName) const;
};

struct HttpTestReply {
    int status = 200;
    std::string reason = "OK";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    bool declareLength = true;  // false: no Content-Length, the connection's end ends the body
    std::optional<std::uint64_t> declaredLength;  // a length to claim instead of the body's
    std::chrono::milliseconds delay{0};  // waits this long (or until the server stops) before answering
};

inline HttpTestReply Reply(int status, std::string reason, std::string body) {
    HttpTestReply reply;
    reply.status = status;
    reply.reason = std::move(reason);
    reply.body = std::move(body);
    return reply;
}
inline HttpTestReply Delayed(HttpTestReply reply, std::chrono::milliseconds delay) {
    reply.delay = delay;
    return reply;
}

class HttpTestServer {
public:
    using Handler = std::function<HttpTestReply(const HttpTestRequest&)>;
    // port 0: any free port.
    explicit HttpTestServer(Handler handler, int port = 0);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::vector<HttpTestRequest> Requests() const;

private:
    void Run();
    void Handle(int connection);

    Handler handler_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<HttpTestRequest> requests_;
    std::thread thread_;
};

// A loopback port that nothing listens on right now.
int FreeLoopbackPort();

}  // namespace vantle::testing
