#pragma once
// IslandLevelMarker: one level entry of an island (chapter) file: the level's id, its display
// texts, its prerequisites, the message sent when it is won, the three chapter-end movies, the
// end-of-level switch and its completion goal. Owned by its Island; read-only once loaded.
//
// Rules of use:
// - The plain fields are read directly. The dependency list is absent (not empty) for a level
//   without prerequisites; getDependency takes 0 <= i < getDependencyCount().
// - The three movie names are set together (setCutscenes) or not at all; each is empty when
//   absent. hasCutscene asks for the chapter-end movie.
// - Each goal is -1 when not set; a file sets at most one of them.
#include "engine/core/UString.h"

#include <memory>
#include <string>
#include <vector>

class IslandLevelMarker {
public:
    static constexpr int NO_GOAL = -1;

    // `dependencies` may be null (no prerequisites); an empty list is stored as none.
    IslandLevelMarker(const std::string& id, const Tesk::UString& name, const Tesk::UString& text,
                      std::unique_ptr<std::vector<std::string>> dependencies,
                      const std::string& oncomplete);
    virtual ~IslandLevelMarker();
    IslandLevelMarker(const IslandLevelMarker&) = delete;
    IslandLevelMarker& operator=(const IslandLevelMarker&) = delete;

    int getDependencyCount() const;
    const std::string& getDependency(int i) const;
    bool dependsOn(const std::string& id) const;

    bool hasCutscene() const { return !mCutsceneChapterEnd.empty(); }
    const std::string& getCutsceneLeadIn() const { return mCutsceneLeadIn; }
    const std::string& getCutsceneChapterEnd() const { return mCutsceneChapterEnd; }
    const std::string& getCutsceneLeadOut() const { return mCutsceneLeadOut; }
    void setCutscenes(const std::string& leadIn, const std::string& chapterEnd,
                      const std::string& leadOut);

    void setOcdBalls(int balls) { ocdBalls = balls; }
    void setOcdTime(int seconds) { ocdTime = seconds; }
    void setOcdMoves(int moves) { ocdMoves = moves; }

    const std::string id;
    const Tesk::UString name;
    const Tesk::UString text;
    const std::string oncomplete;
    bool skipEolSequence = false;
    int ocdBalls = NO_GOAL;
    int ocdTime = NO_GOAL;
    int ocdMoves = NO_GOAL;

private:
    std::unique_ptr<std::vector<std::string>> mDependencies;
    std::string mCutsceneLeadIn;
    std::string mCutsceneChapterEnd;
    std::string mCutsceneLeadOut;
};
