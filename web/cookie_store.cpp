#include "cookie_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <string>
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

std::mutex& SaveLock() {
    static std::mutex* const lock = new std::mutex;
    return *lock;
}

// Fields of a cookie line in the Netscape cookie-file format.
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

// True for a cookie line with an expiry: a session cookie has 0 there.
bool IsPersistent(std::string_view line) {
    const auto fields = CookieFields(line);
    return fields.size() >= 7 && fields[4] != "0" && !fields[4].empty();
}

void AddLine(CURL* handle, const std::string& line) {
    curl_easy_setopt(handle, CURLOPT_COOKIELIST, line.c_str());
}

void LoadCookieFile(CURLSH* share) {
    const std::string path = CookieFilePath();
    if (path.empty()) return;
    std::ifstream file(path, std::ios::binary);
    if (!file) return;
    CURL* handle = curl_easy_init();
    if (handle == nullptr) return;
    curl_easy_setopt(handle, CURLOPT_SHARE, share);
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const bool httpOnly = line.rfind("#HttpOnly_", 0) == 0;
        if (line.empty() || (line[0] == '#' && !httpOnly)) continue;
        if (IsPersistent(line)) AddLine(handle, line);
    }
    curl_easy_cleanup(handle);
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

}  // namespace

CURLSH* SharedCookies() {
    static CURLSH* const share = MakeShare();
    return share;
}

void StoreCookie(std::string_view host, std::string_view name, std::string_view data) {
    // The value runs to the first ";"; the attributes follow.
    const std::size_t semicolon = data.find(';');
    const std::string_view value = data.substr(0, semicolon);
    std::string path = "/";
    std::string domain(host);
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
            if (!DomainCovers(wanted, host)) return;
            domain = wanted;
            subdomains = true;
        } else if (text::EqualsIgnoreAsciiCase(key, "secure")) {
            secure = true;
        } else if (text::EqualsIgnoreAsciiCase(key, "max-age") && !argument.empty()) {
            maxAgeSeen = true;
            const long long seconds = std::atoll(std::string(argument).c_str());
            // A max-age of zero or less deletes the cookie: expire it now.
            expires = seconds <= 0 ? 1 : static_cast<long long>(std::time(nullptr)) + seconds;
        } else if (text::EqualsIgnoreAsciiCase(key, "expires") && !maxAgeSeen) {
            const time_t when = curl_getdate(std::string(argument).c_str(), nullptr);
            if (when > 0) expires = when;
        }
    }
    // Tabs or line breaks would break the line format; such a cookie cannot
    // be stored.
    for (std::string_view part : {name, value, std::string_view(path)}) {
        if (part.find_first_of("\t\r\n") != std::string_view::npos) return;
    }
    std::string line = (subdomains ? "." : "") + domain;
    line += subdomains ? "\tTRUE\t" : "\tFALSE\t";
    line += path;
    line += secure ? "\tTRUE\t" : "\tFALSE\t";
    line += std::to_string(expires);
    line += '\t';
    line += name;
    line += '\t';
    line += value;
    CURL* handle = curl_easy_init();
    if (handle == nullptr) return;
    curl_easy_setopt(handle, CURLOPT_SHARE, SharedCookies());
    AddLine(handle, line);
    curl_easy_cleanup(handle);
}

void SaveCookies() {
    const std::string path = CookieFilePath();
    if (path.empty()) return;
    CURL* handle = curl_easy_init();
    if (handle == nullptr) return;
    curl_easy_setopt(handle, CURLOPT_SHARE, SharedCookies());
    curl_slist* cookies = nullptr;
    curl_easy_getinfo(handle, CURLINFO_COOKIELIST, &cookies);
    std::string contents = "# Netscape HTTP Cookie File\n";
    for (const curl_slist* item = cookies; item != nullptr; item = item->next) {
        if (IsPersistent(item->data)) {
            contents += item->data;
            contents += '\n';
        }
    }
    curl_slist_free_all(cookies);
    curl_easy_cleanup(handle);

    std::lock_guard<std::mutex> lock(SaveLock());
    const std::string folder = path.substr(0, path.rfind('/'));
    const std::string parent = folder.substr(0, folder.rfind('/'));
    ::mkdir(parent.c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    // Written beside the file and renamed over it, so a reader never sees
    // half a file; created 0600, as cookies may be credentials.
    const std::string temporary = path + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ::fchmod(fd, 0600);
    std::size_t written = 0;
    while (written < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
    }
    const bool ok = written == contents.size() && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || std::rename(temporary.c_str(), path.c_str()) != 0) ::unlink(temporary.c_str());
}

}  // namespace detail
}  // namespace qoril::web
