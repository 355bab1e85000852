// The cookie store against real servers on 127.0.0.1 and real cookie files:
// cookies stay with the site that set them, the store and its file stay
// bounded, parallel processes keep each other's cookies, and the file is
// read only when it is a small regular file.
//
// Host names other than 127.0.0.1 and localhost reach the test server as a
// proxy: it sees the absolute address and answers for any host.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "support/raw_server.h"
#include "support/test_home.h"
#include "web/cookie_bounds.h"
#include "web/cookie_file.h"
#include "web/cookie_store.h"
#include "web/http_request.h"

// The process environment, copied into each spawned client's environment with XDG_DATA_HOME
// replaced.
extern char** environ;

namespace qoril::web {
namespace {

using qoril::testing::CookieHome;
using qoril::testing::HttpReply;
using qoril::testing::RawReply;
using qoril::testing::RawRequest;
using qoril::testing::RawServer;

// The requests of this process keep their cookies in a home of their own.
const qoril::testing::TestHome kHome;

// Every request of these tests blocks while it waits.
HttpRequestOptions Blocking() {
    // A function-local static, so the one wait is made once and lasts for the whole run, past
    // every options value built from it.
    static qoril::wait::BlockingWait wait;
    return HttpRequestOptions{wait};
}

// Joins texts (a chain of "a" + std::to_string(i) trips a false warning of
// GCC 12).
std::string Cat(std::initializer_list<std::string_view> parts) {
    // Appends the parts in order; an empty list gives an empty string.
    std::string joined;
    for (std::string_view part : parts)
        joined += part;
    return joined;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // Reads the whole file as bytes. A file that cannot be opened yields no characters, so the
    // result is then an empty string.
    return std::string((std::istreambuf_iterator<char>(file)), {});
}

// The cookie lines of a cookie file's text, split into their fields.
std::vector<std::vector<std::string>> CookieLines(const std::string& contents) {
    // Each element is one cookie line, split into its tab-separated fields.
    std::vector<std::vector<std::string>> lines;
    std::size_t start = 0;
    while (start < contents.size()) {
        std::size_t end = contents.find('\n', start);
        // A last line without a closing newline still counts.
        if (end == std::string::npos) end = contents.size();
        const std::string line = contents.substr(start, end - start);
        start = end + 1;
        // Skips empty lines and comments. A line starting with "#HttpOnly_" is a cookie line in
        // the Netscape format, so it is kept, and its first field keeps that prefix.
        if (line.empty() || (line[0] == '#' && line.rfind("#HttpOnly_", 0) != 0)) continue;
        std::vector<std::string> fields;
        std::size_t from = 0;
        // n tabs give n + 1 fields. A cookie line has seven: domain, subdomain flag, path, secure
        // flag, expiry, name and value. The tests read field 0 (domain), 4 (expiry) and 5 (name).
        for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
            fields.push_back(line.substr(from, tab - from));
        fields.push_back(line.substr(from));
        lines.push_back(fields);
    }
    return lines;
}

// Names of the cookies in a Cookie header's value.
std::set<std::string> CookieNames(const std::string& header) {
    std::set<std::string> names;
    std::size_t start = 0;
    // Splits on ';' and drops leading spaces. A pair without '=' counts whole as a name, an empty
    // header gives an empty set, and repeated names collapse into one.
    while (start < header.size()) {
        std::size_t end = header.find(';', start);
        if (end == std::string::npos) end = header.size();
        std::string pair = header.substr(start, end - start);
        while (!pair.empty() && pair[0] == ' ')
            pair.erase(0, 1);
        if (!pair.empty()) names.insert(pair.substr(0, pair.find('=')));
        start = end + 1;
    }
    return names;
}

// "http://host/path" as a proxy sees it: host and path.
std::pair<std::string, std::string> HostAndPath(const std::string& target) {
    const std::size_t start = target.find("://") + 3;
    const std::size_t slash = target.find('/', start);
    return {target.substr(start, slash - start), target.substr(slash)};
}

// A proxy that answers /show with the Cookie header it got, and /set with
// the given Set-Cookie lines per host and path.
RawServer::Handler CookieProxy(
    std::function<std::vector<std::string>(const std::string& host, const std::string& path)>
        setCookies) {
    // The callback is captured by value, so the handler keeps its own copy. Only the exact path
    // "/show" echoes the Cookie header; every other path gets the Set-Cookie lines and the body
    // "set".
    return [setCookies](const RawRequest& request) {
        const auto [host, path] = HostAndPath(request.Target());
        if (path == "/show") return RawReply{HttpReply(200, {}, request.Header("Cookie"))};
        return RawReply{HttpReply(200, setCookies(host, path), "set")};
    };
}

// --- In this process ---------------------------------------------------------

TEST(CookieStoreTest, ARedirectsCookiesStayWithTheHostThatSetThem) {
    RawServer server([](const RawRequest& request) {
        const std::string port = request.Header("Host").substr(request.Header("Host").find(':'));
        if (request.Target() == "/start") {
            return RawReply{HttpReply(
                302,
                {"Location: http://localhost" + port + "/land", "Set-Cookie: hop=1; Max-Age=3600"},
                "")};
        }
        if (request.Target() == "/land") {
            return RawReply{HttpReply(200, {"Set-Cookie: sess=secret; Max-Age=3600"}, "landed")};
        }
        return RawReply{HttpReply(200, {}, request.Header("Cookie"))};
    });
    const std::string port = std::to_string(server.Port());
    // The body "landed" shows the redirect was followed to the final response.
    EXPECT_EQ(HttpRequest("http://127.0.0.1:" + port + "/start", Blocking()), "landed");
    EXPECT_EQ(CookieNames(HttpRequest("http://127.0.0.1:" + port + "/show", Blocking())),
              (std::set<std::string>{"hop"}));
    EXPECT_EQ(CookieNames(HttpRequest("http://localhost:" + port + "/show", Blocking())),
              (std::set<std::string>{"sess"}));
    // The saved file must agree, with each cookie's domain field being the host that set it.
    for (const auto& line : CookieLines(ReadFile(CookieFilePath()))) {
        ASSERT_EQ(line.size(), 7u);
        if (line[5] == "sess") {
            EXPECT_EQ(line[0], "localhost");
        }
        if (line[5] == "hop") {
            EXPECT_EQ(line[0], "127.0.0.1");
        }
    }
}

// The cookies offered per host: a public suffix as Domain, written plain or with a leading dot and
// mixed case; a registrable domain under a two-label suffix; and a bare suffix of an IP address.
TEST(CookieStoreTest, NoCookieForAPublicSuffixOrAnotherAddress) {
    RawServer proxy(CookieProxy([](const std::string& host, const std::string&) {
        if (host == "attacker.github.io") {
            return std::vector<std::string>{
                "Set-Cookie: planted=1; Domain=github.io; Max-Age=3600",
                "Set-Cookie: dotted=1; Domain=.GitHub.io; Max-Age=3600",
                "Set-Cookie: own=1; Domain=attacker.github.io; Max-Age=3600",
            };
        }
        if (host == "shop.example.co.uk") {
            return std::vector<std::string>{
                "Set-Cookie: wide=1; Domain=co.uk; Max-Age=3600",
                "Set-Cookie: site=1; Domain=example.co.uk; Max-Age=3600",
            };
        }
        // An IP address covers no other address.
        return std::vector<std::string>{"Set-Cookie: net=1; Domain=0.0.1; Max-Age=3600",
                                        "Set-Cookie: ip=1; Domain=10.0.0.1; Max-Age=3600"};
    }));
    HttpRequestOptions options = Blocking();
    options.proxy = "127.0.0.1:" + std::to_string(proxy.Port());
    for (const char* url : {"http://attacker.github.io/set", "http://shop.example.co.uk/set",
                            "http://10.0.0.1/set"}) {
        EXPECT_EQ(HttpRequest(url, options), "set") << url;
    }
    struct Case {
        const char* url;
        std::set<std::string> sent;
    };
    // Only "own" and "site" may spread to subdomains. "ip" reaches only the exact address, and
    // nothing set for one host reaches a sibling or the suffix itself.
    const Case cases[] = {
        {"http://victim.github.io/show", {}},
        {"http://attacker.github.io/show", {"own"}},
        {"http://sub.attacker.github.io/show", {"own"}},
        {"http://github.io/show", {}},
        {"http://other.co.uk/show", {}},
        {"http://www.example.co.uk/show", {"site"}},
        {"http://10.0.0.1/show", {"ip"}},
        {"http://10.0.0.2/show", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CookieNames(HttpRequest(c.url, options)), c.sent) << c.url;
    }
    // The rejected cookies must not be saved either.
    for (const auto& line : CookieLines(ReadFile(CookieFilePath()))) {
        EXPECT_NE(line[5], "planted");
        EXPECT_NE(line[5], "dotted");
        EXPECT_NE(line[5], "wide");
        EXPECT_NE(line[5], "net");
    }
}

// libcurl keeps a cookie without a Path attribute to the folder of the
// address that set it. The store widens the cookies of the final response
// to its whole host; those of a redirect keep libcurl's folder.
TEST(CookieStoreTest, AFinalResponsesCookieWithoutPathCoversItsWholeHost) {
    // The cookie's name is the first path segment. "/dir/set" gives "dir" and "/land/here" gives
    // "land". The redirect from "/hop/start" sets "hop".
    RawServer proxy([](const RawRequest& request) {
        const auto [host, path] = HostAndPath(request.Target());
        if (path.ends_with("/show")) return RawReply{HttpReply(200, {}, request.Header("Cookie"))};
        if (path == "/hop/start") {
            return RawReply{
                HttpReply(302, {"Location: /land/here", "Set-Cookie: hop=1; Max-Age=3600"}, "")};
        }
        const std::string name = path.substr(1, path.find('/', 1) - 1);
        return RawReply{HttpReply(200, {"Set-Cookie: " + name + "=1; Max-Age=3600"}, "set")};
    });
    HttpRequestOptions options = Blocking();
    options.proxy = "127.0.0.1:" + std::to_string(proxy.Port());
    EXPECT_EQ(HttpRequest("http://folder.test/dir/set", options), "set");
    EXPECT_EQ(HttpRequest("http://hops.test/hop/start", options), "set");
    struct Case {
        const char* url;
        std::set<std::string> sent;
    };
    // "dir" and "land" reach the host root because they came with final responses. "hop" came with
    // a redirect, so it keeps the folder "/hop" and is sent only below it.
    const Case cases[] = {
        {"http://folder.test/show", {"dir"}},     {"http://folder.test/dir/show", {"dir"}},
        {"http://hops.test/show", {"land"}},      {"http://hops.test/hop/show", {"hop", "land"}},
        {"http://hops.test/land/show", {"land"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CookieNames(HttpRequest(c.url, options)), c.sent) << c.url;
    }
}

TEST(CookieStoreTest, AHugeMaxAgeSaturates) {
    // The largest signed 64-bit Max-Age, one far beyond it, and the smallest. The first two must
    // both end at the largest expiry, and the last must count as already expired, so it is neither
    // sent nor saved.
    RawServer proxy(CookieProxy([](const std::string&, const std::string&) {
        return std::vector<std::string>{
            "Set-Cookie: biggest=1; Max-Age=9223372036854775807",
            "Set-Cookie: beyond=1; Max-Age=99999999999999999999999",
            "Set-Cookie: gone=1; Max-Age=-9223372036854775808",
        };
    }));
    HttpRequestOptions options = Blocking();
    options.proxy = "127.0.0.1:" + std::to_string(proxy.Port());
    EXPECT_EQ(HttpRequest("http://forever.test/set", options), "set");
    EXPECT_EQ(CookieNames(HttpRequest("http://forever.test/show", options)),
              (std::set<std::string>{"biggest", "beyond"}));
    std::map<std::string, std::string> expiry;
    for (const auto& line : CookieLines(ReadFile(CookieFilePath()))) {
        // Field 4 is the expiry, kept as text so the saturated value is compared exactly.
        if (line[0] == "forever.test") expiry[line[5]] = line[4];
    }
    EXPECT_EQ(expiry, (std::map<std::string, std::string>{{"biggest", "9223372036854775807"},
                                                          {"beyond", "9223372036854775807"}}));
}

TEST(CookieStoreTest, ASiteKeepsItsNewestCookiesWithinItsBound) {
    constexpr int kOffered = 400;
    // The same 400 lines for every request, named f0 to f399 in order, so f399 is the newest.
    RawServer proxy(CookieProxy([](const std::string&, const std::string&) {
        std::vector<std::string> lines;
        for (int i = 0; i < kOffered; ++i)
            lines.push_back("Set-Cookie: f" + std::to_string(i) + "=1; Max-Age=3600");
        return lines;
    }));
    HttpRequestOptions options = Blocking();
    options.proxy = "127.0.0.1:" + std::to_string(proxy.Port());
    EXPECT_EQ(HttpRequest("http://a.flood.test/set", options), "set");
    const std::set<std::string> sent =
        CookieNames(HttpRequest("http://a.flood.test/show", options));
    EXPECT_EQ(sent.size(), kMaxCookiesPerSite);
    // The newest cookie survived the trim, so the older ones were the ones dropped.
    EXPECT_EQ(sent.count("f" + std::to_string(kOffered - 1)), 1u);
    // A second host of the same site shares its bound.
    EXPECT_EQ(HttpRequest("http://b.flood.test/set", options), "set");
    std::size_t inFile = 0;
    for (const auto& line : CookieLines(ReadFile(CookieFilePath())))
        inFile += line[0].find("flood.test") != std::string::npos;
    EXPECT_EQ(inFile, kMaxCookiesPerSite);
}

// --- In processes of their own --------------------------------------------

struct Client {
    // -1 marks a client that could not be spawned; Finish then returns false.
    pid_t pid = -1;
    std::string out, err;  // file paths
};

// `dataHome`: the XDG_DATA_HOME the client gets, the home's folder when
// empty.
Client StartClient(const CookieHome& home, const std::vector<std::string>& args,
                   const std::string& dataHome = {}) {
    // Counts across calls, so every client gets its own out and err files in the home folder.
    static int count = 0;
    Client client;
    client.out = home.Folder() + "/out" + std::to_string(++count);
    client.err = home.Folder() + "/err" + std::to_string(count);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout and stderr go to these files, created with mode 0600 and read back after
    // it ends.
    posix_spawn_file_actions_addopen(&actions, 1, client.out.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, client.err.c_str(), O_WRONLY | O_CREAT, 0600);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        // Drops any inherited XDG_DATA_HOME, so the child sees exactly the one set below.
        if (std::string(*e).rfind("XDG_DATA_HOME=", 0) != 0) env.push_back(*e);
    }
    env.push_back("XDG_DATA_HOME=" + (dataHome.empty() ? home.Folder() : dataHome));
    std::vector<char*> envp;
    // The pointers point into the strings of env. Both vectors live until posix_spawn returns.
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // argv[0] is both the program path posix_spawn runs and the child's first argument.
    std::vector<std::string> argStrings = {QORIL_WEB_CLIENT};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // On failure the pid is set to -1, so Finish reports false at once.
    if (posix_spawn(&client.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        client.pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return client;
}

// Waits for the client, at most `limit`; false when it had to be killed.
bool Finish(const Client& client, std::chrono::seconds limit = std::chrono::seconds(60)) {
    // Polls every 20 ms. waitpid with WNOHANG returns 0 while the child still runs.
    if (client.pid < 0) return false;
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(client.pid, &status, WNOHANG) == 0) {
        // Past the deadline, the child is killed and then reaped with a blocking waitpid, so no
        // zombie is left behind.
        if (std::chrono::steady_clock::now() > end) {
            ::kill(client.pid, SIGKILL);
            ::waitpid(client.pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The exit status is not looked at; only ending in time counts.
    return true;
}

// The header line of a Netscape-format cookie file.
const std::string kCookieFileHead = "# Netscape HTTP Cookie File\n";

std::string Line(const std::string& domain, const std::string& name,
                 const std::string& expiry = "4102444800") {
    // Builds the seven tab-separated fields: host-only, path "/", not secure, with the given
    // expiry in seconds since the epoch.
    return domain + "\tFALSE\t/\tFALSE\t" + expiry + "\t" + name + "\t1\n";
}

TEST(CookieFileTest, OnlyASmallRegularFileIsRead) {
    RawServer server([](const RawRequest& request) {
        return RawReply{HttpReply(200, {}, request.Header("Cookie"))};
    });
    struct Case {
        const char* name;
        std::function<void(const CookieHome&)> make;
        const char* sent;     // the Cookie header sent
        const char* warning;  // in the client's error output; null: none
    };
    const Case cases[] = {
        {"regular file",
         [](const CookieHome& home) {
             // "old" carries expiry 1000, long past, so only "kept" may be sent.
             home.Write(kCookieFileHead + Line("127.0.0.1", "kept") +
                        Line("127.0.0.1", "old", "1000"));
         },
         "kept=1", nullptr},
        {"FIFO", [](const CookieHome& home) { ASSERT_EQ(::mkfifo(home.File().c_str(), 0600), 0); },
         "", "not a regular file"},
        {"link to /dev/zero",
         [](const CookieHome& home) { std::filesystem::create_symlink("/dev/zero", home.File()); },
         "", "not a regular file"},
        {"folder", [](const CookieHome& home) { std::filesystem::create_directory(home.File()); },
         "", "not a regular file"},
        {"too large",
         [](const CookieHome& home) {
             // The padding alone is kMaxCookieFileBytes, so the file is over its limit and none of
             // it is used, not even "kept".
             home.Write(kCookieFileHead + Line("127.0.0.1", "kept") +
                        std::string(kMaxCookieFileBytes, '#'));
         },
         "", "larger than its limit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CookieHome home;
        c.make(home);
        const Client client = StartClient(home, {server.Url("/show")});
        // The 30 s limit catches a client stuck on the FIFO.
        ASSERT_TRUE(Finish(client, std::chrono::seconds(30))) << "the client hung";
        // The client prints each response's body followed by a newline.
        EXPECT_EQ(ReadFile(client.out), std::string(c.sent) + "\n");
        const std::string err = ReadFile(client.err);
        if (c.warning == nullptr) {
            EXPECT_EQ(err, "");
        } else {
            EXPECT_NE(err.find(c.warning), std::string::npos) << err;
        }
    }
}

TEST(CookieFileTest, AFloodedFileIsBoundedWhenReadAndWhenSaved) {
    // 42,000 cookies of seven sites, oldest first.
    CookieHome home;
    std::string contents = kCookieFileHead;
    // 6000 rounds of seven sites give 42,000 lines. Within each site, c0 is the oldest and c5999
    // the newest.
    for (int i = 0; i < 6000; ++i) {
        for (int site = 0; site < 7; ++site)
            contents +=
                Line(Cat({"s", std::to_string(site), ".test"}), Cat({"c", std::to_string(i)}));
    }
    home.Write(contents);
    RawServer proxy(CookieProxy([](const std::string&, const std::string&) {
        return std::vector<std::string>{"Set-Cookie: fresh=1; Max-Age=3600"};
    }));
    // First it shows what s3.test is sent, then it sets "fresh" on other.test, so the file gets
    // saved.
    const Client client = StartClient(home, {"--proxy", "127.0.0.1:" + std::to_string(proxy.Port()),
                                             "http://s3.test/show", "http://other.test/set"});
    ASSERT_TRUE(Finish(client));
    std::string sent = ReadFile(client.out);
    // Keeps only the first response's line, the Cookie header for s3.test.
    sent = sent.substr(0, sent.find('\n'));
    const std::set<std::string> names = CookieNames(sent);
    EXPECT_EQ(names.size(), kMaxCookiesPerSite);
    EXPECT_EQ(names.count("c5999"), 1u);
    // The newest kMaxCookiesPerSite are exactly c(6000 − bound) to c5999. With a bound of 50,
    // c5950 is sent and c5949 is not.
    EXPECT_EQ(names.count("c" + std::to_string(6000 - kMaxCookiesPerSite)), 1u);
    EXPECT_EQ(names.count("c" + std::to_string(6000 - kMaxCookiesPerSite - 1)), 0u);

    std::map<std::string, int> perSite;
    for (const auto& line : CookieLines(ReadFile(home.File())))
        ++perSite[line[0]];
    // Seven flooded sites plus other.test. Each flooded site is cut to its bound on saving, and
    // other.test holds only "fresh".
    EXPECT_EQ(perSite.size(), 8u);
    for (const auto& [site, count] : perSite) {
        EXPECT_EQ(count, site == "other.test" ? 1 : static_cast<int>(kMaxCookiesPerSite)) << site;
    }
}

TEST(CookieFileTest, TheStoreAsAWholeIsBounded) {
    // Sites of a full bound each, one more than the store keeps.
    CookieHome home;
    RawServer proxy(CookieProxy([](const std::string& host, const std::string&) {
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < kMaxCookiesPerSite; ++i)
            lines.push_back("Set-Cookie: " + host.substr(0, host.find('.')) + "_" +
                            std::to_string(i) + "=1; Max-Age=3600");
        return lines;
    }));
    std::vector<std::string> args = {"--proxy", "127.0.0.1:" + std::to_string(proxy.Port())};
    // One site more than the store can hold at full bound. With bounds of 3000 and 50, there would
    // be 61 sites, t0 to t60.
    constexpr int kSites = static_cast<int>(kMaxCookies / kMaxCookiesPerSite) + 1;
    // The sites are set in order within one client, so t0's cookies are the oldest.
    for (int site = 0; site < kSites; ++site)
        args.push_back("http://t" + std::to_string(site) + ".test/set");
    ASSERT_TRUE(Finish(StartClient(home, args)));
    std::map<std::string, std::size_t> perSite;
    std::size_t total = 0;
    for (const auto& line : CookieLines(ReadFile(home.File()))) {
        ++perSite[line[0]];
        ++total;
    }
    // The save keeps exactly kMaxCookies, and the oldest cookies, those of t0, give way first.
    EXPECT_EQ(total, kMaxCookies);
    // The newest sites are whole; the first ones gave way.
    EXPECT_EQ(perSite[Cat({"t", std::to_string(kSites - 1), ".test"})], kMaxCookiesPerSite);
    EXPECT_EQ(perSite["t1.test"], kMaxCookiesPerSite);
    EXPECT_LT(perSite["t0.test"], kMaxCookiesPerSite);
}

// A data home whose folders do not exist yet (a fresh account without
// ~/.local) is made, and the cookies are saved in it.
TEST(CookieFileTest, MissingFoldersOfTheDataHomeAreMade) {
    CookieHome home;
    RawServer proxy(CookieProxy([](const std::string&, const std::string&) {
        return std::vector<std::string>{"Set-Cookie: kept=1; Max-Age=3600"};
    }));
    // None of these folders exist yet; the client must make the whole chain down to
    // qoril-html2txt.
    const std::string dataHome = home.Folder() + "/new/.local/share";
    const Client client = StartClient(
        home, {"--proxy", "127.0.0.1:" + std::to_string(proxy.Port()), "http://site.test/"},
        dataHome);
    ASSERT_TRUE(Finish(client));
    const std::string saved = ReadFile(dataHome + "/qoril-html2txt/cookies.txt");
    EXPECT_NE(saved.find("\tkept\t1"), std::string::npos) << saved;
    struct stat info {};
    ASSERT_EQ(::stat((home.Folder() + "/new").c_str(), &info), 0);
    // The first folder it had to make gets mode 0700.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(CookieFileTest, ParallelProcessesKeepEachOthersCookies) {
    CookieHome home;
    // A cookie from before the clients start must outlive all their saves.
    home.Write(kCookieFileHead + Line("old.test", "kept"));
    // Each of eight clients sets 50 cookies of its own site, ten per
    // response, so that the processes save many times over one another.
    RawServer proxy(CookieProxy([](const std::string& host, const std::string& path) {
        if (path == "/forget") {
            // Max-Age=0 deletes p3.test's cookie c0_0.
            return std::vector<std::string>{"Set-Cookie: c0_0=; Max-Age=0"};
        }
        std::vector<std::string> lines;
        for (int j = 0; j < 10; ++j)
            lines.push_back("Set-Cookie: c" + path.substr(1) + "_" + std::to_string(j) + "=" +
                            host + "; Max-Age=3600");
        return lines;
    }));
    // Eight processes each make five requests, 400 cookies in all, saving over one another.
    constexpr int kClients = 8;
    std::vector<Client> clients;
    for (int i = 0; i < kClients; ++i) {
        std::vector<std::string> args = {"--proxy", "127.0.0.1:" + std::to_string(proxy.Port())};
        for (int round = 0; round < 5; ++round)
            args.push_back("http://p" + std::to_string(i) + ".test/" + std::to_string(round));
        clients.push_back(StartClient(home, args));
    }
    for (const Client& client : clients)
        EXPECT_TRUE(Finish(client));
    // Each saved cookie as "domain name", read fresh from the file at each call.
    auto names = [&] {
        std::set<std::string> all;
        for (const auto& line : CookieLines(ReadFile(home.File())))
            all.insert(line[0] + " " + line[5]);
        return all;
    };
    // Every cookie of every client, plus the one written beforehand.
    std::set<std::string> wanted = {"old.test kept"};
    for (int i = 0; i < kClients; ++i) {
        for (int round = 0; round < 5; ++round) {
            for (int j = 0; j < 10; ++j)
                wanted.insert(Cat({"p", std::to_string(i), ".test c", std::to_string(round), "_",
                                   std::to_string(j)}));
        }
    }
    EXPECT_EQ(names(), wanted);

    // A cookie deleted by one process leaves the file; the rest stay.
    ASSERT_TRUE(Finish(StartClient(
        home, {"--proxy", "127.0.0.1:" + std::to_string(proxy.Port()), "http://p3.test/forget"})));
    // Only the deleted cookie is gone; a save that merged wrongly would lose others or bring it
    // back.
    wanted.erase("p3.test c0_0");
    EXPECT_EQ(names(), wanted);
    struct stat info {};
    ASSERT_EQ(::stat(home.File().c_str(), &info), 0);
    // The cookie file itself is private to its owner.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // No temporary file is left behind.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator(home.Folder() + "/qoril-html2txt"))
        ++entries;
    // Only cookies.txt is in the folder.
    EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace qoril::web
