#pragma once
// ForceFieldListener: told when a body's position enters or leaves a force field, once per
// crossing, during the world's step. It must not add or remove bodies or fields of the world
// from these calls: record what happened and act after the step.

namespace PhysTesk {

class Body;
class ForceField;

class ForceFieldListener {
public:
    virtual ~ForceFieldListener() = default;
    virtual void bodyEntered(ForceField* field, Body* body) = 0;
    virtual void bodyLeft(ForceField* field, Body* body) = 0;
};

} // namespace PhysTesk
