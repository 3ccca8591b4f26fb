/*
 * Ties a request to a player key, without which shouldSend refuses it. The key is held apart from
 * the other parameters and joins them only when the query string is built.
 */
#include "game/meta/HttpRequestWithPlayerKey.h"

HttpRequestWithPlayerKey::HttpRequestWithPlayerKey(const std::string& host, const std::string& path,
                                                   Tesk::HttpResponseHandler* handler,
                                                   const std::string& operation,
                                                   const std::string& playerKey,
                                                   const std::string& version)
    : HttpRequest(host, path, handler), mPlayerKey(playerKey) {
    // The operation also serves as the request's type, the name by which replaceable requests are
    // matched.
    setType(operation);
    setParam("op", operation);
    setParam("version", version);
}

bool HttpRequestWithPlayerKey::shouldSend() {
    return !mPlayerKey.empty();
}

std::string HttpRequestWithPlayerKey::getQueryString() {
    if (!mPlayerKey.empty()) {
        setParam("playerkey", mPlayerKey);
    }
    return HttpRequest::getQueryString();
}
