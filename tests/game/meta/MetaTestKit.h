#pragma once
// Shared pieces of the chapter and profile tests: a resource manager that knows texts by id, a
// save store in memory that counts its writes to disk, and a fixture that installs both behind a
// FakeEnvironment with the island factory filled from XML text.
#include "engine/core/PersistenceLayer.h"
#include "engine/core/ResourceManager.h"
#include "game/meta/IslandFactory.h"
#include "support/FakeEnvironment.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace metatest {

class Texts : public Tesk::ResourceManager {
public:
    Texts() : Tesk::ResourceManager(nullptr, nullptr, "", "") {}
    void add(const std::string& id, const std::string& text) { mTexts[id] = text; }
    bool hasString(const std::string& id) override { return mTexts.count(id) != 0; }
    Tesk::UString getString(const std::string& id) override {
        return Tesk::UString(mTexts.at(id).c_str());
    }

private:
    std::map<std::string, std::string> mTexts;
};

// The store's rules (unchanged values do nothing, empty values remove) over a map; `saves`
// counts the writes to disk, `values` is what a write would have put there last.
class RecordingStore : public Tesk::PersistenceLayer {
public:
    void setString(const std::string& key, const std::string& value, bool saveNow) override {
        if (value.empty()) {
            remove(key, saveNow);
            return;
        }
        auto it = map.find(key);
        if (it != map.end() && it->second == value) {
            return;
        }
        map[key] = value;
        if (saveNow) {
            save();
        }
    }
    std::string getString(const std::string& key) override {
        auto it = map.find(key);
        return it == map.end() ? std::string() : it->second;
    }
    bool remove(const std::string& key, bool saveNow) override {
        if (map.erase(key) == 0) {
            return false;
        }
        if (saveNow) {
            save();
        }
        return true;
    }
    int getKeyCount() override { return static_cast<int>(map.size()); }
    std::string getKey(int i) override {
        auto it = map.begin();
        std::advance(it, i);
        return it->first;
    }
    bool save() override {
        ++saves;
        onDisk = map;
        return true;
    }

    std::map<std::string, std::string> map;
    std::map<std::string, std::string> onDisk;
    int saves = 0;
};

// Texts T1..T9 exist; islands start empty.
class MetaFixture : public ::testing::Test {
protected:
    MetaFixture() {
        for (int i = 1; i <= 9; ++i) {
            texts.add("T" + std::to_string(i), "Text " + std::to_string(i));
        }
        env.setResourceManager(&texts);
        env.setPersistenceLayer(&store);
        IslandFactory::create(IslandFactory::Fill::kEmpty);
    }
    ~MetaFixture() override { IslandFactory::destroy(); }

    bool readIsland(int index, const std::string& xml) {
        return IslandFactory::instance()->readIsland(index, xml.data(), xml.size(), "test.xml");
    }

    FakeEnvironment env;
    Texts texts;
    RecordingStore store;
};

} // namespace metatest
