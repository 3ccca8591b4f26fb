// Level rules that other parts of the level fill in; each is a no-op until then.
#include "game/levels/LevelModel.h"

void LevelModel::tick() {}
void LevelModel::updateDrag(int) {}
void LevelModel::updateHover(int, NolpBall*) {}
void LevelModel::updateFlingLaunch(int) {}
void LevelModel::autoAttachBall(NolpBall*) {}
void LevelModel::wakeBall(NolpBall*) {}
void LevelModel::seekStrand(NolpBall*, bool, float, float, float) {}
void LevelModel::updateExitDistances() {}
void LevelModel::updateRetryHint() {}
void LevelModel::highlightRetryButton() {}
void LevelModel::fleeTimeBugsNear(const TeskLib::Vector2&, float) {}
void LevelModel::releaseBall(int, const TeskLib::Vector2&, bool) {}
void LevelModel::pickUpBall(int, NolpBall*, bool) {}
void LevelModel::detachFromStructure(NolpBall*, bool) {}
void LevelModel::removePreviewStrands(int) {}
// Finds nothing whatever the flags and the point, so a caller has to be ready for null and must
// not take it as proof that the spot is empty.
NolpBall* LevelModel::findBallAt(bool, bool, bool, bool, bool, const TeskLib::Vector2&) { return nullptr; }
// Answers true for any argument and changes no state, so the result says nothing about what was
// pressed.
bool LevelModel::mouseDown(int) { return true; }
