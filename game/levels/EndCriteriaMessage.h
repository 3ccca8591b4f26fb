#pragma once
// EndCriteriaMessage: the level ends `delay` game seconds after a message with its id arrives (a
// later arrival moves the end again). It listens to the messenger from construction (when one
// exists) to destruction; a copy listens on its own.
#include "engine/lib/MessageListener.h"
#include "game/levels/EndCriteria.h"

#include <string>

class EndCriteriaMessage : public EndCriteria, public TeskLib::MessageListener {
public:
    EndCriteriaMessage(const std::string& id, float delay);
    bool isMet() override;
    EndCriteria* clone() const override;
    void handleMessage(const std::string& message, TeskLib::MessageSource* source,
                       void* data) override;
    const std::string& getId() const { return mId; }
    float getDelay() const { return mDelay; }

private:
    std::string mId;
    float mDelay;
    float mEndTime;
};
