/*
 * Serves HTTP/1.1 on a loopback port: the constructor binds a port the kernel picks and starts an
 * accept thread, which gives each connection a thread of its own running Serve. Serve parses each
 * request head and body, records the request under the mutex, asks the handler for a reply and
 * writes it, delayed, dripped, padded with filler or left hanging as the reply asks. The
 * destructor writes one byte to a pipe that no thread ever reads, so the byte stays readable and
 * every poll on it wakes, letting all threads finish before the sockets close.
 */
#include "raw_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace qoril::testing {

namespace {

// ASCII-only lower-casing, so header names compare the same in any locale.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return text;
}

// Loops because send may write only part of the buffer; MSG_NOSIGNAL makes a closed peer a false
// return rather than SIGPIPE.
bool SendAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// The head promises six body bytes: "/drip" sends all six, one every 400 ms; any other target
// sends two, then hangs, so its body never completes.
RawReply DrippingPage(const RawRequest& request) {
    RawReply reply;
    reply.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n";
    reply.endlessBytes = request.Target() == "/drip" ? 6 : 2;
    reply.drip = std::chrono::milliseconds(400);
    reply.hang = request.Target() != "/drip";
    return reply;
}

std::string RawRequest::Method() const {
    return requestLine.substr(0, requestLine.find(' '));
}

// Example: "GET /a HTTP/1.1" gives "/a"; with no second space the rest of the line is taken, and
// with no space at all the result is empty.
std::string RawRequest::Target() const {
    const std::size_t first = requestLine.find(' ');
    if (first == std::string::npos) return {};
    const std::size_t second = requestLine.find(' ', first + 1);
    return requestLine.substr(first + 1,
                              second == std::string::npos ? std::string::npos : second - first - 1);
}

// Compares the lower-cased start of each line with the name plus a colon, so "content-length"
// matches "Content-Length: 5"; only leading spaces are stripped from the value.
std::string RawRequest::Header(const std::string& name) const {
    const std::string wanted = Lower(name) + ":";
    for (const std::string& line : headerLines) {
        if (Lower(line.substr(0, wanted.size())) == wanted) {
            std::string value = line.substr(wanted.size());
            while (!value.empty() && value.front() == ' ')
                value.erase(0, 1);
            return value;
        }
    }
    return {};
}

// The text before each line's first colon, case kept; a line with no colon is taken whole.
std::vector<std::string> RawRequest::HeaderNames() const {
    std::vector<std::string> names;
    for (const std::string& line : headerLines)
        names.push_back(line.substr(0, line.find(':')));
    return names;
}

// Content-Length is computed from the body and added after the given header lines.
std::string HttpReply(int status, const std::vector<std::string>& headers, const std::string& body,
                      const std::string& reason) {
    std::string reply = "HTTP/1.1 " + std::to_string(status);
    if (!reason.empty()) reply += " " + reason;
    reply += "\r\n";
    for (const std::string& line : headers)
        reply += line + "\r\n";
    reply += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    return reply + body;
}

// Port 0 lets the kernel choose a free port, which getsockname reads back into port_.
RawServer::RawServer(Handler handler) : handler_(std::move(handler)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listenFd_, 64);
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    if (::pipe2(stopPipe_, O_CLOEXEC) != 0) stopPipe_[0] = stopPipe_[1] = -1;
    acceptThread_ = std::thread([this] { AcceptLoop(); });
}

// Order matters: the pipe byte wakes the accept loop and every connection's polls; the accept
// thread is joined first because it alone appends to threads_, and the sockets close only once
// every thread is done.
RawServer::~RawServer() {
    stopping_ = true;
    const char byte = 0;
    [[maybe_unused]] const ssize_t n = ::write(stopPipe_[1], &byte, 1);
    acceptThread_.join();
    for (std::thread& thread : threads_)
        thread.join();
    ::close(listenFd_);
    ::close(stopPipe_[0]);
    ::close(stopPipe_[1]);
}

std::string RawServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<RawRequest> RawServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::vector<std::string> RawServer::Targets(std::size_t from) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> targets;
    for (std::size_t i = from; i < requests_.size(); ++i)
        targets.push_back(requests_[i].Target());
    return targets;
}

// The stop pipe is checked before accepting, so a stop wins when both are ready; a failed poll or
// accept simply loops.
void RawServer::AcceptLoop() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents != 0) return;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        threads_.emplace_back([this, fd] { Serve(fd); });
    }
}

// One connection may carry several requests one after another; buffer keeps bytes read past the
// current request for the next one.
void RawServer::Serve(int fd) {
    std::string buffer;
    char chunk[65536];
    // Reads more bytes; false when the client closed or the server stops.
    auto readMore = [&]() {
        for (;;) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
            ::poll(fds, 2, -1);
            if (fds[1].revents != 0) return false;
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) return false;
            buffer.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
    };
    for (;;) {
        std::size_t headEnd;
        // If the client closes or the server stops before a whole head arrives, the connection
        // ends and counts as closed.
        while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
            if (!readMore()) {
                ++closed_;
                ::close(fd);
                return;
            }
        }
        RawRequest request;
        std::size_t start = 0;
        bool first = true;
        // Splits the head at CR LF: the first line is the request line, the rest are header lines
        // in order.
        while (start < headEnd) {
            const std::size_t end = buffer.find("\r\n", start);
            const std::string line = buffer.substr(start, end - start);
            if (first) {
                request.requestLine = line;
            } else {
                request.headerLines.push_back(line);
            }
            first = false;
            start = end + 2;
        }
        buffer.erase(0, headEnd + 4);
        // A missing or non-numeric Content-Length reads as 0, meaning no body; if the client
        // closes early, the body is cut to what arrived.
        const std::size_t bodyLength =
            std::strtoull(request.Header("Content-Length").c_str(), nullptr, 10);
        while (buffer.size() < bodyLength) {
            if (!readMore()) break;
        }
        request.body = buffer.substr(0, bodyLength);
        buffer.erase(0, std::min(bodyLength, buffer.size()));
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
        }
        // The request is recorded before the handler runs, so Requests and Targets show it even
        // while its reply is delayed or hanging.
        const RawReply reply = handler_(request);
        // The delay ends early when the server stops.
        if (reply.delay.count() > 0) {
            pollfd stop{stopPipe_[0], POLLIN, 0};
            ::poll(&stop, 1, static_cast<int>(reply.delay.count()));
        }
        bool open = SendAll(fd, reply.bytes.data(), reply.bytes.size());
        // Dripped bytes are taken from filler at index left modulo its size; a stop during a wait
        // ends the sending.
        for (std::size_t left = reply.endlessBytes; open && left > 0 && reply.drip.count() > 0;
             --left) {
            pollfd stop{stopPipe_[0], POLLIN, 0};
            if (::poll(&stop, 1, static_cast<int>(reply.drip.count())) != 0) open = false;
            if (open) open = SendAll(fd, &reply.filler[left % reply.filler.size()], 1);
        }
        std::string filler;
        // Without drip, a block of whole filler copies just under 1 MiB is built once; for
        // example, a 3-byte filler gives 349525 copies, 1048575 bytes, sent in pieces of at most
        // that size until endlessBytes are gone.
        if (reply.drip.count() == 0 && reply.endlessBytes > 0 && !reply.filler.empty()) {
            while (filler.size() < (std::size_t{1} << 20))
                filler += reply.filler;
            filler.resize((std::size_t{1} << 20) / reply.filler.size() * reply.filler.size());
        }
        for (std::size_t left = filler.empty() ? 0 : reply.endlessBytes; open && left > 0;) {
            const std::size_t n = std::min(left, filler.size());
            open = SendAll(fd, filler.data(), n);
            left -= n;
        }
        // Hanging reads and discards input until the client closes or the server stops.
        if (open && reply.hang) {
            // Nothing more is sent; wait until the client gives up.
            while (readMore()) {
            }
            open = false;
        }
        // Every connection closed here counts toward ClosedConnections, whether the client, a
        // failed send or reply.close ended it.
        if (!open || reply.close) {
            ++closed_;
            ::close(fd);
            return;
        }
    }
}

}  // namespace qoril::testing
