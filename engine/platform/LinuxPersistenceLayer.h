#pragma once
// The save store in the file "pers2.dat" of the save folder, encrypted with the data key.
//
// The file is loaded by the constructor. A damaged file keeps the records before the damage and
// those behind it that still form a good chain to the end mark, and is copied aside first
// ("pers2.dat.bad", or ".bad.1" and so on up to ".bad.99" when that exists; never over an
// earlier copy), so that the next save cannot destroy what the player had. A file that cannot be
// read at all (no permission, an I/O error) or is larger than any save (64 MiB) is moved aside
// unread under the same names. A link in the file's place is read through when it leads to a
// file (players keep the save in a backup or sync folder that way); the saves never write
// through it but put the game's own file in its place. Anything else there (a folder, a pipe, a
// device, a socket, a link that leads to no file) is never opened to wait on: it is moved aside
// unread too, and told as what it is, not as damage. When neither copy nor move works, the file
// stays where it is and no save of this run writes over it. A save folder that is not a folder,
// or one that cannot be written at the start, is no damage: the player is told at once that
// progress cannot be saved.
//
// Saving is atomic: the new content goes to "pers2.dat.tmp", is flushed to disk and renamed over
// "pers2.dat", so a crash or a full disk during a save leaves the old file whole. Every failed
// save is logged with its reason (and the first one also on standard error, which a full disk
// leaves usable when the log is not) and reported once to the game (takeProblemToTell); the
// next save point writes again, even when the values it sets are unchanged. A failed save also
// leaves the empty file "pers2.unsaved" (an empty file needs no room on a full disk) until a save
// succeeds, so that a save that failed at the end of a run is told at the start of the next;
// only a plain file of that name counts. A folder that refused the save refuses the mark too:
// what the next start can know is only whether the folder is still unwritable.
//
// Whatever is not a plain file at a name the saves write ("pers2.sum", the marks, the temporary
// files) is set aside under that name's series of copies when a save needs the name, so that
// saving goes on; the log names what was in the way.
//
// The format has no checksum, and one damaged byte of the encrypted file garbles a whole block:
// a record can read back with garbage in its value and nothing in the grammar to tell. Each
// save therefore first writes "pers2.sum" beside it: the digests of the records of the file
// there and of the new one. Every load checks every record against them, whether the grammar
// held or not: only the records whose digests are listed are kept (the rest stay in the damaged
// copy, and the player is told). Without that file, or with one that is not a list of digests
// (or not a file), the records read stand. When the digests cannot be written, the save stops
// there: the file and the digests on disk stay a pair that proves it.
//
// A file whose grammar held but with records the digests do not name is either a save put back
// by hand (a backup, a copy set aside earlier and moved back, digests cut short or another
// save's) or damage inside a value: nothing in the file tells them apart. Only the proven
// records are read, the file is kept aside as above, and the whole file as found is offered to
// the player (PROBLEM_UNPROVEN): useFileAsFound takes every record of it, by the player's
// choice only, declineFileAsFound keeps what the digests proved. A file whose grammar broke is
// damaged for sure: it is never offered. The question stays open until it is answered: the name
// of the copy offered is kept in "pers2.offer", and every start that finds it there (and the
// copy still whole) offers the copy again, whatever was saved meanwhile. Saved meanwhile is
// never lost by the answer: before the file as found replaces the values, the values as they
// stand are written whole as the next copy of the series, when the file lacks any of them.
#include "engine/core/PersistenceLayer.h"
#include "engine/platform/SaveWriteGate.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace Tesk {

class LinuxPersistenceLayer : public PersistenceLayer {
public:
    static constexpr const char* FILE_NAME = "pers2.dat";
    // The digests of the records written, beside the save (see above).
    static constexpr const char* CHECKS_FILE_NAME = "pers2.sum";
    // Present while the last save failed (empty).
    static constexpr const char* UNSAVED_MARK_NAME = "pers2.unsaved";
    // The name of the copy offered to the player, while the question is open.
    static constexpr const char* OFFER_MARK_NAME = "pers2.offer";

    // `dataKey`: 24 bytes, not owned, must outlive the store.
    LinuxPersistenceLayer(const std::string& saveFolder, const unsigned char* dataKey);
    ~LinuxPersistenceLayer() override;

    void setString(const std::string& key, const std::string& value, bool saveNow) override;
    std::string getString(const std::string& key) override;
    bool remove(const std::string& key, bool saveNow) override;
    int getKeyCount() override;
    std::string getKey(int i) override;
    bool save() override;
    Problem takeProblemToTell(bool canOffer) override;
    std::string getSavePath() const override { return mPath; }
    std::string getSetAsidePath() const override;
    bool useFileAsFound() override;
    std::string getPathKeptOnUse() const override;
    bool declineFileAsFound() override;
    std::string getOfferedString(const std::string& key) const override;
    Found getFoundInstead() const override { return mFoundInstead; }

    const std::string& getPath() const { return mPath; }
    // The gate every write of the save folder passes from now on (see SaveWriteGate); it must
    // outlive the store. The load of the constructor is the caller's to pass through it.
    void setWriteGate(SaveWriteGate* gate) { mWriteGate = gate; }

    // The plaintext of the file for a map (records, end mark and fill), before encryption.
    static std::string serialize(const std::map<std::string, std::string>& values);

private:
    void load();
    // Reads the save file itself (load's part without the marks).
    void loadFile();
    // Logs why the file cannot be read and moves it aside unread.
    void setAsideUnread(const std::string& reason);
    // Moves aside unread what stands in the file's place instead of a file (`what`, for the log).
    void setAsideNotAFile(Found found, const std::string& what);
    // Tells at once when the save folder refuses a new file: no save of this run can work.
    void checkWritable();
    // Sets aside anything but a plain file or a link at `path`; the reason of a failure, empty
    // when the way is clear.
    std::string clearWay(const std::string& path);
    // Writes `path` whole through a temporary file (see the .cpp); the reason of a failure.
    std::string writeAtomically(const std::string& path, const unsigned char* data, size_t length);
    // The records' text, encrypted with the save key, written whole as writeAtomically does.
    std::string writeEncrypted(const std::string& path, const std::string& plain);
    // Reads records from the plaintext into mValues; false when it stopped at damage.
    bool parse(const unsigned char* text, size_t length);
    // The digests of the checks file; false when there is none or it is damaged.
    bool readChecks(std::set<uint64_t>& digests) const;
    // Writes the checks file whole, or leaves the one there; the reason of a failure, empty on
    // success.
    std::string writeChecks(const std::set<uint64_t>& digests);
    // The offer of a copy named in the offer mark, when the question was left open before.
    void reopenOffer();
    // Records the open question (the copy offered) on disk, or clears it.
    void markOffer(bool open);
    // The mark of a failed save on disk, set or cleared.
    void markUnsaved(bool unsaved);
    // The first free name of the series of copies of `path` (".bad", ".bad.1" to ".bad.99");
    // empty when all are taken.
    static std::string copyName(const std::string& path);
    void reportDamagedCopy(const std::string& target, bool kept);
    void keepDamagedFile(const unsigned char* bytes, size_t length);
    // Whether the file as found lacks a value as it stands (or holds it changed).
    bool useWouldDrop() const;

    const unsigned char* mKey;
    SaveWriteGate* mWriteGate = nullptr;
    std::map<std::string, std::string> mValues;
    std::string mFolder;
    std::string mPath;
    std::string mChecksPath;
    // The digests of the records of the file on disk (as loaded or last written).
    std::set<uint64_t> mWrittenDigests;
    // The file holds what this store could not read and could not keep elsewhere.
    bool mKeepFile = false;
    // The last save failed: the file lags behind the map.
    bool mUnsaved = false;
    // Problems met (pending) and those already handed to the game to tell the player.
    bool mDamagedPending = false;
    bool mDamagedTold = false;
    bool mUnwritablePending = false;
    bool mUnwritableTold = false;
    // The last run ended with a save that failed (its mark was found at the start).
    bool mLastRunUnsavedPending = false;
    // Whether this store knows the mark of a failed save to be on disk.
    bool mUnsavedMarked = false;
    // Where the file found at the start was kept aside; empty when it was not.
    std::string mDamagedCopy;
    // The file found at the start was no file to read: what stood there instead.
    bool mNotAFile = false;
    Found mFoundInstead = FOUND_OTHER;
    // Every record of a well-formed file the digests do not prove, offered to the player.
    bool mOffered = false;
    std::map<std::string, std::string> mOfferedValues;
};

} // namespace Tesk
