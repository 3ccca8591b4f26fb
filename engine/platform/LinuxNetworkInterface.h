#pragma once
// The HTTP client over libcurl with one worker thread (see NetworkInterface for the contract).
//
// Every request runs without signals, with a connect time-out and a total time-out (the
// request's own time-out when it sets one), TLS peer and host-name verification always on, and
// only the http and https protocols. A transfer error, a status outside 2xx or an oversized body
// is a failed request: its handler gets a null response. The log lines of a request and its
// response show the player key and the hardware id masked.
//
// Threads: queueHttpRequest, setReplaceable, processResponses and destruction belong to the
// main thread; one mutex guards both queues and is never held while a request is performed or
// a handler runs. Destruction aborts the transfer in flight, drops the waiting requests unsent
// and deletes the finished ones without calling their handlers.
#include "engine/core/NetworkInterface.h"

#include "engine/core/HttpRequest.h"
#include "engine/core/HttpResponse.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct SDL_semaphore;
struct SDL_Thread;

namespace Tesk {

class LinuxNetworkInterface : public NetworkInterface {
public:
    static constexpr long CONNECT_TIMEOUT_SECONDS = 10;
    static constexpr long DEFAULT_TIMEOUT_SECONDS = 30;
    static constexpr size_t MAX_BODY_BYTES = 4 * 1024 * 1024;
    // What one reply may put into the log: a failed 4 MB reply every 30 s filled it by megabytes.
    static constexpr size_t MAX_LOGGED_BODY_BYTES = 1024;
    static constexpr size_t MAX_LOGGED_ERROR_BYTES = 256;

    LinuxNetworkInterface();
    ~LinuxNetworkInterface() override;

    bool sendHttpRequest(HttpRequest* request, HttpResponse* response) override;
    void queueHttpRequest(HttpRequest* request) override;
    void setReplaceable(const char* type, bool replaceable) override;
    void upload() override;
    void processResponses(bool deliver) override;

    // Trust this file of certificate authorities in addition to nothing else (tests use their
    // own test authority). Verification itself always stays on. Main thread, before queueing.
    void setCaFile(const std::string& path) { mCaFile = path; }
    // The largest body a reply may have, MAX_BODY_BYTES unless set (the fuzz harness's replies
    // beyond the cap stay small under a small one). Main thread, before queueing.
    void setMaxBodyBytes(size_t bytes) { mMaxBodyBytes = bytes; }

    // The log lines' masking, exposed for tests. `secrets`: what the request sent as secrets
    // (secretsInQuery of its form body), masked wherever the reply echoes them.
    static std::string maskQuery(const std::string& query);
    static std::string maskBody(const std::string& body,
                                const std::vector<std::string>& secrets = {});

private:
    static int threadEntry(void* self);
    void runNetworkThread();
    bool performRequest(HttpRequest* request, HttpResponse* response);

    // A finished request and its response (null when the transfer failed).
    typedef std::pair<std::unique_ptr<HttpRequest>, std::unique_ptr<HttpResponse>> Finished;

    // Guards both queues.
    std::mutex mMutex;
    SDL_semaphore* mQueueSem = nullptr;
    SDL_semaphore* mExitSem = nullptr;
    SDL_Thread* mThread = nullptr;
    // An empty entry asks the worker to end.
    std::deque<std::unique_ptr<HttpRequest>> mRequestQueue;
    std::set<std::string> mReplaceableTypes;
    std::deque<Finished> mResponseQueue;
    std::string mCaFile;
    size_t mMaxBodyBytes = MAX_BODY_BYTES;
    // Set at destruction: the transfer in flight stops at its next progress check.
    std::atomic<bool> mAborting{false};
    bool mCurlReady = false;
};

} // namespace Tesk
