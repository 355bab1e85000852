#include <gtest/gtest.h>

#include "web/url.h"

namespace qoril::web {
namespace {

struct UrlCase {
    const char* url;
    const char* host;
    const char* hostWithPort;
    int port;
    const char* path;
};

const UrlCase kUrlCases[] = {
    {"http://Server1:8080/Dir/Page.htm?x=1", "server1", "server1:8080", 8080, "/Dir/Page.htm?x=1"},
    {"http://Server1", "server1", "server1", 80, "/"},
    {"Server1/a.htm", "server1", "server1", 80, "/a.htm"},
    // Either scheme, in any letter case.
    {"HTTP://Server1/a.htm", "server1", "server1", 80, "/a.htm"},
    {"https://Server1/a.htm", "server1", "server1", 443, "/a.htm"},
    {"HtTpS://Server1:8443", "server1", "server1:8443", 8443, "/"},
    // The host part ends at "?" and "#" too.
    {"http://Server1?x=1", "server1", "server1", 80, "/?x=1"},
    {"http://Server1#top", "server1", "server1", 80, "/#top"},
    {"http://Server1:81?x=/y", "server1", "server1:81", 81, "/?x=/y"},
    // The port is read as a number as far as it goes.
    {"http://Server1:/a.htm", "server1", "server1:", 0, "/a.htm"},
    {"http://Server1:abc/a.htm", "server1", "server1:abc", 0, "/a.htm"},
    {"http://Server1:81x/a.htm", "server1", "server1:81x", 81, "/a.htm"},
    {"http://Server1:81.9/a.htm", "server1", "server1:81.9", 81, "/a.htm"},
    {"http://Server1: 8e1/", "server1", "server1: 8e1", 80, "/"},
    {"http://Server1:99999999999999/", "server1", "server1:99999999999999", 2147483647, "/"},
    // No user name or password is recognised.
    {"http://user:pw@Server1/a", "user", "user:pw@server1", 0, "/a"},
    {"", "", "", 80, "/"},
    // The path starts after the host part, not at the host's first
    // occurrence in the address.
    {"http://t/x.htm", "t", "t", 80, "/x.htm"},
    {"http://h/H/x", "h", "h", 80, "/H/x"},
    // Text before the scheme: the host follows the first "http://".
    {"see http://Host2/p", "host2", "host2", 80, "/p"},
    // Double-byte characters are kept; a second byte that looks like "/"
    // or a capital does not end or change the host.
    {"http://\xD6\xD0\xCE\xC4.cn/\xB1\xA8", "\xD6\xD0\xCE\xC4.cn", "\xD6\xD0\xCE\xC4.cn", 80,
     "/\xB1\xA8"},
    {"http://A\x81/B/c", "a\x81/b", "a\x81/b", 80, "/c"},
    {"http://A\x81\x41/c", "a\x81\x41", "a\x81\x41", 80, "/c"},
};

TEST(UrlTest, SplitsHostPortAndPath) {
    for (const UrlCase& c : kUrlCases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(GetUrlHost(c.url, false), c.host);
        EXPECT_EQ(GetUrlHost(c.url, true), c.hostWithPort);
        EXPECT_EQ(GetUrlPort(c.url), c.port);
        EXPECT_EQ(GetUrlPath(c.url), c.path);
    }
}

TEST(CheckWebAddressTest, SchemesHostsAndPorts) {
    struct Case {
        const char* address;
        AddressCheck check;
    };
    const Case cases[] = {
        {"http://Server1:8080/a", AddressCheck::kWeb},
        {"HTTPS://server1/", AddressCheck::kWeb},
        {"server1/a", AddressCheck::kWeb},
        // A host and its port, not a scheme and its data.
        {"localhost:8080", AddressCheck::kWeb},
        {"localhost:8080/a", AddressCheck::kWeb},
        {"localhost:8080?q", AddressCheck::kWeb},
        {"http://Server1:/a.htm", AddressCheck::kWeb},  // an empty port is the default
        {"http://Server1:81x/a.htm", AddressCheck::kWeb},
        {"see http://Host2/p", AddressCheck::kWeb},  // text before the scheme
        {"http://\xD6\xD0\xCE\xC4.cn/", AddressCheck::kWeb},
        {"mailto:a@b.cn", AddressCheck::kNotWeb},
        {"javascript:go()", AddressCheck::kNotWeb},
        {"localhost:80x", AddressCheck::kNotWeb},  // "80x" is no port: a scheme
        {"view-source:http://Host2/p", AddressCheck::kNotWeb},
        {"", AddressCheck::kUnparsable},
        {"http://", AddressCheck::kUnparsable},
        {"http://:80/", AddressCheck::kUnparsable},
        {"http://a\"b/", AddressCheck::kUnparsable},
        {"http://exa mple.com/", AddressCheck::kUnparsable},
        {"http://Server1:abc/a.htm", AddressCheck::kUnparsable},
        {"http://Server1:65536/", AddressCheck::kUnparsable},
        {"https:server1", AddressCheck::kUnparsable},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckWebAddress(c.address), c.check) << c.address;
    }
}

}  // namespace
}  // namespace qoril::web
