/*
 * Loads ball types on demand and keeps them as templates that hand out read-only pointers. A
 * request visits the type's file and then, depth first, the types it contains or spawns; visited
 * types wait in mPending until their whole dependency cycle has been read. Then commitPendingFrom
 * checks containment, loads resources, resolves sounds and moves the cycle's types into
 * mTemplates, all of them or none. Failed names are remembered in mFailed. Parsing shares
 * mParsingName and mPendingVariances between its steps, so one file must be parsed to its end
 * before the next one starts.
 */
#include "game/balls/BallFactory.h"

#include "engine/core/Crypto.h"
#include "engine/core/DataName.h"
#include "engine/core/Environment.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/Sound.h"
#include "engine/core/SplitString.h"
#include "engine/core/XmlText.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/TeskAssert.h"
#include "game/balls/BallSoundEvents.h"

#include <tinyxml.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Shared by splitList and parseAttenuation, so that attribute lists and curve texts are cut in the
// same way.
const char* const LIST_DELIMITERS = ", ";

// Null gives an empty list, so an absent attribute and an empty one look alike here; callers that
// must tell them apart ask has() first.
std::vector<std::string> splitList(const char* text) {
    std::vector<std::string> out;
    if (text != nullptr) {
        Tesk::splitString(text, LIST_DELIMITERS, out);
    }
    return out;
}

// strtol base 10, saturated to the int range.
int toInt(const std::string& text) {
    // Text that does not start with a number gives 0, and anything after the digits is ignored:
    // "12px" reads as 12. strtoll saturates at the long long limits itself, so even longer digit
    // strings end in one of the two branches below.
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT_MAX) {
        return INT_MAX;
    }
    if (v < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(v);
}

// strtod, stored as a float: out-of-range values saturate to the largest float of their sign.
// NaN gives `fallback` and sets *wasNaN (a NaN would poison every later computation).
float toFloat(const std::string& text, float fallback = 0.0f, bool* wasNaN = nullptr) {
    // Text without a number gives 0, not the fallback; the fallback is for NaN alone. "abc"
    // therefore reads as 0 even where the caller's default is 1.
    const double v = std::strtod(text.c_str(), nullptr);
    if (std::isnan(v)) {
        if (wasNaN != nullptr) {
            *wasNaN = true;
        }
        return fallback;
    }
    // A double outside the float range must not reach the cast, whose result would be undefined.
    // Infinity, which strtod returns for "inf" or "1e999", also ends up as FLT_MAX here.
    if (v > FLT_MAX) {
        return FLT_MAX;
    }
    if (v < -FLT_MAX) {
        return -FLT_MAX;
    }
    return static_cast<float>(v);
}

// The state names a type file may use, with the numbers that index per-state arrays such as
// stateScales. There is no entry for 6, so getStateId cannot return it, and "sleeping" is missing
// because parsePart treats it as a separate flag.
const struct {
    const char* name;
    int state;
} kStateNames[] = {
    {"walking", 0},        {"climbing", 1},         {"falling", 2},  {"dragging", 3},
    {"attached", 4},       {"detaching", 5},        {"standing", 7}, {"stuck", 8},
    {"stuck_attached", 9}, {"stuck_detaching", 10}, {"pipe", 11},    {"tank", 12},
};

} // namespace

// Reads the attributes of one element with the type file's value syntaxes; warnings name the
// type and the element.
class BallAttributeReader {
public:
    // Keeps both pointers without owning them: the factory and the XML element must outlive the
    // reader.
    BallAttributeReader(BallFactory* factory, const TiXmlElement* element)
        : mFactory(factory), mElement(element) {}

    // The returned text belongs to the XML element and goes with its document, so values that a
    // template keeps are copied into strings.
    const char* raw(const char* attribute) const { return mElement->Attribute(attribute); }
    bool has(const char* attribute) const { return raw(attribute) != nullptr; }

    bool getBool(const char* attribute, bool fallback) const {
        const char* v = raw(attribute);
        // Just the exact text "true" counts as true. "True" or "1" reads as false, even when the
        // fallback is true, because the fallback stands for an absent attribute alone.
        return v == nullptr ? fallback : std::strcmp(v, "true") == 0;
    }
    int getInt(const char* attribute, int fallback) const {
        const char* v = raw(attribute);
        // The fallback covers an absent attribute. One that is present but holds no number reads
        // as 0, without a warning.
        return v == nullptr ? fallback : toInt(v);
    }
    float getFloat(const char* attribute, float fallback) const {
        const char* v = raw(attribute);
        if (v == nullptr) {
            return fallback;
        }
        bool nan = false;
        const float f = toFloat(v, fallback, &nan);
        if (nan) {
            warn(attribute, "is not a number; using the default");
        }
        return f;
    }
    std::string getString(const char* attribute, const std::string& fallback = "") const {
        const char* v = raw(attribute);
        return v == nullptr ? fallback : std::string(v);
    }
    std::vector<std::string> getList(const char* attribute) const {
        return splitList(raw(attribute));
    }
    // The list read as (first, second) pairs; an unpaired last element is dropped with a warning.
    std::vector<std::pair<std::string, std::string>> getPairs(const char* attribute) const {
        std::vector<std::string> list = getList(attribute);
        if (list.size() % 2 != 0) {
            warn(attribute, "has an unpaired last element; ignoring it");
        }
        std::vector<std::pair<std::string, std::string>> pairs;
        // Testing i + 1 keeps the loop off an unpaired last element: the list "2, a, 3" gives the
        // single pair (2, a).
        for (size_t i = 0; i + 1 < list.size(); i += 2) {
            pairs.emplace_back(list[i], list[i + 1]);
        }
        return pairs;
    }

    // Fills `count` floats from the list; fewer elements leave the rest at 0 with a warning.
    // Returns false when the attribute is absent (out untouched).
    bool getFloats(const char* attribute, float* out, size_t count) const {
        if (!has(attribute)) {
            return false;
        }
        std::vector<std::string> list = getList(attribute);
        if (list.size() < count) {
            warn(attribute, "has too few values; the missing ones read as 0");
        }
        // Every one of the `count` outputs is written, so callers need not set them beforehand.
        // Values beyond `count` are ignored.
        for (size_t i = 0; i < count; ++i) {
            bool nan = false;
            out[i] = i < list.size() ? toFloat(list[i], 0.0f, &nan) : 0.0f;
            if (nan) {
                warn(attribute, "holds a value that is not a number; it reads as 0");
            }
        }
        return true;
    }

    void warn(const char* attribute, const char* what) const;

private:
    BallFactory* mFactory;
    const TiXmlElement* mElement;
};

// The factory's warn puts the name in mParsingName before the text, so a reader's warnings name
// the right type only while that type is being parsed.
void BallAttributeReader::warn(const char* attribute, const char* what) const {
    mFactory->warn("<%s> %s %s", mElement->Value(), attribute, what);
}

namespace {

// A min,max pair: one value gives min = max; a reversed pair is swapped with a warning.
bool readIntRange(const BallAttributeReader& reader, const char* attribute, int out[2]) {
    // An absent attribute leaves the output as it was, so the part keeps the range its template
    // started with.
    if (!reader.has(attribute)) {
        return false;
    }
    std::vector<std::string> list = reader.getList(attribute);
    if (list.empty()) {
        reader.warn(attribute, "is empty; using 0");
        out[0] = out[1] = 0;
        return true;
    }
    // The text "5,-3" is read as 5 and -3 and swapped to -3 and 5, so users of the range can rely
    // on out[0] <= out[1].
    out[0] = toInt(list[0]);
    out[1] = list.size() >= 2 ? toInt(list[1]) : out[0];
    if (out[1] < out[0]) {
        reader.warn(attribute, "has its maximum below its minimum; swapping them");
        std::swap(out[0], out[1]);
    }
    return true;
}

// An opaque "r,g,b" colour. With clamp, components outside 0-255 are clamped so they cannot
// spill into the next channel; without it they are ORed in as read (the blink colour's rule).
bool readColor(const BallAttributeReader& reader, const char* attribute, bool clamp,
               uint32_t* out) {
    // Returning before the output is touched lets the caller pass a field that already holds its
    // default colour.
    if (!reader.has(attribute)) {
        return false;
    }
    std::vector<std::string> c = reader.getList(attribute);
    if (c.size() < 3) {
        reader.warn(attribute, "has fewer than 3 components; the missing ones read as 0");
    }
    uint32_t rgb[3] = {0, 0, 0};
    for (size_t i = 0; i < 3 && i < c.size(); ++i) {
        const int v = toInt(c[i]);
        // For "0,256,0" the clamped result is 0xFF00FF00. Unclamped, 256 shifted by 8 is 0x10000,
        // which lands in the red channel and gives 0xFF010000.
        rgb[i] = static_cast<uint32_t>(clamp ? std::max(0, std::min(255, v)) : v);
    }
    *out = 0xFF000000u | (rgb[0] << 16) | (rgb[1] << 8) | rgb[2];
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------

BallFactory::BallFactory() {
    // The event names must be in place before a type file is parsed, because parseBall looks up
    // each <sound> event by name. The destructor clears them again.
    BallSoundEvents::fill();
}

BallFactory::~BallFactory() {
    // Types first: their animation templates point at the variances.
    mTemplates.clear();
    mVariances.clear();
    mPendingVariances.clear();
    BallSoundEvents::clear();
}

int BallFactory::getStateId(const std::string& stateName) {
    // The comparison is exact, including case, and a name that is not in the table gives NO_STATE.
    // Callers test for that value or check the range before they use the result as an index.
    for (const auto& entry : kStateNames) {
        if (stateName == entry.name) {
            return entry.state;
        }
    }
    return BallTemplate::NO_STATE;
}

bool BallFactory::isValidTypeName(const std::string& name) {
    return Tesk::isSafeDataName(name);
}

// Sees committed types alone; one that is still waiting in mPending is found through findPending
// instead. The template stays owned by mTemplates.
const BallTemplate* BallFactory::findLoaded(const std::string& name) const {
    auto it = mTemplates.find(name);
    return it == mTemplates.end() ? nullptr : it->second.get();
}

void BallFactory::warn(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to fit the buffer, and vsnprintf still ends them with a zero.
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    TeskLib::logLine("WARNING: ball type \"%s\": %s\n", mParsingName.c_str(), text);
}

void BallFactory::fail(const std::string& name, const std::string& reason) {
    // Remembering the name lets getBallTemplate and visit refuse the type at once, without reading
    // its files and logging its errors again.
    mFailed.insert(name);
    TeskLib::logLine("ERROR: ball type \"%s\": %s\n", name.c_str(), reason.c_str());
}

// A type that has been loaded or has failed is answered from memory, so its files are read at the
// first request alone. Null means that the type cannot be used; the reason was logged when it
// failed.
const BallTemplate* BallFactory::getBallTemplate(const std::string& name) {
    if (const BallTemplate* loaded = findLoaded(name)) {
        return loaded;
    }
    if (hasFailed(name)) {
        return nullptr;
    }
    return load(name);
}

const BallTemplate* BallFactory::load(const std::string& name) {
    const int result = visit(name);
    if (result == VISIT_FAILED) {
        return nullptr;
    }
    // Only the outermost request can be left with pending types: nested ones go through visit.
    TESK_ASSERT(mPending.empty());
    return findLoaded(name);
}

// Follows Tarjan's algorithm for strongly connected components: mPending is the stack, and the
// result is the lowest visit index this type leads back to. Its own index means it was committed,
// a lower one that it still waits for an earlier type. If A spawns B and B spawns A, A gets index
// 0 and B index 1; B finds A pending, returns 0 and stays; A then finishes with low 0 and commits
// both.
int BallFactory::visit(const std::string& name) {
    // The name becomes part of a file path below, so it is checked before a path is built. It may
    // come from another type's "contains" or "spawn" as well as from the caller.
    if (!isValidTypeName(name)) {
        fail(name, "refused name (empty, over 64 bytes, a leading dot, \"/\", \"\\\", \"..\" or a "
                   "control character)");
        return VISIT_FAILED;
    }
    const std::string folder = "res/balls/" + name + "/";
    std::string reason;
    std::unique_ptr<BallTemplate> type = loadBallTemplate(folder + "balls.xml", &reason);
    // The pending variances belong to this type alone; nested loads below must not take them.
    std::vector<std::unique_ptr<SinVarianceTemplate>> variances = std::move(mPendingVariances);
    mPendingVariances.clear();
    // The variances were taken over before this test, so those of a type that failed to parse go
    // away with the local vector and cannot reach the next type.
    if (type == nullptr) {
        fail(name, reason);
        return VISIT_FAILED;
    }
    // Types are stored and looked up by the requested name, which is also the folder name.
    // Insisting on the same name inside the file keeps type->name usable as that key.
    if (type->name != name) {
        fail(name, "its file declares the name \"" + type->name + "\"");
        return VISIT_FAILED;
    }

    // Entries from this position on were pushed by this type and the types visited through it, so
    // position is where a failure or a commit cuts the stack.
    const size_t position = mPending.size();
    const int index = mNextVisit++;
    // A copy of the names, because the template moves into mPending below and nested visits may
    // make that vector grow and move its entries. No reference into an entry is held across the
    // loop.
    std::vector<std::string> needed = type->containedTypes;
    if (!type->spawn.empty()) {
        needed.push_back(type->spawn);
    }
    mPending.push_back({name, std::move(type), std::move(variances), index});
    int low = index;
    std::string badDependency;
    for (const std::string& other : needed) {
        if (findLoaded(other) != nullptr) {
            continue;
        }
        // A pending type was visited earlier and is unfinished, so this one leads back to it. A
        // type that spawns itself is found here as well; low then stays at its own index and it is
        // handled as a cycle of one.
        if (const Pending* waiting = findPending(other)) {
            low = std::min(low, waiting->index);
            continue;
        }
        // A type that failed earlier is not visited again; its failure passes straight on to this
        // type.
        const int reached = hasFailed(other) ? VISIT_FAILED : visit(other);
        if (reached == VISIT_FAILED) {
            badDependency = other;
            break;
        }
        // A dependency that was committed returns its own index, which is higher than this type's,
        // so it does not change low. A lower result means that it still waits for an earlier type,
        // and so must this one.
        low = std::min(low, reached);
    }
    if (!badDependency.empty()) {
        // Every type still pending above this one reaches back to it or below it: they share
        // its cycle and fail with it.
        failPendingFrom(position, name, badDependency);
        return VISIT_FAILED;
    }
    if (low < index) {
        return low; // part of a spawn cycle whose first type has not finished yet
    }
    // Types that did not lead back here were committed and removed during their own visits. What
    // is left from position on is therefore exactly this type's cycle, or the type alone.
    return commitPendingFrom(position) ? index : VISIT_FAILED;
}

// The pointer goes into the vector's storage and is valid only until mPending next grows or
// shrinks, so it must not be kept across a visit.
const BallFactory::Pending* BallFactory::findPending(const std::string& name) const {
    for (const Pending& entry : mPending) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

void BallFactory::failPendingFrom(size_t position, const std::string& name,
                                  const std::string& badDependency) {
    fail(name, "contains or spawns \"" + badDependency + "\", which cannot be loaded");
    // The names are read from the entries here, so the entries are dropped only after this loop.
    // Dropping them also deletes their templates and variances.
    for (size_t i = position + 1; i < mPending.size(); ++i) {
        fail(mPending[i].name, "contains or spawns \"" + name + "\", which cannot be loaded");
    }
    mPending.resize(position);
}

// Balls made by one ball of the type: itself and, through every level of containment, the balls
// it contains; above `limit` the count stops at limit + 1. Null when a contained type is not
// known (yet).
long long BallFactory::countBalls(const std::string& name, long long limit, int depth) const {
    const BallTemplate* type = findLoaded(name);
    // Both places are searched because the types of the cycle being committed are not in
    // mTemplates yet, while types they depend on outside the cycle already are.
    if (type == nullptr) {
        const Pending* waiting = findPending(name);
        type = waiting != nullptr ? waiting->type.get() : nullptr;
    }
    // Containment has no cycle here (checked before), so the depth stays below the number of
    // types; the guard keeps a mistake from recursing without end.
    if (type == nullptr || depth > static_cast<int>(mTemplates.size() + mPending.size())) {
        return limit + 1;
    }
    // Starts at 1 for the ball itself. If A contains 3 B and B contains 2 C, then C counts 1, B
    // counts 1 + 2 = 3 and A counts 1 + 3 * 3 = 10.
    long long total = 1;
    for (size_t i = 0; i < type->containedTypes.size() && total <= limit; ++i) {
        const long long each = countBalls(type->containedTypes[i], limit, depth + 1);
        // Each term is cut to limit + 1 and the loop stops once the total passes the limit, so the
        // sum stays at or below 2 * limit + 1 however deep the containment goes.
        total += std::min(each * type->containedCounts[i], limit + 1);
    }
    return std::min(total, limit + 1);
}

// Works in two stages: first every check that can fail, for all types from position on, then the
// moves into mTemplates. A failure in the first stage fails the whole group, so no committed type
// refers to one that is missing.
bool BallFactory::commitPendingFrom(size_t position) {
    // A cycle of containing alone would make balls without end; through a spawn it is harmless,
    // since spawning makes no ball when a ball is made.
    std::string cycleFrom;
    std::string cycleTo;
    // This search has to come before countBalls, which recurses through containment and counts on
    // there being no cycle in it.
    for (size_t i = position; i < mPending.size() && cycleFrom.empty(); ++i) {
        if (containsItself(mPending[i].name, position, &cycleTo)) {
            cycleFrom = mPending[i].name;
        }
    }
    if (!cycleFrom.empty()) {
        // The first type found on the cycle gets the precise message; the others of the group fail
        // because they depend on it.
        fail(cycleFrom, "contains \"" + cycleTo + "\", which leads back to itself");
        for (size_t i = position; i < mPending.size(); ++i) {
            if (mPending[i].name != cycleFrom) {
                fail(mPending[i].name,
                     "contains or spawns \"" + cycleFrom + "\", which cannot be loaded");
            }
        }
        mPending.resize(position);
        return false;
    }
    // A type that passes both tests takes the continue. The code after the branches is reached
    // with a reason set, and fails this type and the rest of the group.
    for (size_t i = position; i < mPending.size(); ++i) {
        const long long balls = countBalls(mPending[i].name, MAX_BALLS_PER_BALL, 0);
        std::string reason;
        if (balls > MAX_BALLS_PER_BALL) {
            reason = "one ball of it would make more than " + std::to_string(MAX_BALLS_PER_BALL) +
                     " balls with the balls it contains";
        } else if (!loadResources(mPending[i].name, &reason)) {
            // reason set
        } else {
            continue;
        }
        fail(mPending[i].name, reason);
        for (size_t k = position; k < mPending.size(); ++k) {
            if (k != i) {
                fail(mPending[k].name,
                     "contains or spawns \"" + mPending[i].name + "\", which cannot be loaded");
            }
        }
        mPending.resize(position);
        return false;
    }
    for (size_t i = position; i < mPending.size(); ++i) {
        Pending& entry = mPending[i];
        // Sounds are looked up by id in the resource manager, so this must follow the
        // loadResources calls of the loop above.
        resolveSounds(*entry.type);
        for (auto& v : entry.variances) {
            // Moving the unique_ptr changes the owner but not the address of the variance, so the
            // pointers held by the type's animations stay valid.
            mVariances.push_back(std::move(v));
        }
        mTemplates[entry.name] = std::move(entry.type);
    }
    mPending.resize(position);
    return true;
}

// Whether following containment alone from `name`, among the pending types from `position`,
// comes back to `name`; *next is the contained type that starts the way back.
bool BallFactory::containsItself(const std::string& name, size_t position,
                                 std::string* next) const {
    (void)position; // every way back stays among the types from `position` (one cycle)
    for (const std::string& first : findPending(name)->type->containedTypes) {
        // Each directly contained type is followed on its own, so that the one that leads back can
        // be reported. If A contains B and B contains A, the walk from B reaches A and *next
        // becomes B.
        std::vector<std::string> todo{first};
        // Keeps the walk finite when it meets a cycle that does not pass through `name`; each
        // pending type is expanded at most once per start.
        std::set<std::string> seen;
        while (!todo.empty()) {
            const std::string current = todo.back();
            todo.pop_back();
            if (current == name) {
                *next = first;
                return true;
            }
            const Pending* entry = findPending(current);
            // Committed types never lead back into the pending ones.
            if (entry == nullptr || !seen.insert(current).second) {
                continue;
            }
            for (const std::string& contained : entry->type->containedTypes) {
                todo.push_back(contained);
            }
        }
    }
    return false;
}

void BallFactory::resolveSounds(BallTemplate& type) {
    Tesk::ResourceManager* resources = Tesk::Environment::instance()->getResourceManager();
    if (resources == nullptr) {
        return;
    }
    for (const auto& [event, ids] : type.sounds) {
        // The event indexes soundTable directly, so numbers outside the table are skipped.
        if (event < 0 || event >= BallSoundEvents::NUM_EVENTS) {
            continue;
        }
        for (size_t i = 0; i < ids.size() && i < BallSoundEvents::MAX_SOUNDS_PER_EVENT; ++i) {
            // A sound of the file that did not load (or names another kind) stays empty: playing
            // it says so (getSound would treat it as a programming error).
            Tesk::Sound* sound = dynamic_cast<Tesk::Sound*>(resources->findById(ids[i]));
            type.soundTable[event][i] = sound != nullptr && sound->isLoaded() ? sound : nullptr;
        }
    }
}

std::unique_ptr<BallTemplate> BallFactory::loadBallTemplate(const std::string& path,
                                                            std::string* reason) {
    Tesk::Environment* env = Tesk::Environment::instance();
    // The suffix is added here, so the "balls.xml" that visit asks for is read from
    // "balls.xml.bin".
    const std::string file = path + ".bin";
    char* text = nullptr;
    size_t size = 0;
    if (!Tesk::readFile(env->getEncryptionKey(), file.c_str(), &text, &size)) {
        *reason = "cannot read \"" + file + "\"";
        return nullptr;
    }
    TiXmlDocument document;
    Tesk::XmlRefusal refusal = Tesk::XmlRefusal::None;
    Tesk::parseXmlText(document, text, size, TIXML_ENCODING_UTF8, Tesk::XML_DATA_LIMITS, &refusal);
    // The TinyXML document keeps its own copies of names and values, so the buffer can go before
    // they are read. Freeing it ahead of the error test covers both ways out.
    delete[] text;
    if (document.Error() || document.RootElement() == nullptr) {
        *reason = "cannot parse \"" + file + "\": " +
                  (document.Error() ? Tesk::xmlErrorText(document, refusal) : "no root element");
        return nullptr;
    }
    // The document is a local and ends with this call, so nothing in the returned template may
    // point into it; the parse functions copy the texts they keep.
    return parseBall(document.RootElement(), reason);
}

bool BallFactory::loadResources(const std::string& name, std::string* reason) {
    Tesk::Environment* env = Tesk::Environment::instance();
    Tesk::ResourceManager* manager = env->getResourceManager();
    const std::string manifest = "res/balls/" + name + "/resources.xml";
    const std::string group = "ball_" + name;
    if (manager == nullptr) {
        *reason = "no resource manager";
        return false;
    }
    // The manifest must be parsed before the group can be looked up, since it is what declares the
    // group. For a type called "drop" the group has to be called "ball_drop".
    if (!manager->parseResourceFile(manifest, env->getEncryptionKey())) {
        *reason = "cannot read its manifest \"" + manifest + "\"";
        return false;
    }
    if (!manager->hasGroup(group)) {
        *reason = "its manifest \"" + manifest + "\" has no group \"" + group + "\"";
        return false;
    }
    if (!manager->loadResourceGroup(group)) {
        // The type still loads: each missing image or sound is logged where it is looked up.
        TeskLib::logLine("WARNING: ball type \"%s\": some resources of \"%s\" did not load\n",
                         name.c_str(), group.c_str());
    }
    return true;
}

std::unique_ptr<AttenuationFunc> BallFactory::parseAttenuation(const std::string& text) {
    std::vector<std::string> list;
    Tesk::splitString(text, LIST_DELIMITERS, list);
    // Three elements are the duration and the two values that AttenuationFunc needs at the least.
    if (list.size() < 3) {
        return nullptr;
    }
    // A ball's size is multiplied by the values: 0 or less would give it no size, and huge
    // ones overflow between the values.
    const float duration = toFloat(list[0]);
    if (!(duration > 0.0f)) {
        return nullptr;
    }
    std::vector<float> values;
    for (size_t i = 1; i < list.size(); ++i) {
        const float v = toFloat(list[i]);
        // A value that is not a number has already become 0 in toFloat, so this test refuses it
        // too. One bad value refuses the whole curve.
        if (!(v > 0.0f && v <= MAX_ATTENUATION)) {
            return nullptr;
        }
        values.push_back(v);
    }
    return std::make_unique<AttenuationFunc>(static_cast<int>(values.size()), values.data(),
                                             duration);
}

// The order of the steps matters: the shape comes before the children because a strand's default
// thickness uses it, and mass comes before them because a rigid strand replaces it. Null with
// *reason set refuses the type; lesser problems are logged and a default is used.
std::unique_ptr<BallTemplate> BallFactory::parseBall(const TiXmlElement* root,
                                                     std::string* reason) {
    BallAttributeReader r(this, root);
    mPendingVariances.clear();
    // Set ahead of the other attributes so that their warnings carry the type's name.
    mParsingName = r.getString("name");
    if (!r.has("name")) {
        *reason = "the type file has no name";
        return nullptr;
    }
    auto t = std::make_unique<BallTemplate>();

    readColor(r, "blinkcolor", false, &t->blinkcolor);
    readColor(r, "lidcolor", true, &t->lidcolor);
    float jump[2];
    if (r.getFloats("jump", jump, 2)) {
        t->jump = TeskLib::Vector2(jump[0], jump[1]);
    }
    // "sticky" is not stored; it is just the default for the two attributes below, each of which
    // can override it.
    const bool sticky = r.getBool("sticky", false);
    t->stickyattached = r.getBool("stickyattached", sticky);
    t->stickyunattached = r.getBool("stickyunattached", sticky);

    std::vector<std::string> shape = r.getList("shape");
    if (shape.empty()) {
        *reason = "no shape";
        return nullptr;
    }
    if (shape[0] == "circle") {
        if (shape.size() < 2) {
            *reason = "a circle shape needs a diameter";
            return nullptr;
        }
        t->shapeType = BallTemplate::SHAPE_CIRCLE;
        // A circle has one size, its diameter, stored as both width and height, so code that reads
        // the two needs no special case. With "circle,30,0.1" the size is 30 and the variation
        // 0.1, so balls come out between 27 and 33.
        t->shapeWidth = t->shapeHeight = toInt(shape[1]);
        t->shapeVariation = shape.size() > 2 ? toFloat(shape[2]) : 0.0f;
    } else if (shape[0] == "rectangle") {
        if (shape.size() < 3) {
            *reason = "a rectangle shape needs a width and a height";
            return nullptr;
        }
        t->shapeType = BallTemplate::SHAPE_RECTANGLE;
        t->shapeWidth = toInt(shape[1]);
        t->shapeHeight = toInt(shape[2]);
        t->shapeVariation = shape.size() > 3 ? toFloat(shape[3]) : 0.0f;
    } else {
        *reason = "unknown shape \"" + shape[0] + "\"";
        return nullptr;
    }
    // Sizes that are not numbers were read as 0, so they are refused here along with negative
    // ones.
    if (t->shapeWidth <= 0 || t->shapeHeight <= 0) {
        *reason = "the shape's size must be above 0";
        return nullptr;
    }
    // A ball's size is scaled by 1 + a value in [-variation, variation]: from 1 on it could
    // reach 0 or turn negative.
    if (!(t->shapeVariation >= 0.0f && t->shapeVariation < 1.0f)) {
        warn("<%s> shape variation %g is outside [0, 1); using 0", root->Value(),
             static_cast<double>(t->shapeVariation));
        t->shapeVariation = 0.0f;
    }

    t->name = mParsingName;
    // Passing a field as its own fallback keeps the value BallTemplate started with when the
    // attribute is absent, so those defaults are defined in one place. The same pattern is used
    // for many of the attributes below.
    t->antigrav = r.getFloat("antigrav", t->antigrav);
    // Defaults to true when antigrav is not 0, so antigrav has to be read first.
    t->isantigravattached = r.getBool("isantigravattached", t->antigrav != 0.0f);
    t->isantigravunattached = r.getBool("isantigravunattached", t->isantigravunattached);
    t->mass = r.getInt("mass", t->mass);
    // towermass and dragmass default to the mass just read: a file with only mass="10" gets 10 for
    // all three.
    t->towermass = r.getInt("towermass", t->mass);
    t->dragmass = r.getInt("dragmass", t->mass);
    t->strands = r.getInt("strands", t->strands);
    t->walkspeed = r.getFloat("walkspeed", t->walkspeed);
    t->climbspeed = r.getFloat("climbspeed", t->climbspeed);
    t->speedvariance = r.getFloat("speedvariance", t->speedvariance);
    t->draggable = r.getBool("draggable", t->draggable);
    t->detachable = r.getBool("detachable", t->detachable);
    t->invulnerable = r.getBool("invulnerable", t->invulnerable);
    t->dampening = r.getFloat("dampening", t->dampening);
    t->grumpy = r.getBool("grumpy", t->grumpy);
    t->isStatic = r.getBool("static", t->isStatic);
    t->staticwhensleeping = r.getBool("staticwhensleeping", t->staticwhensleeping);
    t->collideattached = r.getBool("collideattached", t->collideattached);
    t->collidewithattached = r.getBool("collidewithattached", t->collidewithattached);
    t->stuckattachment = r.getBool("stuckattachment", t->stuckattachment);
    t->fallingattachment = r.getBool("fallingattachment", t->fallingattachment);
    t->suckable = r.getBool("suckable", t->suckable);
    t->autobounds = r.getBool("autobounds", t->autobounds);
    t->autoboundsunattached = r.getBool("autoboundsunattached", t->autoboundsunattached);
    t->burntime = r.getFloat("burntime", t->burntime);
    t->detonateforce = r.getFloat("detonateforce", t->detonateforce);
    t->detonateradius = r.getFloat("detonateradius", t->detonateradius);
    t->autoattach = r.getBool("autoattach", t->autoattach);
    t->climber = r.getBool("climber", t->climber);
    t->hideeyes = r.getBool("hideeyes", t->hideeyes);
    t->isbehindstrands = r.getBool("isbehindstrands", t->isbehindstrands);
    t->wakedist = r.getFloat("wakedist", t->wakedist);
    t->stacking = r.getBool("stacking", t->stacking);
    t->maxdragforce = r.getFloat("maxdragforce", t->maxdragforce);
    t->dragdampeningfactor = r.getFloat("dragdampeningfactor", t->dragdampeningfactor);
    t->alwayslookatmouse = r.getBool("alwayslookatmouse", t->alwayslookatmouse);
    t->hingedrag = r.getBool("hingedrag", t->hingedrag);
    t->maxattachspeed = r.getFloat("maxattachspeed", t->maxattachspeed);
    t->jumponwakeup = r.getBool("jumponwakeup", t->jumponwakeup);
    t->thrust = r.getFloat("thrust", t->thrust);

    if (r.has("spawn")) {
        t->spawn = r.getString("spawn");
    }
    t->autodisable = r.getBool("autodisable", t->autodisable);
    t->decay = r.getFloat("decay", t->decay);
    float fling[2];
    // With a single value the strength reads as 0, with a warning; without the attribute both
    // fields keep their defaults.
    if (r.getFloats("fling", fling, 2)) {
        t->flingMaxLength = fling[0];
        t->flingStrength = fling[1];
    }
    t->distantsounds = r.getBool("distantsounds", t->distantsounds);
    t->walkforce = r.getFloat("walkforce", t->walkforce);
    t->material = r.getString("material");

    if (r.has("contains")) {
        // Wider than int, so that several counts saturated at INT_MAX still add up correctly and
        // are caught by the limit below.
        long long total = 0;
        for (const auto& [countText, type] : r.getPairs("contains")) {
            const int count = toInt(countText);
            // Entries with a count of 0 or less are dropped from both lists, which must stay
            // parallel: "2, a, 0, b" leaves the count 2 and the type a.
            if (count > 0) {
                t->containedCounts.push_back(count);
                t->containedTypes.push_back(type);
                total += count;
            }
        }
        // Every contained ball is made with its container: a count from the file must not
        // decide how much memory one ball takes.
        if (total > MAX_CONTAINED_BALLS) {
            *reason = "\"contains\" holds " + std::to_string(total) + " balls (at most " +
                      std::to_string(MAX_CONTAINED_BALLS) + ")";
            return nullptr;
        }
        if (!r.has("popsound") || !r.has("popparticles")) {
            *reason = "\"contains\" needs \"popsound\" and \"popparticles\"";
            return nullptr;
        }
        t->popsound = r.getString("popsound");
        t->popduration = r.getFloat("popduration", BallTemplate::CONTAINER_POP_DURATION);
        t->popparticles = r.getString("popparticles");
        // The first test skips the swap when the attribute is absent. A single value such as "0.5"
        // is read as 0.5 and 0 and then swapped to 0 and 0.5, with a warning for each step.
        if (r.getFloats("popdelay", t->popdelay, 2) && t->popdelay[1] < t->popdelay[0]) {
            r.warn("popdelay", "has its maximum below its minimum; swapping them");
            std::swap(t->popdelay[0], t->popdelay[1]);
        }
    }

    // Pointers to members tie each attribute to the field it fills, so the four curves share one
    // loop and one fallback rule.
    const struct {
        const char* attribute;
        std::unique_ptr<AttenuationFunc> BallTemplate::*curve;
    } curves[] = {
        {"attenuationdeselect", &BallTemplate::attenuationDeselect},
        {"attenuationselect", &BallTemplate::attenuationSelect},
        {"attenuationdrag", &BallTemplate::attenuationDrag},
        {"attenuationdrop", &BallTemplate::attenuationDrop},
    };
    for (const auto& c : curves) {
        if (!r.has(c.attribute)) {
            continue;
        }
        std::unique_ptr<AttenuationFunc> curve = parseAttenuation(r.getString(c.attribute));
        if (curve == nullptr) {
            r.warn(c.attribute,
                   "needs a duration above 0 and at least two values above 0 and at most "
                   "1000; keeping the built-in "
                   "curve");
        } else {
            (*t).*(c.curve) = std::move(curve);
        }
    }
    if (r.has("explosionparticles")) {
        t->explosionparticles = r.getString("explosionparticles");
    }
    if (r.has("statescales")) {
        for (const auto& [stateName, scaleText] : r.getPairs("statescales")) {
            const int state = getStateId(stateName);
            // The state is an index into stateScales, so NO_STATE and other numbers outside the
            // array must be stopped here.
            if (state < 0 || state >= BallTemplate::NUM_STATES) {
                warn("<%s> statescales names the unknown state \"%s\"; ignoring it", root->Value(),
                     stateName.c_str());
                continue;
            }
            const float scale = toFloat(scaleText, 0.0f);
            // Refuses 0, negative scales and texts that are not numbers, which toFloat turns into
            // 0.
            if (!(scale > 0.0f)) {
                warn("<%s> statescales gives state \"%s\" the scale %s; keeping 1", root->Value(),
                     stateName.c_str(), scaleText.c_str());
                continue;
            }
            t->stateScales[state] = scale;
        }
    }

    // Children are handled in file order and elements of an unknown kind are passed over. Parts,
    // animations and particles add up, while a repeated shadow, splat, marker or detachstrand
    // overwrites the one before it.
    for (const TiXmlElement* child = root->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const std::string kind = child->Value();
        BallAttributeReader c(this, child);
        if (kind == "part") {
            std::unique_ptr<BallPartTemplate> part = parsePart(child, reason);
            if (part == nullptr) {
                return nullptr;
            }
            t->parts.push_back(std::move(part));
        } else if (kind == "strand") {
            if (!parseStrand(child, *t, reason)) {
                return nullptr;
            }
        } else if (kind == "shadow") {
            t->shadowImage = c.getString("image");
            t->shadowAdditive = c.getBool("additive", false);
        } else if (kind == "sinanim") {
            if (std::unique_ptr<SinAnimTemplate> anim = parseSinAnim(child)) {
                t->sinAnims.push_back(std::move(anim));
            }
        } else if (kind == "sinvariance") {
            parseSinVariance(child, *t);
        } else if (kind == "sound") {
            if (!c.has("event") || !c.has("id")) {
                *reason = "a <sound> needs \"event\" and \"id\"";
                return nullptr;
            }
            int event = BallSoundEvents::find(c.getString("event"));
            if (event < 0) {
                warn("<sound> names the unknown event \"%s\"; it counts as \"throw\"",
                     c.getString("event").c_str());
                event = BallSoundEvents::THROW;
            }
            std::vector<std::string> ids = c.getList("id");
            if (ids.size() > static_cast<size_t>(BallSoundEvents::MAX_SOUNDS_PER_EVENT)) {
                warn("<sound> gives event \"%s\" %zu ids; keeping the first %d",
                     BallSoundEvents::getName(event), ids.size(),
                     BallSoundEvents::MAX_SOUNDS_PER_EVENT);
                ids.resize(BallSoundEvents::MAX_SOUNDS_PER_EVENT);
            }
            // Assigned, not appended: a second <sound> for the same event replaces the ids of the
            // first.
            t->sounds[event] = ids;
        } else if (kind == "splat") {
            std::vector<std::string> images = c.getList("image");
            if (images.empty()) {
                *reason = "a <splat> needs at least one image";
                return nullptr;
            }
            t->splatImages = images;
        } else if (kind == "detachstrand") {
            t->detachStrandImage = c.getString("image");
            t->detachStrandMaxLen = c.getInt("maxlen", 0);
        } else if (kind == "marker") {
            if (!c.has("detach") || !c.has("drag")) {
                *reason = "a <marker> needs \"detach\" and \"drag\"";
                return nullptr;
            }
            t->markerRotSpeed = c.getFloat("rotspeed", 0.0f);
            t->markerDetachImage = c.getString("detach");
            t->markerDragImage = c.getString("drag");
        } else if (kind == "particles") {
            if (!c.has("id") || !c.has("states")) {
                *reason = "a <particles> needs \"id\" and \"states\"";
                return nullptr;
            }
            // particleIds, particleFlags and particleDepthOffsets each gain one entry per
            // <particles>, so that one index means the same effect in all three.
            t->particleIds.push_back(c.getString("id"));
            t->particleFlags.push_back({});
            t->particleFlags.back().fill(false);
            const int entry = t->getParticleCount() - 1;
            for (const std::string& state : c.getList("states")) {
                if (!t->setParticleStateFlag(entry, state)) {
                    warn("<particles> \"%s\" names the unknown state \"%s\"; ignoring it",
                         t->particleIds.back().c_str(), state.c_str());
                }
            }
            // Objects of greater depth are drawn later, so the positive offset puts the particles
            // just over the ball and the negative one just behind it.
            t->particleDepthOffsets.push_back(c.getBool("overball", false) ? 0.0001f : -0.0001f);
        }
    }
    // Runs after the loop because an animation may stand in the file before the part it names.
    linkAnimations(*t);

    // A moving ball's masses are divided by and handed to the physics layer.
    if (!t->isStatic && (t->mass <= 0 || t->towermass <= 0 || t->dragmass <= 0)) {
        *reason = "a ball that is not static needs mass, towermass and dragmass above 0";
        return nullptr;
    }
    return t;
}

// False refuses the whole type, with *reason set. True also covers a strand of unknown type, which
// is ignored with a warning.
bool BallFactory::parseStrand(const TiXmlElement* element, BallTemplate& t, std::string* reason) {
    BallAttributeReader r(this, element);
    if (!r.has("type") || !r.has("image") || !r.has("inactiveimage")) {
        *reason = "a <strand> needs \"type\", \"image\" and \"inactiveimage\"";
        return false;
    }
    const std::string type = r.getString("type");
    const std::string image = r.getString("image");
    const std::string inactive = r.getString("inactiveimage");
    // Without a burnt image of its own the strand goes on using its normal one.
    const std::string burnt = r.getString("burntimage", image);
    // The defaults of a present <strand>; the template's strand fields hold the values of a
    // type without one, which differ (-1 lengths, not walkable) and are not meant as these.
    const int minlen = r.getInt("minlen", 0);
    const int maxlen1 = r.getInt("maxlen1", -1);
    const int maxlen2 = r.getInt("maxlen2", 0);
    // Defaults to maxlen2, which must therefore be read first: maxlen2="120" alone gives a shrink
    // length of 120.
    const int shrinklen = r.getInt("shrinklen", maxlen2);
    const float maxforce = r.getFloat("maxforce", -1.0f);
    const float thickness =
        r.getFloat("thickness", static_cast<float>(std::max(t.shapeWidth, t.shapeHeight)));
    const bool walkable = r.getBool("walkable", true);
    const float springconstmin = r.getFloat("springconstmin", 0.0f);
    const float springconstmax = r.getFloat("springconstmax", 0.0f);
    const float dampfac = r.getFloat("dampfac", 0.0f);
    const float ignitedelay = r.getFloat("ignitedelay", 0.0f);
    const float burnspeed = r.getFloat("burnspeed", 0.0f);
    const std::string fireparticles = r.getString("fireparticles");

    // Up to here the values are held in locals. The template is written only once the type is
    // known and the image is not empty, so an ignored strand leaves no trace in it.
    int kind;
    if (type == "spring") {
        kind = BallTemplate::STRAND_SPRING;
    } else if (type == "rope") {
        kind = BallTemplate::STRAND_ROPE;
    } else if (type == "rigid") {
        kind = BallTemplate::STRAND_RIGID;
    } else {
        r.warn("type", "is not spring, rope or rigid; ignoring the strand");
        return true;
    }
    if (image.empty()) {
        *reason = "a <strand> needs a non-empty image";
        return false;
    }
    t.strandType = kind;
    if (kind != BallTemplate::STRAND_RIGID) {
        t.strandSpringConstMin = springconstmin;
        t.strandSpringConstMax = springconstmax;
        t.strandDampFac = dampfac;
    } else {
        // Truncated toward zero; saturated so that no float reaches the int conversion out of
        // range.
        const float m = r.getFloat("mass", 0.0f);
        // Replaces the ball's own mass, while towermass and dragmass keep what parseBall read:
        // 12.9 becomes 12. Without the attribute the mass becomes 0, which parseBall refuses for a
        // ball that is not static. 2147483520 is the largest float below 2^31; the next one up no
        // longer fits an int.
        t.mass = m >= 2147483520.0f ? INT_MAX : m <= -2147483648.0f ? INT_MIN : static_cast<int>(m);
    }
    t.strandImage = image;
    t.strandInactiveImage = inactive;
    t.strandBurntImage = burnt;
    t.strandMinLen = minlen;
    t.strandMaxLen1 = maxlen1;
    t.strandMaxLen2 = maxlen2;
    t.strandShrinkLen = shrinklen;
    t.strandMaxForce = maxforce;
    t.strandThickness = thickness;
    t.strandWalkable = walkable;
    t.strandIgniteDelay = ignitedelay;
    t.strandBurnSpeed = burnspeed;
    t.strandFireParticles = fireparticles;
    // -1 stands for an absent maxlen1, so writing -1 in the file has the same effect as leaving it
    // out.
    t.strandHasMaxLen1 = maxlen1 != -1;
    return true;
}

std::unique_ptr<BallPartTemplate> BallFactory::parsePart(const TiXmlElement* element,
                                                         std::string* reason) {
    BallAttributeReader r(this, element);
    if (!r.has("image") || !r.has("x") || !r.has("y") || !r.has("name")) {
        *reason = "a <part> needs \"image\", \"x\", \"y\" and \"name\"";
        return nullptr;
    }
    auto p = std::make_unique<BallPartTemplate>();
    p->name = r.getString("name");
    p->images = r.getList("image");
    if (p->images.empty()) {
        *reason = "part \"" + p->name + "\" has an empty image list";
        return nullptr;
    }
    // Positions are ranges too: "-4,4" allows a spread, and a single "3" gives 3 for both ends and
    // so a fixed place.
    readIntRange(r, "x", p->x);
    readIntRange(r, "y", p->y);
    readIntRange(r, "xrange", p->xrange);
    readIntRange(r, "yrange", p->yrange);
    p->layer = r.getInt("layer", 0);
    if (r.getBool("eye", false)) {
        p->eye = true;
        if (!r.has("pupil")) {
            *reason = "eye part \"" + p->name + "\" has no \"pupil\"";
            return nullptr;
        }
        p->setPupils(r.getList("pupil"));
        // Set only when given, so that a part without the attribute keeps its own default inset.
        if (r.has("pupilinset")) {
            p->setPupilInset(r.getFloat("pupilinset", 0.0f));
        }
    }
    if (r.has("state")) {
        for (const std::string& state : r.getList("state")) {
            // Sleeping is a flag beside the states, not one of them, so it is taken out before the
            // name lookup. For "walking,sleeping" the part gets state 0 and the flag.
            if (state == "sleeping") {
                p->sleeping = true;
                continue;
            }
            const int id = getStateId(state);
            if (id == BallTemplate::NO_STATE) {
                warn("part \"%s\" names the unknown state \"%s\"; ignoring it", p->name.c_str(),
                     state.c_str());
            }
            // Unknown states still mark the list as given: the part then shows in none of them.
            p->addState(id);
        }
    } else {
        // A part without a "state" attribute shows in each state and while sleeping.
        for (int s = 0; s < BallTemplate::NUM_STATES; ++s) {
            p->addState(s);
        }
        p->sleeping = true;
    }
    p->rotate = r.getBool("rotate", false);
    if (r.has("stretch")) {
        // Counted before reading because getFloats would fill missing values with 0, and the part
        // would then stretch by a half-given rule.
        if (r.getList("stretch").size() < 3) {
            r.warn("stretch", "needs three values; the part does not stretch");
        } else {
            r.getFloats("stretch", p->stretch, 3);
        }
    }
    p->scale = r.getFloat("scale", 1.0f);
    return p;
}

// Has no failing path: missing numbers become 0 and missing lists stay empty, and an animation
// without part names is linked to no part.
std::unique_ptr<SinAnimTemplate> BallFactory::parseSinAnim(const TiXmlElement* element) {
    BallAttributeReader r(this, element);
    auto a = std::make_unique<SinAnimTemplate>();
    a->partNames = r.getList("part");
    for (const std::string& state : r.getList("state")) {
        const int id = getStateId(state);
        if (id == BallTemplate::NO_STATE) {
            warn("<sinanim> names the unknown state \"%s\"; it never applies", state.c_str());
        }
        a->states.push_back(id);
    }
    // Anything other than "translate" is taken as a scaling, including a missing type. The axis
    // below works in the same way: all but "y" means x.
    a->type =
        r.getString("type") == "translate" ? SinAnimTemplate::TRANSLATE : SinAnimTemplate::SCALE;
    a->axisY = r.getString("axis") == "y";
    a->freq = r.getFloat("freq", 0.0f);
    a->amp = r.getFloat("amp", 0.0f);
    a->shift = r.getFloat("shift", 0.0f);
    return a;
}

void BallFactory::parseSinVariance(const TiXmlElement* element, BallTemplate& type) {
    BallAttributeReader r(this, element);
    auto variance = std::make_unique<SinVarianceTemplate>(
        r.getFloat("freq", 0.0f), r.getFloat("amp", 0.0f), r.getFloat("shift", 0.0f));
    for (const TiXmlElement* child = element->FirstChildElement("sinanim"); child != nullptr;
         child = child->NextSiblingElement("sinanim")) {
        std::unique_ptr<SinAnimTemplate> anim = parseSinAnim(child);
        // A plain pointer to the variance that the enclosed animations share. The object stays at
        // its address while its owner changes from mPendingVariances to the pending entry and then
        // to mVariances.
        anim->variance = variance.get();
        // Animations inside a <sinvariance> join the same list as free ones, so linkAnimations
        // treats both alike.
        type.sinAnims.push_back(std::move(anim));
    }
    mPendingVariances.push_back(std::move(variance));
}

// Gives each part plain pointers to the animations that name it, in the order of sinAnims; the
// type keeps owning them. One animation can serve several parts. It must run once per type, as a
// second run would add each pointer again.
void BallFactory::linkAnimations(BallTemplate& type) {
    for (const auto& anim : type.sinAnims) {
        for (const auto& part : type.parts) {
            if (anim->appliesToPart(part->name)) {
                part->animations.push_back(anim.get());
            }
        }
    }
}
