#pragma once
// The save store in the file "pers2.dat" of the save folder, encrypted with the data key.
//
// The file is loaded by the constructor. A damaged file keeps the records before the damage and
// those behind it that still form a good chain to the end mark, and is copied aside first
// ("pers2.dat.bad", or ".bad.1" and so on up to ".bad.99" when that exists; never over an
// earlier copy), so that the next save cannot destroy what the player had. A file that cannot be
// read at all (no permission, an I/O error, not a file) or is larger than any save (64 MiB) is
// moved aside unread under the same names. When neither copy nor move works, the file stays
// where it is and no save of this run writes over it.
//
// Saving is atomic: the new content goes to "pers2.dat.tmp", is flushed to disk and renamed over
// "pers2.dat", so a crash or a full disk during a save leaves the old file whole. Every failed
// save is logged with its reason; the next save point writes again, even when the values it
// sets are unchanged.
#include "engine/core/PersistenceLayer.h"

#include <cstddef>
#include <map>
#include <string>

namespace Tesk {

class LinuxPersistenceLayer : public PersistenceLayer {
public:
    static constexpr const char* FILE_NAME = "pers2.dat";

    // `dataKey`: 24 bytes, not owned, must outlive the store.
    LinuxPersistenceLayer(const std::string& saveFolder, const unsigned char* dataKey);
    ~LinuxPersistenceLayer() override;

    void setString(const std::string& key, const std::string& value, bool saveNow) override;
    std::string getString(const std::string& key) override;
    bool remove(const std::string& key, bool saveNow) override;
    int getKeyCount() override;
    std::string getKey(int i) override;
    bool save() override;

    const std::string& getPath() const { return mPath; }

    // The plaintext of the file for a map (records, end mark and fill), before encryption.
    static std::string serialize(const std::map<std::string, std::string>& values);

private:
    void load();
    // Logs why the file cannot be read and moves it aside unread.
    void setAsideUnread(const std::string& reason);
    // Reads records from the plaintext into mValues; false when it stopped at damage.
    bool parse(const unsigned char* text, size_t length);
    // The first free name of the series of damaged copies; empty when all are taken.
    std::string damagedCopyName() const;
    void reportDamagedCopy(const std::string& target, bool kept);
    void keepDamagedFile(const unsigned char* bytes, size_t length);

    const unsigned char* mKey;
    std::map<std::string, std::string> mValues;
    std::string mFolder;
    std::string mPath;
    // The file holds what this store could not read and could not keep elsewhere.
    bool mKeepFile = false;
    // The last save failed: the file lags behind the map.
    bool mUnsaved = false;
};

} // namespace Tesk
