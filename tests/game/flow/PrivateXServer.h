// A virtual X server of the test's own (Xvfb on a free display number, no network), for a
// program test whose window must be alone on its screen: its pointer moved into the window and
// its pixels read back. The server ends with the object.
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace gameflow {

class PrivateXServer {
public:
    PrivateXServer() = default;
    ~PrivateXServer() {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            kill(mPid, SIGCONT);
            waitpid(mPid, nullptr, 0);
        }
    }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Starts the server with one screen of 1920 by 1080 and waits (up to a minute) until it
    // takes clients; `name()` is then its display (":N").
    void start() {
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        mPid = fork();
        ASSERT_GE(mPid, 0);
        if (mPid == 0) {
            close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24",
                   "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        // The server writes its display number and a newline once it listens.
        std::string number;
        pollfd wait = {ready[0], POLLIN, 0};
        for (char c = 0; c != '\n';) {
            const int polled = poll(&wait, 1, 60000);
            if (polled < 0 && errno == EINTR) {
                continue;
            }
            if (polled <= 0 || read(ready[0], &c, 1) != 1) {
                break;
            }
            if (c >= '0' && c <= '9') {
                number += c;
            }
        }
        close(ready[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start (is it installed?)";
        mName = ":" + number;
    }

    const std::string& name() const { return mName; }

    // Stops the server where it stands (and lets it go on): its clients wait on every request
    // that needs an answer, as on a server too busy to answer.
    void hold() { kill(mPid, SIGSTOP); }
    void resume() { kill(mPid, SIGCONT); }

private:
    pid_t mPid = -1;
    std::string mName;
};

} // namespace gameflow
