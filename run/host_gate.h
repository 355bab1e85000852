// Polite fetching: how many requests go to one host at once, and how far
// apart their starts lie. Every attempt at a web page passes through the
// gate of its run (GatedFetcher), retries included, so that a site is
// never asked more often than the front allows, whatever the number of
// workers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "sources/fetch_settings.h"

namespace qoril::sources {

// The window's and the command line's default: at most two requests to one
// host at a time.
inline constexpr int kDefaultPerHost = 2;

class HostGate {
  public:
    // `perHost`: requests under way to one host at once, 0 for no limit;
    // `spacing`: the least time between the starts of two requests to one
    // host, 0 for none.
    HostGate(int perHost, std::chrono::milliseconds spacing);

    // Waits until a request to `host` may start (fewer than `perHost`
    // under way, `spacing` passed since the last start) and counts it as
    // started. `keepWaiting`, when set, is asked now and then (with no
    // delay, as a RetryPause) whether the wait goes on; false ends it, and
    // Enter returns false without counting the request.
    bool Enter(const std::string& host, const RetryPause& keepWaiting = {});
    // A request counted by Enter has ended.
    void Leave(const std::string& host);

  private:
    struct Host {
        int underWay = 0;
        std::chrono::steady_clock::time_point nextStart{};
    };
    const int perHost_;
    const std::chrono::milliseconds spacing_;
    std::mutex mutex_;
    std::condition_variable left_;
    std::map<std::string, Host> hosts_;
};

// `fetcher` with every attempt let through `gate` first, by the host of
// its address (letter case folded, the port left out), and let go when it
// ends. A wait that `settings.pause` calls off fails the attempt as
// web::Failure::kOther. An empty fetcher stays empty.
WebFetcher GatedFetcher(WebFetcher fetcher, std::shared_ptr<HostGate> gate);

}  // namespace qoril::sources
