// Level rules that other parts of the level fill in; each is a no-op until then.
#include "game/levels/LevelModel.h"

void LevelModel::startWhistle(int) {}
void LevelModel::stopWhistle(int) {}
void LevelModel::stopAllWhistles() {}
void LevelModel::detectEarthquake() {}
void LevelModel::updateEarthquake() {}
void LevelModel::setSweepGeometry(bool) {}
void LevelModel::killBall(NolpBall*) {}
void LevelModel::splatAt(const std::string&, const TeskLib::Vector2&, const TeskLib::Vector2&, int) {}
