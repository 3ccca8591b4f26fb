#pragma once
// MessageWaiter: a script step that waits for a message with exactly its name. It registers with
// the messenger on its first tick, so a message sent before that is missed; once the message has
// come (or the step is cancelled) it unregisters and its next tick reports finished. No time-out.
// Flagged delete-when-finished.
#include "engine/lib/MessageListener.h"
#include "engine/lib/Tickable.h"

#include <string>

class MessageWaiter : public TeskLib::Tickable, public TeskLib::MessageListener {
public:
    explicit MessageWaiter(const std::string& message);
    ~MessageWaiter() override;

    bool tick() override;
    void cancel() override;
    void handleMessage(const std::string& message, TeskLib::MessageSource* source,
                       void* data) override;

    bool isDone() const { return mDone; }

private:
    void unregister();

    std::string mMessage;
    bool mRegistered;
    bool mDone;
};
