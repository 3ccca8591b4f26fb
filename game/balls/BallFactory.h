#pragma once
// BallFactory: the process-wide loader and cache of ball types, and the maker of balls.
//
// A type named T lives in "res/balls/T/": "balls.xml" (stored encrypted as "balls.xml.bin") and
// the manifest "resources.xml" with the resource group "ball_T". getBallTemplate loads a type on
// first use together with its resources and every type it contains or spawns, and keeps it until
// the factory is destroyed.
//
// Rules of use:
// - create() once on the main thread before any use, destroy() at shutdown after every
//   ball is gone. Balls are made only while the factory exists (their contained balls come
//   from it). Types may be loaded on the loader thread or the main thread, never both at once
//   (no lock).
// - Type names come from outside (level files, the tower text): a name that is empty or holds
//   "/", "\" or ".." is refused before any path is built.
// - A type either loads whole or not at all: any failure logs one "ERROR: " line naming the type
//   and the reason, caches nothing, and is remembered, so later requests for the name return null
//   at once. Contained or spawned types that cannot be loaded fail every type that needs them.
// - Types that spawn each other (directly, or through types they contain) load together: a spawn
//   makes no ball when a ball is made. A cycle of containing alone would, and fails every type
//   on it. So does a type one ball of which would make more than MAX_BALLS_PER_BALL balls.
// - createBall returns null when the type cannot be supplied; callers must not hand null on.
#include "engine/lib/Singleton.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/SinVarianceTemplate.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class TiXmlElement;
class NolpBall;

class BallFactory
    : public TeskLib::Singleton<BallFactory, TeskLib::SingletonAccess::kNoneOutsideLife> {
public:
    // create() also fills the sound event table; instance() is null before create and after
    // destroy.
    // Deletes the factory (types, then variances) and empties the sound event table; does nothing
    // without a factory.

    // The loaded type of that name, loading it when needed; null when it cannot be supplied.
    const BallTemplate* getBallTemplate(const std::string& name);
    // A new ball of the type (id ""), owned by the caller; null when the type cannot be supplied.
    NolpBall* createBall(const std::string& name);
    // The same, then placed at (x, y) with velocity (vx, vy).
    NolpBall* createBall(const std::string& name, float x, float y, float vx, float vy);

    // "walking" 0 ... "tank" 12 (no names for 6 and 13); anything else 999.
    static int getStateId(const std::string& stateName);
    // Whether the name may become part of a path (Tesk::isSafeDataName).
    static bool isValidTypeName(const std::string& name);
    // True once loading the name has failed (it will not be tried again).
    bool hasFailed(const std::string& name) const { return mFailed.count(name) != 0; }
    // The cached type or null, without loading.
    const BallTemplate* findLoaded(const std::string& name) const;
    const std::vector<std::unique_ptr<SinVarianceTemplate>>& getSinVariances() const {
        return mVariances;
    }

    // --- the steps of loading, public so that each can be tested on its own ---
    // Reads and parses "<path>.bin" with the data key; null with `reason` set on failure.
    std::unique_ptr<BallTemplate> loadBallTemplate(const std::string& path, std::string* reason);
    // Registers "res/balls/<name>/resources.xml" and loads the group "ball_<name>"; false with
    // `reason` when the manifest cannot be read or does not define the group.
    bool loadResources(const std::string& name, std::string* reason);
    // A new type from the root element; null with `reason` set when the content is refused.
    // Warnings name the type. Variances it reads wait in the pending list until the visit of
    // the type takes them.
    std::unique_ptr<BallTemplate> parseBall(const TiXmlElement* root, std::string* reason);
    // False with `reason` for a strand the type cannot use.
    bool parseStrand(const TiXmlElement* element, BallTemplate& type, std::string* reason);
    std::unique_ptr<BallPartTemplate> parsePart(const TiXmlElement* element, std::string* reason);
    std::unique_ptr<SinAnimTemplate> parseSinAnim(const TiXmlElement* element);
    void parseSinVariance(const TiXmlElement* element, BallTemplate& type);
    void linkAnimations(BallTemplate& type);
    // The balls one entry list of "contains" may hold, summed over its entries.
    static constexpr int MAX_CONTAINED_BALLS = 256;
    // The balls one createBall may make: the ball and, through all levels, those it contains.
    static constexpr int MAX_BALLS_PER_BALL = 1024;
    // Size factors above this are refused in curves.
    static constexpr float MAX_ATTENUATION = 1000.0f;
    // Duration first, then the values; null when fewer than two values follow, the duration is
    // not above 0 or a value is not above 0 or above MAX_ATTENUATION.
    static std::unique_ptr<AttenuationFunc> parseAttenuation(const std::string& text);

    virtual ~BallFactory();

private:
    friend class TeskLib::Singleton<BallFactory, TeskLib::SingletonAccess::kNoneOutsideLife>;
    friend class BallAttributeReader;

    BallFactory();
    BallFactory(const BallFactory&) = delete;
    BallFactory& operator=(const BallFactory&) = delete;

    // A type read and parsed, waiting for the types it needs; the types of one spawn cycle wait
    // together until the cycle's first type has finished, then commit or fail together.
    struct Pending {
        std::string name;
        std::unique_ptr<BallTemplate> type;
        std::vector<std::unique_ptr<SinVarianceTemplate>> variances;
        int index; // order of visiting
    };
    static constexpr int VISIT_FAILED = -1;

    const BallTemplate* load(const std::string& name);
    // Loads the type and what it needs; VISIT_FAILED, or the smallest visiting index the type
    // reaches back to through pending types (its own index once it is committed).
    int visit(const std::string& name);
    const Pending* findPending(const std::string& name) const;
    void failPendingFrom(size_t position, const std::string& name,
                         const std::string& badDependency);
    bool commitPendingFrom(size_t position);
    bool containsItself(const std::string& name, size_t position, std::string* next) const;
    long long countBalls(const std::string& name, long long limit, int depth) const;
    void resolveSounds(BallTemplate& type);
    void fail(const std::string& name, const std::string& reason);
    void warn(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Byte order of names.
    std::map<std::string, std::unique_ptr<BallTemplate>> mTemplates;
    std::set<std::string> mFailed;
    // Types loaded but not committed yet, in visiting order.
    std::vector<Pending> mPending;
    int mNextVisit = 0;
    std::vector<std::unique_ptr<SinVarianceTemplate>> mVariances;
    std::vector<std::unique_ptr<SinVarianceTemplate>> mPendingVariances;
    // The type being parsed, for warnings.
    std::string mParsingName;
};
