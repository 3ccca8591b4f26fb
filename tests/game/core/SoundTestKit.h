#pragma once
// Sounds by id for step tests, and a sound player that records what was asked of it as
// "play ID", "stop ID", "in ID", "out ID", "prepare ID" (" loop" appended for looping requests). Every sound
// counts as playing but those whose ids are in `silent`.
#include "engine/core/ResourceManager.h"
#include "support/TestMedia.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class TestSounds : public Tesk::ResourceManager {
public:
    TestSounds() : Tesk::ResourceManager(nullptr, nullptr, "", "") {}
    Tesk::Sound* add(const std::string& id) {
        mSounds[id] = std::make_unique<testmedia::TestSound>(id);
        return mSounds[id].get();
    }
    Tesk::Sound* getSound(const std::string& id) override {
        auto it = mSounds.find(id);
        return it == mSounds.end() ? nullptr : it->second.get();
    }

private:
    std::map<std::string, std::unique_ptr<testmedia::TestSound>> mSounds;
};

class RecordingSoundPlayer : public testmedia::QuietSoundPlayer {
public:
    void play(Tesk::Sound* s, bool loop, float) override {
        calls.push_back("play " + name(s) + (loop ? " loop" : ""));
    }
    void stop(Tesk::Sound* s) override { calls.push_back("stop " + name(s)); }
    void fadeIn(Tesk::Sound* s, bool loop, float) override {
        calls.push_back("in " + name(s) + (loop ? " loop" : ""));
    }
    void fadeOut(Tesk::Sound* s, float) override { calls.push_back("out " + name(s)); }
    void prepare(Tesk::Sound* s) override { calls.push_back("prepare " + name(s)); }
    bool isPlaying(Tesk::Sound* s) override { return silent.count(name(s)) == 0; }
    std::vector<std::string> calls;
    std::set<std::string> silent;

private:
    static std::string name(Tesk::Sound* s) { return s != nullptr ? s->getPath() : "(null)"; }
};
