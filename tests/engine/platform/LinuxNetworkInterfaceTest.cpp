#include "engine/platform/LinuxNetworkInterface.h"

#include "engine/core/HttpRequest.h"
#include "engine/core/HttpResponse.h"
#include "engine/core/HttpResponseHandler.h"
#include "support/FakeEnvironment.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Tesk::HttpRequest;
using Tesk::HttpResponse;
using Tesk::LinuxNetworkInterface;

namespace {

using Clock = std::chrono::steady_clock;

// A small HTTPS server on 127.0.0.1 for the tests. Paths: "/ok" answers 200 with a reply that
// carries a player key, "/key" one that carries it as element text, "/declared" the same behind a
// declaration the parser ends at its first '>', "/echo" a message quoting the key and the hardware
// id in other case with bytes that are no UTF-8, "/stall" never answers, "/fail" answers 500,
// "/forge" answers a long reply whose lines would pose as log lines of the game's, "/raw/<head>"
// answers with the head given percent-encoded in the path, status line included, "/whole/<reply>"
// sends the reply given so, byte for byte, and ends the connection as a server may (TLS closed
// properly, so the library sees an orderly end wherever the reply stops). Every request is
// recorded as one line: method, path, content type, the body's length, then the body. Replies tell
// the length of the body they got.
const char* kServerScript = R"PY(
import http.server, ssl, sys, time, threading, urllib.parse
port_file, cert, key, record = sys.argv[1:5]
lock = threading.Lock()
class H(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def log_message(self, *a): pass
    def handle_any(self, method):
        n = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(n) if n > 0 else b""
        with lock, open(record, "ab") as f:
            f.write(("%s %s %s %d " % (method, self.path,
                self.headers.get("Content-Type", "-").replace(" ", ""), len(body))).encode()
                + body + b"\n")
        if self.path == "/stall":
            time.sleep(60)
            return
        if self.path.startswith("/whole/"):
            self.wfile.write(urllib.parse.unquote(self.path[7:]).encode("latin-1"))
            self.close_connection = True
            try:
                self.request.unwrap()
            except (OSError, ValueError):
                pass
            return
        if self.path.startswith("/raw/"):
            head = urllib.parse.unquote(self.path[5:]).encode("latin-1")
            self.wfile.write(head + b"\r\nContent-Length: 4\r\n"
                             b"Connection: close\r\n\r\nbody")
            self.close_connection = True
            return
        status = 500 if self.path == "/fail" else 200
        reply = b'<ZavResponse result="OK" playerkey="SECRETKEY" got="%d"/>' % len(body)
        if self.path == "/key":
            reply = b'<ZavResponse result="OK"><playerkey>SECRETKEY</playerkey></ZavResponse>'
        if self.path == "/declared":
            reply = b'<?xml version="1.0"><ZavResponse result="OK"><playerkey>SECRETKEY</playerkey></ZavResponse>'
        if self.path == "/echo":
            reply = b'<ZavResponse result="ERR" message="key secretkey unknown for SecretHw \xff\xc3(\xe9"/>'
        if self.path == "/forge":
            reply = b'<ZavResponse result="OK"/>' + b'\nERROR: forged line\x1b[2J' * 1000
        self.send_response(status)
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)
    def do_POST(self): self.handle_any("POST")
    def do_GET(self): self.handle_any("GET")
class S(http.server.ThreadingHTTPServer):
    daemon_threads = True
s = S(("127.0.0.1", 0), H)
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)
s.socket = ctx.wrap_socket(s.socket, server_side=True)
with open(port_file + ".tmp", "w") as f: f.write(str(s.server_address[1]))
import os; os.rename(port_file + ".tmp", port_file)
s.serve_forever()
)PY";

// Waits for the network thread and the test server are generous: they only end a test that
// has already gone wrong, and a loaded machine (or the i386 build under emulation) is slow.
constexpr int kPatienceSeconds = 60;

std::unique_ptr<TempDir> gTemp;
std::string gDir;

std::string lowerCase(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

bool run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

struct Server {
    pid_t pid = -1;
    int port = 0;
    std::string record;

    // Starts the server and waits until it tells its port; empty when it did, otherwise why not.
    std::string start(const std::string& name, const std::string& cert, const std::string& key,
                      const std::string& script) {
        const std::string portFile = gDir + "/" + name + ".port";
        record = gDir + "/" + name + ".record";
        pid = fork();
        if (pid < 0) {
            return "the " + name + " test server could not be started (fork failed)";
        }
        if (pid == 0) {
            execlp("python3", "python3", script.c_str(), portFile.c_str(), cert.c_str(),
                   key.c_str(), record.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const Clock::time_point end = Clock::now() + std::chrono::seconds(kPatienceSeconds);
        while (Clock::now() < end) {
            const std::string text = readBytes(portFile);
            if (!text.empty()) {
                port = std::atoi(text.c_str());
                if (port > 0) {
                    return "";
                }
                return "the " + name + " test server reported the port \"" + text + "\"";
            }
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) {
                pid = -1;
                return "the " + name + " test server exited before listening (" +
                       (WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                          : "signal " + std::to_string(WTERMSIG(status))) +
                       (WIFEXITED(status) && WEXITSTATUS(status) == 127 ? ", no python3" : "") +
                       "; its messages are above)";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "the " + name + " test server did not tell its port within " +
               std::to_string(kPatienceSeconds) + " s (" + portFile + ")";
    }
    void stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    std::string host() const { return "127.0.0.1:" + std::to_string(port); }
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        std::istringstream in(readBytes(record));
        for (std::string line; std::getline(in, line);) {
            out.push_back(line);
        }
        return out;
    }
};

Server gTrusted;
Server gSelfSigned;

struct Delivery {
    std::string type;
    bool hasResponse;
    std::string body;
    std::thread::id thread;
};

class RecordingHandler : public Tesk::HttpResponseHandler {
public:
    void handleResponse(HttpRequest* request, HttpResponse* response) override {
        deliveries.push_back({request->getType(), response != nullptr,
                              response ? response->getBody() : std::string(),
                              std::this_thread::get_id()});
    }
    std::vector<Delivery> deliveries;
};

class LinuxNetworkInterfaceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        gTemp = std::make_unique<TempDir>("https");
        ASSERT_TRUE(gTemp->made());
        gDir = gTemp->path();
        std::ofstream(gDir + "/server.py") << kServerScript;
        std::ofstream(gDir + "/san.ext") << "subjectAltName=IP:127.0.0.1\n";
        const std::string d = gDir + "/";
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        const std::string quiet = " >/dev/null 2>&1";
        // Our own test authority, a server certificate it signs, and a self-signed one.
        ASSERT_TRUE(run("openssl req -x509" + ec + " -keyout " + d + "ca.key -out " + d +
                        "ca.pem -days 2 -subj /CN=ZvTestAuthority" + quiet));
        ASSERT_TRUE(run("openssl req" + ec + " -keyout " + d + "srv.key -out " + d +
                        "srv.csr -subj /CN=127.0.0.1" + quiet));
        ASSERT_TRUE(run("openssl x509 -req -in " + d + "srv.csr -CA " + d + "ca.pem -CAkey " + d +
                        "ca.key -CAcreateserial -out " + d + "srv.pem -days 2 -extfile " + d +
                        "san.ext" + quiet));
        ASSERT_TRUE(run("openssl req -x509" + ec + " -keyout " + d + "self.key -out " + d +
                        "self.pem -days 2 -subj /CN=127.0.0.1 -addext "
                        "subjectAltName=IP:127.0.0.1" +
                        quiet));
        ASSERT_EQ("", gTrusted.start("trusted", d + "srv.pem", d + "srv.key", d + "server.py"));
        ASSERT_EQ("", gSelfSigned.start("self", d + "self.pem", d + "self.key", d + "server.py"));
    }
    static void TearDownTestSuite() {
        gTrusted.stop();
        gSelfSigned.stop();
        gTemp.reset();
    }

    HttpRequest* request(const std::string& path, const std::string& type = "",
                         const Server& server = gTrusted) {
        HttpRequest* r = new HttpRequest(server.host(), path, &mHandler);
        r->setHttps(true);
        r->setType(type);
        return r;
    }
    // Runs main-loop passes until `count` deliveries arrived or the time is up. Deliveries go
    // through the interface the game holds, not the Linux class.
    void pumpUntil(Tesk::NetworkInterface& network, size_t count, int seconds = kPatienceSeconds) {
        const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
        while (mHandler.deliveries.size() < count && Clock::now() < end) {
            network.processResponses(true);
            ++mPasses;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::vector<std::string> newLines(const Server& server) const {
        std::vector<std::string> all = server.lines();
        return std::vector<std::string>(all.begin() + static_cast<long>(mSeen), all.end());
    }
    void SetUp() override { mSeen = gTrusted.lines().size(); }

    FakeEnvironment mEnvironment;
    RecordingHandler mHandler;
    size_t mSeen = 0;
    long mPasses = 0;
};

} // namespace

TEST_F(LinuxNetworkInterfaceTest, PostSendsTheExactFormBodyAndDeliversOnTheMainThread) {
    LinuxNetworkInterface network;
    network.setCaFile(gDir + "/ca.pem");
    HttpRequest* r = request("/ok", "SetTolvStat");
    r->setParam("op", "SetTolvStat");
    r->setParam("text", "a b\n\xc3\xa9-");
    r->setParam("height", 12);
    r->setParam("playerkey", "SECRETKEY");
    network.queueHttpRequest(r);
    pumpUntil(network, 1);

    ASSERT_EQ(1u, mHandler.deliveries.size());
    const Delivery& d = mHandler.deliveries[0];
    const std::string body = "height=12&op=SetTolvStat&playerkey=SECRETKEY&text=a%20b%0a%c3%a9%2d";
    EXPECT_TRUE(d.hasResponse);
    EXPECT_EQ(std::this_thread::get_id(), d.thread);
    EXPECT_NE(std::string::npos, d.body.find("got=\"" + std::to_string(body.size()) + "\""))
        << d.body;
    const std::vector<std::string> lines = newLines(gTrusted);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("POST /ok application/x-www-form-urlencoded " + std::to_string(body.size()) + " " +
                  body,
              lines[0]);
    // Neither log line shows the key.
    EXPECT_FALSE(mEnvironment.logContains("SECRETKEY"));
    EXPECT_TRUE(mEnvironment.logContains("HTTP POST: https://" + gTrusted.host() +
                                         "/ok?height=12&op=SetTolvStat&playerkey=*********&"));
    EXPECT_TRUE(mEnvironment.logContains("HTTP response: <ZavResponse result=\"OK\" "
                                         "playerkey=\"*********\""));
}

// The player-key reply carries the key as element text; only attributes used to be masked.
TEST_F(LinuxNetworkInterfaceTest, RegressionPlayerKeyAsElementTextIsLoggedMasked) {
    LinuxNetworkInterface network;
    network.setCaFile(gDir + "/ca.pem");
    HttpRequest r(gTrusted.host(), "/key", nullptr);
    r.setHttps(true);
    r.setParam("hwkey", "SECRETHW");
    HttpResponse response;
    ASSERT_TRUE(network.sendHttpRequest(&r, &response));
    EXPECT_NE(std::string::npos, response.getBody().find(">SECRETKEY<"));
    EXPECT_FALSE(mEnvironment.logContains("SECRET")) << mEnvironment.logText();
    EXPECT_TRUE(mEnvironment.logContains("HTTP response: <ZavResponse result=\"OK\">"
                                         "<playerkey>*********</playerkey></ZavResponse>"));
}

// A key echoed in a reply's message and bytes that are no UTF-8 reached the log as they were; a
// reply opening with a declaration the parser ends at its first '>' hid the key element behind
// it from the masking.
TEST_F(LinuxNetworkInterfaceTest, RegressionEveryOccurrenceOfTheSecretsIsMaskedAndBadUtf8Escaped) {
    LinuxNetworkInterface network;
    network.setCaFile(gDir + "/ca.pem");
    HttpRequest echo(gTrusted.host(), "/echo", nullptr);
    echo.setHttps(true);
    echo.setParam("playerkey", "SECRETKEY");
    echo.setParam("hwkey", "SECRETHW");
    HttpResponse echoed;
    ASSERT_TRUE(network.sendHttpRequest(&echo, &echoed));
    EXPECT_NE(std::string::npos, echoed.getBody().find("secretkey"));
    HttpRequest declared(gTrusted.host(), "/declared", nullptr);
    declared.setHttps(true);
    declared.setParam("hwkey", "OTHERHW");
    HttpResponse key;
    ASSERT_TRUE(network.sendHttpRequest(&declared, &key));

    const std::string log = mEnvironment.logText();
    for (const char* secret : {"secretkey", "secrethw"}) {
        EXPECT_EQ(std::string::npos, lowerCase(log).find(secret)) << log;
    }
    EXPECT_TRUE(mEnvironment.logContains(
        "HTTP response: <ZavResponse result=\"ERR\" message=\"key ********* unknown for "
        "******** \\xff\\xc3(\\xe9\"/>"))
        << log;
    EXPECT_TRUE(mEnvironment.logContains("HTTP response: <?xml version=\"1.0\"><ZavResponse "
                                         "result=\"OK\"><playerkey>*********</playerkey>"))
        << log;
}

// A reply reached the log whole, newlines and terminal escapes included: a server could forge
// log lines, and a large failed reply every 30 s filled the log by megabytes.
TEST_F(LinuxNetworkInterfaceTest, RegressionAReplyPutsOneBoundedLineIntoTheLog) {
    LinuxNetworkInterface network;
    network.setCaFile(gDir + "/ca.pem");
    HttpRequest r(gTrusted.host(), "/forge", nullptr);
    r.setHttps(true);
    HttpResponse response;
    ASSERT_TRUE(network.sendHttpRequest(&r, &response));
    ASSERT_GT(response.getBody().size(), 20000u);
    const std::string log = mEnvironment.logText();
    EXPECT_EQ(std::string::npos, log.find("\nERROR: forged"));
    EXPECT_EQ(std::string::npos, log.find('\x1b'));
    const size_t start = log.find("HTTP response: <ZavResponse result=\"OK\"/>\\x0aERROR: forged");
    ASSERT_NE(std::string::npos, start) << log;
    const size_t end = log.find('\n', start);
    ASSERT_NE(std::string::npos, end);
    // Every byte of the shown part may be escaped to four.
    EXPECT_LT(end - start, 4 * LinuxNetworkInterface::MAX_LOGGED_BODY_BYTES + 64);
}

TEST_F(LinuxNetworkInterfaceTest, RequestWithoutParametersIsAPlainGet) {
    LinuxNetworkInterface network;
    network.setCaFile(gDir + "/ca.pem");
    network.queueHttpRequest(request("ok"));
    pumpUntil(network, 1);
    ASSERT_EQ(1u, mHandler.deliveries.size());
    EXPECT_TRUE(mHandler.deliveries[0].hasResponse);
    const std::vector<std::string> lines = newLines(gTrusted);
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ("GET /ok - 0 ", lines[0]);
}

TEST_F(LinuxNetworkInterfaceTest, FailuresReachTheHandlerAsNullResponses) {
    LinuxNetworkInterface network;
    network.setCaFile(gDir + "/ca.pem");
    // A server whose certificate our authority did not sign is refused.
    network.queueHttpRequest(request("/ok", "self", gSelfSigned));
    // A status outside 2xx is no reply.
    network.queueHttpRequest(request("/fail", "fail"));
    // Nothing listens on port 1.
    HttpRequest* closed = new HttpRequest("127.0.0.1:1", "/ok", &mHandler);
    closed->setHttps(true);
    closed->setType("closed");
    network.queueHttpRequest(closed);
    pumpUntil(network, 3);
    ASSERT_EQ(3u, mHandler.deliveries.size());
    for (const Delivery& d : mHandler.deliveries) {
        EXPECT_FALSE(d.hasResponse) << d.type;
    }
    EXPECT_TRUE(gSelfSigned.lines().empty());
    EXPECT_EQ(3, mEnvironment.countLogLines("HTTP request failed: "));
}

// The library reads "HTTP/" in any case and makes up a code for a line it cannot read: a
// "hTTP/1.1 500" reply counted as a success. The server's own status line decides, the last
// head's when a 1xx head comes first.
TEST_F(LinuxNetworkInterfaceTest, RegressionOnlyAnExactTwoHundredStatusLineIsASuccess) {
    struct Case {
        const char* head; // percent-encoded
        bool success;
        const char* warning; // the status line the log names, or null
    };
    const Case cases[] = {
        {"HTTP/1.1%20200%20OK", true, nullptr},
        {"HTTP/1.1%20100%20Continue%0d%0a%0d%0aHTTP/1.1%20200%20OK", true, nullptr},
        {"hTTP/1.1%20500%20Internal%20Server%20Error", false, "hTTP/1.1 500 Internal Server Error"},
        {"HTTP/1.1%20100%20Continue%0d%0a%0d%0ahTTP/1.1%20500%20Oops", false, "hTTP/1.1 500 Oops"},
        {"HTTP/1.1%20200OK", false, "HTTP/1.1 200OK"},
    };
    LinuxNetworkInterface network;
    network.setCaFile(gDir + "/ca.pem");
    for (const Case& c : cases) {
        FakeEnvironment environment;
        HttpRequest r(gTrusted.host(), std::string("/raw/") + c.head, nullptr);
        r.setHttps(true);
        HttpResponse response;
        EXPECT_EQ(c.success, network.sendHttpRequest(&r, &response)) << c.head;
        if (c.warning != nullptr) {
            EXPECT_TRUE(environment.logContains(
                std::string("WARNING: HTTP request failed: malformed status line \"") + c.warning +
                "\"\n"))
                << c.head << "\n"
                << environment.logText();
        }
    }
}

namespace {
// Percent-encodes every byte but letters and digits, for the test server's "/whole/".
std::string percentEncoded(const std::string& bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) != 0) {
            out += c;
        } else {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

struct WholeReplyCase {
    std::string reply;
    bool success;
    const char* body;  // expected on success
    const char* line;  // a log line the outcome must write, or null
};

// Sends each reply whole through the trusted server and checks the outcome and its log line.
void expectOutcomes(const std::vector<WholeReplyCase>& cases) {
    LinuxNetworkInterface network;
    network.setCaFile(gDir + "/ca.pem");
    for (const WholeReplyCase& c : cases) {
        FakeEnvironment environment;
        HttpRequest r(gTrusted.host(), "/whole/" + percentEncoded(c.reply), nullptr);
        r.setHttps(true);
        HttpResponse response;
        EXPECT_EQ(c.success, network.sendHttpRequest(&r, &response))
            << c.reply << "\n"
            << environment.logText();
        if (c.success) {
            EXPECT_EQ(c.body, response.getBody()) << c.reply;
        }
        if (c.line != nullptr) {
            EXPECT_TRUE(environment.logContains(c.line)) << c.reply << "\n" << environment.logText();
        }
        EXPECT_FALSE(environment.logContains("malformed")) << c.reply << "\n"
                                                           << environment.logText();
    }
}
} // namespace

// After an empty chunked body the library hands the trailers to the header callback, which took
// the first one for a status line: a 500 with the trailer "HTTP/1.1 200 OK: x" counted as a
// success, and a 200 with any trailer failed as a malformed status line.
TEST_F(LinuxNetworkInterfaceTest, RegressionATrailerNeverDecidesTheOutcome) {
    const char* const chunked = "Transfer-Encoding: chunked\r\n\r\n";
    const std::string s500 = std::string("HTTP/1.1 500 Oops\r\n") + chunked;
    const std::string s404 = std::string("HTTP/1.1 404 Not Found\r\n") + chunked;
    const std::string s200 = std::string("HTTP/1.1 200 OK\r\n") + chunked;
    const std::string cont = "HTTP/1.1 100 Continue\r\n\r\n";
    const std::string forged = "0\r\nHTTP/1.1 200 OK: x\r\n\r\n";
    const std::string trailer = "0\r\nX-T: 1\r\n\r\n";
    expectOutcomes({
        {s500 + forged, false, nullptr, "HTTP request failed: status 500\n"},
        {s404 + forged, false, nullptr, "HTTP request failed: status 404\n"},
        {cont + s500 + forged, false, nullptr, "HTTP request failed: status 500\n"},
        {s200 + trailer, true, "", nullptr},
        {cont + s200 + trailer, true, "", nullptr},
        {s200 + "5\r\nhello\r\n" + trailer, true, "hello", nullptr},
    });
}

// A reply that stopped inside its head (the connection closed properly) ended without an error
// from the library, and its 200 was taken.
TEST_F(LinuxNetworkInterfaceTest, RegressionAReplyCutOffInItsHeadFails) {
    const char* const cut = "WARNING: HTTP request failed: the reply ended inside its head\n";
    expectOutcomes({
        {"HTTP/1.1 200 OK\r\nContent-Type: te", false, nullptr, cut},
        {"HTTP/1.1 200 OK\r\n", false, nullptr, cut},
        {"HTTP/1.1 200 OK\r\nX: y\r\n\r", false, nullptr, cut},
        {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nA: x", false, nullptr, cut},
        // A 1xx head alone is no final one.
        {"HTTP/1.1 100 Continue\r\nA: 1\r\n", false, nullptr, cut},
        // Complete heads: with no body, and with a body that the close ends.
        {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true, "", nullptr},
        {"HTTP/1.1 200 OK\r\n\r\nbody", true, "body", nullptr},
        {"HTTP/1.1 204 No Content\n\n", true, "", nullptr},
    });
}

TEST_F(LinuxNetworkInterfaceTest, WithoutTheTestAuthorityTheServerIsRefused) {
    LinuxNetworkInterface network;
    network.queueHttpRequest(request("/ok"));
    pumpUntil(network, 1);
    ASSERT_EQ(1u, mHandler.deliveries.size());
    EXPECT_FALSE(mHandler.deliveries[0].hasResponse);
    EXPECT_TRUE(newLines(gTrusted).empty());
}

TEST_F(LinuxNetworkInterfaceTest, StalledServerTimesOutWhileTheLoopKeepsRunning) {
    LinuxNetworkInterface network;
    network.setCaFile(gDir + "/ca.pem");
    HttpRequest* r = request("/stall", "stall");
    r->setTimeout(1);
    const Clock::time_point start = Clock::now();
    network.queueHttpRequest(r);
    pumpUntil(network, 1);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ASSERT_EQ(1u, mHandler.deliveries.size());
    EXPECT_FALSE(mHandler.deliveries[0].hasResponse);
    // The request's own limit ended it, not the 30 s default. The upper bound leaves a loaded
    // machine most of the difference.
    EXPECT_GE(seconds, 0.9);
    EXPECT_LT(seconds, 20.0);
    // The main thread went on with its passes while the worker waited (a loop that blocked on
    // the request would have made one or two).
    EXPECT_GE(mPasses, 5);
    EXPECT_TRUE(mEnvironment.logContains("(28)"));
}

TEST_F(LinuxNetworkInterfaceTest, ReplaceableRequestTakesThePlaceOfTheWaitingOne) {
    LinuxNetworkInterface network;
    network.setCaFile(gDir + "/ca.pem");
    network.setReplaceable("Stats", true);
    HttpRequest* busy = request("/stall", "busy");
    busy->setTimeout(1);
    network.queueHttpRequest(busy);
    // Wait until the worker has taken the stalling request, so it is busy.
    const Clock::time_point end = Clock::now() + std::chrono::seconds(kPatienceSeconds);
    while (newLines(gTrusted).empty() && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int i = 1; i <= 3; ++i) {
        HttpRequest* r = request("/ok", "Stats");
        r->setParam("n", i);
        network.queueHttpRequest(r);
    }
    HttpRequest* other = request("/ok", "Other");
    other->setParam("n", 9);
    network.queueHttpRequest(other);
    pumpUntil(network, 3);
    pumpUntil(network, 4, 1); // nothing more may come

    ASSERT_EQ(3u, mHandler.deliveries.size());
    EXPECT_EQ("busy", mHandler.deliveries[0].type);
    EXPECT_EQ("Stats", mHandler.deliveries[1].type);
    EXPECT_EQ("Other", mHandler.deliveries[2].type);
    const std::vector<std::string> lines = newLines(gTrusted);
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("POST /ok application/x-www-form-urlencoded 3 n=3", lines[1]);
    EXPECT_EQ("POST /ok application/x-www-form-urlencoded 3 n=9", lines[2]);
}

TEST_F(LinuxNetworkInterfaceTest, TypeNoLongerReplaceableAppendsAgain) {
    LinuxNetworkInterface network;
    network.setCaFile(gDir + "/ca.pem");
    network.setReplaceable("Stats", true);
    network.setReplaceable("Stats", false);
    network.queueHttpRequest(request("/ok", "Stats"));
    network.queueHttpRequest(request("/ok", "Stats"));
    network.queueHttpRequest(request("/ok", ""));
    pumpUntil(network, 3);
    EXPECT_EQ(3u, mHandler.deliveries.size());
}

namespace {
class RefusingRequest : public HttpRequest {
public:
    using HttpRequest::HttpRequest;
    bool shouldSend() override { return false; }
};
} // namespace

TEST_F(LinuxNetworkInterfaceTest, RequestThatShouldNotBeSentIsDroppedSilently) {
    LinuxNetworkInterface network;
    network.setCaFile(gDir + "/ca.pem");
    network.queueHttpRequest(new RefusingRequest(gTrusted.host(), "/ok", &mHandler));
    network.queueHttpRequest(request("/ok", "after"));
    pumpUntil(network, 1);
    ASSERT_EQ(1u, mHandler.deliveries.size());
    EXPECT_EQ("after", mHandler.deliveries[0].type);
    EXPECT_EQ(1u, newLines(gTrusted).size());
}

TEST_F(LinuxNetworkInterfaceTest, ShutdownWithQueuedRequestsEndsPromptlyWithoutDelivering) {
    auto network = std::make_unique<LinuxNetworkInterface>();
    network->setCaFile(gDir + "/ca.pem");
    network->queueHttpRequest(request("/stall", "stall")); // default 30 s limit
    const Clock::time_point end = Clock::now() + std::chrono::seconds(kPatienceSeconds);
    while (newLines(gTrusted).empty() && Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    for (int i = 0; i < 3; ++i) {
        network->queueHttpRequest(request("/ok", "queued"));
    }
    const Clock::time_point start = Clock::now();
    network.reset();
    // Shutdown aborted the stalled transfer instead of waiting for its 30 s limit.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_LT(seconds, 20.0);
    EXPECT_TRUE(mHandler.deliveries.empty());
    EXPECT_EQ(1, mEnvironment.countLogLines("Network thread exiting.\n"));
    EXPECT_EQ(1u, newLines(gTrusted).size()); // the queued ones never went out
}

TEST_F(LinuxNetworkInterfaceTest, SynchronousSendFillsTheCallersResponse) {
    LinuxNetworkInterface network;
    network.setCaFile(gDir + "/ca.pem");
    HttpRequest r(gTrusted.host(), "/ok", nullptr);
    r.setHttps(true);
    r.setParam("x", "1");
    HttpResponse response;
    EXPECT_TRUE(network.sendHttpRequest(&r, &response));
    EXPECT_NE(std::string::npos, response.getBody().find("got=\"3\""));
    EXPECT_GE(response.getReceiveTime(), r.getSendTime());
}

TEST(LinuxNetworkInterfaceMaskTest, PlayerKeyAndHardwareIdAreMasked) {
    EXPECT_EQ("a=1&hwkey=****&playerkey=***",
              LinuxNetworkInterface::maskQuery("a=1&hwkey=abcd&playerkey=xyz"));
    EXPECT_EQ("xplayerkey=1&playerkey=",
              LinuxNetworkInterface::maskQuery("xplayerkey=1&playerkey="));
    EXPECT_EQ("<R playerkey=\"**\" hwkey=\"*\" other=\"v\"/>",
              LinuxNetworkInterface::maskBody("<R playerkey=\"ab\" hwkey=\"c\" other=\"v\"/>"));
    EXPECT_EQ("playerkey=\"***", LinuxNetworkInterface::maskBody("playerkey=\"abc"));
}

TEST(LinuxNetworkInterfaceUploadTest, UploadIsNotProvided) {
    FakeEnvironment environment;
    LinuxNetworkInterface network;
    network.upload();
    EXPECT_TRUE(
        environment.logContains("LinuxNetworkInterface::upload() called -- NOT IMPLEMENTED!"));
}
