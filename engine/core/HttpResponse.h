#pragma once
// The body that came back for an HTTP request and the SDL milliseconds at which the transfer
// ended. Created and owned by the network interface, which fills the body from the transfer
// (HTTP framing, chunks and status are the HTTP library's); a handler must not keep it.
#include <cstddef>
#include <cstdint>
#include <string>

namespace Tesk {

class HttpResponse {
public:
    HttpResponse() = default;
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
