#pragma once
// Messenger: the process-wide broadcaster of short text messages ("enablemouse", "zoomout").
// create() makes it, destroy() deletes it, instance() reaches it in between (asserting on
// double creation and on use before creation). send() delivers synchronously to every
// registered listener, the most recently registered first. Within one send:
//   - a listener registered during the send does not hear that message;
//   - a listener may remove itself, or any other listener; a removed listener that has not had
//     its turn yet is not called, and no listener is called twice for one registration.
// Listeners are not owned; the same listener may be registered more than once and then hears
// each message once per registration. Main thread only.
#include "engine/lib/Singleton.h"
#include "engine/lib/WalkSafeList.h"

#include <cstddef>
#include <string>

namespace TeskLib {

class MessageListener;
class MessageSource;

class Messenger : public TeskLib::Singleton<Messenger> {
public:
    virtual ~Messenger();

    // Appends; no check for duplicates.
    void addListener(MessageListener* listener);
    // Removes the first registration, counted from the first registered; unknown listeners are
    // ignored.
    void removeListener(MessageListener* listener);
    // Removes every registration of the listener.
    void removeAllRegistrations(MessageListener* listener);
    int getListenerCount() const { return static_cast<int>(mListeners.size()); }
    void send(const std::string& message, MessageSource* source = nullptr, void* data = nullptr);

private:
    friend class TeskLib::Singleton<Messenger>;
    Messenger() = default;
    Messenger(const Messenger&) = delete;
    Messenger& operator=(const Messenger&) = delete;

    WalkSafeList<MessageListener*> mListeners;
};

} // namespace TeskLib
