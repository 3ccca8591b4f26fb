#pragma once
// Receives a finished HTTP request with its response on the main thread. The response is null
// when the transfer failed. The handler must keep neither object: both are deleted as soon as
// handleResponse returns.

namespace Tesk {

class HttpRequest;
class HttpResponse;

class HttpResponseHandler {
public:
    virtual ~HttpResponseHandler() = default;
    virtual void handleResponse(HttpRequest* request, HttpResponse* response) = 0;
};

} // namespace Tesk
