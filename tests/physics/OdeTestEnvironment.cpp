// ODE must be initialised once before any world exists (collision detection aborts without it)
// and closed at the end; every physics test program links this file.
#include <gtest/gtest.h>
#include <ode/ode.h>

namespace {

class OdeEnvironment : public ::testing::Environment {
public:
    void SetUp() override { dInitODE2(0); }
    void TearDown() override { dCloseODE(); }
};

::testing::Environment* const gOdeEnvironment =
    ::testing::AddGlobalTestEnvironment(new OdeEnvironment);

} // namespace
