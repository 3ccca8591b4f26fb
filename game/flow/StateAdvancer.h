#pragma once
// StateAdvancer: a one-shot script step that makes the game model take its next pending state
// (Model::advanceState). Cancelling a script that still holds it advances too, so a cancelled
// script applies its state changes in order and leaves none pending.
//
// Rules of use: the model owns the script that holds the step, so it outlives it.
#include "game/core/OneShotStep.h"

class Model;

class StateAdvancer : public OneShotStep {
public:
    explicit StateAdvancer(Model* model) : mModel(model) {}

protected:
    void apply() override;

private:
    Model* mModel;
};
