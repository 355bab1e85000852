// HTTPS against a local TLS server (cpp-httplib) whose certificate comes
// from a certificate authority made for this test. (Debian builds the
// library with OpenSSL support.)
#include <httplib.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "support/test_home.h"
#include "web/fetch.h"
#include "web/http_request.h"

namespace qoril::web {
namespace {

// Cookies and the certificates go to a home of the test's own.
const qoril::testing::TestHome kHome;

// Each test runs its own TLS server on a loopback port, signed by a certificate authority made
// once for the whole suite.
class HttpsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        folder_ = (kHome.Path() / "tls").string();
        std::filesystem::create_directories(folder_);
        // The folder is single-quoted so that the shell reads it as one argument.
        const std::string script =
            "cd '" + folder_ + "' && " +
            "openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 2 "
            "-subj '/CN=Qoril Test CA' 2>/dev/null && "
            "openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr "
            "-subj '/CN=127.0.0.1' 2>/dev/null && "
            "printf 'subjectAltName=IP:127.0.0.1\\n' > san.ext && "
            "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial "
            "-out server.pem -days 2 -extfile san.ext 2>/dev/null";
        // std::system returns 0 only when every command of the chain succeeds.
        ASSERT_EQ(std::system(script.c_str()), 0) << "openssl could not make the certificates";
    }

    void SetUp() override {
        server_ = std::make_unique<httplib::SSLServer>((folder_ + "/server.pem").c_str(),
                                                       (folder_ + "/server.key").c_str());
        ASSERT_TRUE(server_->is_valid());
        server_->Get("/page", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content("secure page for " + request.get_header_value("User-Agent"),
                                 "text/html");
        });
        // The server binds to any free port on loopback, and the URL is built from that port.
        port_ = server_->bind_to_any_port("127.0.0.1");
        // listen_after_bind blocks, so it runs on its own thread.
        thread_ = std::thread([this] { server_->listen_after_bind(); });
    }

    void TearDown() override {
        // The server is stopped first, since join would wait forever while it is still listening.
        server_->stop();
        thread_.join();
    }

    // A fetch that trusts `authorityFile` (empty: the system's store).
    static std::string Fetch(const std::string& url, const std::string& authorityFile,
                             Failure* failure) {
        qoril::wait::BlockingWait wait;
        FetchOptions options{wait};
        options.certificateAuthorityFile = authorityFile;
        return FetchUrl(url, options, failure);
    }

    // The scheme is written in capitals, so it must be matched without regard to case.
    std::string Url() const { return "HTTPS://127.0.0.1:" + std::to_string(port_) + "/page"; }

    static std::string folder_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
};

std::string HttpsTest::folder_;

TEST_F(HttpsTest, PagesComeOverVerifiedTls) {
    Failure failure = Failure::kOther;
    // The page echoes the User-Agent, which shows the request went through with the default agent.
    EXPECT_EQ(Fetch(Url(), folder_ + "/ca.pem", &failure),
              std::string("secure page for ") + kUserAgent);
    EXPECT_EQ(failure, Failure::kNone);
}

TEST_F(HttpsTest, AnUntrustedCertificateIsRefused) {
    Failure failure = Failure::kNone;
    // The system store does not know the test CA, so the handshake fails with kTls and empty text.
    EXPECT_EQ(Fetch(Url(), "", &failure), "");
    EXPECT_EQ(failure, Failure::kTls);
}

}  // namespace
}  // namespace qoril::web
