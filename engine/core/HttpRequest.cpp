/*
 * Builds a request's address and form body from its host, path and parameter map. The constructor
 * moves any query in the path into that map through setParam, so getUrl returns an address without
 * it and getQueryString returns it encoded. Names and values are stored raw and pass through
 * encode only when the body is built.
 */
#include "engine/core/HttpRequest.h"

#include "engine/core/SplitString.h"

#include <cstdio>
#include <vector>

namespace Tesk {

HttpRequest::HttpRequest(const std::string& host, const std::string& path,
                         HttpResponseHandler* handler)
    : mHost(host), mPath(path), mHandler(handler) {
    if (path.find('?') == std::string::npos) {
        return;
    }
    std::vector<std::string> pieces;
    splitString(path, "?&=", pieces);
    mPath = pieces.empty() ? std::string() : pieces[0];
    // With the pieces "a", "x", "1", "y", the pass at 1 stores x=1; at 3 the bound fails (4 < 4),
    // which drops "y".
    for (size_t i = 1; i + 1 < pieces.size(); i += 2) {
        setParam(pieces[i], pieces[i + 1]);
    }
}

bool HttpRequest::shouldSend() {
    return true;
}

std::string HttpRequest::encode(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        // Where char is signed, a byte above 127 would be negative and index before the digits
        // table.
        const unsigned char byte = static_cast<unsigned char>(c);
        if ((byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
            (byte >= 'A' && byte <= 'Z')) {
            out += c;
        } else {
            out += '%';
            out += digits[byte >> 4];
            out += digits[byte & 15];
        }
    }
    return out;
}

std::string HttpRequest::getQueryString() {
    std::string out;
    for (const auto& param : mParams) {
        // Empty only before the first parameter, since each one adds at least "=".
        if (!out.empty()) {
            out += '&';
        }
        out += encode(param.first);
        out += '=';
        out += encode(param.second);
    }
    return out;
}

std::string HttpRequest::getUrl() {
    std::string url = mHttps ? "https://" : "http://";
    url += mHost;
    // The scheme's own "//" keeps back() valid and stands in for the slash when the host is empty.
    if (url.back() != '/' && (mPath.empty() || mPath[0] != '/')) {
        url += '/';
    }
    url += mPath;
    return url;
}

void HttpRequest::setParam(const std::string& name, const std::string& value) {
    mParams[name] = value;
}

void HttpRequest::setParam(const std::string& name, int value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    mParams[name] = buffer;
}

std::string HttpRequest::getParam(const std::string& name) const {
    auto it = mParams.find(name);
    return it == mParams.end() ? std::string() : it->second;
}

} // namespace Tesk
