/*
 * Checks what a walk over a list visits when the list is changed from inside the visit. Most tests
 * start from the values 1 to 4, change the list on a chosen visit, and compare both the visited
 * values and the list left behind. The rules they fix are that a walk covers the entries present
 * when it began, in the order they had then, skips those removed before their turn, and ignores
 * those added later. Further tests cover nested walks, duplicates, exceptions, indices and the
 * lifetime of held values.
 */
#include "engine/lib/WalkSafeList.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using TeskLib::WalkSafeList;

namespace {

// A list of 1..n; each visit records the value and then runs the action given for it, if any.
struct Fixture {
    explicit Fixture(int n) {
        for (int i = 1; i <= n; ++i) {
            list.pushBack(i);
        }
    }
    // Returns the values in the order visited. The action for a value runs inside its visit, after
    // the value is recorded, so a value that removes itself still appears in the result.
    std::vector<int> walk(bool reverse) {
        std::vector<int> seen;
        auto visit = [&](int value) {
            seen.push_back(value);
            auto it = actions.find(value);
            if (it != actions.end()) {
                it->second();
            }
        };
        if (reverse) {
            list.forEachReverse(visit);
        } else {
            list.forEach(visit);
        }
        return seen;
    }
    WalkSafeList<int> list;
    std::map<int, std::function<void()>> actions;
};

TEST(WalkSafeList, ChangesDuringAWalkFollowTheRules) {
    struct Case {
        const char* name;
        bool reverse;
        // The value whose visit triggers the change; 0 matches no entry, as the list holds 1 to 4.
        int actionOn;
        std::function<void(WalkSafeList<int>&)> change;
        // The values the walk visits, in order, as opposed to the list's contents once the walk is
        // over.
        std::vector<int> expected;
        std::vector<int> after;
    };
    const std::vector<Case> cases = {
        {"plain forward", false, 0, nullptr, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {"plain reverse", true, 0, nullptr, {4, 3, 2, 1}, {1, 2, 3, 4}},
        {"remove self", false, 2, [](auto& l) { l.remove(2); }, {1, 2, 3, 4}, {1, 3, 4}},
        {"remove self reverse", true, 3, [](auto& l) { l.remove(3); }, {4, 3, 2, 1}, {1, 2, 4}},
        {"remove a later one", false, 2, [](auto& l) { l.remove(3); }, {1, 2, 4}, {1, 2, 4}},
        {"remove a later one reverse", true, 3, [](auto& l) { l.remove(1); }, {4, 3, 2}, {2, 3, 4}},
        {"remove an earlier one", false, 3, [](auto& l) { l.remove(1); }, {1, 2, 3, 4}, {2, 3, 4}},
        {"remove an earlier one reverse",
         true,
         2,
         [](auto& l) { l.remove(4); },
         {4, 3, 2, 1},
         {1, 2, 3}},
        {"append", false, 1, [](auto& l) { l.pushBack(9); }, {1, 2, 3, 4}, {1, 2, 3, 4, 9}},
        {"insert ahead", false, 2, [](auto& l) { l.insert(3, 9); }, {1, 2, 3, 4}, {1, 2, 3, 9, 4}},
        {"insert behind", false, 3, [](auto& l) { l.insert(0, 9); }, {1, 2, 3, 4}, {9, 1, 2, 3, 4}},
        {"insert below reverse",
         true,
         3,
         [](auto& l) { l.insert(1, 9); },
         {4, 3, 2, 1},
         {1, 9, 2, 3, 4}},
        // A value removed and put back is a new entry: not this walk's any more.
        {"removed and put back",
         false,
         1,
         [](auto& l) {
             // The list ends up reading 1, 2, 3, 4 as before, yet the walk skips 3: entries are
             // told apart by identity, not by value or position.
             l.remove(3);
             l.insert(2, 3);
         },
         {1, 2, 4},
         {1, 2, 3, 4}},
        {"clear", false, 2, [](auto& l) { l.clear(); }, {1, 2}, {}},
        {"clear and refill",
         true,
         3,
         [](auto& l) {
             // The refilled 1 equals a value this walk had still to visit, but it is a new entry,
             // so the walk ends after 3.
             l.clear();
             l.pushBack(1);
         },
         {4, 3},
         {1}},
    };
    for (const Case& c : cases) {
        Fixture f(4);
        // The plain cases carry an empty function, and calling one would throw.
        if (c.change) {
            f.actions[c.actionOn] = [&] { c.change(f.list); };
        }
        // The walk has to come first, since it makes the change that the next check looks at.
        EXPECT_EQ(f.walk(c.reverse), c.expected) << c.name;
        EXPECT_EQ(f.list.items(), c.after) << c.name;
    }
}

TEST(WalkSafeList, NestedWalksKeepTheirOwnPlaces) {
    Fixture f(4);
    std::vector<int> inner;
    f.actions[2] = [&] {
        // The inner walk has its own visitor, so reaching 2 does not run this action again. It
        // sees 4 and 3, removes 3 and 1, and goes on to 2. The outer walk, halted at 2, then skips
        // the removed 3 and visits 4.
        f.list.forEachReverse([&](int value) {
            inner.push_back(value);
            if (value == 3) {
                f.list.remove(3);
                f.list.remove(1);
            }
        });
    };
    EXPECT_EQ(f.walk(false), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(inner, (std::vector<int>{4, 3, 2}));
    EXPECT_EQ(f.list.items(), (std::vector<int>{2, 4}));
}

TEST(WalkSafeList, AWalkBegunAfterAChangeStartsFromTheListAsItIsThen) {
    Fixture f(4);
    std::vector<int> inner;
    f.actions[2] = [&] {
        // 4 goes before the inner walk begins, so that walk covers 1, 2 and 3 and loses 3 while
        // visiting 1. The outer walk began with all four entries and must skip both removed ones.
        f.list.remove(4);
        f.list.forEach([&](int value) {
            inner.push_back(value);
            if (value == 1) {
                f.list.remove(3);
            }
        });
    };
    EXPECT_EQ(f.walk(false), (std::vector<int>{1, 2}));
    EXPECT_EQ(inner, (std::vector<int>{1, 2}));
    EXPECT_EQ(f.list.items(), (std::vector<int>{1, 2}));
}

TEST(WalkSafeList, AMovedEntryIsVisitedOnceInItsTurn) {
    Fixture f(4);
    // Reverse: 4 moves the unvisited 1 to the top; 2 moves the visited 4 to the bottom.
    f.actions[4] = [&] { f.list.move(0, 3); };
    // The first move turned the list into 2, 3, 4, 1, so 4 is found at index 2; moving it to the
    // front gives 4, 2, 3, 1. The walk neither repeats 4 nor loses 1.
    f.actions[2] = [&] { f.list.move(f.list.indexOf(4), 0); };
    EXPECT_EQ(f.walk(true), (std::vector<int>{4, 3, 2, 1}));
    EXPECT_EQ(f.list.items(), (std::vector<int>{4, 2, 3, 1}));
}

TEST(WalkSafeList, DuplicatesAreSeparateEntries) {
    WalkSafeList<std::string> list;
    for (const char* name : {"a", "b", "a"}) {
        list.pushBack(name);
    }
    std::vector<std::string> seen;
    list.forEach([&](const std::string& value) {
        seen.push_back(value);
        // Limits the removal to the first visit. The second "a" is an entry of its own, so it is
        // still visited and ends up at index 1, behind "b".
        if (seen.size() == 1) {
            list.remove("a"); // the first registration only
        }
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_EQ(list.indexOf("a"), 1u);
    EXPECT_EQ(list.removeAll("a"), 1u);
    EXPECT_FALSE(list.contains("a"));
    EXPECT_EQ(list.indexOf("zz"), WalkSafeList<std::string>::npos);
    EXPECT_FALSE(list.remove("zz"));
}

TEST(WalkSafeList, AWalkThatThrowsLeavesTheListUsable) {
    Fixture f(3);
    // The exception leaves forEach in the middle of the walk. The removal and the reverse walk
    // that follow must work as if that walk had ended normally.
    EXPECT_THROW(f.list.forEach([](int value) {
        if (value == 2) {
            throw value;
        }
    }),
                 int);
    f.list.remove(1);
    EXPECT_EQ(f.walk(true), (std::vector<int>{3, 2}));
}

TEST(WalkSafeList, IndexedWalksGiveEachEntryItsPlaceAtItsVisit) {
    typedef std::vector<std::pair<int, std::size_t>> Visits;
    struct Case {
        const char* name;
        bool reverse;
        int actionOn;
        std::function<void(WalkSafeList<int>&)> change;
        // Pairs of a value and its index at the moment of its visit, which can differ from its
        // index when the walk began. Moving 4 to the front while visiting 1 gives 4, 1, 2, 3: 2 is
        // then reported at index 2 and 3 at index 3, and 4 still comes last, at index 0.
        Visits expected;
    };
    const std::vector<Case> cases = {
        {"plain reverse", true, 0, nullptr, {{4, 3}, {3, 2}, {2, 1}, {1, 0}}},
        {"remove self reverse",
         true,
         3,
         [](auto& l) { l.remove(3); },
         {{4, 3}, {3, 2}, {2, 1}, {1, 0}}},
        {"remove a later one reverse",
         true,
         3,
         [](auto& l) { l.remove(1); },
         {{4, 3}, {3, 2}, {2, 0}}},
        {"insert below reverse",
         true,
         4,
         [](auto& l) { l.insert(0, 9); },
         {{4, 3}, {3, 3}, {2, 2}, {1, 1}}},
        {"remove self", false, 1, [](auto& l) { l.remove(1); }, {{1, 0}, {2, 0}, {3, 1}, {4, 2}}},
        {"move a later one to the front",
         false,
         1,
         [](auto& l) { l.move(3, 0); },
         {{1, 0}, {2, 2}, {3, 3}, {4, 0}}},
    };
    for (const Case& c : cases) {
        Fixture f(4);
        Visits seen;
        auto visit = [&](int value, std::size_t index) {
            seen.push_back(std::make_pair(value, index));
            if (value == c.actionOn && c.change) {
                c.change(f.list);
            }
        };
        if (c.reverse) {
            f.list.forEachReverseIndexed(visit);
        } else {
            f.list.forEachIndexed(visit);
        }
        EXPECT_EQ(seen, c.expected) << c.name;
    }
}

// Entries leave from the front and new ones are appended, as bodies leave a world and others are
// added: every appended entry is the list's last, once, and the entries before it stay as they
// were. (An append that took its place from the storage rather than from the list put the new
// entry past the end once the front had been taken: the list kept its old last entry twice and
// lost the new one, and a world then stepped a body it had deleted.)
TEST(WalkSafeList, AnEntryAppendedAfterTheFrontLeftIsTheLastOnce) {
    WalkSafeList<int> list;
    // Six rounds append nine values each, 54 in all, which is fewer than the room reserved here.
    list.reserve(64);
    // A plain vector given the same changes, serving as the expected contents after each step.
    std::vector<int> model;
    int next = 0;
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 8; ++i) {
            list.pushBack(next);
            model.push_back(next++);
        }
        for (int i = 0; i < 3; ++i) {
            list.erase(0);
            model.erase(model.begin());
        }
        list.pushBack(next);
        model.push_back(next++);
        // Stops the test on a mismatch, because the checks below assume that both hold the same
        // entries.
        ASSERT_EQ(std::vector<int>(list.begin(), list.end()), model) << "round " << round;
        EXPECT_EQ(list.back(), model.back());
        EXPECT_EQ(list.indexOf(model.back()), model.size() - 1);
        std::vector<int> seen;
        list.forEach([&](int item) { seen.push_back(item); });
        EXPECT_EQ(seen, model);
        // Every value is appended only once, so a count of 1 shows that the last entry is not
        // stored twice. Each round leaves five more entries than it found.
        EXPECT_EQ(list.removeAll(model.back()), 1u);
        model.pop_back();
    }
}

// The copy a walk runs over must not keep what the entries hold alive after the walk.
TEST(WalkSafeList, AFinishedWalkHoldsNoEntry) {
    WalkSafeList<std::shared_ptr<int>> list;
    std::shared_ptr<int> value = std::make_shared<int>(1);
    list.pushBack(value);
    // Takes the pointer by reference, so the visitor itself adds no owner.
    list.forEach([](const std::shared_ptr<int>&) {});
    list.clear();
    // Only the test's own pointer may remain; a copy kept by the finished walk would raise the
    // count to 2.
    EXPECT_EQ(value.use_count(), 1);
}

} // namespace
