// MOM's conversations: machines read from string tables built here (linear, branching, loops,
// missing states, empty and missing answers, odd list texts) walked to their ends through the
// real resource manager, and a walk over every path of the game's own table.
#include "game/meta/MomBrain.h"
#include "game/meta/StateMachine.h"

#include "engine/core/Image.h"
#include "engine/core/ResourceLoader.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/Sound.h"

#include "tests/support/FakeEnvironment.h"
#include "tests/support/FakeStorage.h"
#include "tests/support/NoMediaLoader.h"

#include <deque>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Strings = std::vector<std::pair<const char*, const char*>>;

// Builds real resource managers over a string table held in memory. The manager keeps a pointer to
// the loader and reads through the storage, so both are members here and outlive the managers that
// a test makes.
class MomBrainTest : public ::testing::Test {
protected:
    MomBrainTest() {
        // The storage must be in the environment before a manager is built, since the table is
        // found there and not on disk.
        env.setStorage(&storage);
        Tesk::Environment::installXmlFileHooks();
    }

    // A resource manager whose string table is `xml`.
    std::unique_ptr<Tesk::ResourceManager> manager(const std::string& xml) {
        // The table has to be stored under this path before the manager is constructed. A second
        // call in the same test puts its table under the same path, which is how the loop over
        // cases gives each one its own strings.
        storage.addFile("properties/text.xml", xml);
        return std::make_unique<Tesk::ResourceManager>(&loader, nullptr, "", "");
    }

    // Ids and texts go into the XML attributes as they are, without escaping, so a case must not
    // use a quote, an ampersand or a "<" in them.
    std::unique_ptr<Tesk::ResourceManager> manager(const Strings& strings) {
        std::string xml = "<strings>\n";
        for (const auto& entry : strings) {
            xml +=
                std::string("<string id=\"") + entry.first + "\" text=\"" + entry.second + "\"/>\n";
        }
        return manager(xml + "</strings>\n");
    }

    FakeEnvironment env;
    FakeStorage storage;
    NoMediaLoader loader;
};

// The offered questions joined by ";".
std::string questions(const MomBrain& brain) {
    std::string out;
    for (int i = 0; i < brain.getQuestionCount(); ++i) {
        out += (i == 0 ? "" : ";") + std::string(brain.getQuestionId(i).toUtf8());
    }
    return out;
}

// Stands in a walk where a question id would; it is compared by content and never passed to ask().
const char* const kReset = "(reset)";

// One move of a walk: what is asked, the answer that must come back, and the questions on offer
// afterwards, in topic order. For a reset the answer isn't looked at.
struct Step {
    const char* ask; // kReset resets the brain
    const char* answer;
    const char* questionsAfter;
};

// A string table with the walk taken through it. The steps run on one brain, so each starts from
// the state that the one before it left.
struct MachineCase {
    const char* what;
    Strings strings;
    const char* initialQuestions;
    std::vector<Step> walk;
    // The log holds a line with this text (empty: no "WARNING: " line at all).
    const char* warning;
};

// Two small topics that work, to which most cases add their own COOKIES strings; they show that a
// broken topic leaves its neighbours alone. A state's id is also the id of its question, "A" after
// it names the answer, and "T" the comma-separated list of states that may follow. State 1 of both
// has no list, so the topic ends there.
const Strings kAllTopicsStart = {
    {"MOM_WHOAREYOU_0T", "MOM_WHOAREYOU_1"},
    {"MOM_WHOAREYOU_0", "w0"},
    {"MOM_WHOAREYOU_0A", "aw0"},
    {"MOM_WHOAREYOU_1", "w1"},
    {"MOM_WHOAREYOU_1A", "aw1|page two"},
    {"MOM_DESTROY_0T", "MOM_DESTROY_1"},
    {"MOM_DESTROY_0", "d0"},
    {"MOM_DESTROY_0A", "ad0"},
    {"MOM_DESTROY_1", "d1"},
    {"MOM_DESTROY_1A", "ad1"},
};

// Takes the base table by value, so the shared constant stays as it is for the next case.
Strings with(Strings strings, const Strings& more) {
    strings.insert(strings.end(), more.begin(), more.end());
    return strings;
}

// Asking a question moves each topic that currently offers it, and the offered list is then the
// choices of all topics in turn. A topic whose new state has no followers drops out of that list
// until a reset.
TEST_F(MomBrainTest, MachinesWalkedToTheirEnds) {
    // In the branching case the lists are read for states 0 and 1 and stop at state 2, which has
    // none. The list of state 3 is therefore never read, and asking MOM_COOKIES_3 ends the topic
    // although MOM_COOKIES_3T names a further state. In the last case MOM_WHOAREYOU_0 leads to
    // MOM_COOKIES_0, which its own topic offers too, so it is listed twice; asking it moves both,
    // and only MOM_COOKIES_1 is left of them.
    const MachineCase cases[] = {
        {"linear, ending at a state without a list",
         with(kAllTopicsStart, {{"MOM_COOKIES_0T", "MOM_COOKIES_1"},
                                {"MOM_COOKIES_1T", "MOM_COOKIES_2"},
                                {"MOM_COOKIES_0", "c0"},
                                {"MOM_COOKIES_1", "c1"},
                                {"MOM_COOKIES_2", "c2"},
                                {"MOM_COOKIES_0A", "ac0"},
                                {"MOM_COOKIES_1A", "ac1"},
                                {"MOM_COOKIES_2A", "ac2"}}),
         "MOM_WHOAREYOU_0;MOM_COOKIES_0;MOM_DESTROY_0",
         {{"MOM_COOKIES_0", "ac0", "MOM_WHOAREYOU_0;MOM_COOKIES_1;MOM_DESTROY_0"},
          {"MOM_COOKIES_1", "ac1", "MOM_WHOAREYOU_0;MOM_COOKIES_2;MOM_DESTROY_0"},
          {"MOM_COOKIES_2", "ac2", "MOM_WHOAREYOU_0;MOM_DESTROY_0"},
          {"MOM_WHOAREYOU_0", "aw0", "MOM_WHOAREYOU_1;MOM_DESTROY_0"},
          {"MOM_WHOAREYOU_1", "aw1|page two", "MOM_DESTROY_0"},
          {"MOM_DESTROY_0", "ad0", "MOM_DESTROY_1"},
          {"MOM_DESTROY_1", "ad1", ""},
          {kReset, "", "MOM_WHOAREYOU_0;MOM_COOKIES_0;MOM_DESTROY_0"}},
         ""},
        {"branching; numbering stops at the first state without a list",
         with(kAllTopicsStart, {{"MOM_COOKIES_0T", "MOM_COOKIES_1,MOM_COOKIES_2"},
                                {"MOM_COOKIES_1T", "MOM_COOKIES_3"},
                                {"MOM_COOKIES_3T", "MOM_COOKIES_4"},
                                {"MOM_COOKIES_0", "c0"},
                                {"MOM_COOKIES_1", "c1"},
                                {"MOM_COOKIES_2", "c2"},
                                {"MOM_COOKIES_3", "c3"},
                                {"MOM_COOKIES_4", "c4"},
                                {"MOM_COOKIES_0A", "ac0"},
                                {"MOM_COOKIES_1A", "ac1"},
                                {"MOM_COOKIES_2A", "ac2"},
                                {"MOM_COOKIES_3A", "ac3"}}),
         "MOM_WHOAREYOU_0;MOM_COOKIES_0;MOM_DESTROY_0",
         {// Not offered: nothing moves, the answer still comes.
          {"MOM_COOKIES_1", "ac1", "MOM_WHOAREYOU_0;MOM_COOKIES_0;MOM_DESTROY_0"},
          {"MOM_COOKIES_0", "ac0", "MOM_WHOAREYOU_0;MOM_COOKIES_1;MOM_COOKIES_2;MOM_DESTROY_0"},
          {"MOM_COOKIES_1", "ac1", "MOM_WHOAREYOU_0;MOM_COOKIES_3;MOM_DESTROY_0"},
          {"MOM_COOKIES_3", "ac3", "MOM_WHOAREYOU_0;MOM_DESTROY_0"},
          {kReset, "", "MOM_WHOAREYOU_0;MOM_COOKIES_0;MOM_DESTROY_0"},
          {"MOM_COOKIES_0", "ac0", "MOM_WHOAREYOU_0;MOM_COOKIES_1;MOM_COOKIES_2;MOM_DESTROY_0"},
          {"MOM_COOKIES_2", "ac2", "MOM_WHOAREYOU_0;MOM_DESTROY_0"}},
         ""},
        {"a loop, left by its other branch",
         with(kAllTopicsStart, {{"MOM_COOKIES_0T", "MOM_COOKIES_1"},
                                {"MOM_COOKIES_1T", "MOM_COOKIES_2,MOM_COOKIES_3"},
                                {"MOM_COOKIES_2T", "MOM_COOKIES_1"},
                                {"MOM_COOKIES_0", "c0"},
                                {"MOM_COOKIES_1", "c1"},
                                {"MOM_COOKIES_2", "c2"},
                                {"MOM_COOKIES_3", "c3"},
                                {"MOM_COOKIES_0A", "ac0"},
                                {"MOM_COOKIES_1A", "ac1"},
                                {"MOM_COOKIES_2A", "ac2"},
                                {"MOM_COOKIES_3A", "ac3"}}),
         "MOM_WHOAREYOU_0;MOM_COOKIES_0;MOM_DESTROY_0",
         {{"MOM_COOKIES_0", "ac0", "MOM_WHOAREYOU_0;MOM_COOKIES_1;MOM_DESTROY_0"},
          {"MOM_COOKIES_1", "ac1", "MOM_WHOAREYOU_0;MOM_COOKIES_2;MOM_COOKIES_3;MOM_DESTROY_0"},
          {"MOM_COOKIES_2", "ac2", "MOM_WHOAREYOU_0;MOM_COOKIES_1;MOM_DESTROY_0"},
          {"MOM_COOKIES_1", "ac1", "MOM_WHOAREYOU_0;MOM_COOKIES_2;MOM_COOKIES_3;MOM_DESTROY_0"},
          {"MOM_COOKIES_3", "ac3", "MOM_WHOAREYOU_0;MOM_DESTROY_0"}},
         ""},
        {"no state 0: the topic offers nothing",
         with(kAllTopicsStart, {{"MOM_COOKIES_1T", "MOM_COOKIES_2"},
                                {"MOM_COOKIES_1", "c1"},
                                {"MOM_COOKIES_1A", "ac1"}}),
         "MOM_WHOAREYOU_0;MOM_DESTROY_0",
         {{"MOM_COOKIES_1", "ac1", "MOM_WHOAREYOU_0;MOM_DESTROY_0"},
          {"MOM_COOKIES_0", "", "MOM_WHOAREYOU_0;MOM_DESTROY_0"},
          {"MOM_DESTROY_0", "ad0", "MOM_WHOAREYOU_0;MOM_DESTROY_1"}},
         "WARNING: MomBrain: topic COOKIES has no state 0"},
        {"an empty table: nothing offered, asking never crashes",
         {},
         "",
         {{"MOM_WHOAREYOU_0", "", ""}, {kReset, "", ""}},
         "WARNING: MomBrain: topic WHOAREYOU has no state 0"},
        {"a reachable state without its question: the topic offers nothing",
         with(kAllTopicsStart, {{"MOM_COOKIES_0T", "MOM_COOKIES_1"},
                                {"MOM_COOKIES_1T", "MOM_COOKIES_2"},
                                {"MOM_COOKIES_0", "c0"},
                                {"MOM_COOKIES_1", "c1"},
                                {"MOM_COOKIES_0A", "ac0"}}),
         "MOM_WHOAREYOU_0;MOM_DESTROY_0",
         {{"MOM_COOKIES_0", "ac0", "MOM_WHOAREYOU_0;MOM_DESTROY_0"}},
         "state \"MOM_COOKIES_2\" has no question text"},
        {"a blank after a comma names no state: the topic offers nothing",
         with(kAllTopicsStart, {{"MOM_COOKIES_0T", "MOM_COOKIES_1, MOM_COOKIES_2"},
                                {"MOM_COOKIES_0", "c0"},
                                {"MOM_COOKIES_1", "c1"},
                                {"MOM_COOKIES_2", "c2"}}),
         "MOM_WHOAREYOU_0;MOM_DESTROY_0",
         {},
         "state \" MOM_COOKIES_2\" has no question text"},
        {"empty pieces of a list are dropped",
         with(kAllTopicsStart, {{"MOM_COOKIES_0T", ",MOM_COOKIES_1,,MOM_COOKIES_2,"},
                                {"MOM_COOKIES_0", "c0"},
                                {"MOM_COOKIES_1", "c1"},
                                {"MOM_COOKIES_2", "c2"},
                                {"MOM_COOKIES_0A", "ac0"},
                                {"MOM_COOKIES_2A", "ac2"}}),
         "MOM_WHOAREYOU_0;MOM_COOKIES_0;MOM_DESTROY_0",
         {{"MOM_COOKIES_0", "ac0", "MOM_WHOAREYOU_0;MOM_COOKIES_1;MOM_COOKIES_2;MOM_DESTROY_0"},
          {"MOM_COOKIES_2", "ac2", "MOM_WHOAREYOU_0;MOM_DESTROY_0"}},
         ""},
        {"an empty answer and a missing one: the conversation goes on",
         with(kAllTopicsStart, {{"MOM_COOKIES_0T", "MOM_COOKIES_1"},
                                {"MOM_COOKIES_1T", "MOM_COOKIES_2"},
                                {"MOM_COOKIES_0", "c0"},
                                {"MOM_COOKIES_1", "c1"},
                                {"MOM_COOKIES_2", "c2"},
                                {"MOM_COOKIES_0A", ""},
                                {"MOM_COOKIES_2A", "ac2"}}),
         "MOM_WHOAREYOU_0;MOM_COOKIES_0;MOM_DESTROY_0",
         {{"MOM_COOKIES_0", "", "MOM_WHOAREYOU_0;MOM_COOKIES_1;MOM_DESTROY_0"},
          {"MOM_COOKIES_1", "", "MOM_WHOAREYOU_0;MOM_COOKIES_2;MOM_DESTROY_0"},
          {"MOM_COOKIES_2", "ac2", "MOM_WHOAREYOU_0;MOM_DESTROY_0"}},
         "WARNING: MomBrain: no answer text \"MOM_COOKIES_1A\""},
        {"a name in one topic's list and another's initial state moves both",
         {{"MOM_WHOAREYOU_0T", "MOM_COOKIES_0"},
          {"MOM_WHOAREYOU_0", "w0"},
          {"MOM_WHOAREYOU_0A", "aw0"},
          {"MOM_COOKIES_0T", "MOM_COOKIES_1"},
          {"MOM_COOKIES_0", "c0"},
          {"MOM_COOKIES_0A", "ac0"},
          {"MOM_COOKIES_1", "c1"},
          {"MOM_COOKIES_1A", "ac1"},
          {"MOM_DESTROY_0T", ""},
          {"MOM_DESTROY_0", "d0"},
          {"MOM_DESTROY_0A", "ad0"}},
         "MOM_WHOAREYOU_0;MOM_COOKIES_0;MOM_DESTROY_0",
         {{"MOM_WHOAREYOU_0", "aw0", "MOM_COOKIES_0;MOM_COOKIES_0;MOM_DESTROY_0"},
          {"MOM_COOKIES_0", "ac0", "MOM_COOKIES_1;MOM_DESTROY_0"},
          {"MOM_DESTROY_0", "ad0", "MOM_COOKIES_1"}},
         ""},
    };
    for (const MachineCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before the manager and the brain are built, because the warnings about a broken
        // topic must count for this case.
        env.clearLog();
        // Declared before the brain, which is built on a reference to it, so it is destroyed after
        // the brain.
        auto strings = manager(c.strings);
        MomBrain brain(*strings);
        EXPECT_EQ(questions(brain), c.initialQuestions);
        for (const Step& step : c.walk) {
            SCOPED_TRACE(step.ask);
            if (std::string(step.ask) == kReset) {
                brain.reset();
            } else {
                // The answer is the plain text of the table: "aw1|page two" comes back with its
                // bar, not split into pages. It also comes for a question that isn't on offer, in
                // which case no topic moves.
                EXPECT_STREQ(brain.ask(step.ask).toUtf8(), step.answer);
            }
            EXPECT_EQ(questions(brain), step.questionsAfter);
            // An index one past the last question gives an empty id, also when nothing is offered
            // and that index is 0.
            EXPECT_EQ(brain.getQuestionId(brain.getQuestionCount()).length(), 0);
        }
        // An empty answer text is silent, while a missing one is logged: in the case with both,
        // the line expected is for MOM_COOKIES_1A, not for MOM_COOKIES_0A.
        if (c.warning[0] == '\0') {
            EXPECT_FALSE(env.logContains("WARNING: ")) << env.logText();
        } else {
            EXPECT_TRUE(env.logContains(c.warning)) << env.logText();
        }
    }
}

TEST(StateMachine, FollowsOnlyItsListsFromTheInitialState) {
    StateMachine machine;
    machine.setInitialState("a"); // not known yet: ignored
    // The refused call leaves the initial state empty; a state becomes known by having a list set
    // for it.
    EXPECT_EQ(machine.getInitialState().length(), 0);
    machine.setTransitions("a", {"b", "c"});
    machine.setTransitions("b", {"a"});
    machine.setTransitions("b", {"c"}); // replaces
    machine.setInitialState("a");
    // Before the first move the only choice is the initial state itself, not the states that
    // follow it.
    EXPECT_EQ(machine.getChoiceCount(), 1);
    EXPECT_STREQ(machine.getChoice(0).toUtf8(), "a");
    machine.setState("b"); // only the initial state is accepted first
    EXPECT_EQ(machine.getCurrentState().length(), 0);
    machine.setState("a");
    machine.setState("b");
    EXPECT_STREQ(machine.getCurrentState().toUtf8(), "b");
    machine.setState("a"); // not in b's list any more
    EXPECT_STREQ(machine.getCurrentState().toUtf8(), "b");
    // "c" has no list of its own, but being named in b's list is enough to enter it. With nothing
    // to follow, it leaves no choices.
    machine.setState("c");
    EXPECT_EQ(machine.getChoiceCount(), 0);
    // Forgets only the current state. The lists and the initial state stay, so the machine offers
    // "a" again.
    machine.clearState();
    EXPECT_STREQ(machine.getChoice(0).toUtf8(), "a");
}

// The game's own conversations: every path from the three initial questions, each question
// and answer present and not empty, the two far ends reachable, nothing broken.
TEST_F(MomBrainTest, GameTableIsWholeAndReachesItsEnds) {
    std::ifstream file(std::string(ZV_SOURCE_DIR) + "/data/properties/text.xml",
                       std::ios::binary);
    ASSERT_TRUE(file.good());
    std::ostringstream text;
    text << file.rdbuf();
    // The game's table takes the same way through the fake storage as the tables built above.
    auto strings = manager(text.str());

    // Collects each question offered anywhere in the walk, so that its answer can be checked once
    // at the end.
    std::set<std::string> reached;
    // Breadth-first over the brain's states (the current state of each topic), each reached
    // by replaying the questions that led to it on a reset brain.
    std::set<std::vector<std::string>> seen;
    // Starts with one empty history, the brain as it is after a reset. Without that entry the loop
    // would never run.
    std::deque<std::vector<std::string>> open{{}};
    MomBrain brain(*strings);
    for (int topic = 0; topic < MomBrain::TOPIC_COUNT; ++topic) {
        // A broken topic offers nothing, so the walk would pass over its questions without
        // noticing; it has to be ruled out first.
        EXPECT_FALSE(brain.isBroken(topic)) << MomBrain::TOPICS[topic];
    }
    // Ends even if the conversations loop, because a combination of topic states already seen adds
    // no new histories.
    while (!open.empty()) {
        const std::vector<std::string> history = open.front();
        open.pop_front();
        // One brain serves all histories, so it must be back at the start before each replay.
        brain.reset();
        for (const std::string& asked : history) {
            brain.ask(asked.c_str());
        }
        // One entry for each topic, empty while the topic hasn't been started. Together they
        // decide what can be asked next, whatever the order of the questions that led here.
        std::vector<std::string> state;
        for (int topic = 0; topic < MomBrain::TOPIC_COUNT; ++topic) {
            state.push_back(brain.getTopic(topic).getCurrentState().toUtf8());
        }
        // The first history to reach a state is also one of the shortest, as the queue is worked
        // off from the front, so later ones can be dropped.
        if (!seen.insert(state).second) {
            continue;
        }
        for (int i = 0; i < brain.getQuestionCount(); ++i) {
            const std::string id = brain.getQuestionId(i).toUtf8();
            reached.insert(id);
            EXPECT_GT(brain.getQuestionText(id.c_str()).length(), 0) << id;
            // Each offered question extends a copy of the history: after {a}, with b and c on
            // offer, {a, b} and {a, c} are queued.
            std::vector<std::string> next = history;
            next.push_back(id);
            open.push_back(next);
        }
    }
    for (const std::string& id : reached) {
        // Presence is asserted before the text is fetched; for MOM_COOKIES_5 the answer's id is
        // MOM_COOKIES_5A.
        ASSERT_TRUE(strings->hasString(id + "A")) << id;
        EXPECT_GT(strings->getString(id + "A").length(), 0) << id;
    }
    // The ends of two topics, offered only if the lists before them lead that far; a cut in a
    // chain would otherwise just make the walk shorter.
    EXPECT_EQ(reached.count("MOM_COOKIES_5"), 1u);
    EXPECT_EQ(reached.count("MOM_DESTROY_11"), 1u);
    // Every queued history is replayed, its last question included, so each reached question has
    // been asked and a missing answer would have left its warning here.
    EXPECT_FALSE(env.logContains("WARNING: ")) << env.logText();
}

} // namespace
