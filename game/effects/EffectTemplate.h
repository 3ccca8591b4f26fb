#pragma once
// EffectTemplate: one entry of the effects table, kept by EffectsFactory under its name. It
// makes new effects on request; the caller owns each effect it gets.
#include <string>

class Effect;

class EffectTemplate {
public:
    explicit EffectTemplate(const std::string& name) : mName(name) {}
    virtual ~EffectTemplate() = default;
    EffectTemplate(const EffectTemplate&) = delete;
    EffectTemplate& operator=(const EffectTemplate&) = delete;

    // A new effect with that scene-object id and depth, owned by the caller.
    virtual Effect* createEffect(const std::string& id, float depth) const = 0;
    const std::string& getName() const { return mName; }

private:
    std::string mName;
};
