#pragma once
// LevelFileReader: reads one parsed level file into a level model bound to its scene: the root
// attributes, then the child elements in document order (camera, balls, strands, exit, end
// criteria, music, loop sound, particles, fires, pipe, sign posts). Used by LevelFactory only.
//
// Rules of use: one reader per file; the ball table (BallInstance ids to balls) lives as long as
// the reader. The file is outside input: an element that lacks a required attribute, or names
// what cannot be made, is skipped with one WARNING line naming the file and the element; an
// absent or unreadable number takes its default.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TiXmlElement;
class LevelModel;
class NolpBall;
class NolpStrand;
class Pipe;
namespace Tesk {
class SceneObject;
}
namespace TeskLib {
class Tickable;
class TickableQueue;
} // namespace TeskLib

class LevelFileReader {
public:
    LevelFileReader(const std::string& levelName, const std::string& fileName, LevelModel* level,
                    bool restarting);

    // The root's attributes in their fixed order; a null root applies every default.
    void readRootAttributes(const TiXmlElement* root);
    void readChildren(const TiXmlElement* root);

    // What one camera element yields; applied only when it fits the screen's aspect.
    struct Camera {
        TeskLib::Tickable* script = nullptr;
        bool wide = true;
        bool normal = true;
        float startX = 0.0f;
        float startY = 0.0f;
        float startZoom = -1.0f;
        // 1 without any poi (the level's default view zoom).
        float viewZoom = 1.0f;
        // The script's steps in order, one word each ("buttons-off", "panning-off",
        // "letterbox-on", "move", "pause", "letterbox-off", "panning-on", "buttons-on").
        std::vector<std::string> steps;
    };
    Camera readCamera(const TiXmlElement* element);
    // Null when the type cannot be made (WARNING); the ball is entered in the ball table.
    NolpBall* readBallInstance(const TiXmlElement* element);
    // Null unless both balls are in the ball table and one of their types defines a strand.
    NolpStrand* readStrand(const TiXmlElement* element);
    void readLevelExit(const TiXmlElement* element);
    // Null for a pipe of fewer than two vertices (WARNING).
    Pipe* readPipe(const TiXmlElement* element);
    Tesk::SceneObject* readSignPost(const TiXmlElement* element);

    // Value conventions of level files.
    static bool readBool(const TiXmlElement* element, const char* name, bool fallback);
    static float readNumber(const TiXmlElement* element, const char* name, float fallback);
    static int readInteger(const TiXmlElement* element, const char* name, int fallback);
    // Opaque 0xFFrrggbb from "r,g,b" (no clamping); fallback for fewer than three numbers.
    static bool readColour(const TiXmlElement* element, const char* name, uint32_t* colour);
    // Degrees to radians as the files do it (32-bit).
    static float degreesToRadians(float degrees);
    // The first two numbers of a list; false when fewer.
    static bool readPair(const TiXmlElement* element, const char* name, float* x, float* y);

private:
    // The switching steps around the flights: input and panning off, letterbox shown at once;
    // after them letterbox hidden, panning and input on.
    void appendIntroStart(Camera& camera, TeskLib::TickableQueue* script);
    void appendCameraMove(Camera& camera, TeskLib::TickableQueue* script, float x, float y,
                          float travelTime, float zoom);
    void appendIntroEnd(Camera& camera, TeskLib::TickableQueue* script);
    void warn(const TiXmlElement* element, const char* what) const;
    // True when the level has no world or its world can take one more body. Balls and strands
    // are refused by it before they exist (and before a strand marks its balls attached), so
    // no strand is ever made to a ball the world would not hold: the level's copies map every
    // body of a strand. The refusals are counted and reported in one line after the file.
    bool worldHasRoom();

    std::string mLevelName;
    std::string mFileName;
    LevelModel* mLevel;
    bool mRestarting;
    std::map<std::string, NolpBall*> mBallTable;
    int mBallsRefused = 0;
    int mStrandsRefused = 0;
};
