#include "host_gate.h"

#include <algorithm>
#include <thread>

#include "web/url.h"

namespace qoril::sources {

namespace {

// How often a wait for a place asks whether it goes on: a stop or the end
// of a run is seen within this, and a place that frees up wakes the wait
// at once.
constexpr std::chrono::milliseconds kAskEvery{50};

}  // namespace

HostGate::HostGate(int perHost, std::chrono::milliseconds spacing)
    : perHost_(std::max(0, perHost)), spacing_(std::max(std::chrono::milliseconds(0), spacing)) {}

bool HostGate::Enter(const std::string& host, const RetryPause& keepWaiting) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        Host& state = hosts_[host];
        const auto now = std::chrono::steady_clock::now();
        const bool room = perHost_ == 0 || state.underWay < perHost_;
        if (room && now >= state.nextStart) {
            ++state.underWay;
            state.nextStart = now + spacing_;
            return true;
        }
        auto until = now + kAskEvery;
        if (room) until = std::min(until, state.nextStart);
        left_.wait_until(lock, until);
        if (keepWaiting) {
            // Asked unlocked: the pause may take the caller's own lock.
            lock.unlock();
            const bool goOn = keepWaiting(std::chrono::milliseconds(0));
            lock.lock();
            if (!goOn) return false;
        }
    }
}

void HostGate::Leave(const std::string& host) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = hosts_.find(host);
        if (it == hosts_.end() || it->second.underWay == 0) return;
        --it->second.underWay;
        // A host with nothing under way and its spacing passed is
        // forgotten, so that a long run over many hosts keeps few.
        if (it->second.underWay == 0 && it->second.nextStart <= std::chrono::steady_clock::now()) {
            hosts_.erase(it);
        }
    }
    left_.notify_all();
}

WebFetcher GatedFetcher(WebFetcher fetcher, std::shared_ptr<HostGate> gate) {
    if (!fetcher || !gate) return fetcher;
    return [fetcher = std::move(fetcher), gate = std::move(gate)](
               const std::string& url, const FetchSettings& settings, web::Failure* failure,
               std::string* contentType) -> text::ByteBlock {
        const std::string host = web::GetUrlHost(url, false);
        if (!gate->Enter(host, settings.pause)) {
            if (failure != nullptr) *failure = web::Failure::kOther;
            return {};
        }
        struct Leaving {
            HostGate& gate;
            const std::string& host;
            ~Leaving() { gate.Leave(host); }
        } leaving{*gate, host};
        return fetcher(url, settings, failure, contentType);
    };
}

}  // namespace qoril::sources
