#pragma once
// One HTTP request of the engine's client: host, path, named text parameters that travel as a
// form-encoded body (sent as a POST; a request without parameters goes out as a plain GET),
// an HTTPS flag, a time-out and a type name that the network interface's replace rule compares.
//
// Rules of use: build and fill a request on the main thread, on the heap, then hand it to
// NetworkInterface::queueHttpRequest, which owns it from then on. shouldSend, getQueryString
// and getUrl run on the network worker thread: they, and every override, may read only the
// request's own members, so a derived request copies any game state it needs when it is built.
#include <cstdint>
#include <map>
#include <string>

namespace Tesk {

class HttpResponseHandler;

class HttpRequest {
public:
    // A path holding "?" is split at "?", "&" and "=": the first piece is the path, the rest
    // are name/value pairs (an unpaired trailing name is dropped).
    HttpRequest(const std::string& host, const std::string& path, HttpResponseHandler* handler);
    virtual ~HttpRequest() = default;
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    virtual bool shouldSend();
    // The parameters in ascending byte order of their names, "name=value" joined by "&"; every
    // byte other than an ASCII letter or digit is written as "%" and two lowercase hex digits.
    virtual std::string getQueryString();
    // Scheme, "://", host, a "/" when neither the host ends nor the path begins with one, path.
    virtual std::string getUrl();

    void setParam(const std::string& name, const std::string& value);
    void setParam(const std::string& name, int value);
    // The empty text when absent.
    std::string getParam(const std::string& name) const;
    const std::map<std::string, std::string>& getParams() const { return mParams; }

    const std::string& getPath() const { return mPath; }
    HttpResponseHandler* getHandler() const { return mHandler; }
    bool isHttps() const { return mHttps; }
    void setHttps(bool https) { mHttps = https; }
    // Seconds; 0 means the client's default limit.
    int32_t getTimeout() const { return mTimeout; }
    void setTimeout(int32_t seconds) { mTimeout = seconds; }
    const std::string& getType() const { return mType; }
    void setType(const std::string& type) { mType = type; }
    // SDL milliseconds at which sending began; set by the network interface.
    uint32_t getSendTime() const { return mSendTime; }
    void setSendTime(uint32_t milliseconds) { mSendTime = milliseconds; }

    // Form encoding of one name or value.
    static std::string encode(const std::string& text);

protected:
    std::string mHost;
    std::string mPath;
    bool mHttps = false;
    int32_t mTimeout = 0;
    // std::string orders by unsigned byte value, which is the order the body requires.
    std::map<std::string, std::string> mParams;
    HttpResponseHandler* mHandler;
    std::string mType;
    uint32_t mSendTime = 0;
};

} // namespace Tesk
