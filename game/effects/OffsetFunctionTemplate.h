#pragma once
// OffsetFunctionTemplate: the recipe of one wobble of a particle. Each particle made from a
// template asks it for a function of its own, with parameters drawn at random; the particle
// adds the function's value at the game time to its position where it is drawn.
namespace TeskLib {
class Function2D;
}

class OffsetFunctionTemplate {
public:
    virtual ~OffsetFunctionTemplate() = default;
    // A new function with drawn parameters, owned by the caller.
    virtual TeskLib::Function2D* createFunction() const = 0;
    virtual OffsetFunctionTemplate* clone() const = 0;
};
