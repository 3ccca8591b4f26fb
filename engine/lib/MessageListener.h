#pragma once
// MessageListener: receives every message sent through the Messenger while registered. The
// constructor does not register; the derived class calls Messenger::addListener when it wants
// messages. The destructor unregisters the listener (every registration of it), so a listener
// never outlives its place in the messenger. handleMessage may add or remove listeners,
// itself included, and send further messages.
#include <string>

namespace TeskLib {

class MessageSource;

class MessageListener {
public:
    MessageListener() = default;
    MessageListener(const MessageListener&) = delete;
    MessageListener& operator=(const MessageListener&) = delete;
    virtual ~MessageListener();

    // source and data may be null; data is whatever the sender agreed on with its listeners.
    virtual void handleMessage(const std::string& message, MessageSource* source, void* data) = 0;
};

} // namespace TeskLib
