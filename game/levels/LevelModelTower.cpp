// The level's tower as text: writing it for the profile and rebuilding balls and strands from it.
// The text comes back from the saved data, so the reader trusts none of it. Also the tower's
// seeded base and the tank's ball list that the end-of-level tank fills from.
#include "engine/core/Environment.h"
#include "engine/core/SplitString.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/TeskAssert.h"
#include "engine/scene/Scene.h"
#include "game/balls/BallFactory.h"
#include "game/balls/BallTemplate.h"
#include "game/balls/NolpBall.h"
#include "game/balls/NolpStrand.h"
#include "game/core/GameServices.h"
#include "game/levels/LevelModel.h"
#include "game/levels/TowerTextLimits.h"
#include "physics/World.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

namespace {

using Limits = TowerTextLimits;
constexpr const char* kBallFormat = "b:%s:%0.2f:%0.2f:%0.2f:%0.2f";
constexpr const char* kStrandFormat = ":s:%s:%d:%d:%0.4f:%0.2f:%d";
// Tokens of a record, its tag included.
constexpr size_t kBallTokens = 6;
constexpr size_t kStrandTokens = 7;

void warn(const char* what, const std::string& detail) {
    TeskLib::logLine("WARNING: LevelModel::fromString: %s \"%.64s\"; skipped\n", what,
                     detail.c_str());
}

// The token as a float: false when it does not hold a finite number that fits a float.
bool readFloat(const std::string& token, float* out) {
    const double value = std::strtod(token.c_str(), nullptr);
    const float f = static_cast<float>(value);
    if (!std::isfinite(value) || !std::isfinite(f)) {
        return false;
    }
    *out = f;
    return true;
}

// The token as a base-10 int, out of range reading as -1 (no ball has that index).
int readInt(const std::string& token) {
    errno = 0;
    const long value = std::strtol(token.c_str(), nullptr, 10);
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        return -1;
    }
    return static_cast<int>(value);
}

bool fitsCoordinate(float v) {
    return std::isfinite(v) && std::fabs(v) <= Limits::MAX_COORDINATE;
}

// A ball thrown faster than a record keeps is written at the largest speed the reader takes,
// so that it is not lost at the next read.
float clampSpeed(float v) {
    return std::isfinite(v) ? std::max(-Limits::MAX_SPEED, std::min(v, Limits::MAX_SPEED)) : 0.0f;
}

// A value that prints as zero is written as "0.00": "-0.00" would read back as a zero that
// writes as "0.00", and the text would change in a round trip.
double tidy(float v) {
    return std::fabs(v) < 0.005f ? 0.0 : double(v);
}

// What formatBall and formatStrand return instead of a length when nothing can be written.
constexpr int kDoesNotFit = -1; // over the record buffer
constexpr int kOutOfRange = -2; // numbers the reader would refuse

// The ball's record into `out` (RECORD_BYTES): its length, or kDoesNotFit / kOutOfRange.
int formatBall(NolpBall* ball, char* out) {
    const TeskLib::Vector2 position = ball->getPosition();
    const TeskLib::Vector2 velocity = ball->getLinearVelocity();
    const int length = std::snprintf(
        out, Limits::RECORD_BYTES, kBallFormat, ball->getType()->name.c_str(), tidy(position.x),
        tidy(position.y), tidy(clampSpeed(velocity.x)), tidy(clampSpeed(velocity.y)));
    if (length < 0 || size_t(length) >= Limits::RECORD_BYTES) {
        return kDoesNotFit;
    }
    return fitsCoordinate(position.x) && fitsCoordinate(position.y) ? length : kOutOfRange;
}

// The strand's record between written balls `first` and `second`: its length, or kDoesNotFit /
// kOutOfRange.
int formatStrand(NolpStrand* strand, int first, int second, char* out) {
    const float constant = strand->getStretchConstant();
    const float length = strand->getRestLength();
    const int written = std::snprintf(
        out, Limits::RECORD_BYTES, kStrandFormat, strand->getDefinition()->name.c_str(), first,
        second, double(constant), double(length), strand->getCarriedBall() != nullptr ? 1 : 0);
    if (written < 0 || size_t(written) >= Limits::RECORD_BYTES) {
        return kDoesNotFit;
    }
    const bool inRange = std::isfinite(constant) && std::isfinite(length) && length >= 0.0f &&
                         length <= Limits::MAX_STRAND_LENGTH;
    return inRange ? written : kOutOfRange;
}

} // namespace

std::string LevelModel::toString() const {
    std::string text;
    std::unordered_map<const NolpBall*, int> index;
    char record[Limits::RECORD_BYTES];
    int written = 0;
    for (NolpBall* ball : mBalls) {
        const int length = formatBall(ball, record);
        if (length < 0) {
            TeskLib::logLine(
                length == kDoesNotFit
                    ? "WARNING: LevelModel::toString: the record of a \"%.64s\" ball does not "
                      "fit %d bytes; the ball and its strands are left out\n"
                    : "WARNING: LevelModel::toString: a \"%.64s\" ball is beyond %d units "
                      "or not finite; the ball and its strands are left out\n",
                ball->getType()->name.c_str(),
                length == kDoesNotFit ? int(Limits::RECORD_BYTES) : int(Limits::MAX_COORDINATE));
            continue;
        }
        index[ball] = written++;
        if (!text.empty()) {
            text += ':';
        }
        text.append(record, size_t(length));
    }
    for (NolpStrand* strand : mStrands) {
        // Preview strands (and any other disabled one) are not part of the tower.
        if (!strand->isEnabled()) {
            continue;
        }
        auto first = index.find(strand->getBall1());
        auto second = index.find(strand->getBall2());
        if (first == index.end() || second == index.end()) {
            continue;
        }
        const int length = formatStrand(strand, first->second, second->second, record);
        if (length == kDoesNotFit) {
            TeskLib::logLine(
                "WARNING: LevelModel::toString: the record of a \"%.64s\" strand does not fit %d "
                "bytes; left out\n",
                strand->getDefinition()->name.c_str(), int(Limits::RECORD_BYTES));
        } else if (length == kOutOfRange) {
            TeskLib::logLine(
                "WARNING: LevelModel::toString: a \"%.64s\" strand whose length or stiffness "
                "the reader would refuse; left out\n",
                strand->getDefinition()->name.c_str());
        }
        if (length < 0) {
            continue;
        }
        text.append(record, size_t(length));
    }
    return text;
}

void LevelModel::fromString(const std::string& text, const std::string& typeOverride) {
    for (auto it = mStrands.rbegin(); it != mStrands.rend(); ++it) {
        NolpStrand* strand = *it;
        mHand->forgetStrand(strand);
        if (strand->isInWorld()) {
            strand->getWorld()->remove(strand);
        }
        strand->detachBalls();
        NolpBall* carried = strand->getCarriedBall();
        strand->setCarriedBall(nullptr);
        delete carried;
        delete strand;
    }
    mStrands.clear();
    for (auto it = mBalls.rbegin(); it != mBalls.rend(); ++it) {
        NolpBall* ball = *it;
        mHand->forgetBall(ball);
        if (ball->isInWorld()) {
            ball->getWorld()->remove(ball);
        }
        ball->removedFromLevel();
        delete ball;
    }
    mBalls.clear();

    std::vector<std::string> tokens;
    Tesk::splitString(text, ":", tokens);
    // The ball of each ball record in text order; null where the record was skipped, so that
    // later strand indices keep naming the records they were written for.
    std::vector<NolpBall*> records;
    int ballsRead = 0;
    int strandsRead = 0;
    // Bytes that writing back what was taken needs at most (strand indices only shrink when
    // skipped records close up). Records stop being taken before it passes the profile's limit.
    size_t writeBack = 0;
    const size_t budget = Limits::MAX_BYTES - Limits::WRITE_BACK_RESERVE;
    char record[Limits::RECORD_BYTES];
    BallFactory* factory = BallFactory::instance();
    size_t i = 0;
    while (i < tokens.size()) {
        const std::string& tag = tokens[i];
        if (tag == "b") {
            if (ballsRead >= Limits::MAX_BALLS) {
                warn("tower text with more balls than a tower holds, at", tag);
                break;
            }
            if (tokens.size() - i < kBallTokens) {
                warn("ball record cut short at", tag);
                break;
            }
            const std::string& type = typeOverride.empty() ? tokens[i + 1] : typeOverride;
            float v[4];
            bool finite = true;
            for (int k = 0; k < 4; ++k) {
                finite = readFloat(tokens[i + 2 + size_t(k)], &v[k]) && finite;
            }
            const bool inRange = finite && fitsCoordinate(v[0]) && fitsCoordinate(v[1]) &&
                                 std::fabs(v[2]) <= Limits::MAX_SPEED &&
                                 std::fabs(v[3]) <= Limits::MAX_SPEED;
            NolpBall* ball = nullptr;
            if (!BallFactory::isValidTypeName(type)) {
                warn("ball record with the bad type name", type);
            } else if (!finite) {
                warn("ball record with a number that is not finite, type", type);
            } else if (!inRange) {
                warn("ball record with a position or speed out of range, type", type);
            } else {
                ball = factory->createBall(type, v[0], v[1], v[2], v[3]);
                if (ball == nullptr) {
                    warn("ball record of the unknown type", type);
                }
            }
            if (ball != nullptr) {
                const int length = formatBall(ball, record);
                if (length < 0 || writeBack + size_t(length) + 1 > budget) {
                    delete ball;
                    warn(length < 0 ? "ball record that cannot be written back, type"
                                    : "tower text that would outgrow its limit at a ball of type",
                         type);
                    if (length >= 0) {
                        break;
                    }
                    ball = nullptr;
                } else {
                    writeBack += size_t(length) + 1;
                }
            }
            records.push_back(ball);
            if (ball != nullptr) {
                addBall(ball);
                ++ballsRead;
            }
            i += kBallTokens;
        } else if (tag == "s") {
            if (tokens.size() - i < kStrandTokens) {
                warn("strand record cut short at", tag);
                break;
            }
            const std::string& type = typeOverride.empty() ? tokens[i + 1] : typeOverride;
            const int first = readInt(tokens[i + 2]);
            const int second = readInt(tokens[i + 3]);
            float constant = 0.0f;
            float length = 0.0f;
            const bool finite =
                readFloat(tokens[i + 4], &constant) && readFloat(tokens[i + 5], &length);
            const bool carries = readInt(tokens[i + 6]) == 1;
            i += kStrandTokens;
            const int count = static_cast<int>(records.size());
            if (first < 0 || first >= count || second < 0 || second >= count || first == second ||
                records[size_t(first)] == nullptr || records[size_t(second)] == nullptr) {
                warn("strand record whose ball indices name no two balls read, type", type);
                continue;
            }
            if (!finite) {
                warn("strand record with a number that is not finite, type", type);
                continue;
            }
            if (length < 0.0f || length > Limits::MAX_STRAND_LENGTH) {
                warn("strand record with a length out of range, type", type);
                continue;
            }
            const BallTemplate* definition =
                BallFactory::isValidTypeName(type) ? factory->getBallTemplate(type) : nullptr;
            if (definition == nullptr || !definition->hasStrand()) {
                warn("strand record of a type without strands", type);
                continue;
            }
            NolpBall* a = records[size_t(first)];
            NolpBall* b = records[size_t(second)];
            NolpStrand* strand = new NolpStrand(definition, a, b, constant, length);
            const int written = formatStrand(strand, first, second, record);
            if (written < 0 || writeBack + size_t(written) > budget) {
                NolpStrand::destroy(strand);
                warn(written < 0 ? "strand record that cannot be written back, type"
                                 : "tower text that would outgrow its limit at a strand of type",
                     type);
                if (written >= 0) {
                    break;
                }
                continue;
            }
            writeBack += size_t(written);
            strand->setSolid(mStrandGeom);
            // A full world takes no further strand either: reading stops (addStrand warned).
            if (!addStrand(strand)) {
                break;
            }
            a->setState(NolpBall::ATTACHED);
            b->setState(NolpBall::ATTACHED);
            ++strandsRead;
            if (carries) {
                strand->setCarriedBall(factory->createBall(type));
            }
        } else {
            ++i;
        }
    }
    if (!tokens.empty() && strandsRead == 0 && ballsRead > 2 && GameServices::exists()) {
        GameServices::instance()->seedTowerBase(this);
    }
}

bool LevelModel::seedTowerBase(const std::string& type) {
    if (mBalls.size() <= 2) {
        return false;
    }
    BallFactory* factory = BallFactory::instance();
    NolpBall* fresh[3] = {factory->createBall(type, -55.0f, 100.0f, 0.0f, 0.0f),
                          factory->createBall(type, 55.0f, 100.0f, 0.0f, 0.0f),
                          factory->createBall(type, 0.0f, 200.0f, 0.0f, 0.0f)};
    const BallTemplate* definition = fresh[0] != nullptr ? fresh[0]->getType() : nullptr;
    if (fresh[1] == nullptr || fresh[2] == nullptr || definition == nullptr ||
        !definition->hasStrand()) {
        TeskLib::logLine(
            "WARNING: LevelModel::seedTowerBase: the type \"%.64s\" makes no ball with a "
            "strand; the tower is left as it is\n",
            type.c_str());
        for (NolpBall* ball : fresh) {
            delete ball;
        }
        return false;
    }
    while (!mStrands.empty()) {
        removeStrand(mStrands.back());
    }
    // Taken before any is removed: removing ball 0 moves the others down the list.
    NolpBall* old[3] = {mBalls[0], mBalls[1], mBalls[2]};
    for (NolpBall* ball : old) {
        removeBall(ball);
        NolpBall::destroy(ball);
    }
    for (NolpBall* ball : fresh) {
        addBall(ball);
    }
    for (int k = 0; k < 3; ++k) {
        addStrand(new NolpStrand(definition, fresh[k], fresh[(k + 1) % 3]));
    }
    for (NolpBall* ball : fresh) {
        ball->setState(NolpBall::ATTACHED);
    }
    return true;
}

void LevelModel::addTankBall(NolpBall* ball) {
    TESK_ASSERT(ball != nullptr);
    if (ball == nullptr) {
        return;
    }
    if (placeBall(mTankScene, ball, "fill the tank")) {
        mTankBalls.push_back(ball);
    }
}
