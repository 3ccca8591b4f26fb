#pragma once
// The save store: the game's persistent data as a map from text keys to text values (both byte
// strings), written whole and encrypted to one file on request.
//
// Rules of use:
// - Main thread only. What another thread needs from the store is copied out on the main thread.
// - setString with an unchanged value does nothing at all, so callers may set values on every
//   change and ask for a write each time.
// - An empty value is not storable: setString with an empty value removes the key.
// - Nothing is written unless asked (save, or saveNow); destroying the store never writes.
#include <string>

namespace Tesk {

class PersistenceLayer {
public:
    virtual ~PersistenceLayer() = default;
    virtual void setString(const std::string& key, const std::string& value, bool saveNow) = 0;
    // The empty text when the key is absent.
    virtual std::string getString(const std::string& key) = 0;
    // True when the key existed; writes only then (with saveNow).
    virtual bool remove(const std::string& key, bool saveNow) = 0;
    virtual int getKeyCount() = 0;
    // The key at position i (0 to getKeyCount()-1) in ascending byte order; asserts the range.
    virtual std::string getKey(int i) = 0;
    // Writes the whole map; false (and logged) when the file could not be written. The map in
    // memory is unchanged either way.
    virtual bool save() = 0;

    // What the player must be told about the saves, each kind once per run: saved data found
    // damaged (and set aside) at the start, saved data that does not match the digests saved
    // with it (also set aside; the player is offered the whole file, see useFileAsFound), or a
    // save that could not be written, in this run or at the end of the last one. Returns the
    // most urgent kind not told yet and counts it as told; PROBLEM_NONE when there is none.
    // PROBLEM_UNPROVEN waits for `canOffer`: a screen where the player can take the offer.
    // PROBLEM_NOT_A_FILE: no save was read because something else stood in the save file's
    // place (set aside like damaged saved data; getFoundInstead says what it was).
    enum Problem {
        PROBLEM_NONE,
        PROBLEM_UNWRITABLE,
        PROBLEM_LAST_UNSAVED,
        PROBLEM_DAMAGED,
        PROBLEM_UNPROVEN,
        PROBLEM_NOT_A_FILE
    };
    virtual Problem takeProblemToTell(bool /*canOffer*/) { return PROBLEM_NONE; }
    // What stood in the save file's place at the start, after PROBLEM_NOT_A_FILE. FOUND_LINK is
    // a link that leads to no file that can be read (a link to a file is read through).
    enum Found { FOUND_FOLDER, FOUND_PIPE, FOUND_DEVICE, FOUND_SOCKET, FOUND_LINK, FOUND_OTHER };
    virtual Found getFoundInstead() const { return FOUND_OTHER; }
    // The file the saves are kept in (a full path); empty when there is none.
    virtual std::string getSavePath() const { return std::string(); }
    // Where the saved data found at the start was set aside (a full path); empty when it was not.
    virtual std::string getSetAsidePath() const { return std::string(); }
    // The player's choice after PROBLEM_UNPROVEN: the values become every record of the file as
    // found at the start, and they are saved (a failed save is told as any other). What the
    // game holds now and the file lacks (a player saved since the question was first asked, a
    // later record) is kept first, whole, as a copy beside the others (getPathKeptOnUse): when
    // that copy cannot be written, nothing changes, the question stays open and the player is
    // told that the saves cannot be written. False, changing nothing, when nothing was offered
    // or the copy failed.
    virtual bool useFileAsFound() { return false; }
    // Where useFileAsFound keeps the values as they stand before replacing them: a full path,
    // empty when the file as found holds every value as it stands (nothing to keep) or nothing
    // is offered.
    virtual std::string getPathKeptOnUse() const { return std::string(); }
    // The other answer: the values stay what the digests proved, and the question is closed
    // (until then it is asked again at every start). False when nothing was offered.
    virtual bool declineFileAsFound() { return false; }
    // The value the file offered holds under `key`; empty when it holds none or nothing is
    // offered.
    virtual std::string getOfferedString(const std::string& /*key*/) const { return std::string(); }
};

} // namespace Tesk
