#include "engine/lib/MessageListener.h"

#include "engine/lib/Messenger.h"

namespace TeskLib {

// Tolerates a messenger that is already gone: shutdown may delete listeners after it, and then
// there is no registration left to remove.
MessageListener::~MessageListener() {
    if (Messenger::exists()) {
        Messenger::instance()->removeAllRegistrations(this);
    }
}

} // namespace TeskLib
