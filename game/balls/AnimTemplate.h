#pragma once
// AnimTemplate: what a ball type says about one animation of its parts: which parts (by name)
// it moves and in which ball states it runs. Balls make one Animation per template and part.
//
// Rules of use: templates are owned by their ball type and never change after loading, except
// randomizeVariance, which redraws the shared variance offsets before a ball makes its parts.
#include <string>
#include <vector>

class Animation;

class AnimTemplate {
public:
    virtual ~AnimTemplate() = default;
    // A new animation, owned by the caller.
    virtual Animation* createAnimation() const = 0;
    virtual void randomizeVariance() const = 0;

    // True when one of the part names equals `name` byte for byte.
    bool appliesToPart(const std::string& name) const;
    // True when `state` is in the state list (999, no state, is never matched by a ball).
    bool appliesToState(int state) const;

    std::vector<std::string> partNames;
    std::vector<int> states;
};
