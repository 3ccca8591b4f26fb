#pragma once
// The engine's HTTP client as the game sees it. The main thread queues requests and returns at
// once; the implementation sends them one after another on its own worker thread and hands each
// finished request with its response (null when the transfer failed) to the request's handler
// on the main thread, once per main-loop pass. Requests of a type marked replaceable take the
// place of an older request of the same type that still waits in the queue. All operations
// belong to the main thread.

namespace Tesk {

class HttpRequest;
class HttpResponse;

class NetworkInterface {
public:
    virtual ~NetworkInterface() = default;
    // Performs the request on the calling thread into the caller's response; the caller keeps
    // both. True when the transfer succeeded.
    virtual bool sendHttpRequest(HttpRequest* request, HttpResponse* response) = 0;
    // Takes ownership of the request and queues it for the worker thread.
    virtual void queueHttpRequest(HttpRequest* request) = 0;
    virtual void setReplaceable(const char* type, bool replaceable) = 0;
    virtual void upload() = 0;
    // Takes every finished request out of the queue; with `deliver` hands each, with its
    // response or null, to the request's handler; then deletes both. The main loop calls it once
    // per pass with true; a game that must drop what arrived passes false.
    virtual void processResponses(bool deliver) = 0;
};

} // namespace Tesk
