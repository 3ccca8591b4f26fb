#pragma once
// The body that came back for an HTTP request and the SDL milliseconds at which the transfer
// ended. Created and owned by the network interface; a handler must not keep it.
#include <cstddef>
#include <cstdint>
#include <string>

namespace Tesk {

class HttpResponse {
public:
    HttpResponse() = default;
    // Fills the body from the complete text of a raw HTTP reply whose body is in chunked
    // transfer coding. The text is outside input: a malformed or truncated chunk ends the body
    // at the last whole chunk.
    explicit HttpResponse(const std::string& rawChunkedReply);
    virtual ~HttpResponse() = default;

    void appendBody(const char* data, size_t length) { mBody.append(data, length); }
    const std::string& getBody() const { return mBody; }
    uint32_t getReceiveTime() const { return mReceiveTime; }
    void setReceiveTime(uint32_t milliseconds) { mReceiveTime = milliseconds; }

private:
    std::string mBody;
    uint32_t mReceiveTime = 0;
};

} // namespace Tesk
