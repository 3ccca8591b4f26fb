#pragma once
// Base of the statistics requests that speak for a player: it keeps a copy of the player key
// that the current profile held when the request was built, sends only with a non-empty key,
// and adds it to the body as `playerkey` when the body is made.
//
// Rules of use: build on the main thread and pass the profile's key as it is at that moment;
// the worker thread that sends the request reads nothing but the request. A request built
// without a key is deleted unsent by the network interface and never answered.
#include "engine/core/HttpRequest.h"

#include <string>

class HttpRequestWithPlayerKey : public Tesk::HttpRequest {
public:
    // Sets the type name and `op` to `operation`, and `version`.
    HttpRequestWithPlayerKey(const std::string& host, const std::string& path,
                             Tesk::HttpResponseHandler* handler, const std::string& operation,
                             const std::string& playerKey, const std::string& version);

    bool shouldSend() override;
    std::string getQueryString() override;

    const std::string& getPlayerKey() const { return mPlayerKey; }

private:
    const std::string mPlayerKey;
};
