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
#include <cctype>
#include <cstdlib>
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

// The code of a status line in the exact form ("HTTP/" in capitals, a version, one space, three
// digits, then the end or a space), -1 for anything else. Written apart from the client's own
// reading, so that the two check each other.
int exactStatusCode(std::string line) {
    while (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    if (line.compare(0, 5, "HTTP/") != 0 || line.size() < 6 || !isDigit(line[5])) {
        return -1;
    }
    size_t at = 6;
    if (at + 1 < line.size() && line[at] == '.' && isDigit(line[at + 1])) {
        at += 2;
    }
    if (at + 4 > line.size() || line[at] != ' ' || !isDigit(line[at + 1]) ||
        !isDigit(line[at + 2]) || !isDigit(line[at + 3]) ||
        (at + 4 < line.size() && line[at + 4] != ' ')) {
        return -1;
    }
    return std::atoi(line.substr(at + 1, 3).c_str());
}

// Whether the reply may count as a success: its heads read in turn, each a status line and the
// lines up to one that starts with CR or LF (where the HTTP library ends a head), every line
// ended by LF. 1xx heads are passed by; the first other head is the final one, and it must have
// ended and open with an exact 2xx status line. What follows it (a body, trailers) decides
// nothing.
bool finalHeadEndedWithATwoHundred(const std::string& reply) {
    size_t at = 0;
    for (;;) {
        const size_t statusEnd = reply.find('\n', at);
        if (statusEnd == std::string::npos) {
            return false;
        }
        const int code = exactStatusCode(reply.substr(at, statusEnd - at));
        at = statusEnd + 1;
        for (bool ended = false; !ended;) {
            const size_t lineEnd = reply.find('\n', at);
            if (lineEnd == std::string::npos) {
                return false;
            }
            ended = reply[at] == '\r' || reply[at] == '\n';
            at = lineEnd + 1;
        }
        if (code / 100 != 1) {
            return code / 100 == 2;
        }
    }
}

// A log line with the escapes of outside text (\xNN; a backslash is escaped too) turned back into
// the bytes they stand for: an escape's last digit may read as a letter of a secret ("\xff" then
// "uzzPlayerKey42"), while a secret that reached the log is found in the bytes whole.
std::string unescaped(const std::string& line) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 3 < line.size() && line[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(line[i + 2])) != 0 &&
            std::isxdigit(static_cast<unsigned char>(line[i + 3])) != 0) {
            out += static_cast<char>(std::stoi(line.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += line[i];
        }
    }
    return out;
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
        // Only a reply whose final head ended with an exact 2xx status line counts.
        FUZZ_CHECK(finalHeadEndedWithATwoHundred(reply));
    }
    // One bounded "HTTP response:" line, without the secrets, and no line the reply made. Other
    // lines may quote the reply (a malformed status line), so only a line's start tells its kind;
    // every line is bounded.
    int responseLines = 0;
    for (const std::string& line : environment.logLines()) {
        FUZZ_CHECK(!containsIgnoringCase(unescaped(line), kKey));
        FUZZ_CHECK(!containsIgnoringCase(unescaped(line), kHardware));
        FUZZ_CHECK(line.find('\n') == line.size() - 1);
        FUZZ_CHECK(line.size() < 4 * Tesk::LinuxNetworkInterface::MAX_LOGGED_BODY_BYTES + 128);
        if (line.compare(0, 15, "HTTP response: ") == 0) {
            ++responseLines;
        }
    }
    FUZZ_CHECK(responseLines == 1);
    return 0;
}
