// HttpRequest and FetchUrl against real servers on 127.0.0.1.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/gzip.h"
#include "support/raw_server.h"
#include "support/test_home.h"
#include "web/cookie_store.h"
#include "web/fetch.h"
#include "web/http_request.h"

namespace qoril::web {
namespace {

using qoril::testing::Gzip;
using qoril::testing::HttpReply;
using qoril::testing::RawReply;
using qoril::testing::RawRequest;
using qoril::testing::RawServer;

// Every request of this process keeps its cookies in a home of its own,
// never in the user's real cookie file.
const qoril::testing::TestHome kHome;

// Every request of these tests blocks while it waits.
HttpRequestOptions Blocking(int timeoutSeconds = 0) {
    static qoril::wait::BlockingWait wait;
    HttpRequestOptions options{wait};
    options.timeoutSeconds = timeoutSeconds;
    return options;
}

RawServer::Handler Fixed(int status, std::vector<std::string> headers, std::string body) {
    return [=](const RawRequest&) { return RawReply{HttpReply(status, headers, body)}; };
}

// The path, query string and all five request header lines are checked against the single request
// the server records.
TEST(HttpRequestTest, PlainGetCarriesTheDefaultLinesInOrder) {
    RawServer server(Fixed(200, {"X-A: 1"}, "hello"));
    const std::string url = server.Url("/Dir/Page.htm?x=1");
    std::string headers;
    // Failure starts as kOther so that kNone afterwards shows HttpRequest wrote it.
    Failure failure = Failure::kOther;
    EXPECT_EQ(HttpRequest(url, Blocking(), &headers, &failure), "hello");
    EXPECT_EQ(failure, Failure::kNone);
    // An rfind from position 0 is a prefix test: the returned header text begins with the
    // response's status line.
    EXPECT_EQ(headers.rfind("HTTP/1.1 200 Status\r\n", 0), 0u) << headers;
    EXPECT_NE(headers.find("X-A: 1\r\n"), std::string::npos);

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const RawRequest& request = requests[0];
    EXPECT_EQ(request.requestLine, "GET /Dir/Page.htm?x=1 HTTP/1.1");
    // Both the order and the exact set of request header names are fixed here, so adding or moving
    // a default header breaks this check.
    EXPECT_EQ(request.HeaderNames(), (std::vector<std::string>{"Host", "User-Agent", "Accept",
                                                               "Referer", "Accept-Language"}));
    EXPECT_EQ(request.Header("Host"), "127.0.0.1:" + std::to_string(server.Port()));
    EXPECT_EQ(request.Header("User-Agent"), kUserAgent);
    // kDefaultAccept holds the whole header line with its CRLF, so the line is rebuilt from the
    // recorded value before comparing.
    EXPECT_EQ("Accept: " + request.Header("Accept") + "\r\n", kDefaultAccept);
    // With no referrer given, the Referer is the requested address itself.
    EXPECT_EQ(request.Header("Referer"), url);
    EXPECT_EQ(request.Header("Accept-Language"), "zh-cn");
}

TEST(HttpRequestTest, AProxySeesTheAbsoluteAddress) {
    RawServer proxy(Fixed(200, {}, "via proxy"));
    HttpRequestOptions options = Blocking();
    // The proxy is given as host:port, with no scheme.
    options.proxy = "127.0.0.1:" + std::to_string(proxy.Port());
    // The host name is never resolved here; only the proxy is contacted, and it answers for any
    // target.
    EXPECT_EQ(HttpRequest("http://Example.invalid/x?y=1", options), "via proxy");
    // Blanks around the proxy address do not stop it from being used.
    options.proxy = " " + options.proxy + " ";
    EXPECT_EQ(HttpRequest("http://example.invalid/z", options), "via proxy");
    const auto requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Method(), "GET");
    // The target the proxy sees is absolute and starts with the host in lower case, although the
    // address named it with a capital.
    EXPECT_EQ(requests[0].Target().rfind("http://example.invalid", 0), 0u) << requests[0].Target();
    EXPECT_NE(requests[0].Target().find("/x?y=1"), std::string::npos);

    // A proxy of blanks only means a direct connection.
    RawServer direct(Fixed(200, {}, "direct"));
    options.proxy = "  \xA1\xA1 ";
    EXPECT_EQ(HttpRequest(direct.Url("/d"), options), "direct");
    // A direct connection shows in the target: the proxy gets an absolute address, but here the
    // target is only the path.
    EXPECT_EQ(direct.Requests().at(0).Target(), "/d");
}

// The chain is /a, then /b, then /c, with a cookie set on the first hop.
TEST(HttpRequestTest, FollowsRedirectsAndReturnsTheFinalResponse) {
    RawServer server([](const RawRequest& request) {
        if (request.Target() == "/a") {
            return RawReply{HttpReply(302, {"Location: /b", "Set-Cookie: hop=1"}, "moved")};
        }
        if (request.Target() == "/b") {
            return RawReply{HttpReply(301, {"Location: /c"}, "moved again")};
        }
        return RawReply{HttpReply(200, {"X-Final: yes"}, "final")};
    });
    std::string headers;
    EXPECT_EQ(HttpRequest(server.Url("/a"), Blocking(), &headers), "final");
    // The returned headers belong to the final 200 response only.
    EXPECT_EQ(headers.rfind("HTTP/1.1 200", 0), 0u) << headers;
    EXPECT_NE(headers.find("X-Final: yes"), std::string::npos);
    // No Location line is left, so the headers of the redirecting responses are dropped, not
    // joined.
    EXPECT_EQ(headers.find("Location"), std::string::npos);
    // Three requests: /a, /b and the final /c.
    EXPECT_EQ(server.Requests().size(), 3u);
}

TEST(HttpRequestTest, ARedirectLoopEndsAfterTwentyRedirects) {
    RawServer server([](const RawRequest& request) {
        // Each reply sends the client to the other path, so the chain never ends.
        const std::string next = request.Target() == "/x" ? "/y" : "/x";
        return RawReply{HttpReply(302, {"Location: " + next}, "loop")};
    });
    Failure failure = Failure::kNone;
    // Giving up on redirects yields an empty body, not the body of the last 302.
    EXPECT_EQ(HttpRequest(server.Url("/x"), Blocking(), nullptr, &failure), "");
    EXPECT_EQ(failure, Failure::kTooManyRedirects);
    // Twenty-one requests: the first, plus twenty redirects followed; the twenty-first redirect is
    // not followed.
    EXPECT_EQ(server.Requests().size(), 21u);
}

TEST(HttpRequestTest, RedirectsGoToHttpAndHttpsOnly) {
    // Every reply redirects to an ftp address, which is refused rather than followed.
    RawServer server(Fixed(302, {"Location: ftp://127.0.0.1/file"}, "no"));
    Failure failure = Failure::kNone;
    EXPECT_EQ(HttpRequest(server.Url("/"), Blocking(), nullptr, &failure), "");
    EXPECT_EQ(failure, Failure::kBadRedirect);
}

TEST(HttpRequestTest, CookiesAreStoredAndSentBack) {
    RawServer server([](const RawRequest& request) {
        if (request.Target() == "/set") {
            return RawReply{
                HttpReply(200, {"Set-Cookie: first=1; path=/", "Set-Cookie: second=two"}, "set")};
        }
        // The body echoes the Cookie header the client sent, so the next request shows which
        // cookies came back.
        return RawReply{HttpReply(200, {}, request.Header("Cookie"))};
    });
    EXPECT_EQ(HttpRequest(server.Url("/set"), Blocking()), "set");
    // The second request goes to another path on the same server; both cookies must come back.
    const std::string sent = HttpRequest(server.Url("/show"), Blocking());
    EXPECT_NE(sent.find("first=1"), std::string::npos) << sent;
    EXPECT_NE(sent.find("second=two"), std::string::npos) << sent;
    // Session cookies stay out of the cookie file.
    std::ifstream file(CookieFilePath());
    const std::string saved((std::istreambuf_iterator<char>(file)), {});
    // The cookie named second has no expiry, so it must not appear in the file.
    EXPECT_EQ(saved.find("second"), std::string::npos) << saved;
}

TEST(HttpRequestTest, PersistentCookiesGoToAPrivateFile) {
    RawServer server(
        Fixed(200, {"Set-Cookie: keep=yes; Expires=Wed, 01 Jan 2070 00:00:00 GMT"}, "set"));
    EXPECT_EQ(HttpRequest(server.Url("/"), Blocking()), "set");
    struct stat info {};
    ASSERT_EQ(::stat(CookieFilePath().c_str(), &info), 0) << CookieFilePath();
    // Only the permission bits are compared: read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The cookie file lies under the test home's data home, never elsewhere.
    EXPECT_EQ(CookieFilePath().rfind(kHome.DataHome().string(), 0), 0u);
    std::ifstream file(CookieFilePath());
    const std::string saved((std::istreambuf_iterator<char>(file)), {});
    // The saved line holds the cookie's name and value separated by a tab.
    EXPECT_NE(saved.find("keep\tyes"), std::string::npos) << saved;
}

TEST(HttpRequestTest, AnErrorPageBodyIsReturned) {
    RawServer server(Fixed(404, {}, "<h1>Not here</h1>"));
    Failure failure = Failure::kOther;
    // HttpRequest returns an error page like any other body, and its failure stays kNone; FetchUrl
    // marks such a status as kHttpError.
    EXPECT_EQ(HttpRequest(server.Url("/missing"), Blocking(), nullptr, &failure),
              "<h1>Not here</h1>");
    EXPECT_EQ(failure, Failure::kNone);
}

TEST(HttpRequestTest, AServerThatNeverAnswersTimesOutAndTheWorkerLetsGo) {
    RawServer server([](const RawRequest&) {
        RawReply reply;
        // The server accepts the request but never answers.
        reply.hang = true;
        return reply;
    });
    // The headers start as "stale" so that an empty value afterwards shows they were cleared on
    // failure.
    std::string headers = "stale";
    Failure failure = Failure::kNone;
    HttpRequestOptions options = Blocking();
    options.timeoutSeconds = 1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(HttpRequest(server.Url("/"), options, &headers, &failure), "");
    // The bound is a little below the one-second time-out to leave room for clock slack.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_EQ(failure, Failure::kTimedOut);
    EXPECT_EQ(headers, "");
    // The abandoned worker cancels its exchange and closes the connection.
    for (int i = 0; i < 100 && server.ClosedConnections() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(server.ClosedConnections(), 1);
}

TEST(HttpRequestTest, AConnectionDroppedMidBodyKeepsWhatCame) {
    RawServer server([](const RawRequest&) {
        RawReply reply;
        // Content-Length promises 1000 bytes, but only ten follow before the server closes.
        reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nfirst part";
        reply.close = true;
        return reply;
    });
    Failure failure = Failure::kNone;
    // The ten bytes that did arrive are returned even though the exchange failed.
    EXPECT_EQ(HttpRequest(server.Url("/"), Blocking(), nullptr, &failure), "first part");
    EXPECT_EQ(failure, Failure::kConnectionBroken);
}

TEST(HttpRequestTest, AnUnreachableServerGivesNothing) {
    int port;
    {
        // The server is destroyed at the end of this block, so nothing listens on its port any
        // more.
        RawServer closed(Fixed(200, {}, ""));
        port = closed.Port();
    }
    std::string headers = "stale";
    Failure failure = Failure::kNone;
    // The address is built by hand because the server object no longer exists.
    EXPECT_EQ(HttpRequest("http://127.0.0.1:" + std::to_string(port) + "/", Blocking(), &headers,
                          &failure),
              "");
    EXPECT_EQ(headers, "");
    EXPECT_EQ(failure, Failure::kCannotConnect);
}

// Each failure names what happened: addresses no request could serve are
// refused before any connection, and replies that are not HTTP say so.
TEST(HttpRequestTest, FailuresNameWhatHappened) {
    RawServer server([](const RawRequest& request) {
        const std::string target = request.Target();
        RawReply reply;
        // Every reply closes the connection after its bytes, so each one ends by the close.
        reply.close = true;
        if (target == "/hello") {
            reply.bytes = "hello";  // HTTP/0.9: a body without a status line
        } else if (target == "/badstatus") {
            // The status code holds a non-digit.
            reply.bytes = "HTTP/1.1 2x0 OK\r\n\r\nok";
        } else if (target == "/nocolon") {
            // A header line with no colon comes before the real ones.
            reply.bytes = "HTTP/1.1 200 OK\r\nno colon in this line\r\nContent-Length: 2\r\n\r\nok";
        } else if (target == "/bigheader") {
            // One header line past libcurl's limit of 100 KiB.
            reply.bytes = HttpReply(200, {"X-Big: " + std::string(150 * 1024, 'a')}, "ok");
        } else if (target == "/to-mailto") {
            reply.bytes = HttpReply(302, {"Location: mailto:a@example.com"}, "");
        } else if (target == "/to-hello") {
            reply.bytes = HttpReply(302, {"Location: /hello"}, "");
        } else if (target == "/to-bad-host") {
            // The redirect target has a blank inside its host name.
            reply.bytes = HttpReply(302, {"Location: http://exa mple.com/"}, "");
        } else {
            reply.bytes = HttpReply(200, {}, "page");
        }
        return reply;
    });
    const std::string port = std::to_string(server.Port());
    struct Case {
        std::string address;
        Failure failure;
        // Whether the server must have received a request for this case.
        bool connects;
    };
    // The first group is refused before any connection: an empty or blank-bearing host, a port
    // that is out of range, negative or not a number, a scheme with no slashes, and schemes other
    // than http and https in any case. The rest reach the server and fail on what comes back.
    const Case cases[] = {
        {"http://", Failure::kUnparsableAddress, false},
        {"http:///page", Failure::kUnparsableAddress, false},
        {"http://exa mple.com/", Failure::kUnparsableAddress, false},
        {"http://127.0.0.1:99999/", Failure::kUnparsableAddress, false},
        {"http://127.0.0.1:-1/", Failure::kUnparsableAddress, false},
        {"http://127.0.0.1:port/", Failure::kUnparsableAddress, false},
        {"http:127.0.0.1/", Failure::kUnparsableAddress, false},
        {"mailto:someone@example.com", Failure::kNotWebAddress, false},
        {"javascript:void(0)", Failure::kNotWebAddress, false},
        {"ftp://127.0.0.1:" + port + "/file", Failure::kNotWebAddress, false},
        {"FILE:///etc/hostname", Failure::kNotWebAddress, false},
        // Without a scheme an address is http, also with a port.
        {"127.0.0.1:" + port + "/page", Failure::kNone, true},
        {"http://127.0.0.1:" + port + "/hello", Failure::kNotHttp, true},
        {"http://127.0.0.1:" + port + "/badstatus", Failure::kNotHttp, true},
        {"http://127.0.0.1:" + port + "/nocolon", Failure::kNotHttp, true},
        {"http://127.0.0.1:" + port + "/to-hello", Failure::kNotHttp, true},
        {"http://127.0.0.1:" + port + "/bigheader", Failure::kHeadersTooLarge, true},
        {"http://127.0.0.1:" + port + "/to-mailto", Failure::kBadRedirect, true},
        {"http://127.0.0.1:" + port + "/to-bad-host", Failure::kBadRedirect, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // The count of recorded requests before this case shows whether the case reached the
        // server.
        const std::size_t before = server.Requests().size();
        Failure failure = Failure::kOther;
        const std::string body = HttpRequest(c.address, Blocking(), nullptr, &failure);
        // DescribeFailure is streamed so that a mismatch reports the failure as text.
        EXPECT_EQ(failure, c.failure) << DescribeFailure(failure);
        // Only the successful case has a body; every failure returns empty text.
        EXPECT_EQ(body, c.failure == Failure::kNone ? "page" : "");
        EXPECT_EQ(server.Requests().size() > before, c.connects);
    }
    // These four texts are part of what callers see, so they are checked word for word.
    EXPECT_STREQ(DescribeFailure(Failure::kNotWebAddress), "not a web address");
    EXPECT_STREQ(DescribeFailure(Failure::kUnparsableAddress), "the address cannot be parsed");
    EXPECT_STREQ(DescribeFailure(Failure::kNotHttp), "the reply is not HTTP");
    EXPECT_STREQ(DescribeFailure(Failure::kHeadersTooLarge),
                 "the server's response headers are too large");
}

TEST(HttpRequestTest, AddressesAreTrimmedAndControlCharactersRefused) {
    RawServer server(Fixed(200, {}, "page"));
    const std::string url = server.Url("/p");
    // Blanks, a tab and a trailing CRLF around the address are removed before it is used.
    EXPECT_EQ(HttpRequest(" \t" + url + "\r\n ", Blocking()), "page");
    // The Referer is the trimmed address, so trimming happens before the default referrer is
    // chosen.
    EXPECT_EQ(server.Requests().at(0).Header("Referer"), url);
    // Scheme in capitals.
    EXPECT_EQ(HttpRequest("HTTP://127.0.0.1:" + std::to_string(server.Port()) + "/q", Blocking()),
              "page");
    // The capital scheme is still http, and the request reaches the server.
    EXPECT_EQ(server.Requests().at(1).Target(), "/q");
    // A line break inside would write header lines of its own.
    for (const std::string& bad :
         {url + "\r\nX-Injected: 1", url + std::string(1, '\0') + "x", url + "\x01"}) {
        Failure failure = Failure::kNone;
        if (bad.find('\0') != std::string::npos) {
            // A text ends at its first zero byte: what comes before is fetched.
            EXPECT_EQ(HttpRequest(bad, Blocking(), nullptr, &failure), "page");
            continue;
        }
        // A line break or a control byte makes the whole request fail, with kBadAddress.
        EXPECT_EQ(HttpRequest(bad, Blocking(), nullptr, &failure), "");
        EXPECT_EQ(failure, Failure::kBadAddress);
    }
    // Three requests in all: the trimmed one, the capital-scheme one and the one cut at the zero
    // byte; the two refused ones sent nothing.
    EXPECT_EQ(server.Requests().size(), 3u);
}

TEST(HttpRequestTest, PathBytesThatCannotStandRawAreEscaped) {
    RawServer server(Fixed(200, {}, "ok"));
    EXPECT_EQ(HttpRequest(server.Url("/a b/\xD6\xD0.htm?q=\xCE\xC4"), Blocking()), "ok");
    // The blank becomes %20 and each byte above 0x7F becomes % plus two upper-case hex digits,
    // while '/', '.', '?' and '=' stay as they are.
    EXPECT_EQ(server.Requests().at(0).Target(), "/a%20b/%D6%D0.htm?q=%CE%C4");
}

TEST(HttpRequestTest, AHugeBodyIsCutAtTheLimit) {
    // The default limit on the body is kMaxBodyBytes.
    EXPECT_EQ(Blocking().maxBodyBytes, kMaxBodyBytes);
    // The limit here is 1 MiB, far below the default.
    constexpr std::size_t kLimit = std::size_t{1} << 20;
    struct Case {
        const char* name;
        std::string head;
    };
    // One head announces 3145728 bytes, which is exactly 3 MiB; the other has no length and ends
    // by closing. Both must be cut the same way.
    const Case cases[] = {
        {"with a length", "HTTP/1.1 200 OK\r\nContent-Length: 3145728\r\n\r\n"},
        {"without a length", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Capturing by reference is sound here because the server, and with it the handler, ends
        // within the same loop pass as c.
        RawServer server([&](const RawRequest&) {
            RawReply reply;
            reply.bytes = c.head;
            // The server streams three times the limit after the head, so the cut must come from
            // the client.
            reply.endlessBytes = 3 * kLimit;
            reply.close = true;
            return reply;
        });
        HttpRequestOptions options = Blocking();
        options.maxBodyBytes = kLimit;
        Failure failure = Failure::kNone;
        const std::string body = HttpRequest(server.Url("/big"), options, nullptr, &failure);
        // Exactly kLimit bytes are kept; the body is made of 'x' bytes.
        EXPECT_EQ(body, std::string(kLimit, 'x'));
        // A cut body is reported as kBodyCut, not as success.
        EXPECT_EQ(failure, Failure::kBodyCut);
    }
}

// The time-out is a quiet spell: a page still arriving, a byte every 400 ms
// for 2.4 s, is not cut by a 1 s time-out; one that stops arriving is cut
// one spell after its last byte.
TEST(HttpRequestTest, APageStillArrivingIsNotCutByTheTimeOut) {
    RawServer server(qoril::testing::DrippingPage);
    HttpRequestOptions options = Blocking();
    options.timeoutSeconds = 1;
    Failure failure = Failure::kOther;
    auto start = std::chrono::steady_clock::now();
    // Six bytes, one every 400 ms, take about 2.4 s, longer than the one-second time-out.
    EXPECT_EQ(HttpRequest(server.Url("/drip"), options, nullptr, &failure), "xxxxxx");
    EXPECT_EQ(failure, Failure::kNone);
    // The 2300 ms floor shows the request waited for the whole drip rather than ending early.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2300));

    start = std::chrono::steady_clock::now();
    // Blocking(1) sets the same one-second time-out for FetchUrl.
    EXPECT_EQ(FetchUrl(server.Url("/stops"), Blocking(1), &failure), "");
    EXPECT_EQ(failure, Failure::kTimedOut);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The window brackets the last byte plus one quiet second, with slack, so the time-out counts
    // from the last byte rather than from the start.
    EXPECT_GE(elapsed, std::chrono::milliseconds(1700));
    EXPECT_LT(elapsed, std::chrono::milliseconds(3500));
}

// --- FetchUrl and gzip ----------------------------------------------------

// Content-Encoding is a list of codings, read from its own fields only and
// undone last applied first.
TEST(FetchUrlTest, ContentCodingsAreUndoneLayerByLayer) {
    // The 5000 repeated bytes make the page compress well, and a body that decodes wrongly would
    // differ in size.
    const std::string page = "<html><body>" + std::string(5000, 'z') + "</body></html>";
    const std::string gz = Gzip(page);
    struct Case {
        const char* name;
        std::vector<std::string> headers;
        std::string body;
        std::string text;  // what FetchUrl returns
        Failure failure;
    };
    // The cases show that only fields named Content-Encoding count, in any letter case, and that
    // several fields join as one list. Codings are matched case-insensitively with blanks trimmed,
    // identity and empty members are skipped, and up to three gzip layers come off. A fourth
    // layer, br or an unknown coding gives kUnsupportedCoding. When the list names fewer layers
    // than the body holds, the extra layer is left in place.
    const Case cases[] = {
        {"a coding named in another field",
         {"X-Debug: was Content-Encoding: gzip upstream"},
         page,
         page,
         Failure::kNone},
        {"gzip", {"Content-Encoding: gzip"}, gz, page, Failure::kNone},
        {"capitals", {"Content-Encoding: GZIP"}, gz, page, Failure::kNone},
        {"field name in any case", {"content-ENCODING:gzip"}, gz, page, Failure::kNone},
        {"x-gzip with blanks", {"Content-Encoding:  x-gzip "}, gz, page, Failure::kNone},
        {"identity and empty members",
         {"Content-Encoding: identity, ,gzip,"},
         gz,
         page,
         Failure::kNone},
        {"gzip twice", {"Content-Encoding: gzip, gzip"}, Gzip(gz), page, Failure::kNone},
        {"three layers",
         {"Content-Encoding: gzip,gzip,gzip"},
         Gzip(Gzip(gz)),
         page,
         Failure::kNone},
        {"deflate in zlib's wrapper",
         {"Content-Encoding: deflate"},
         qoril::testing::Deflate(page, true),
         page,
         Failure::kNone},
        {"bare deflate",
         {"Content-Encoding: deflate"},
         qoril::testing::Deflate(page, false),
         page,
         Failure::kNone},
        {"two fields join as one list",
         {"Content-Encoding: deflate", "X-Other: 1", "Content-Encoding: gzip"},
         Gzip(qoril::testing::Deflate(page, true)),
         page,
         Failure::kNone},
        {"br", {"Content-Encoding: br"}, "\x1b\x01\x02", "", Failure::kUnsupportedCoding},
        {"an unknown coding after gzip",
         {"Content-Encoding: gzip, zstd"},
         gz,
         "",
         Failure::kUnsupportedCoding},
        {"four layers",
         {"Content-Encoding: gzip, gzip, gzip, gzip"},
         Gzip(Gzip(Gzip(gz))),
         "",
         Failure::kUnsupportedCoding},
        {"a corrupt gzip body",
         {"Content-Encoding: gzip"},
         "plain text, not gzip",
         "",
         Failure::kBadGzip},
        {"one layer fewer than the body holds",
         {"Content-Encoding: gzip"},
         Gzip(gz),
         gz,
         Failure::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh server answering every request with its fixed reply.
        RawServer server(Fixed(200, c.headers, c.body));
        Failure failure = Failure::kOther;
        EXPECT_EQ(FetchUrl(server.Url("/"), Blocking(), &failure), c.text);
        EXPECT_EQ(failure, c.failure);
    }
}

TEST(FetchUrlTest, GzipBehindALongHeaderBlockIsStillSeen) {
    std::vector<std::string> headers;
    // Forty filler lines of about fifty bytes each put the Content-Encoding field after some 2 KB
    // of headers.
    for (int i = 0; i < 40; ++i)
        headers.push_back("X-Filler-" + std::to_string(i) + ": " + std::string(40, 'f'));
    headers.push_back("Content-Encoding: gzip");
    // The Content-Encoding field comes last, after all the filler lines.
    RawServer server(Fixed(200, headers, Gzip("compressed page")));
    EXPECT_EQ(FetchUrl(server.Url("/"), Blocking()), "compressed page");
}

TEST(FetchUrlTest, BadGzipGivesEmptyOrShortenedTextAndIsAFailure) {
    const std::string page(100000, 'q');
    const std::string packed = Gzip(page, 0);  // stored blocks: a prefix decodes
    RawServer notGzip(Fixed(200, {"Content-Encoding: gzip"}, "plain text, not gzip"));
    Failure failure = Failure::kNone;
    // A body that is not gzip at all gives empty text and kBadGzip.
    EXPECT_EQ(FetchUrl(notGzip.Url("/"), Blocking(), &failure), "");
    EXPECT_EQ(failure, Failure::kBadGzip);
    // Half of the stored stream, about 50000 bytes, is sent with no trailer.
    RawServer truncated(Fixed(200, {"Content-Encoding: gzip"}, packed.substr(0, 50000)));
    const std::string partial = FetchUrl(truncated.Url("/"), Blocking(), &failure);
    EXPECT_EQ(failure, Failure::kBadGzip);
    // A cut stream still yields the part it decoded, a prefix of the page, while being marked
    // kBadGzip.
    EXPECT_GT(partial.size(), 0u);
    EXPECT_LT(partial.size(), page.size());
    EXPECT_EQ(partial, page.substr(0, partial.size()));
    RawServer whole(Fixed(200, {"Content-Encoding: gzip"}, packed));
    // The same stream sent whole decodes fully and resets the failure to kNone.
    EXPECT_EQ(FetchUrl(whole.Url("/"), Blocking(), &failure), page);
    EXPECT_EQ(failure, Failure::kNone);
}

TEST(FetchUrlTest, AnErrorStatusIsAFailedFetchThatKeepsItsBody) {
    struct Case {
        int status;
        Failure failure;
    };
    // Statuses from 200 to 399 succeed; 400 to 599 give kHttpError. Every case keeps its body and
    // reports its status.
    const Case cases[] = {
        {200, Failure::kNone},      {204, Failure::kNone},      {399, Failure::kNone},
        {400, Failure::kHttpError}, {404, Failure::kHttpError}, {500, Failure::kHttpError},
        {599, Failure::kHttpError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // A 204 response carries no body.
        const std::string body = c.status == 204 ? "" : "page " + std::to_string(c.status);
        RawServer server(Fixed(c.status, {}, body));
        Failure failure = Failure::kOther;
        // The status starts at -1 so that every case shows FetchUrl wrote it.
        int status = -1;
        EXPECT_EQ(FetchUrl(server.Url("/"), Blocking(), &failure, &status), body);
        EXPECT_EQ(failure, c.failure);
        EXPECT_EQ(status, c.status);
    }
    // The final response counts, after redirects, and an error page sent
    // gzip-encoded is still decoded.
    RawServer redirected([](const RawRequest& request) {
        if (request.Target() == "/old") return RawReply{HttpReply(301, {"Location: /gone"}, "")};
        // The final 410 body is gzip-encoded and must still be decoded.
        return RawReply{HttpReply(410, {"Content-Encoding: gzip"}, Gzip("gone"))};
    });
    Failure failure = Failure::kNone;
    int status = 0;
    EXPECT_EQ(FetchUrl(redirected.Url("/old"), Blocking(), &failure, &status), "gone");
    EXPECT_EQ(failure, Failure::kHttpError);
    // The status is that of the final response, not the 301.
    EXPECT_EQ(status, 410);
    // No response at all: no status.
    int port;
    {
        RawServer closed(Fixed(200, {}, ""));
        port = closed.Port();
    }
    EXPECT_EQ(
        FetchUrl("http://127.0.0.1:" + std::to_string(port) + "/", Blocking(), &failure, &status),
        "");
    EXPECT_EQ(failure, Failure::kCannotConnect);
    // With no response at all the status is set to 0, overwriting 410 from the call before.
    EXPECT_EQ(status, 0);
}

TEST(FetchUrlTest, StatusOfReadsTheStatusLine) {
    EXPECT_EQ(StatusOf("HTTP/1.1 404 Not Found\r\n"), 404);
    EXPECT_EQ(StatusOf("HTTP/1.0 200\r\n"), 200);
    // A version with no minor number is read as well, and a trailing blank is allowed.
    EXPECT_EQ(StatusOf("HTTP/2 503 \r\n"), 503);
    EXPECT_EQ(StatusOf(""), 0);
    // A non-digit in the code gives 0.
    EXPECT_EQ(StatusOf("HTTP/1.1 4x4\r\n"), 0);
    // Only a status line at the very start counts; the same text inside a header field gives 0.
    EXPECT_EQ(StatusOf("X-A: HTTP/1.1 404\r\n"), 0);
}

// The phrase of the status line when it has one, else the standard one of
// its code; nothing when there is no status line.
TEST(FetchUrlTest, ReasonOfTakesThePhraseOrTheStandardOne) {
    const struct {
        const char* headers;
        const char* phrase;
        const char* reason;
    } cases[] = {
        {"HTTP/1.1 404 Not Found\r\nX-A: b\r\n", "Not Found", "Not Found"},
        {"HTTP/1.1 404  Nicht gefunden \r\n", "Nicht gefunden", "Nicht gefunden"},
        {"HTTP/1.0 503\r\n", "", "Service Unavailable"},
        {"HTTP/2 503 \r\n", "", "Service Unavailable"},
        {"HTTP/1.1 429\n", "", "Too Many Requests"},
        {"HTTP/1.1 599\r\n", "", ""},
        {"HTTP/1.1 418 I'm a teapot", "I'm a teapot", "I'm a teapot"},
        {"", "", ""},
        {"X-A: HTTP/1.1 404 Not Found\r\n", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReasonPhraseOf(c.headers), c.phrase) << c.headers;
        EXPECT_EQ(ReasonOf(c.headers), c.reason) << c.headers;
    }
}

// Retry-After as delta seconds or as an HTTP date in each of its three
// forms, counted from the given moment; what cannot be read is -1.
TEST(FetchUrlTest, RetryAfterIsReadInEveryForm) {
    const std::time_t now = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT
    const struct {
        const char* headers;
        int seconds;
    } cases[] = {
        {"HTTP/1.1 503 Busy\r\nRetry-After: 120\r\n", 120},
        {"HTTP/1.1 429 Slow\r\nretry-after:0\r\n", 0},
        {"HTTP/1.1 503 Busy\r\nRetry-After: Sun, 06 Nov 1994 08:50:07 GMT\r\n", 30},
        {"HTTP/1.1 503 Busy\r\nRetry-After: Sunday, 06-Nov-94 08:49:47 GMT\r\n", 10},
        {"HTTP/1.1 503 Busy\r\nRetry-After: Sun Nov  6 08:49:42 1994\r\n", 5},
        {"HTTP/1.1 503 Busy\r\nRetry-After: Sat, 05 Nov 1994 08:49:37 GMT\r\n", 0},
        {"HTTP/1.1 503 Busy\r\nRetry-After: 99999999999\r\n", INT_MAX},
        {"HTTP/1.1 503 Busy\r\nRetry-After: soon\r\n", -1},
        {"HTTP/1.1 503 Busy\r\nRetry-After: -5\r\n", -1},
        {"HTTP/1.1 503 Busy\r\nRetry-After:\r\n", -1},
        {"HTTP/1.1 503 Busy\r\nX-Retry-After: 5\r\n", -1},
    };
    for (const auto& c : cases) {
        // The moment is passed in, so the date cases do not depend on the clock.
        EXPECT_EQ(qoril::web::RetryAfterSeconds(c.headers, now), c.seconds) << c.headers;
    }
}

// FetchUrl hands on the status and Retry-After of the final response.
TEST(FetchUrlTest, TheFinalResponseSaysWhenToComeBack) {
    RawServer server(
        [](const RawRequest&) { return RawReply{HttpReply(503, {"Retry-After: 7"}, "busy")}; });
    Failure failure = Failure::kNone;
    qoril::web::FetchInfo info;
    // The status and the further pointer are left null, so info alone carries the status and
    // Retry-After.
    EXPECT_EQ(FetchUrl(server.Url("/"), Blocking(), &failure, nullptr, nullptr, &info), "busy");
    EXPECT_EQ(failure, Failure::kHttpError);
    EXPECT_EQ(info.status, 503);
    EXPECT_EQ(info.retryAfterSeconds, 7);
}

TEST(GunzipBytesTest, JoinedMembersAndEdgeCases) {
    // The text is 10004 bytes long, the largest output of any case.
    std::string corrupt = Gzip(std::string(10000, 'a') + "tail");
    corrupt[corrupt.size() - 6] ^= 0x55;  // the CRC no longer matches
    // Two gzip members placed back to back must decode as one text.
    const std::string two = Gzip("one ") + Gzip("two");
    struct Case {
        const char* name;
        std::string data;
        const char* wanted;  // null: only a prefix of the data is checked
        bool bad;
    };
    const Case cases[] = {
        {"joined members", two, "one two", false},
        {"empty data", "", "", false},
        {"empty member", Gzip(""), "", false},
        {"trailing bytes ignored", Gzip("abc") + std::string("\n\0\0", 3), "abc", false},
        {"second member cut", two.substr(0, two.size() - 3), nullptr, true},
        {"header only", Gzip("abc").substr(0, 10), "", true},
        {"not gzip", "plain text", "", true},
        {"bad CRC", corrupt, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both flags start opposite to what each case expects, so the call must write them.
        bool bad = !c.bad;
        bool cut = true;
        const std::string out = GunzipBytes(c.data, &cut, &bad);
        if (c.wanted != nullptr) {
            EXPECT_EQ(out, c.wanted);
        }
        // No case may produce more than the longest text any of them packs.
        EXPECT_LE(out.size(), 10004u);
        EXPECT_EQ(bad, c.bad);
        // No case reaches the output limit, so none is marked as cut.
        EXPECT_FALSE(cut);
    }
}

TEST(GunzipBytesTest, ABombIsCutAtTheLimit) {
    // 4 MiB of zeros pack into about 4 KiB; three members make 12 MiB.
    constexpr std::size_t kLimit = std::size_t{5} << 20;
    // Level 9 keeps each member small.
    const std::string member = Gzip(std::string(4u << 20, '\0'), 9);
    const std::string bomb = member + member + member;
    bool cut = false;
    bool bad = true;
    const std::string out = GunzipBytes(bomb, &cut, &bad, kLimit);
    EXPECT_TRUE(cut);
    EXPECT_FALSE(bad);
    // The output is cut at exactly the limit, and a cut alone is not marked as bad.
    EXPECT_EQ(out.size(), kLimit);
    // Without an explicit limit, all three members decode in full, 12 MiB.
    EXPECT_EQ(GunzipBytes(bomb, &cut).size(), std::size_t{12} << 20);
    EXPECT_FALSE(cut);
    RawServer server(Fixed(200, {"Content-Encoding: gzip"}, bomb));
    // The options Blocking builds serve as FetchOptions here.
    FetchOptions options = Blocking();
    options.maxBodyBytes = kLimit;
    Failure failure = Failure::kNone;
    // FetchUrl applies maxBodyBytes to the decoded text too, so the bomb is cut at the limit and
    // reported as kBodyCut.
    EXPECT_EQ(FetchUrl(server.Url("/"), options, &failure).size(), kLimit);
    EXPECT_EQ(failure, Failure::kBodyCut);
}

}  // namespace
}  // namespace qoril::web
