#pragma once
// The current level of the game services, or null when there are no services or no level: the
// steps that act on the level do nothing without one.
class LevelServices;

LevelServices* currentLevel();
