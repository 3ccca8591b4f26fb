/*
 * Keeps two independent flags; a device is active only while both are set.
 */
#include "engine/core/Controller.h"

namespace Tesk {

void Controller::setEnabled(bool enabled) {
    mEnabled = enabled;
}

bool Controller::isActive() const {
    return mEnabled && mConnected;
}

void Controller::setConnected(bool connected) {
    mConnected = connected;
}

bool Controller::isConnected() const {
    return mConnected;
}

} // namespace Tesk
