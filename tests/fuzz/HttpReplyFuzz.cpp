// Network replies as the game receives them: the input is what a server sends back, byte for
// byte, to a request of the game's client (LinuxNetworkInterface::sendHttpRequest over plain
// HTTP to a one-shot server on this machine). The HTTP library reads status, headers and
// framing; the client's write callback gathers the body under its size cap; the status decides
// whether the reply counts; the log line shows it masked and escaped. An input starting with
// '!' is sent as a 200 reply whose body repeats the rest beyond the size cap. The client's cap
// is set small here: the refusal is the same, and a reply beyond the game's 4 MB cap took
// seconds of a loaded machine, longer than an input may take.
#include "FuzzSupport.h"

#include "engine/core/HttpRequest.h"
#include "engine/core/HttpResponse.h"
#include "engine/platform/LinuxNetworkInterface.h"
#include "support/FakeEnvironment.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

const char kKey[] = "FuzzPlayerKey42";
const char kHardware[] = "FuzzHardware77";
const size_t kMaxBodyBytes = 64 * 1024;

// A listening socket on 127.0.0.1 for the whole run.
struct Listener {
    int fd = -1;
    int port = 0;
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, 4) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            fuzzCheckFailed("a listening socket on 127.0.0.1", __FILE__, __LINE__);
        }
        port = ntohs(address.sin_port);
    }
};

// Takes one connection, reads the request's head, sends `reply` and closes.
void serveOnce(int listener, const std::string& reply) {
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) {
        return;
    }
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        request.append(buffer, static_cast<size_t>(got));
    }
    size_t sent = 0;
    while (sent < reply.size()) {
        const ssize_t put = ::send(client, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (put <= 0) {
            break;
        }
        sent += static_cast<size_t>(put);
    }
    ::shutdown(client, SHUT_WR);
    while (::recv(client, buffer, sizeof buffer, 0) > 0) {
    }
    ::close(client);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The reply opens with a status line as the protocol writes it, "HTTP/" in capitals, a version,
// one space and a code of 1xx (a 2xx head follows) or 2xx.
bool opensWithAnExactStatusLine(const std::string& reply) {
    if (reply.compare(0, 5, "HTTP/") != 0 || reply.size() < 6 || !isDigit(reply[5])) {
        return false;
    }
    size_t at = 6;
    if (at + 1 < reply.size() && reply[at] == '.' && isDigit(reply[at + 1])) {
        at += 2;
    }
    return at + 4 <= reply.size() && reply[at] == ' ' &&
           (reply[at + 1] == '1' || reply[at + 1] == '2') && isDigit(reply[at + 2]) &&
           isDigit(reply[at + 3]) &&
           (at + 4 == reply.size() || reply[at + 4] == ' ' || reply[at + 4] == '\r' ||
            reply[at + 4] == '\n');
}

bool containsIgnoringCase(const std::string& text, const char* secret) {
    const size_t n = std::strlen(secret);
    for (size_t i = 0; i + n <= text.size(); ++i) {
        if (strncasecmp(text.data() + i, secret, n) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Listener listener;
    static Tesk::LinuxNetworkInterface network;
    network.setMaxBodyBytes(kMaxBodyBytes);
    std::string reply(reinterpret_cast<const char*>(data), size);
    if (!reply.empty() && reply[0] == '!') {
        std::string part = reply.substr(1);
        if (part.empty()) {
            part = "x";
        }
        std::string body;
        while (body.size() <= kMaxBodyBytes) {
            body += part;
        }
        reply =
            "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    FakeEnvironment environment;
    Tesk::HttpRequest request("127.0.0.1:" + std::to_string(listener.port), "/stats", nullptr);
    request.setParam("op", "GetTolvStats");
    request.setParam("playerkey", kKey);
    request.setParam("hwkey", kHardware);
    Tesk::HttpResponse response;
    std::thread server(serveOnce, listener.fd, reply);
    const bool ok = network.sendHttpRequest(&request, &response);
    server.join();

    FUZZ_CHECK(response.getBody().size() <= kMaxBodyBytes);
    if (ok) {
        // Only a complete 2xx reply counts, by the status line the server sent.
        FUZZ_CHECK(opensWithAnExactStatusLine(reply));
    }
    // One bounded "HTTP response:" line, without the secrets, and no line the reply made.
    int responseLines = 0;
    for (const std::string& line : environment.logLines()) {
        FUZZ_CHECK(!containsIgnoringCase(line, kKey));
        FUZZ_CHECK(!containsIgnoringCase(line, kHardware));
        FUZZ_CHECK(line.find('\n') == line.size() - 1);
        if (line.find("HTTP response: ") != std::string::npos) {
            ++responseLines;
            FUZZ_CHECK(line.size() < 4 * Tesk::LinuxNetworkInterface::MAX_LOGGED_BODY_BYTES + 64);
        }
    }
    FUZZ_CHECK(responseLines == 1);
    return 0;
}
