#pragma once
// TowerLevels: which levels are the corporation's tower, by level folder name (exact and
// case-sensitive: "Tolv" is an ordinary level). Every rule that treats the tower apart asks
// here, so a new tower form is added in one place.
#include <string>

class TowerLevels {
public:
    // "tolv", "tolvd" and "tolv3d": the tower in its three forms (the tower statistics, the
    // tower's key and menu screens, the model's tower entry in place of a retry button, the
    // level's own tower rules: structure balls may be pulled off, no retry hint).
    static bool isTower(const std::string& name);
    // The tower levels and the centre of the moon ("cotm", "cotmd"), which the level loader
    // (tower restore, nuke gizmo) and the menu button treat alike; the moon then plays as an
    // ordinary level.
    static bool isTowerOrMoon(const std::string& name);
};
