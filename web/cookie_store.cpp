#include "cookie_store.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libpsl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "http_request.h"
#include "text/ansi_text.h"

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
// Cookie lines

// Fields of a cookie line in the Netscape cookie-file format: domain,
// subdomains flag, path, secure flag, expiry, name, value.
std::vector<std::string_view> CookieFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";

const psl_ctx_t* PublicSuffixes() {
    static const psl_ctx_t* const psl = [] {
        const psl_ctx_t* latest = psl_latest(nullptr);
        return latest != nullptr ? latest : psl_builtin();
    }();
    return psl;
}

bool IsIpAddress(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return true;
    const std::string bare(host);
    unsigned char address[16];
    return ::inet_pton(AF_INET, bare.c_str(), address) == 1 ||
           ::inet_pton(AF_INET6, bare.c_str(), address) == 1;
}

// The site a cookie domain belongs to, for the per-site bound: its
// registrable domain (www.example.co.uk: example.co.uk), else the domain
// itself (an IP address, localhost).
std::string SiteOf(std::string_view domain) {
    if (!domain.empty() && domain[0] == '.') domain.remove_prefix(1);
    const std::string host = text::ToLowerAscii(domain);
    if (host.empty() || IsIpAddress(host) || PublicSuffixes() == nullptr) return host;
    const char* registrable = psl_registrable_domain(PublicSuffixes(), host.c_str());
    return registrable != nullptr ? std::string(registrable) : host;
}

struct Cookie {
    std::string line;
    std::string key;        // domain, subdomains flag, path and name
    std::string site;       // filled by Bound only
    long long expires = 0;  // 0 for a session cookie
    std::uint64_t arrival = 0;
};

std::optional<Cookie> ParseCookie(std::string_view line) {
    const auto fields = CookieFields(line);
    if (fields.size() < 7) return std::nullopt;
    std::string_view domain = fields[0];
    if (domain.substr(0, kHttpOnlyPrefix.size()) == kHttpOnlyPrefix) {
        domain.remove_prefix(kHttpOnlyPrefix.size());
    }
    if (domain.empty()) return std::nullopt;
    Cookie cookie;
    cookie.line = line;
    cookie.key = text::ToLowerAscii(domain);
    for (std::string_view part : {fields[1], fields[2], fields[5]}) {
        cookie.key += '\t';
        cookie.key += part;
    }
    // strtoll saturates; a field that is not a number reads as 0.
    cookie.expires = std::strtoll(std::string(fields[4]).c_str(), nullptr, 10);
    return cookie;
}

bool IsPersistent(const Cookie& cookie) {
    return cookie.expires != 0;
}

bool IsExpired(const Cookie& cookie, long long now) {
    return cookie.expires != 0 && cookie.expires <= now;
}

long long Now() {
    return static_cast<long long>(std::time(nullptr));
}

// Keeps, of `cookies` (oldest first), the newest of each key and the newest
// within the bounds, in their order; the others go to `dropped` when given.
std::vector<Cookie> Bound(std::vector<Cookie> cookies, std::vector<Cookie>* dropped = nullptr) {
    std::unordered_set<std::string> keys;
    std::unordered_map<std::string, std::size_t> perSite;
    std::unordered_map<std::string_view, std::string> siteOfDomain;  // a cache
    std::vector<bool> keep(cookies.size(), false);
    std::size_t total = 0;
    for (std::size_t i = cookies.size(); i-- > 0;) {
        Cookie& cookie = cookies[i];
        if (!keys.insert(cookie.key).second) continue;  // an older duplicate
        if (cookie.site.empty()) {
            const std::string_view domain = CookieFields(cookie.key)[0];
            auto found = siteOfDomain.find(domain);
            if (found == siteOfDomain.end()) {
                found = siteOfDomain.emplace(domain, SiteOf(domain)).first;
            }
            cookie.site = found->second;
        }
        std::size_t& count = perSite[cookie.site];
        if (count >= kMaxCookiesPerSite || total >= kMaxCookies) continue;
        ++count;
        ++total;
        keep[i] = true;
    }
    std::vector<Cookie> kept;
    kept.reserve(total);
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        if (keep[i]) {
            kept.push_back(std::move(cookies[i]));
        } else if (dropped != nullptr) {
            dropped->push_back(std::move(cookies[i]));
        }
    }
    return kept;
}

// Splits `contents` into cookie lines: comments and blank lines are left
// out, except the "#HttpOnly_" lines, which are cookies.
std::vector<Cookie> ParseCookieFile(std::string_view contents) {
    std::vector<Cookie> cookies;
    std::size_t start = 0;
    while (start < contents.size()) {
        std::size_t end = contents.find('\n', start);
        if (end == std::string_view::npos) end = contents.size();
        std::string_view line = contents.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        if (line[0] == '#' && line.substr(0, kHttpOnlyPrefix.size()) != kHttpOnlyPrefix) continue;
        if (auto cookie = ParseCookie(line)) cookies.push_back(std::move(*cookie));
    }
    return cookies;
}

// ---------------------------------------------------------------------------
// The cookie file

void Warn(const std::string& path, const char* what) {
    std::fprintf(stderr, "qoril: cookie file %s ignored: %s\n", path.c_str(), what);
}

// Reads an open cookie file whole, when it is a regular file of at most
// kMaxCookieFileBytes; otherwise warns and returns nothing.
std::optional<std::string> ReadCookieFile(int fd, const std::string& path) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    if (!S_ISREG(info.st_mode)) {
        Warn(path, "not a regular file");
        return std::nullopt;
    }
    if (static_cast<std::size_t>(info.st_size) > kMaxCookieFileBytes) {
        Warn(path, "larger than its limit");
        return std::nullopt;
    }
    // Room for the size the file has, and one byte more to see it grow; it
    // may grow up to one byte beyond the limit, which shows it too large.
    std::string contents(static_cast<std::size_t>(info.st_size) + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        if (got == contents.size()) {
            if (contents.size() > kMaxCookieFileBytes) break;
            contents.resize(std::min(contents.size() * 2, kMaxCookieFileBytes + 1));
        }
        const ssize_t n =
            ::pread(fd, contents.data() + got, contents.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > kMaxCookieFileBytes) {
        Warn(path, "larger than its limit");
        return std::nullopt;
    }
    contents.resize(got);
    return contents;
}

// The cookie file, opened (created if missing) and locked exclusively. The
// lock is taken on the file itself; as a save renames a new file into
// place, a lock won on a file that is no longer the one at `path` is given
// up and taken again on the new one. -1 when the file cannot be used.
int OpenLockedCookieFile(const std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0600);
        if (fd < 0) return -1;
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            Warn(path, "not a regular file");
            ::close(fd);
            return -1;
        }
        // Another process holds the lock only while it writes; one that
        // holds it for longer is not waited for past a few seconds, so a
        // request never hangs on it.
        int locked = -1;
        for (int wait = 0; wait < 500; ++wait) {
            locked = ::flock(fd, LOCK_EX | LOCK_NB);
            if (locked == 0 || (errno != EWOULDBLOCK && errno != EINTR)) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (locked != 0) {
            ::close(fd);
            return -1;
        }
        struct stat current {};
        if (::stat(path.c_str(), &current) == 0 && current.st_dev == opened.st_dev &&
            current.st_ino == opened.st_ino) {
            return fd;
        }
        ::close(fd);
    }
    return -1;
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Writes `contents` to a new file of a unique name beside `path` and renames
// it over `path`, so a reader never sees half a file; created 0600, as
// cookies may be credentials.
void ReplaceFile(const std::string& path, std::string_view contents) {
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return;
    ::fchmod(fd, 0600);
    const bool ok = WriteAll(fd, contents) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) ::unlink(temporary.c_str());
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
    for (const Cookie& cookie : cookies) {
        auto fields = CookieFields(cookie.line);
        std::string line;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i > 0) line += '\t';
            line += i == 4 ? std::string_view("1") : fields[i];
        }
        lines.push_back(std::move(line));
    }
    AddLines(share, lines);
}

void LoadCookieFile(CURLSH* share) {
    const std::string path = CookieFilePath();
    if (path.empty()) return;
    // Non-blocking, so that a FIFO in its place cannot stall the open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    const std::optional<std::string> contents = ReadCookieFile(fd, path);
    ::close(fd);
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
// Set-Cookie lines

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// True when `domain` (without a leading dot) is `host` or a parent of it.
bool DomainCovers(std::string_view domain, std::string_view host) {
    if (text::EqualsIgnoreAsciiCase(domain, host)) return true;
    return host.size() > domain.size() && host[host.size() - domain.size() - 1] == '.' &&
           text::EqualsIgnoreAsciiCase(host.substr(host.size() - domain.size()), domain);
}

// The expiry of a Max-Age of `seconds` from `now`, saturated at the largest
// time rather than wrapping around.
long long ExpiryAfter(long long now, long long seconds) {
    if (seconds <= 0) return 1;  // zero or less deletes the cookie: expired now
    return seconds > LLONG_MAX - now ? LLONG_MAX : now + seconds;
}

// The cookie-file line of one Set-Cookie line, or nothing when the cookie
// cannot be stored for `host`.
std::optional<std::string> CookieLineFor(std::string_view host, std::string_view name,
                                         std::string_view data, long long now) {
    // The value runs to the first ";"; the attributes follow.
    const std::size_t semicolon = data.find(';');
    const std::string_view value = data.substr(0, semicolon);
    std::string path = "/";
    std::string domain = text::ToLowerAscii(host);
    bool subdomains = false;
    bool secure = false;
    long long expires = 0;  // a session cookie
    bool maxAgeSeen = false;
    std::string_view rest =
        semicolon == std::string_view::npos ? std::string_view() : data.substr(semicolon + 1);
    while (!rest.empty()) {
        const std::size_t next = rest.find(';');
        const std::string_view attribute = Trim(rest.substr(0, next));
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
        const std::size_t eq = attribute.find('=');
        const std::string_view key = Trim(attribute.substr(0, eq));
        const std::string_view argument =
            eq == std::string_view::npos ? std::string_view() : Trim(attribute.substr(eq + 1));
        if (text::EqualsIgnoreAsciiCase(key, "path") && !argument.empty() && argument[0] == '/') {
            path = argument;
        } else if (text::EqualsIgnoreAsciiCase(key, "domain") && !argument.empty()) {
            std::string_view wanted = argument;
            if (wanted[0] == '.') wanted.remove_prefix(1);
            const std::string lowered = text::ToLowerAscii(wanted);
            if (lowered == domain) {
                // A public suffix may still set a cookie for itself alone.
                const psl_ctx_t* psl = PublicSuffixes();
                subdomains = !IsIpAddress(domain) && psl != nullptr &&
                             !psl_is_public_suffix2(psl, lowered.c_str(), PSL_TYPE_ANY);
                continue;
            }
            // An IP address covers nothing but itself; a public suffix
            // (github.io, co.uk) is nobody's to set cookies for.
            const psl_ctx_t* psl = PublicSuffixes();
            if (IsIpAddress(domain) || !DomainCovers(lowered, domain) || psl == nullptr ||
                !psl_is_cookie_domain_acceptable(psl, domain.c_str(), lowered.c_str())) {
                return std::nullopt;
            }
            domain = lowered;
            subdomains = true;
        } else if (text::EqualsIgnoreAsciiCase(key, "secure")) {
            secure = true;
        } else if (text::EqualsIgnoreAsciiCase(key, "max-age") && !argument.empty()) {
            maxAgeSeen = true;
            // strtoll saturates at the ends of its range.
            expires = ExpiryAfter(now, std::strtoll(std::string(argument).c_str(), nullptr, 10));
        } else if (text::EqualsIgnoreAsciiCase(key, "expires") && !maxAgeSeen) {
            const time_t when = curl_getdate(std::string(argument).c_str(), nullptr);
            if (when > 0) expires = when;
        }
    }
    // Tabs or line breaks would break the line format; such a cookie cannot
    // be stored.
    for (std::string_view part : {name, value, std::string_view(path)}) {
        if (part.find_first_of("\t\r\n") != std::string_view::npos) return std::nullopt;
    }
    if (domain.empty() || domain.find_first_of("\t\r\n") != std::string::npos) return std::nullopt;
    std::string line = (subdomains ? "." : "") + domain;
    line += subdomains ? "\tTRUE\t" : "\tFALSE\t";
    line += path;
    line += secure ? "\tTRUE\t" : "\tFALSE\t";
    line += std::to_string(expires);
    line += '\t';
    line += name;
    line += '\t';
    line += value;
    return line;
}

}  // namespace

CURLSH* SharedCookies() {
    static CURLSH* const share = MakeShare();
    return share;
}

void StoreCookie(std::string_view host, std::string_view name, std::string_view data) {
    if (auto line = CookieLineFor(host, name, data, Now())) AddLines(SharedCookies(), {*line});
}

void StoreSetCookieLines(std::string_view headers, std::string_view host) {
    if (text::FindIgnoreCase(headers, "Set-Cookie: ") == text::npos) return;
    std::vector<std::string_view> setCookies;
    std::size_t start = 0;
    while (start < headers.size()) {
        std::size_t end = headers.find('\n', start);
        if (end == std::string_view::npos) end = headers.size();
        std::string_view line = headers.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        start = end + 1;
        if (text::FindIgnoreCase(line, "Set-Cookie: ") == text::npos || line.size() < 12) continue;
        setCookies.push_back(line.substr(12));
    }
    const std::size_t first =
        setCookies.size() > kMaxCookiesPerSite ? setCookies.size() - kMaxCookiesPerSite : 0;
    const long long now = Now();
    std::vector<std::string> lines;
    for (std::size_t i = first; i < setCookies.size(); ++i) {
        const std::string_view rest = setCookies[i];
        const std::size_t eq = rest.find('=');
        const auto line = eq == std::string_view::npos
                              ? CookieLineFor(host, {}, rest, now)
                              : CookieLineFor(host, rest.substr(0, eq), rest.substr(eq + 1), now);
        if (line) lines.push_back(*line);
    }
    AddLines(SharedCookies(), lines);
}

namespace {

// TrimCookies on cookies just listed (oldest first); returns those kept.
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

// SaveCookies on cookies just listed (oldest first).
void SaveLocked(StoreState& state, const std::vector<Cookie>& live);

}  // namespace

void TrimCookies() {
    CURLSH* share = SharedCookies();
    StoreState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    TrimLocked(state, share, Refresh(state, share));
}

void SaveCookies() {
    CURLSH* share = SharedCookies();
    StoreState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    SaveLocked(state, Refresh(state, share));
}

void CommitCookies() {
    CURLSH* share = SharedCookies();
    StoreState& state = State();
    std::lock_guard<std::mutex> lock(state.lock);
    // One listing serves both: libcurl builds the list in quadratic time.
    SaveLocked(state, TrimLocked(state, share, Refresh(state, share)));
}

namespace {

void SaveLocked(StoreState& state, const std::vector<Cookie>& live) {
    const std::string path = CookieFilePath();
    if (path.empty()) return;

    // This process's persistent cookies, oldest first.
    std::vector<Cookie> mine;
    for (const Cookie& cookie : live) {
        if (IsPersistent(cookie)) mine.push_back(cookie);
    }

    const std::string folder = path.substr(0, path.rfind('/'));
    const std::string parent = folder.substr(0, folder.rfind('/'));
    ::mkdir(parent.c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    const int fd = OpenLockedCookieFile(path);
    if (fd < 0) return;
    // A file too large to read is replaced by this process's view.
    const std::optional<std::string> contents = ReadCookieFile(fd, path);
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
    merged = Bound(std::move(merged));

    std::string text = "# Netscape HTTP Cookie File\n";
    for (const Cookie& cookie : merged) {
        text += cookie.line;
        text += '\n';
    }
    ReplaceFile(path, text);
    ::close(fd);  // releases the lock, after the rename
    state.baseline = std::move(baseline);
}

}  // namespace

}  // namespace detail
}  // namespace qoril::web
