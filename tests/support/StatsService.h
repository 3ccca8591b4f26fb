#pragma once
// The tests' own online statistics service (tests/support/stats_service.py) behind HTTPS with a
// test authority made at set-up: start() makes the certificates with openssl, starts the
// service on a free local port and waits until it listens; any failure is returned as text so
// that the fixture fails (never skips). The game's client trusts only caFile().
//
//   StatsService service;
//   ASSERT_EQ("", service.start());
//   client.setHost(service.host());  network.setCaFile(service.caFile());
//
// setMode("garbage" | "error" | "normal") changes the answers from the next request on; stop()
// takes the service down (its port then refuses connections). Requests seen: bodies().
#include "support/TempDir.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

class StatsService {
public:
    static constexpr int PATIENCE_SECONDS = 60;

    StatsService() : mDir("stats") {}
    ~StatsService() { stop(); }
    StatsService(const StatsService&) = delete;
    StatsService& operator=(const StatsService&) = delete;

    std::string start() {
        if (!mDir.made()) {
            return "no scratch folder";
        }
        const std::string d = mDir.path() + "/";
        writeFile(d + "san.ext", "subjectAltName=IP:127.0.0.1\n");
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        const std::string quiet = " >/dev/null 2>&1";
        const char* steps[][2] = {
            {"the test authority", "openssl req -x509"},
            {"the server key", "openssl req"},
            {"the server certificate", "openssl x509 -req"},
        };
        const std::string commands[] = {
            "openssl req -x509" + ec + " -keyout " + d + "ca.key -out " + d +
                "ca.pem -days 2 -subj /CN=ZvStatsTestAuthority" + quiet,
            "openssl req" + ec + " -keyout " + d + "srv.key -out " + d +
                "srv.csr -subj /CN=127.0.0.1" + quiet,
            "openssl x509 -req -in " + d + "srv.csr -CA " + d + "ca.pem -CAkey " + d +
                "ca.key -CAcreateserial -out " + d + "srv.pem -days 2 -extfile " + d + "san.ext" +
                quiet,
        };
        for (int i = 0; i < 3; ++i) {
            if (std::system(commands[i].c_str()) != 0) {
                return std::string("openssl failed to make ") + steps[i][0];
            }
        }
        const std::string script = std::string(ZV_SOURCE_DIR) + "/tests/support/stats_service.py";
        const std::string portFile = d + "port";
        mLog = d + "requests.log";
        mPid = fork();
        if (mPid < 0) {
            return "fork failed";
        }
        if (mPid == 0) {
            execlp("python3", "python3", script.c_str(), portFile.c_str(), (d + "srv.pem").c_str(),
                   (d + "srv.key").c_str(), mLog.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(PATIENCE_SECONDS);
        while (std::chrono::steady_clock::now() < end) {
            const std::string text = readBytes(portFile);
            if (!text.empty()) {
                mPort = std::atoi(text.c_str());
                return mPort > 0 ? "" : "the service reported the port \"" + text + "\"";
            }
            int status = 0;
            if (waitpid(mPid, &status, WNOHANG) == mPid) {
                mPid = -1;
                return "the service exited before listening (status " + std::to_string(status) +
                       ")";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "the service did not listen within " + std::to_string(PATIENCE_SECONDS) + " s";
    }

    void stop() {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
            mPid = -1;
        }
    }

    void setMode(const std::string& mode) { writeFile(mLog + ".mode", mode); }
    std::string host() const { return "127.0.0.1:" + std::to_string(mPort); }
    std::string caFile() const { return mDir.path() + "/ca.pem"; }

    // The form bodies received, oldest first.
    std::vector<std::string> bodies() const {
        std::vector<std::string> out;
        std::istringstream in(readBytes(mLog));
        for (std::string line; std::getline(in, line);) {
            out.push_back(line);
        }
        return out;
    }

private:
    TempDir mDir;
    std::string mLog;
    pid_t mPid = -1;
    int mPort = 0;
};
