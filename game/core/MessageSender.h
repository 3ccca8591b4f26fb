#pragma once
// MessageSender: a one-shot script step that broadcasts a message through the messenger (no
// source, no data). Reaching it in a script (its first tick) or cancelling the script that
// holds it sends the message, once either way; the tick then reports finished. Flagged
// delete-when-finished.
#include "game/core/OneShotStep.h"

#include <string>

class MessageSender : public OneShotStep {
public:
    explicit MessageSender(const std::string& message);

    const std::string& getMessage() const { return mMessage; }

protected:
    void apply() override;

private:
    std::string mMessage;
};
