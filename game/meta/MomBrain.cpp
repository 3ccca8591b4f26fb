/*
 * Loads the conversation topics in the constructor and then answers questions from them. Building
 * a topic adds its states in number order, sets the initial state and then walks everything
 * reachable from it; the verdict lands in mBroken at the same index as the machine in mTopics.
 * Counting, listing and asking skip broken topics, so an index from getQuestionId matches
 * getQuestionCount only while no ask or reset comes between. Texts are fetched from the string
 * tables at the time of the call, while the transitions stay as they were read at construction.
 */
#include "game/meta/MomBrain.h"

#include "game/meta/StateMachine.h"

#include "engine/core/ResourceManager.h"
#include "engine/core/SplitString.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/TeskAssert.h"

#include <deque>
#include <set>

const char* const MomBrain::TOPICS[MomBrain::TOPIC_COUNT] = {"WHOAREYOU", "COOKIES", "DESTROY"};

namespace {

// The one place that forms the ids: topic "COOKIES" with n = 2 gives "MOM_COOKIES_2", to which
// callers append "T" for the list or "A" for the answer.
std::string stateName(const std::string& topic, int n) {
    return "MOM_" + topic + "_" + std::to_string(n);
}

} // namespace

MomBrain::MomBrain(Tesk::ResourceManager& strings) : mStrings(strings) {
    for (const char* topic : TOPICS) {
        std::unique_ptr<StateMachine> machine = buildTopic(topic);
        mBroken.push_back(!checkTopic(*machine, topic));
        mTopics.push_back(std::move(machine));
    }
}

MomBrain::~MomBrain() = default;

std::unique_ptr<StateMachine> MomBrain::buildTopic(const std::string& topic) {
    auto machine = std::make_unique<StateMachine>();
    // The body is empty because the condition does the work: with lists for 0, 1 and 3, the call
    // for 2 returns false and list 3 is not read.
    for (int n = 0; addTopicState(*machine, topic, n); ++n) {
    }
    machine->setInitialState(stateName(topic, 0).c_str());
    return machine;
}

bool MomBrain::addTopicState(StateMachine& machine, const std::string& topic, int n) {
    const std::string listId = stateName(topic, n) + "T";
    if (!mStrings.hasString(listId)) {
        return false;
    }
    machine.setTransitions(stateName(topic, n).c_str(),
                           Tesk::splitUString(mStrings.getString(listId), ","));
    return true;
}

bool MomBrain::hasText(const Tesk::UString& id) const {
    // An empty name counts as having no text, so an empty entry among a state's transitions breaks
    // its topic.
    return id.length() != 0 && mStrings.hasString(id.toUtf8());
}

bool MomBrain::checkTopic(const StateMachine& machine, const std::string& topic) const {
    const Tesk::UString& initial = machine.getInitialState();
    if (initial.length() == 0) {
        TeskLib::logLine("WARNING: MomBrain: topic %s has no state 0 (\"%sT\"); it offers "
                         "nothing\n",
                         topic.c_str(), stateName(topic, 0).c_str());
        return false;
    }
    // Every state the topic can offer needs its question text; the walk follows loops once.
    std::set<Tesk::UString> seen{initial};
    std::deque<Tesk::UString> open{initial};
    while (!open.empty()) {
        const Tesk::UString state = open.front();
        open.pop_front();
        if (!hasText(state)) {
            TeskLib::logLine("WARNING: MomBrain: topic %s: state \"%s\" has no question text; "
                             "the topic offers nothing\n",
                             topic.c_str(), state.toUtf8());
            return false;
        }
        for (const Tesk::UString& next : machine.getTransitions(state)) {
            // insert reports true only for a name not met before; with 0 leading to 1 and 1 back
            // to 0, the second visit to 0 is not queued and the walk ends.
            if (seen.insert(next).second) {
                open.push_back(next);
            }
        }
    }
    return true;
}

void MomBrain::reset() {
    for (auto& topic : mTopics) {
        topic->clearState();
    }
}

int MomBrain::getQuestionCount() const {
    int count = 0;
    for (size_t i = 0; i < mTopics.size(); ++i) {
        if (!mBroken[i]) {
            count += mTopics[i]->getChoiceCount();
        }
    }
    return count;
}

Tesk::UString MomBrain::getQuestionId(int index) const {
    if (index < 0) {
        return Tesk::UString();
    }
    for (size_t i = 0; i < mTopics.size(); ++i) {
        if (mBroken[i]) {
            continue;
        }
        const int count = mTopics[i]->getChoiceCount();
        if (index < count) {
            return mTopics[i]->getChoice(index);
        }
        // Turns the index into one relative to the next topic: with 1, 2 and 1 choices, index 2
        // becomes 1 after the first topic and picks the second choice of the second.
        index -= count;
    }
    return Tesk::UString();
}

Tesk::UString MomBrain::getQuestionText(const Tesk::UString& state) const {
    return hasText(state) ? mStrings.getString(state.toUtf8()) : Tesk::UString();
}

Tesk::UString MomBrain::ask(const Tesk::UString& state) {
    for (size_t i = 0; i < mTopics.size(); ++i) {
        if (!mBroken[i]) {
            mTopics[i]->setState(state);
        }
    }
    // The answer id comes from the name alone, so the text is found whether or not a topic
    // accepted the state.
    Tesk::UString answerId = state;
    answerId.append("A");
    if (!hasText(answerId)) {
        TeskLib::logLine("WARNING: MomBrain: no answer text \"%s\"\n", answerId.toUtf8());
        return Tesk::UString();
    }
    return mStrings.getString(answerId.toUtf8());
}

const StateMachine& MomBrain::getTopic(int topic) const {
    TESK_ASSERT(topic >= 0 && topic < TOPIC_COUNT);
    // An index that gets past the assertion falls back to topic 0 to keep the reference valid;
    // isBroken answers true for the same index.
    return *mTopics[static_cast<size_t>(topic < 0 || topic >= TOPIC_COUNT ? 0 : topic)];
}

bool MomBrain::isBroken(int topic) const {
    TESK_ASSERT(topic >= 0 && topic < TOPIC_COUNT);
    return topic < 0 || topic >= TOPIC_COUNT || mBroken[static_cast<size_t>(topic)];
}
