// A small HTTP/1.1 server on 127.0.0.1 for tests of code that fetches over the network. It answers one
// request per connection from a table of paths, on a thread of its own, and stops when destroyed.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/unique_fd.h"

namespace vantle::testing {

class LoopbackHttpServer {
public:
    struct Response {
        int status = 200;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        std::chrono::milliseconds delay{0};  // waits this long before answering
    };

    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // path includes the leading "/" and any query; an unknown path gets 404.
    void Serve(const std::string& path, Response response);
    void Serve(const std::string& path, std::string body) {
        Serve(path, Response{200, std::move(body), {}, {}});
    }

    int Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int RequestCount(const std::string& path) const;

private:
    void Run();
    void Handle(int connection);

    UniqueFd listener_;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::map<std::string, Response> responses_;
    std::map<std::string, int> counts_;
    std::thread thread_;
};

}  // namespace vantle::testing
