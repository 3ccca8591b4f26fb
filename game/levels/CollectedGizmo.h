#pragma once
// CollectedGizmo: the counter at the bottom right of a level's screen, "<collected> of
// <required> collected" as four right-aligned labels in a row, the numbers in the larger font.
// The labels turn opaque white when the current level's collected count meets its requirement
// exactly, and the collected number swells for every ball beyond it, easing back each tick.
//
// Rules of use: screen space, transient (a scene copy leaves it out; the level copy clones it
// explicitly). The labels exist while the counter is in a scene: handleAdd makes them (fonts
// "FONT_OUTLINE_26" and "FONT_OUTLINE_18", texts "LABEL_OF" and "LABEL_COLLECTED", all of which
// must exist) and lays them out; handleRemove deletes them. The counts are read from the game's
// current level (GameServices); the level calls ballCollected after each ball that enters the
// pipe and layout after the screen size changed. Main thread only.
#include "engine/scene/SceneObject.h"

class LabelGizmo;

class CollectedGizmo : public Tesk::SceneObject {
public:
    static constexpr uint32_t DIM_COLOR = 0xB0FFFFFFu;
    static constexpr uint32_t MET_COLOR = 0xFFFFFFFFu;
    // The swell of the collected number after a ball beyond the requirement.
    static constexpr float OVERFLOW_SWELL = 1.5f;

    explicit CollectedGizmo(int required);
    ~CollectedGizmo() override;
    CollectedGizmo& operator=(const CollectedGizmo&) = delete;

    // A copy with the required count, no swell and no labels.
    CollectedGizmo* clone(TeskLib::CloneMap* map) override;
    // Eases the swell back towards 1; never finishes.
    bool tick() override;
    void draw(Tesk::Graphics* graphics, Tesk::Camera* camera) override;
    void handleAdd(Tesk::Scene* scene) override;
    void handleRemove(Tesk::Scene* scene) override;

    // The collected number shows the current level's collected count (0 without a level).
    void updateCount();
    void ballCollected();
    // Right to left from (W - 100 - inset, H - inset): the words at that height, the numbers
    // 4 pixels lower, 6 pixels apart.
    void layout();

    int getRequired() const { return mRequired; }
    float getSwell() const { return mSwell; }
    // In row order: collected number, "of", required number, "collected"; null outside a scene.
    LabelGizmo* getLabel(int index) const { return mLabels[index]; }

private:
    CollectedGizmo(const CollectedGizmo& other);
    void deleteLabels();

    enum { COLLECTED, OF, REQUIRED, WORD, LABEL_COUNT };

    int mRequired;
    float mSwell;
    LabelGizmo* mLabels[LABEL_COUNT];
};
