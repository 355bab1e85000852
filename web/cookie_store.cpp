#include "cookie_store.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "cookie_bounds.h"
#include "cookie_file.h"
#include "cookie_line.h"
#include "set_cookie.h"

namespace qoril::web {

std::string CookieFilePath() {
    std::string base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
        base = data;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        base = std::string(home) + "/.local/share";
    } else {
        return {};
    }
    return base + "/qoril-html2txt/cookies.txt";
}

namespace detail {

namespace {

// libcurl asks a share handle to lock each kind of shared data separately.
// The locks are never destroyed: a worker given up at a time-out may still
// run while the process ends.
std::mutex* const gShareLocks = new std::mutex[CURL_LOCK_DATA_LAST];

void LockShare(CURL*, curl_lock_data data, curl_lock_access, void*) {
    gShareLocks[data].lock();
}

void UnlockShare(CURL*, curl_lock_data data, void*) {
    gShareLocks[data].unlock();
}

// ---------------------------------------------------------------------------
// The engine

void AddLines(CURLSH* share, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    CURL* handle = curl_easy_init();
    if (handle == nullptr) return;
    curl_easy_setopt(handle, CURLOPT_SHARE, share);
    for (const std::string& line : lines)
        curl_easy_setopt(handle, CURLOPT_COOKIELIST, line.c_str());
    curl_easy_cleanup(handle);
}

// The live cookies of the engine, expired ones left out.
std::vector<Cookie> EngineCookies(CURLSH* share) {
    std::vector<Cookie> cookies;
    CURL* handle = curl_easy_init();
    if (handle == nullptr) return cookies;
    curl_easy_setopt(handle, CURLOPT_SHARE, share);
    curl_slist* list = nullptr;
    curl_easy_getinfo(handle, CURLINFO_COOKIELIST, &list);
    const long long now = Now();
    for (const curl_slist* item = list; item != nullptr; item = item->next) {
        auto cookie = ParseCookie(item->data);
        if (cookie && !IsExpired(*cookie, now)) cookies.push_back(std::move(*cookie));
    }
    curl_slist_free_all(list);
    curl_easy_cleanup(handle);
    return cookies;
}

// What the store knows beside the engine, under its own lock: when each
// cookie arrived (the engine keeps no such order), and the persistent
// cookies as they were when this process last read or wrote the file, so a
// save can tell its own changes from those of other processes.
struct StoreState {
    std::mutex lock;
    std::unordered_map<std::string, Cookie> known;  // by key
    std::uint64_t arrivals = 0;
    std::unordered_map<std::string, std::string> baseline;  // key: line
};

StoreState& State() {
    static StoreState* const state = new StoreState;
    return *state;
}

// Brings `known` up to the engine's cookies: new or changed ones arrive now,
// in the engine's order. Returns the live cookies, oldest first.
std::vector<Cookie> Refresh(StoreState& state, CURLSH* share) {
    std::vector<Cookie> live = EngineCookies(share);
    std::unordered_map<std::string, Cookie> known;
    known.reserve(live.size());
    for (Cookie& cookie : live) {
        const auto old = state.known.find(cookie.key);
        if (old != state.known.end() && old->second.line == cookie.line) {
            cookie.arrival = old->second.arrival;
        } else {
            cookie.arrival = ++state.arrivals;
        }
        known[cookie.key] = cookie;
    }
    state.known = std::move(known);
    std::stable_sort(live.begin(), live.end(),
                     [](const Cookie& a, const Cookie& b) { return a.arrival < b.arrival; });
    return live;
}

// Deletes cookies from the engine: each is set again, expired.
void Expire(CURLSH* share, const std::vector<Cookie>& cookies) {
    std::vector<std::string> lines;
    lines.reserve(cookies.size());
    for (const Cookie& cookie : cookies)
        lines.push_back(ExpiredLine(cookie));
    AddLines(share, lines);
}

void LoadCookieFile(CURLSH* share) {
    const std::string path = CookieFilePath();
    if (path.empty()) return;
    const std::optional<std::string> contents = ReadCookieFile(path);
    if (!contents) return;

    // One pass: the file's persistent, unexpired cookies, the newest within
    // the bounds, go to the engine through one handle.
    const long long now = Now();
    std::vector<Cookie> cookies;
    for (Cookie& cookie : ParseCookieFile(*contents)) {
        if (IsPersistent(cookie) && !IsExpired(cookie, now)) cookies.push_back(std::move(cookie));
    }
    cookies = Bound(std::move(cookies));
    std::vector<std::string> lines;
    lines.reserve(cookies.size());
    for (const Cookie& cookie : cookies)
        lines.push_back(cookie.line);
    AddLines(share, lines);

    // What went to the engine is this process's view of the file, in the
    // file's order of arrival. The lines are taken as they stand rather than
    // listed back from the engine, which builds its list in quadratic time;
    // the engine writes a line as this store saved it, so a later save sees
    // the same text for an unchanged cookie.
    StoreState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    for (Cookie& cookie : cookies) {
        cookie.arrival = ++state.arrivals;
        state.baseline[cookie.key] = cookie.line;
        state.known[cookie.key] = std::move(cookie);
    }
}

CURLSH* MakeShare() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    CURLSH* share = curl_share_init();
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, LockShare);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, UnlockShare);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    LoadCookieFile(share);
    return share;
}

// ---------------------------------------------------------------------------
// Committing

// Drops the cookies beyond the bounds from cookies just listed (oldest
// first); returns those kept.
std::vector<Cookie> TrimLocked(StoreState& state, CURLSH* share, std::vector<Cookie> live) {
    if (live.size() <= kMaxCookiesPerSite) return live;  // within every bound
    std::vector<Cookie> dropped;
    live = Bound(std::move(live), &dropped);
    if (dropped.empty()) return live;
    Expire(share, dropped);
    for (const Cookie& cookie : dropped)
        state.known.erase(cookie.key);
    return live;
}

// Merges cookies just listed (oldest first) into the cookie file.
void SaveLocked(StoreState& state, const std::vector<Cookie>& live) {
    const std::string path = CookieFilePath();
    if (path.empty()) return;

    // This process's persistent cookies, oldest first.
    std::vector<Cookie> mine;
    for (const Cookie& cookie : live) {
        if (IsPersistent(cookie)) mine.push_back(cookie);
    }

    const int fd = OpenLockedCookieFile(path);
    if (fd < 0) return;
    // A file too large to read is replaced by this process's view.
    const std::optional<std::string> contents = ReadOpenCookieFile(fd, path);
    std::vector<Cookie> disk = contents ? ParseCookieFile(*contents) : std::vector<Cookie>();

    // The file's cookies, then this process's changes over them: a cookie
    // set or changed here since the last read or save goes to the end (it
    // is the newest); one dropped here (expired, deleted, or pushed out by
    // the bounds) leaves the file unless another process changed it since.
    std::unordered_map<std::string, std::size_t> onDisk;
    for (std::size_t i = 0; i < disk.size(); ++i)
        onDisk[disk[i].key] = i;
    std::vector<bool> drop(disk.size(), false);
    std::unordered_map<std::string, std::string> baseline;
    std::vector<Cookie> changed;
    for (Cookie& cookie : mine) {
        baseline[cookie.key] = cookie.line;
        const auto before = state.baseline.find(cookie.key);
        if (before != state.baseline.end() && before->second == cookie.line) continue;
        if (const auto found = onDisk.find(cookie.key); found != onDisk.end()) {
            drop[found->second] = true;
        }
        changed.push_back(std::move(cookie));
    }
    for (const auto& [key, line] : state.baseline) {
        if (baseline.count(key) != 0) continue;
        const auto found = onDisk.find(key);
        if (found != onDisk.end() && disk[found->second].line == line) drop[found->second] = true;
    }
    const long long now = Now();
    std::vector<Cookie> merged;
    merged.reserve(disk.size() + changed.size());
    for (std::size_t i = 0; i < disk.size(); ++i) {
        if (!drop[i] && IsPersistent(disk[i]) && !IsExpired(disk[i], now)) {
            merged.push_back(std::move(disk[i]));
        }
    }
    for (Cookie& cookie : changed)
        merged.push_back(std::move(cookie));
    ReplaceFile(path, CookieFileText(Bound(std::move(merged))));
    ::close(fd);  // releases the lock, after the rename
    state.baseline = std::move(baseline);
}

}  // namespace

CURLSH* SharedCookies() {
    static CURLSH* const share = MakeShare();
    return share;
}

void StoreSetCookieLines(std::string_view headers, std::string_view host) {
    const std::vector<std::string> lines = SetCookieLines(headers, host, Now());
    if (!lines.empty()) AddLines(SharedCookies(), lines);
}

void CommitCookies() {
    CURLSH* share = SharedCookies();
    StoreState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    // One listing serves both: libcurl builds the list in quadratic time.
    SaveLocked(state, TrimLocked(state, share, Refresh(state, share)));
}

}  // namespace detail
}  // namespace qoril::web
