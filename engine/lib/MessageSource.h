#pragma once
// MessageSource: gives a sender of messages an identity that listeners can compare with.

namespace TeskLib {

class MessageSource {
public:
    virtual ~MessageSource() = default;
};

} // namespace TeskLib
