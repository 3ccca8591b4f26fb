/*
 * Carries out the script step by advancing the model one state.
 */
#include "game/flow/StateAdvancer.h"

#include "game/flow/Model.h"

void StateAdvancer::apply() {
    mModel->advanceState();
}
