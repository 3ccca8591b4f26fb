#pragma once
// What the tower screen's tests share: waiting, on the test's thread, for the statistics client to
// have handled a number of replies from the tests' HTTPS service.
#include "engine/platform/LinuxNetworkInterface.h"
#include "game/meta/OnlineStatsClient.h"

#include "support/FakeEnvironment.h"
#include "support/StatsService.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace towerkit {

// Delivers the transport's replies until `client` has handled `count` of them; fails the test
// (with the game's log) when the service's patience runs out first.
inline void pumpUntilHandled(Tesk::LinuxNetworkInterface& network, OnlineStatsClient& client,
                             int count, const FakeEnvironment& env) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::seconds(StatsService::PATIENCE_SECONDS);
    while (client.getHandledCount() < count && std::chrono::steady_clock::now() < end) {
        network.processResponses(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(count, client.getHandledCount()) << env.logText();
}

} // namespace towerkit
