#pragma once
// Function: a number as a function of one variable over a domain. Callers hold implementations
// by base pointer and own them. evaluate() need not clamp to the domain: test isDefined() or
// clamp before calling when that matters.

namespace TeskLib {

class Function {
public:
    virtual ~Function() = default;
    virtual float evaluate(float x) const = 0;
    virtual bool isDefined(float x) const = 0;
    // The value at the end of the domain.
    virtual float getEndValue() const = 0;
};

} // namespace TeskLib
