#include "engine/platform/LinuxPersistenceLayer.h"

#include "engine/core/Crypto.h"
#include "engine/core/Environment.h"
#include "engine/core/LogText.h"
#include "engine/lib/LogLine.h"
#include "engine/lib/TeskAssert.h"
#include "engine/platform/LinuxStorage.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Tesk {

namespace {

// Lengths have at most this many digits: 999999999 bytes is far above any save, and the value
// fits an int32 on every build, so the digits can never overflow.
constexpr int MAX_LENGTH_DIGITS = 9;
constexpr const char* END_MARK = ",0.";
constexpr size_t MAX_FILE_BYTES = size_t(64) << 20;
// ".bad" and ".bad.1" to ".bad.99".
constexpr int MAX_DAMAGED_COPIES = 100;

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// What stands at a name instead of a file (FOUND_OTHER also for a file or a link).
PersistenceLayer::Found foundOf(mode_t mode) {
    if (S_ISDIR(mode)) {
        return PersistenceLayer::FOUND_FOLDER;
    }
    if (S_ISFIFO(mode)) {
        return PersistenceLayer::FOUND_PIPE;
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return PersistenceLayer::FOUND_DEVICE;
    }
    return S_ISSOCK(mode) ? PersistenceLayer::FOUND_SOCKET : PersistenceLayer::FOUND_OTHER;
}

// The same in the log's words.
const char* describeNonFile(mode_t mode) {
    switch (foundOf(mode)) {
    case PersistenceLayer::FOUND_FOLDER:
        return "a folder";
    case PersistenceLayer::FOUND_PIPE:
        return "a named pipe";
    case PersistenceLayer::FOUND_DEVICE:
        return "a device";
    case PersistenceLayer::FOUND_SOCKET:
        return "a socket";
    case PersistenceLayer::FOUND_LINK:
    case PersistenceLayer::FOUND_OTHER:
        break;
    }
    return S_ISLNK(mode) ? "a link" : "something that is not a file";
}

// Where the link at `path` leads, as written in it, ready for the log; false when no link is
// there. errno is kept, so a caller can still name the failure that led it here.
bool readLinkForLog(const std::string& path, std::string& target) {
    const int error = errno;
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
    errno = error;
    if (length < 0) {
        return false;
    }
    target = textForLog(std::string(buffer, static_cast<size_t>(length)), 512);
    return true;
}

// Reads a length at `pos`: 1 to MAX_LENGTH_DIGITS digits. -1 when there is no digit, -2 when
// there are too many.
long readLength(const unsigned char* text, size_t length, size_t& pos) {
    long value = 0;
    int digits = 0;
    while (pos < length && isDigit(text[pos])) {
        if (++digits > MAX_LENGTH_DIGITS) {
            return -2;
        }
        value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    return digits == 0 ? -1 : value;
}

// Where and how the record grammar broke.
struct Damage {
    const char* what = nullptr;
    size_t at = 0;
};

// A record's key and value as offsets into the plaintext.
struct Record {
    size_t at, keyAt, keyLength, valueAt, valueLength;
};

// A key or value field at `pos`: its length (at least `shortest`), a comma and that many bytes.
// The damage is placed at the field's start, a missing comma where it is missing.
bool readField(const unsigned char* text, size_t length, size_t& pos, long shortest,
               const char* tooShort, const char* tooLong, const char* runsPast, size_t& fieldAt,
               size_t& fieldLength, Damage& damage) {
    damage.at = pos;
    const long n = readLength(text, length, pos);
    if (n == -2 || n < shortest) {
        damage.what = n == -2 ? tooLong : tooShort;
        return false;
    }
    if (pos >= length || text[pos] != ',') {
        damage.at = pos;
        damage.what = "missing comma";
        return false;
    }
    ++pos;
    if (static_cast<size_t>(n) > length - pos) {
        damage.what = runsPast;
        return false;
    }
    fieldAt = pos;
    fieldLength = static_cast<size_t>(n);
    pos += fieldLength;
    return true;
}

bool readRecord(const unsigned char* text, size_t length, size_t& pos, Record& record,
                Damage& damage) {
    record.at = pos;
    return readField(text, length, pos, 1, "zero length key", "key length too long",
                     "key runs past the end", record.keyAt, record.keyLength, damage) &&
           readField(text, length, pos, 0, "zero length value", "value length too long",
                     "value runs past the end", record.valueAt, record.valueLength, damage);
}

// The end mark at `pos`, and behind it only fill: 0xFD at most four times, then zeros, fewer
// than one block.
bool readEnd(const unsigned char* text, size_t length, size_t pos, Damage& damage) {
    damage.at = pos;
    const size_t markLength = std::strlen(END_MARK);
    if (length - pos < markLength || std::memcmp(text + pos, END_MARK, markLength) != 0) {
        damage.what = "not a digit";
        return false;
    }
    const size_t fill = pos + markLength;
    if (length - fill >= AES_BLOCK_BYTES) {
        damage.at = fill;
        damage.what = "data behind the end mark";
        return false;
    }
    for (size_t i = fill; i < length; ++i) {
        const bool expected = (i - fill < 4) ? (text[i] == 0xFD || text[i] == 0) : text[i] == 0;
        if (!expected) {
            damage.at = i;
            damage.what = "bad fill";
            return false;
        }
    }
    return true;
}

// Records from `pos` on, up to a good end; false with `damage` set where the grammar breaks.
bool readRecords(const unsigned char* text, size_t length, size_t pos, std::vector<Record>& records,
                 Damage& damage) {
    for (;;) {
        if (pos >= length) {
            damage.at = pos;
            damage.what = "no end mark";
            return false;
        }
        if (!isDigit(text[pos])) {
            return readEnd(text, length, pos, damage);
        }
        Record record;
        if (!readRecord(text, length, pos, record, damage)) {
            return false;
        }
        records.push_back(record);
    }
}

std::string keyOf(const unsigned char* text, const Record& record) {
    return std::string(reinterpret_cast<const char*>(text) + record.keyAt, record.keyLength);
}

void applyRecords(std::map<std::string, std::string>& values, const unsigned char* text,
                  const std::vector<Record>& records) {
    for (const Record& record : records) {
        const std::string key = keyOf(text, record);
        // An empty value is a removed key.
        if (record.valueLength > 0) {
            values[key].assign(reinterpret_cast<const char*>(text) + record.valueAt,
                               record.valueLength);
        } else {
            values.erase(key);
        }
    }
}

// The records behind damage at `from`. The format has no checksum and no record marks, so the
// only proof that a position behind the damage is a record's start is what follows it: a chain
// of records that ends exactly at a good end mark, with keys in the strictly ascending order
// the writer uses, all above `lastKey` (the last key read before the damage). Positions inside
// a value can start such a chain too, so the chain that starts nearest the damage and passes
// the order check wins; garbage rarely passes both. Whether a position reaches a good end is
// worked out once for all positions, from the back, so a hostile file costs linear time.
bool recoverAfter(const unsigned char* text, size_t length, size_t from, const std::string& lastKey,
                  std::vector<Record>& recovered) {
    if (length < 2 || from + 1 >= length) {
        return false;
    }
    std::vector<bool> reachesEnd(length + 1, false);
    for (size_t q = length - 1; q > from; --q) {
        if (!isDigit(text[q])) {
            continue;
        }
        size_t pos = q;
        Record record;
        Damage damage;
        if (readRecord(text, length, pos, record, damage) && pos < length) {
            reachesEnd[q] =
                isDigit(text[pos]) ? bool(reachesEnd[pos]) : readEnd(text, length, pos, damage);
        }
    }
    // Each try walks a chain; a bound keeps a file made of chains from costing quadratic time.
    constexpr int MAX_TRIES = 64;
    int tries = 0;
    for (size_t q = from + 1; q < length && tries < MAX_TRIES; ++q) {
        if (!reachesEnd[q]) {
            continue;
        }
        ++tries;
        std::vector<Record> chain;
        Damage damage;
        if (!readRecords(text, length, q, chain, damage)) {
            continue;
        }
        std::string previous = lastKey;
        bool ordered = true;
        for (const Record& record : chain) {
            std::string key = keyOf(text, record);
            ordered = ordered && key > previous;
            previous = std::move(key);
        }
        if (ordered) {
            recovered = std::move(chain);
            return true;
        }
    }
    return false;
}

// A record's digest (64-bit FNV-1a over its bytes as written: lengths, commas, key, value).
// Not for security: it proves that a record read back is the record that was written.
uint64_t recordDigest(const unsigned char* text, const Record& record) {
    uint64_t hash = 14695981039346656037ull;
    for (size_t i = record.at; i < record.valueAt + record.valueLength; ++i) {
        hash = (hash ^ text[i]) * 1099511628211ull;
    }
    return hash;
}

// The digests of the records of a plaintext the writer made.
std::set<uint64_t> digestsOf(const std::string& plain) {
    const auto* text = reinterpret_cast<const unsigned char*>(plain.data());
    std::vector<Record> records;
    Damage damage;
    readRecords(text, plain.size(), 0, records, damage);
    std::set<uint64_t> digests;
    for (const Record& record : records) {
        digests.insert(recordDigest(text, record));
    }
    return digests;
}

constexpr const char* CHECKS_HEADER = "zorvale-save-checks 1\n";
constexpr size_t MAX_CHECKS_BYTES = size_t(1) << 20;
constexpr size_t MAX_OFFER_MARK_BYTES = 64;

enum ReadResult { READ_OK, READ_MISSING, READ_NOT_A_FILE, READ_TOO_LARGE, READ_FAILED };

// A small file of the save folder, whole: never through a link, never waiting on a pipe or a
// device in its place.
ReadResult readSmallFile(const std::string& path, size_t limit, std::string& text) {
    text.clear();
    struct stat info;
    const int fd = LinuxStorage::openToRead(path, false, info);
    if (fd < 0) {
        // A save folder that is not a folder has nothing in it either.
        return errno == ENOENT || errno == ENOTDIR ? READ_MISSING : READ_NOT_A_FILE;
    }
    ReadResult result = READ_OK;
    if (!S_ISREG(info.st_mode)) {
        result = READ_NOT_A_FILE;
    } else if (static_cast<unsigned long long>(info.st_size) > limit) {
        result = READ_TOO_LARGE;
    } else {
        text.resize(static_cast<size_t>(info.st_size));
        if (!text.empty() && !LinuxStorage::readAll(fd, &text[0], text.size())) {
            result = READ_FAILED;
        }
    }
    ::close(fd);
    return result;
}

} // namespace

LinuxPersistenceLayer::LinuxPersistenceLayer(const std::string& saveFolder,
                                             const unsigned char* dataKey)
    : mKey(dataKey), mFolder(saveFolder), mPath(saveFolder + "/" + FILE_NAME),
      mChecksPath(saveFolder + "/" + CHECKS_FILE_NAME) {
    TESK_ASSERT(dataKey != nullptr);
    load();
}

LinuxPersistenceLayer::~LinuxPersistenceLayer() = default;

void LinuxPersistenceLayer::load() {
    const std::string markPath = mFolder + "/" + UNSAVED_MARK_NAME;
    struct stat mark;
    const bool marked = ::lstat(markPath.c_str(), &mark) == 0;
    // Only the store's own mark counts: anything else of that name (a pipe, a folder that no
    // successful save could remove) would tell of a failed save at every start.
    if (marked && S_ISREG(mark.st_mode)) {
        TeskLib::logLine("WARNING: persistent data: the last save of the run before failed; the "
                         "saves hold what was written before it\n");
        mLastRunUnsavedPending = true;
        mUnsavedMarked = true;
    } else if (marked) {
        TeskLib::logLine("WARNING: persistent data: \"%s\" is %s, not the mark of a failed save; "
                         "ignored\n",
                         markPath.c_str(), describeNonFile(mark.st_mode));
    }
    loadFile();
    checkWritable();
    // A question left open before is asked again, unless this start has its own news of the
    // saves (then it waits for the next start).
    if (!mDamagedPending) {
        reopenOffer();
    } else if (mOffered && !mDamagedCopy.empty()) {
        markOffer(true);
    }
}

void LinuxPersistenceLayer::checkWritable() {
    // A folder that is no folder is told already.
    if (mUnwritablePending) {
        return;
    }
    // The one sure test is a new file: permissions, access lists, a read-only mount and a full
    // inode table all show there. The name is the saves' own temporary file.
    const std::string probe = mPath + ".tmp";
    std::string failure = clearWay(probe);
    if (failure.empty()) {
        const int fd = LinuxStorage::createFresh(probe);
        if (fd < 0) {
            failure = "cannot create \"" + probe + "\": " + std::strerror(errno);
        } else {
            ::close(fd);
            ::unlink(probe.c_str());
        }
    }
    if (failure.empty()) {
        return;
    }
    TeskLib::logLine("ERROR: persistent data: the save folder \"%s\" cannot be written (%s); "
                     "progress cannot be saved\n",
                     mFolder.c_str(), failure.c_str());
    // The log lives in the same folder and may be refused too.
    std::fprintf(stderr, "ERROR: the save folder \"%s\" cannot be written (%s)\n", mFolder.c_str(),
                 failure.c_str());
    mUnwritablePending = true;
}

void LinuxPersistenceLayer::loadFile() {
    struct stat info;
    // Never waiting on a pipe or a device in the file's place: those are set aside unread.
    int fd = LinuxStorage::openToRead(mPath, false, info);
    std::string linkTarget;
    if (fd < 0 && errno == ELOOP && readLinkForLog(mPath, linkTarget)) {
        // A link is read through only to a file (opened without waiting, like the file itself).
        // It is never written through: the next save puts the game's own file in its place.
        fd = LinuxStorage::openToRead(mPath, true, info);
        // A socket refuses the open itself.
        const int error = errno;
        const bool known = fd >= 0 || ::stat(mPath.c_str(), &info) == 0;
        if (fd < 0 || !S_ISREG(info.st_mode)) {
            std::string leads = std::string("leads to ") + describeNonFile(info.st_mode);
            if (fd < 0 && (!known || S_ISREG(info.st_mode))) {
                leads = error == ENOENT
                            ? std::string("leads nowhere")
                            : std::string("cannot be read through: ") + std::strerror(error);
            }
            if (fd >= 0) {
                ::close(fd);
            }
            setAsideNotAFile(FOUND_LINK, "a link to \"" + linkTarget + "\", which " + leads);
            return;
        }
        TeskLib::logLine("WARNING: persistent data: \"%s\" is a link to \"%s\"; read through it "
                         "(the next save puts the game's own file in its place)\n",
                         mPath.c_str(), linkTarget.c_str());
    }
    if (fd < 0 && errno == ENOENT) {
        TeskLib::logLine("Failed to read persistent data from \"%s\"!\n", mPath.c_str());
        return;
    }
    if (fd < 0 && errno == ENOTDIR) {
        // Nothing of the player's is there to set aside: what fails is every save to come.
        TeskLib::logLine("Failed to read persistent data from \"%s\"!\n", mPath.c_str());
        TeskLib::logLine("ERROR: reading persistent data: the save folder \"%s\" is not a "
                         "folder; progress cannot be saved\n",
                         mFolder.c_str());
        mUnwritablePending = true;
        return;
    }
    // A socket refuses the open itself; what it is, is still known.
    const int error = errno;
    const bool noFile = fd >= 0 ? !S_ISREG(info.st_mode)
                                : ::lstat(mPath.c_str(), &info) == 0 && !S_ISREG(info.st_mode) &&
                                      !S_ISLNK(info.st_mode);
    if (fd < 0 && !noFile) {
        setAsideUnread(std::strerror(error));
        return;
    }
    if (noFile) {
        if (fd >= 0) {
            ::close(fd);
        }
        setAsideNotAFile(foundOf(info.st_mode), describeNonFile(info.st_mode));
        return;
    }
    // A file far beyond any save is not read at all (on the 32-bit build it could exhaust the
    // address space): it is moved aside whole instead of copied.
    if (static_cast<unsigned long long>(info.st_size) > MAX_FILE_BYTES) {
        ::close(fd);
        TeskLib::logLine("bad data in %s at position %d (file too large)\n", FILE_NAME, 0);
        setAsideUnread("file too large");
        return;
    }
    const size_t size = static_cast<size_t>(info.st_size);
    std::vector<unsigned char> bytes(size);
    errno = 0;
    const bool read = size == 0 || LinuxStorage::readAll(fd, bytes.data(), size);
    const std::string readError = errno != 0 ? std::strerror(errno) : "the file ended early";
    ::close(fd);
    if (!read) {
        setAsideUnread(readError);
        return;
    }
    if (size == 0) {
        TeskLib::logLine("Failed to read persistent data from \"%s\"!\n", mPath.c_str());
        keepDamagedFile(bytes.data(), size);
        return;
    }
    // CBC decrypts each whole block on its own, so a cut file still gives the records that lie
    // in its complete blocks.
    const size_t whole = size - size % AES_BLOCK_BYTES;
    bool intact = whole == size;
    if (!intact) {
        TeskLib::logLine("bad data in %s at position %d (size is not a multiple of 16)\n",
                         FILE_NAME, static_cast<int>(whole));
    }
    unsigned char* plain = nullptr;
    size_t plainSize = 0;
    aesDecrypt(mKey, bytes.data(), whole, &plain, &plainSize); // whole blocks: cannot fail
    std::unique_ptr<unsigned char[]> plainOwner(plain);
    TeskLib::logLine("Loading persistent data...\n");
    if (!parse(plain, plainSize)) {
        intact = false;
    }
    if (!intact) {
        keepDamagedFile(bytes.data(), size);
    }
}

void LinuxPersistenceLayer::setAsideUnread(const std::string& reason) {
    TeskLib::logLine("Failed to read persistent data from \"%s\"!\n", mPath.c_str());
    TeskLib::logLine("ERROR: reading persistent data: %s\n", reason.c_str());
    // What could not be read may still be whole (a passing I/O error, a file of another user):
    // it moves aside under its own name, never copied, so nothing of it is lost.
    const std::string target = copyName(mPath);
    const bool kept = !target.empty() && ::rename(mPath.c_str(), target.c_str()) == 0;
    reportDamagedCopy(target, kept);
}

void LinuxPersistenceLayer::setAsideNotAFile(Found found, const std::string& what) {
    TeskLib::logLine("Failed to read persistent data from \"%s\"!\n", mPath.c_str());
    // Not damage: nothing of a save was there to read. It moves aside all the same (a link keeps
    // where it led, and may be put back), and the player is told what it was.
    const std::string target = copyName(mPath);
    const bool kept = !target.empty() && ::rename(mPath.c_str(), target.c_str()) == 0;
    mNotAFile = true;
    mFoundInstead = found;
    mDamagedPending = !mDamagedTold;
    mDamagedCopy = kept ? target : std::string();
    if (kept) {
        TeskLib::logLine("WARNING: persistent data: \"%s\" is %s, not a save; set aside as "
                         "\"%s\"\n",
                         mPath.c_str(), what.c_str(), target.c_str());
        return;
    }
    TeskLib::logLine("ERROR: persistent data: \"%s\" is %s, not a save, and could not be set "
                     "aside as \"%s\"; no save of this run writes over it\n",
                     mPath.c_str(), what.c_str(),
                     target.empty() ? (mPath + ".bad.*").c_str() : target.c_str());
    mKeepFile = true;
}

bool LinuxPersistenceLayer::parse(const unsigned char* text, size_t length) {
    std::vector<Record> records;
    Damage damage;
    bool intact = readRecords(text, length, 0, records, damage);
    std::vector<Record> later;
    bool recovered = false;
    if (!intact) {
        TeskLib::logLine("bad data in %s at position %d (%s)\n", FILE_NAME,
                         static_cast<int>(damage.at), damage.what);
        const std::string lastKey = records.empty() ? std::string() : keyOf(text, records.back());
        recovered = recoverAfter(text, length, damage.at, lastKey, later);
    }
    // One damaged block garbles 16 bytes: inside a value they read back as bytes, and the
    // grammar holds. Every record read is therefore checked against the digests of what was
    // written, whether the grammar broke or not; only the records proven whole are kept. Without
    // the digests (a file of an older game, or the digests lost) the records read stand.
    std::set<uint64_t> written;
    if (readChecks(written)) {
        int proven = 0;
        int unproven = 0;
        for (const auto* list : {&records, &later}) {
            for (const Record& record : *list) {
                ++(written.count(recordDigest(text, record)) != 0 ? proven : unproven);
            }
        }
        if (unproven > 0 && intact) {
            // A whole, well-formed file with records the digests do not name: a save put back by
            // hand (a backup, a copy set aside earlier), digests cut short or another save's, or
            // damage inside a value. Nothing here tells these apart; the player can (a backup is
            // put back on purpose). Until the player chooses, only the proven records are read;
            // the file as found is kept aside and offered whole.
            TeskLib::logLine("WARNING: persistent data: %d of %d records do not match the digests "
                             "of \"%s\" (a save put back by hand, or damage inside a record); "
                             "the player is asked\n",
                             unproven, proven + unproven, mChecksPath.c_str());
            mOfferedValues.clear();
            applyRecords(mOfferedValues, text, records);
            mOffered = true;
        }
        if (unproven > 0) {
            for (auto* list : {&records, &later}) {
                std::vector<Record> kept;
                for (const Record& record : *list) {
                    if (written.count(recordDigest(text, record)) != 0) {
                        kept.push_back(record);
                    } else {
                        TeskLib::logLine("bad data in %s at position %d (record not as written)\n",
                                         FILE_NAME, static_cast<int>(record.at));
                    }
                }
                *list = std::move(kept);
            }
            intact = false;
        }
    }
    applyRecords(mValues, text, records);
    if (recovered && !later.empty()) {
        applyRecords(mValues, text, later);
        TeskLib::logLine("WARNING: persistent data: %d records behind the damage recovered from "
                         "position %d on\n",
                         static_cast<int>(later.size()), static_cast<int>(later.front().at));
    }
    for (const auto* list : {&records, &later}) {
        for (const Record& record : *list) {
            mWrittenDigests.insert(recordDigest(text, record));
        }
    }
    if (!intact) {
        TeskLib::logLine("WARNING: some saved progress could not be read\n");
    }
    return intact;
}

bool LinuxPersistenceLayer::readChecks(std::set<uint64_t>& digests) const {
    std::string text;
    const ReadResult read = readSmallFile(mChecksPath, MAX_CHECKS_BYTES, text);
    if (read == READ_MISSING) {
        return false;
    }
    if (read == READ_NOT_A_FILE) {
        TeskLib::logLine("WARNING: persistent data: \"%s\" is not a file that can be read; "
                         "ignored\n",
                         mChecksPath.c_str());
        return false;
    }
    const size_t headerLength = std::strlen(CHECKS_HEADER);
    if (read != READ_OK || text.compare(0, headerLength, CHECKS_HEADER) != 0) {
        TeskLib::logLine("WARNING: persistent data: \"%s\" is no list of digests; ignored\n",
                         mChecksPath.c_str());
        return false;
    }
    // Lines of exactly 16 lowercase hexadecimal digits.
    for (size_t at = headerLength; at < text.size(); at += 17) {
        uint64_t digest = 0;
        bool good = text.size() - at >= 17 && text[at + 16] == '\n';
        for (size_t i = 0; good && i < 16; ++i) {
            const char c = text[at + i];
            const int digit =
                c >= '0' && c <= '9' ? c - '0' : (c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1);
            good = digit >= 0;
            digest = digest << 4 | static_cast<uint64_t>(digit < 0 ? 0 : digit);
        }
        if (!good) {
            TeskLib::logLine("WARNING: persistent data: \"%s\" is damaged; ignored\n",
                             mChecksPath.c_str());
            return false;
        }
        digests.insert(digest);
    }
    return true;
}

std::string LinuxPersistenceLayer::writeChecks(const std::set<uint64_t>& digests) {
    std::string text = CHECKS_HEADER;
    for (uint64_t digest : digests) {
        char line[24];
        std::snprintf(line, sizeof line, "%016llx\n", static_cast<unsigned long long>(digest));
        text += line;
    }
    const std::string failure = writeAtomically(
        mChecksPath, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return failure.empty() ? failure : "the digests of the records: " + failure;
}

void LinuxPersistenceLayer::reopenOffer() {
    const std::string markPath = mFolder + "/" + OFFER_MARK_NAME;
    std::string name;
    const ReadResult read = readSmallFile(markPath, MAX_OFFER_MARK_BYTES, name);
    if (read == READ_MISSING) {
        return;
    }
    // Only a name of the series of copies, in this folder.
    const std::string series = std::string(FILE_NAME) + ".bad";
    bool named = read == READ_OK && name.size() > series.size() && name.back() == '\n' &&
                 name.compare(0, series.size(), series) == 0;
    if (named) {
        name.pop_back();
        const std::string number = name.substr(series.size());
        named = number.empty() ||
                (number.size() >= 2 && number.size() <= 3 && number[0] == '.' && number[1] != '0' &&
                 isDigit(number[1]) && (number.size() == 2 || isDigit(number[2])));
    }
    std::string bytes;
    const std::string copy = mFolder + "/" + name;
    const ReadResult copied = named ? readSmallFile(copy, MAX_FILE_BYTES, bytes) : READ_NOT_A_FILE;
    std::vector<Record> records;
    Damage damage;
    std::unique_ptr<unsigned char[]> plainOwner;
    size_t plainSize = 0;
    if (copied == READ_OK && !bytes.empty() && bytes.size() % AES_BLOCK_BYTES == 0) {
        unsigned char* plain = nullptr;
        aesDecrypt(mKey, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &plain,
                   &plainSize);
        plainOwner.reset(plain);
    }
    if (plainOwner == nullptr || !readRecords(plainOwner.get(), plainSize, 0, records, damage)) {
        TeskLib::logLine("WARNING: persistent data: the saves offered before (\"%s\") cannot be "
                         "read any more; the question is dropped\n",
                         named ? copy.c_str() : markPath.c_str());
        ::unlink(markPath.c_str());
        return;
    }
    mOfferedValues.clear();
    applyRecords(mOfferedValues, plainOwner.get(), records);
    mOffered = true;
    mDamagedCopy = copy;
    mDamagedPending = true;
    TeskLib::logLine("WARNING: persistent data: the player has not yet answered whether \"%s\" "
                     "is a save put back by hand; asked again\n",
                     copy.c_str());
}

void LinuxPersistenceLayer::markOffer(bool open) {
    const std::string markPath = mFolder + "/" + OFFER_MARK_NAME;
    if (!open) {
        if (::unlink(markPath.c_str()) != 0 && errno != ENOENT) {
            TeskLib::logLine("WARNING: persistent data: could not remove \"%s\": %s\n",
                             markPath.c_str(), std::strerror(errno));
        }
        return;
    }
    const size_t slash = mDamagedCopy.rfind('/');
    const std::string name = mDamagedCopy.substr(slash == std::string::npos ? 0 : slash + 1) + "\n";
    const std::string failure =
        writeAtomically(markPath, reinterpret_cast<const unsigned char*>(name.data()), name.size());
    if (!failure.empty()) {
        TeskLib::logLine("WARNING: persistent data: the question about \"%s\" is asked in this "
                         "run only (\"%s\": %s)\n",
                         mDamagedCopy.c_str(), markPath.c_str(), failure.c_str());
    }
}

void LinuxPersistenceLayer::markUnsaved(bool unsaved) {
    const std::string markPath = mFolder + "/" + UNSAVED_MARK_NAME;
    if (!unsaved) {
        if (mUnsavedMarked && (::unlink(markPath.c_str()) == 0 || errno == ENOENT)) {
            mUnsavedMarked = false;
        }
        return;
    }
    if (mUnsavedMarked || !clearWay(markPath).empty()) {
        return;
    }
    const int fd = LinuxStorage::createFresh(markPath);
    if (fd >= 0) {
        ::close(fd);
        mUnsavedMarked = true;
    }
}

std::string LinuxPersistenceLayer::copyName(const std::string& path) {
    // Never overwrite an earlier copy: each may hold something the player had. After the
    // last name of the series, nothing more is set aside.
    std::string target = path + ".bad";
    struct stat info;
    // lstat: a link there, even one that points nowhere, is not ours to replace either.
    for (int n = 1; ::lstat(target.c_str(), &info) == 0; ++n) {
        if (n == MAX_DAMAGED_COPIES) {
            return std::string();
        }
        target = path + ".bad." + std::to_string(n);
    }
    return target;
}

std::string LinuxPersistenceLayer::clearWay(const std::string& path) {
    struct stat info;
    // A link is no obstacle: a save's rename replaces it, and a fresh file removes it.
    if (::lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)) {
        return std::string();
    }
    // Not the store's own: someone may want it back, so it is kept, never removed.
    const char* what = describeNonFile(info.st_mode);
    const std::string target = copyName(path);
    if (target.empty() || ::rename(path.c_str(), target.c_str()) != 0) {
        return std::string(what) + " stands at \"" + path + "\" and cannot be set aside (" +
               (target.empty() ? std::string("every name for it is taken")
                               : std::string(std::strerror(errno))) +
               ")";
    }
    TeskLib::logLine("WARNING: persistent data: %s stood at \"%s\", in the way of the saves; "
                     "set aside as \"%s\"\n",
                     what, path.c_str(), target.c_str());
    return std::string();
}

// Writes `path` whole through a temporary file flushed to disk and renamed over it, so that a
// crash or a full disk leaves the old content whole. The temporary file is made fresh (a stale
// one or a link in its place is removed, never written through), so the rename puts a file of
// the user's own at `path`, whatever stood there (a link included: what it leads to is left as
// it was).
std::string LinuxPersistenceLayer::writeAtomically(const std::string& path,
                                                   const unsigned char* data, size_t length) {
    const std::string temporary = path + ".tmp";
    std::string failure = clearWay(temporary);
    if (failure.empty()) {
        failure = clearWay(path);
    }
    if (!failure.empty()) {
        return failure;
    }
    std::string linkTarget;
    const bool replacesLink = readLinkForLog(path, linkTarget);
    int fd = LinuxStorage::createFresh(temporary);
    if (fd < 0) {
        return "cannot create \"" + temporary + "\": " + std::strerror(errno);
    }
    if (!LinuxStorage::writeAll(fd, data, length)) {
        failure = std::string("write: ") + std::strerror(errno);
    } else if (::fsync(fd) != 0) {
        failure = std::string("flush to disk: ") + std::strerror(errno);
    }
    // A full disk may only show when the last blocks are written back, at close.
    if (::close(fd) != 0 && failure.empty()) {
        failure = std::string("close: ") + std::strerror(errno);
    }
    if (failure.empty() && ::rename(temporary.c_str(), path.c_str()) != 0) {
        failure = std::string("rename over \"") + path + "\": " + std::strerror(errno);
    }
    if (!failure.empty()) {
        ::unlink(temporary.c_str());
        return failure;
    }
    // The rename itself must reach the disk before the old content counts as replaced.
    int dir = ::open(mFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    if (replacesLink) {
        TeskLib::logLine("WARNING: persistent data: the link \"%s\" is replaced by the game's own "
                         "file; \"%s\", where it led, is left as it was\n",
                         path.c_str(), linkTarget.c_str());
    }
    return std::string();
}

std::string LinuxPersistenceLayer::writeEncrypted(const std::string& path,
                                                  const std::string& plain) {
    unsigned char* cipher = nullptr;
    size_t cipherSize = 0;
    aesEncrypt(mKey, reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), &cipher,
               &cipherSize);
    std::unique_ptr<unsigned char[]> cipherOwner(cipher);
    return writeAtomically(path, cipher, cipherSize);
}

void LinuxPersistenceLayer::reportDamagedCopy(const std::string& target, bool kept) {
    mDamagedPending = !mDamagedTold;
    mDamagedCopy = kept ? target : std::string();
    if (kept) {
        TeskLib::logLine("WARNING: damaged persistent data kept as \"%s\"\n", target.c_str());
        return;
    }
    TeskLib::logLine("ERROR: could not keep damaged persistent data as \"%s\"\n",
                     target.empty() ? (mPath + ".bad.*").c_str() : target.c_str());
    // The file is the only copy of what could not be read: this run never writes over it.
    mKeepFile = true;
}

void LinuxPersistenceLayer::keepDamagedFile(const unsigned char* bytes, size_t length) {
    const std::string target = copyName(mPath);
    reportDamagedCopy(target, !target.empty() && writeAtomically(target, bytes, length).empty());
}

std::string LinuxPersistenceLayer::serialize(const std::map<std::string, std::string>& values) {
    std::string text;
    for (const auto& entry : values) {
        // Never write an empty value: an empty key has no record by the format, and an empty
        // value means a removed key.
        if (entry.first.empty() || entry.second.empty()) {
            continue;
        }
        text += std::to_string(entry.first.size());
        text += ',';
        text += entry.first;
        text += std::to_string(entry.second.size());
        text += ',';
        text += entry.second;
    }
    text += END_MARK;
    for (int fill = 0; text.size() % AES_BLOCK_BYTES != 0; ++fill) {
        text += fill < 4 ? '\xFD' : '\0';
    }
    return text;
}

bool LinuxPersistenceLayer::save() {
    const SaveWriteGate::Scope writing(mWriteGate);
    if (!writing.allowed()) {
        TeskLib::logLine("Not saving persistent data: the game is ending on a quit signal\n");
        return false;
    }
    TeskLib::logLine("Saving persistent data...\n");
    std::string failure;
    if (mKeepFile) {
        failure = "the file there could not be read or set aside, so it is not written over";
    } else {
        const std::string plain = serialize(mValues);
        // The digests go first and name the records of both the file there and the new one, so
        // that a crash between the two writes leaves digests that prove either file whole.
        // When they cannot be written, the file is not written either: the digests there still
        // prove the file there, and new records beside old digests would read as unproven.
        const std::set<uint64_t> digests = digestsOf(plain);
        std::set<uint64_t> both = digests;
        both.insert(mWrittenDigests.begin(), mWrittenDigests.end());
        failure = writeChecks(both);
        if (failure.empty()) {
            failure = writeEncrypted(mPath, plain);
        }
        if (failure.empty()) {
            mWrittenDigests = digests;
        }
    }
    mUnsaved = !failure.empty();
    markUnsaved(mUnsaved);
    if (mUnsaved) {
        TeskLib::logLine("Failed to write persistent data to \"%s\"!\n", mPath.c_str());
        TeskLib::logLine("ERROR: saving persistent data: %s\n", failure.c_str());
        if (!mUnwritableTold && !mUnwritablePending) {
            // On a full disk the log file cannot take the line either: standard error does.
            std::fprintf(stderr, "ERROR: saving persistent data to \"%s\": %s\n", mPath.c_str(),
                         failure.c_str());
        }
        mUnwritablePending = !mUnwritableTold;
        return false;
    }
    return true;
}

PersistenceLayer::Problem LinuxPersistenceLayer::takeProblemToTell(bool canOffer) {
    if (mUnwritablePending) {
        mUnwritablePending = false;
        mUnwritableTold = true;
        return PROBLEM_UNWRITABLE;
    }
    if (mLastRunUnsavedPending) {
        mLastRunUnsavedPending = false;
        return PROBLEM_LAST_UNSAVED;
    }
    if (mDamagedPending && (!mOffered || canOffer)) {
        mDamagedPending = false;
        mDamagedTold = true;
        if (mOffered) {
            return PROBLEM_UNPROVEN;
        }
        return mNotAFile ? PROBLEM_NOT_A_FILE : PROBLEM_DAMAGED;
    }
    return PROBLEM_NONE;
}

std::string LinuxPersistenceLayer::getSetAsidePath() const {
    return mDamagedCopy;
}

bool LinuxPersistenceLayer::useWouldDrop() const {
    for (const auto& entry : mValues) {
        const auto found = mOfferedValues.find(entry.first);
        if (found == mOfferedValues.end() || found->second != entry.second) {
            return true;
        }
    }
    return false;
}

std::string LinuxPersistenceLayer::getPathKeptOnUse() const {
    return mOffered && useWouldDrop() ? copyName(mPath) : std::string();
}

bool LinuxPersistenceLayer::useFileAsFound() {
    const SaveWriteGate::Scope writing(mWriteGate);
    if (!mOffered || !writing.allowed()) {
        return false;
    }
    // The answer may come runs after the question was first asked: players made and progress
    // saved since are in no copy yet. They go into one of their own before the file as found
    // replaces them, or the answer is not taken at all.
    if (useWouldDrop()) {
        const std::string target = copyName(mPath);
        std::string failure = "every name of the series is taken";
        if (!target.empty()) {
            failure = writeEncrypted(target, serialize(mValues));
        }
        if (!failure.empty()) {
            TeskLib::logLine("ERROR: persistent data: the saves as they stand could not be kept "
                             "as \"%s\" (%s); the file as found is not taken; asked again at the "
                             "next start\n",
                             target.empty() ? (mPath + ".bad.*").c_str() : target.c_str(),
                             failure.c_str());
            mUnwritablePending = !mUnwritableTold;
            return false;
        }
        TeskLib::logLine("WARNING: persistent data: the saves as they stood (%d records) are "
                         "kept as \"%s\" before the file as found replaces them\n",
                         static_cast<int>(mValues.size()), target.c_str());
    }
    mOffered = false;
    mValues = std::move(mOfferedValues);
    mOfferedValues.clear();
    markOffer(false);
    // The file the player chose is what this run read: a file that could not be set aside holds
    // exactly that, so it may now be written over.
    mKeepFile = false;
    TeskLib::logLine("WARNING: persistent data: the player chose the file as found (%d "
                     "records); its copy stays as \"%s\"\n",
                     static_cast<int>(mValues.size()), mDamagedCopy.c_str());
    save();
    return true;
}

bool LinuxPersistenceLayer::declineFileAsFound() {
    const SaveWriteGate::Scope writing(mWriteGate);
    if (!mOffered || !writing.allowed()) {
        return false;
    }
    mOffered = false;
    mOfferedValues.clear();
    markOffer(false);
    TeskLib::logLine("WARNING: persistent data: the player kept only the records the digests "
                     "prove; the file as found stays as \"%s\"\n",
                     mDamagedCopy.c_str());
    return true;
}

std::string LinuxPersistenceLayer::getOfferedString(const std::string& key) const {
    const auto it = mOffered ? mOfferedValues.find(key) : mOfferedValues.end();
    return it != mOfferedValues.end() ? it->second : std::string();
}

void LinuxPersistenceLayer::setString(const std::string& key, const std::string& value,
                                      bool saveNow) {
    if (value.empty()) {
        remove(key, saveNow);
        return;
    }
    auto it = mValues.find(key);
    if (it != mValues.end() && it->second == value) {
        // After a failed save the file lags behind the map: a save point tries again.
        if (saveNow && mUnsaved) {
            save();
        }
        return;
    }
    mValues[key] = value;
    if (saveNow) {
        save();
    }
}

std::string LinuxPersistenceLayer::getString(const std::string& key) {
    auto it = mValues.find(key);
    return it != mValues.end() ? it->second : std::string();
}

bool LinuxPersistenceLayer::remove(const std::string& key, bool saveNow) {
    if (mValues.erase(key) == 0) {
        return false;
    }
    if (saveNow) {
        save();
    }
    return true;
}

int LinuxPersistenceLayer::getKeyCount() {
    return static_cast<int>(mValues.size());
}

std::string LinuxPersistenceLayer::getKey(int i) {
    TESK_ASSERT(i >= 0 && (size_t)i < mValues.size());
    if (i < 0 || static_cast<size_t>(i) >= mValues.size()) {
        return std::string();
    }
    auto it = mValues.begin();
    std::advance(it, i);
    return it->first;
}

} // namespace Tesk
