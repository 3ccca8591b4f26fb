#pragma once
// MOM's conversations: one StateMachine per topic ("WHOAREYOU", "COOKIES", "DESTROY"), read
// from the string tables when the brain is built. It offers the questions the topics allow,
// and asking one moves every topic that accepts it and returns the answer.
//
// Texts, with T the topic and n = 0, 1, 2, ...: "MOM_T_nT" lists the states that may follow
// state "MOM_T_n", separated by ","; the text "MOM_T_n" is its question, "MOM_T_nA" its
// answer (pages separated by "|"). Reading stops at the first n without a list, so the states
// with lists are numbered from 0 without gaps; the initial state is "MOM_T_0".
//
// Rules of use:
// - The string tables must be loaded before the brain is built; it reads them once.
// - Strings come from data and may be missing: a topic without state 0, or with a reachable
//   state that has no question text, is broken: it offers nothing, with a "WARNING: " line at
//   build time. A missing answer reads as the empty text (with a "WARNING: " line); the
//   machines still move, so an empty answer lets the conversation go on.
// - getQuestionId answers the empty name for an index at or above getQuestionCount.
#include "engine/core/UString.h"

#include <memory>
#include <string>
#include <vector>

namespace Tesk {
class ResourceManager;
}

class StateMachine;

class MomBrain {
public:
    static constexpr int TOPIC_COUNT = 3;
    static const char* const TOPICS[TOPIC_COUNT];

    // Reads the texts through `strings`, which must outlive the brain.
    explicit MomBrain(Tesk::ResourceManager& strings);
    virtual ~MomBrain();
    MomBrain(const MomBrain&) = delete;
    MomBrain& operator=(const MomBrain&) = delete;

    // Every topic back to no state: each offers its initial question again.
    void reset();
    // The questions of all topics that are not broken, topic by topic in list order.
    int getQuestionCount() const;
    Tesk::UString getQuestionId(int index) const;
    // The question text of a state name; the empty text when it has none.
    Tesk::UString getQuestionText(const Tesk::UString& state) const;
    // Moves every topic that accepts the name, then answers with the text "<name>A".
    Tesk::UString ask(const Tesk::UString& state);

    // The topic's machine (0 to TOPIC_COUNT - 1) and whether it is broken.
    const StateMachine& getTopic(int topic) const;
    bool isBroken(int topic) const;

private:
    std::unique_ptr<StateMachine> buildTopic(const std::string& topic);
    bool addTopicState(StateMachine& machine, const std::string& topic, int n);
    // False, with a line naming the reason, when the topic cannot offer what it lists.
    bool checkTopic(const StateMachine& machine, const std::string& topic) const;
    bool hasText(const Tesk::UString& id) const;

    Tesk::ResourceManager& mStrings;
    std::vector<std::unique_ptr<StateMachine>> mTopics;
    std::vector<bool> mBroken;
};
