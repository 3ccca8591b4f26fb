#pragma once
// Test programs that build physics worlds include this header (in any number of their files):
// ODE must be initialised once before any world exists (collision detection aborts without it)
// and closed at the end. The inline variable registers the environment once per program.
#include <gtest/gtest.h>
#include <ode/ode.h>

namespace ZvTest {

class OdeTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override { dInitODE2(0); }
    void TearDown() override { dCloseODE(); }
};

inline ::testing::Environment* const gOdeTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new OdeTestEnvironment);

} // namespace ZvTest
