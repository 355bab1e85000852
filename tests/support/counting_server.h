// A loopback server that counts the requests for each target: a target in
// `busy` answers 503 that many times before its page, "/missing" answers
// 404 (no phrase) and "/gone" 410; every other target answers a small page
// that names it.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "raw_server.h"

namespace qoril::testing {

class CountingServer {
  public:
    explicit CountingServer(std::map<std::string, int> busy = {})
        : busy_(std::move(busy)), server_([this](const RawRequest& request) {
              int times = 0;
              {
                  std::lock_guard<std::mutex> lock(mutex_);
                  times = ++asked_[request.Target()];
              }
              const auto busy = busy_.find(request.Target());
              RawReply reply;
              if (busy != busy_.end() && times <= busy->second) {
                  reply.bytes = HttpReply(503, {}, "<p>busy</p>", "Service Unavailable");
              } else if (request.Target() == "/missing") {
                  // No phrase: the standard one is named.
                  reply.bytes = HttpReply(404, {}, "<p>not here</p>", "");
              } else if (request.Target() == "/gone") {
                  reply.bytes = HttpReply(410, {}, "<p>gone</p>", "Gone");
              } else {
                  reply.bytes = HttpReply(200, {}, "<p>page " + request.Target() + "</p>");
              }
              return reply;
          }) {}
    std::string Url(const std::string& path) const { return server_.Url(path); }
    int Asked(const std::string& target) const {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = asked_.find(target);
        return it == asked_.end() ? 0 : it->second;
    }

  private:
    const std::map<std::string, int> busy_;
    mutable std::mutex mutex_;
    std::map<std::string, int> asked_;
    RawServer server_;
};

}  // namespace qoril::testing
