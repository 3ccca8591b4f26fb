#pragma once
// AttachRule: the strands a ball makes with the balls it would connect to (its candidates,
// LevelModel::findStrandCandidates). A held ball's previews and a ball that attaches by itself
// both follow it, so changing how a ball attaches starts here.
//
// Two candidates that no strand joins yet get one strand between them, and the ball becomes
// that strand (it leaves the level, carried by it); any other count, or a pair that is already
// joined, gets one strand from the ball to each candidate.
class BallTemplate;
class NolpBall;
class NolpStrand;

class AttachRule {
public:
    // Candidates beyond MAX_STRANDS are a programming error (the finder fills at most that many).
    static const int MAX_STRANDS = 4;

    AttachRule(NolpBall* ball, NolpBall* const* candidates, int count);

    // The ball becomes the one strand between its two candidates.
    bool bridgesPair() const { return mBridgesPair; }
    // 0 without candidates, 1 for a bridged pair, else the candidate count.
    int getStrandCount() const { return mCount; }
    // The strand's two ends: the two candidates of a bridged pair, else the ball and a candidate.
    NolpBall* getFirst(int strand) const;
    NolpBall* getSecond(int strand) const;

    // A new strand of the type between two balls, in no world yet; the caller adds it to the
    // level (which deletes it when the world refuses it).
    static NolpStrand* makeStrand(const BallTemplate* type, NolpBall* a, NolpBall* b, bool enabled,
                                  bool solid, float ramp);

private:
    NolpBall* mFirst[MAX_STRANDS] = {};
    NolpBall* mSecond[MAX_STRANDS] = {};
    int mCount = 0;
    bool mBridgesPair = false;
};
