#include "engine/platform/LinuxNetworkInterface.h"

#include "engine/core/HttpRequest.h"
#include "engine/core/HttpResponse.h"
#include "engine/core/HttpResponseHandler.h"
#include "engine/core/LogText.h"
#include "engine/core/SecretMask.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/TeskAssert.h"
#include "engine/platform/ThreadName.h"

#include <SDL.h>
#include <SDL_thread.h>
#include <curl/curl.h>

namespace Tesk {

namespace {

// What one status line may keep: enough for the version, the code and a short reason.
constexpr size_t MAX_STATUS_LINE_BYTES = 128;

struct TransferState {
    HttpResponse* response;
    std::atomic<bool>* aborting;
    size_t maxBodyBytes;
    bool tooLarge = false;
    // The first line of the head being read: a 1xx head comes before the final one, and the
    // next head starts behind its blank line.
    std::string statusLine{};
    bool atHeadStart = true;
    // Set by the blank line that ends the final head. The library hands trailers to the same
    // callback (after an empty body, before anything was written), and a reply that stops
    // inside its head ends without an error: only this tells them apart.
    bool finalHeadEnded = false;
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The code of a status line as the protocol writes it: "HTTP/", a version (a digit, or digit
// "." digit), one space and three digits, then the end or a space before the reason. The
// library is lenient about the case of "HTTP/" and reports a code of its own guessing for a
// line it could not read; -1 for anything but the exact form.
int statusCode(const std::string& line) {
    if (line.compare(0, 5, "HTTP/") != 0) {
        return -1;
    }
    size_t at = 5;
    if (at >= line.size() || !isDigit(line[at])) {
        return -1;
    }
    ++at;
    if (at < line.size() && line[at] == '.') {
        if (at + 1 >= line.size() || !isDigit(line[at + 1])) {
            return -1;
        }
        at += 2;
    }
    if (at + 4 > line.size() || line[at] != ' ' || !isDigit(line[at + 1]) ||
        !isDigit(line[at + 2]) || !isDigit(line[at + 3])) {
        return -1;
    }
    if (at + 4 < line.size() && line[at + 4] != ' ') {
        return -1;
    }
    return (line[at + 1] - '0') * 100 + (line[at + 2] - '0') * 10 + (line[at + 3] - '0');
}

size_t readHeader(char* data, size_t size, size_t count, void* user) {
    TransferState* state = static_cast<TransferState*>(user);
    const size_t length = size * count;
    if (state->finalHeadEnded || length == 0) {
        return length;
    }
    // The library ends a head at any line that starts with CR or LF, whatever follows on it.
    if (data[0] == '\r' || data[0] == '\n') {
        if (statusCode(state->statusLine) / 100 == 1) {
            state->atHeadStart = true;
        } else {
            state->finalHeadEnded = true;
        }
    } else if (state->atHeadStart) {
        std::string line(data, length < MAX_STATUS_LINE_BYTES ? length : MAX_STATUS_LINE_BYTES);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.pop_back();
        }
        state->statusLine = line;
        state->atHeadStart = false;
    }
    return length;
}

size_t writeBody(char* data, size_t size, size_t count, void* user) {
    TransferState* state = static_cast<TransferState*>(user);
    const size_t length = size * count;
    if (state->response->getBody().size() + length > state->maxBodyBytes) {
        state->tooLarge = true;
        return 0; // curl ends the transfer with a write error
    }
    state->response->appendBody(data, length);
    return length;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    TransferState* state = static_cast<TransferState*>(user);
    return state->aborting->load() ? 1 : 0;
}

} // namespace

std::string LinuxNetworkInterface::maskQuery(const std::string& query) {
    return maskSecretsInQuery(query);
}

// The body is the server's: masked, then cut and with its control bytes escaped, so that it
// stays one bounded log line whatever it holds.
std::string LinuxNetworkInterface::maskBody(const std::string& body,
                                            const std::vector<std::string>& secrets) {
    return textForLog(maskSecretsInReply(body, secrets, MAX_LOGGED_BODY_BYTES),
                      MAX_LOGGED_BODY_BYTES);
}

LinuxNetworkInterface::LinuxNetworkInterface() {
    const CURLcode code = curl_global_init(CURL_GLOBAL_SSL);
    if (code != CURLE_OK) {
        TeskLib::logLine("ERROR: curl_global_init() returned %d!\n", static_cast<int>(code));
    } else {
        mCurlReady = true;
    }
    mQueueSem = SDL_CreateSemaphore(0);
    mExitSem = SDL_CreateSemaphore(0);
    TESK_ASSERT(mQueueSem != __null);
    if (mQueueSem != nullptr && mExitSem != nullptr) {
        mThread = SDL_CreateThread(&LinuxNetworkInterface::threadEntry, this);
    }
}

LinuxNetworkInterface::~LinuxNetworkInterface() {
    if (mThread != nullptr) {
        mAborting.store(true);
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // The empty entry tells the worker to end.
            mRequestQueue.emplace_front();
            SDL_SemPost(mQueueSem);
        }
        SDL_SemWait(mExitSem);
        // The thread has posted its last act; reap it so nothing of it outlives us.
        SDL_WaitThread(mThread, nullptr);
        mThread = nullptr;
    }
    if (mQueueSem != nullptr) {
        for (size_t i = 0; i < mRequestQueue.size(); ++i) {
            SDL_SemTryWait(mQueueSem);
        }
    }
    mRequestQueue.clear();
    processResponses(false);
    if (mQueueSem != nullptr) {
        SDL_DestroySemaphore(mQueueSem);
    }
    if (mExitSem != nullptr) {
        SDL_DestroySemaphore(mExitSem);
    }
    mReplaceableTypes.clear();
    if (mCurlReady) {
        curl_global_cleanup();
    }
}

int LinuxNetworkInterface::threadEntry(void* self) {
    nameThisThread(NETWORK_THREAD_NAME);
    static_cast<LinuxNetworkInterface*>(self)->runNetworkThread();
    return 0;
}

void LinuxNetworkInterface::runNetworkThread() {
    for (;;) {
        if (SDL_SemWait(mQueueSem) != 0) {
            TeskLib::logLine("ERROR: SDL_SemWait() failed in network thread!\n");
            SDL_SemPost(mExitSem);
            return;
        }
        std::unique_ptr<HttpRequest> request;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            TESK_ASSERT(!mRequestQueue.empty());
            if (mRequestQueue.empty()) {
                continue;
            }
            request = std::move(mRequestQueue.front());
            mRequestQueue.pop_front();
        }
        if (request == nullptr) {
            TeskLib::logLine("Network thread exiting.\n");
            SDL_SemPost(mExitSem);
            return;
        }
        if (request->shouldSend()) {
            std::unique_ptr<HttpResponse> response(new HttpResponse());
            if (!performRequest(request.get(), response.get())) {
                response.reset();
            }
            std::lock_guard<std::mutex> lock(mMutex);
            mResponseQueue.emplace_back(std::move(request), std::move(response));
        }
        // Pace the requests (at most about ten a second); skipped once shutdown has begun.
        if (!mAborting.load()) {
            SDL_Delay(100);
        }
    }
}

bool LinuxNetworkInterface::performRequest(HttpRequest* request, HttpResponse* response) {
    const std::string url = request->getUrl();
    const std::string query = request->getQueryString();
    TeskLib::logLine("HTTP POST: %s?%s\n", url.c_str(), maskQuery(query).c_str());

    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        TeskLib::logLine("curl_easy_init() failed!\n");
        return false;
    }
    TransferState state{response, &mAborting, mMaxBodyBytes};
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    if (!query.empty()) {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(query.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, query.c_str());
    }
    // This thread must never be woken by signals (name resolution would use SIGALRM).
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, CONNECT_TIMEOUT_SECONDS);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT,
                     request->getTimeout() > 0 ? static_cast<long>(request->getTimeout())
                                               : DEFAULT_TIMEOUT_SECONDS);
    // The progress callback is how shutdown stops a transfer in flight.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &readHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &state);
    // Through a proxy (taken from the environment) the proxy's own head would come first and
    // pass for the final one.
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!mCaFile.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, mCaFile.c_str());
    }

    request->setSendTime(SDL_GetTicks());
    const CURLcode code = curl_easy_perform(curl);
    response->setReceiveTime(SDL_GetTicks());
    curl_easy_cleanup(curl);

    TeskLib::logLine("HTTP response: %s (t=%0.2f)\n",
                     maskBody(response->getBody(), secretsInQuery(query)).c_str(),
                     static_cast<double>(response->getReceiveTime() - request->getSendTime()) /
                         1000.0);
    if (code != CURLE_OK) {
        const char* text = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
        if (state.tooLarge) {
            text = "reply too large";
        }
        // The library's message may quote what the server sent.
        TeskLib::logLine("HTTP request failed: %s (%d)\n",
                         textForLog(text, MAX_LOGGED_ERROR_BYTES).c_str(), static_cast<int>(code));
        return false;
    }
    if (!state.finalHeadEnded) {
        TeskLib::logLine("WARNING: HTTP request failed: the reply ended inside its head\n");
        return false;
    }
    // Success is what the final head's status line says, not the library's reading of it.
    const int status = statusCode(state.statusLine);
    if (status < 0) {
        // The line is the server's: it may echo what the request sent.
        TeskLib::logLine("WARNING: HTTP request failed: malformed status line \"%s\"\n",
                         maskBody(state.statusLine, secretsInQuery(query)).c_str());
        return false;
    }
    if (status < 200 || status > 299) {
        TeskLib::logLine("HTTP request failed: status %d\n", status);
        return false;
    }
    return true;
}

bool LinuxNetworkInterface::sendHttpRequest(HttpRequest* request, HttpResponse* response) {
    TESK_ASSERT(request != __null);
    TESK_ASSERT(response != __null);
    if (request == nullptr || response == nullptr) {
        return false;
    }
    return performRequest(request, response);
}

void LinuxNetworkInterface::queueHttpRequest(HttpRequest* request) {
    TESK_ASSERT(request != __null);
    if (request == nullptr) {
        return;
    }
    std::unique_ptr<HttpRequest> owned(request);
    std::lock_guard<std::mutex> lock(mMutex);
    if (mReplaceableTypes.count(owned->getType()) != 0) {
        for (std::unique_ptr<HttpRequest>& waiting : mRequestQueue) {
            if (waiting != nullptr && waiting->getType() == owned->getType()) {
                // Same number of entries: the semaphore already counts this one.
                waiting = std::move(owned);
                return;
            }
        }
    }
    mRequestQueue.push_back(std::move(owned));
    SDL_SemPost(mQueueSem);
}

void LinuxNetworkInterface::setReplaceable(const char* type, bool replaceable) {
    if (type == nullptr) {
        return;
    }
    if (replaceable) {
        mReplaceableTypes.insert(type);
    } else {
        mReplaceableTypes.erase(type);
    }
}

void LinuxNetworkInterface::upload() {
    TeskLib::logLine("LinuxNetworkInterface::upload() called -- NOT IMPLEMENTED!\n");
}

void LinuxNetworkInterface::processResponses(bool deliver) {
    for (;;) {
        Finished finished;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (mResponseQueue.empty()) {
                return;
            }
            finished = std::move(mResponseQueue.front());
            mResponseQueue.pop_front();
        }
        // The handler runs without the lock; request and response are deleted after it.
        if (deliver && finished.first->getHandler() != nullptr) {
            finished.first->getHandler()->handleResponse(finished.first.get(),
                                                         finished.second.get());
        }
    }
}

} // namespace Tesk
