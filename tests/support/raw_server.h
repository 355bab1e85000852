// A small HTTP server on 127.0.0.1 for the tests, written on raw sockets so
// that a test sees every byte of a request and controls every byte of the
// reply: exact header lines, replies that never come, connections dropped
// in the middle of a body, endless bodies.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qoril::testing {

struct RawRequest {
    std::string requestLine;               // without CR LF
    std::vector<std::string> headerLines;  // in order, without CR LF
    std::string body;                      // by Content-Length
    std::string Method() const;
    std::string Target() const;  // the second word of the request line
    // The value of the first header of that name (any case); empty if none.
    std::string Header(const std::string& name) const;
    std::vector<std::string> HeaderNames() const;
};

struct RawReply {
    std::string bytes;                   // written as they stand
    bool close = false;                  // close the connection after the bytes
    bool hang = false;                   // then send nothing more until the client goes
    std::size_t endlessBytes = 0;        // then send this many more bytes of `filler`
    std::string filler = "x";            // repeated for the endless bytes
    std::chrono::milliseconds delay{0};  // wait before answering
    std::chrono::milliseconds drip{0};   // send the endless bytes one by one, this far apart
};

// Builds a reply with a status line, the given header lines (each without CR
// LF) and a body with its Content-Length.
// `reason` is the status line's phrase; empty: the line ends at the code.
std::string HttpReply(int status, const std::vector<std::string>& headers, const std::string& body,
                      const std::string& reason = "Status");

// A page that is still arriving: for "/drip", its six body bytes one every
// 400 ms; for any other target two of them, then silence.
RawReply DrippingPage(const RawRequest& request);

class RawServer {
  public:
    using Handler = std::function<RawReply(const RawRequest&)>;

    explicit RawServer(Handler handler);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& path = "/") const;
    std::vector<RawRequest> Requests() const;
    // The targets of the requests received so far, from the `from`th on,
    // in the order they came.
    std::vector<std::string> Targets(std::size_t from = 0) const;
    // Connections that the client closed (or that broke) so far.
    int ClosedConnections() const { return closed_.load(); }

  private:
    void AcceptLoop();
    void Serve(int fd);

    Handler handler_;
    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> closed_{0};
    mutable std::mutex mutex_;
    std::vector<RawRequest> requests_;
    std::vector<std::thread> threads_;
    std::thread acceptThread_;
};

}  // namespace qoril::testing
