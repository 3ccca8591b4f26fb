#include "engine/platform/LinuxPersistenceLayer.h"

#include "engine/core/Crypto.h"
#include "engine/core/Environment.h"
#include "engine/lib/TeskAssert.h"
#include "engine/platform/LinuxStorage.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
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

Environment* env() {
    return Environment::instance();
}

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// Writes `path` whole through a temporary file flushed to disk and renamed over it.
bool writeFileAtomically(const std::string& folder, const std::string& path,
                         const unsigned char* data, size_t length) {
    const std::string temporary = path + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    bool ok = LinuxStorage::writeAll(fd, data, length) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temporary.c_str(), path.c_str()) == 0) {
        // The rename itself must reach the disk before the old content counts as replaced.
        int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        return true;
    }
    ::unlink(temporary.c_str());
    return false;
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

} // namespace

LinuxPersistenceLayer::LinuxPersistenceLayer(const std::string& saveFolder,
                                             const unsigned char* dataKey)
    : mKey(dataKey), mFolder(saveFolder), mPath(saveFolder + "/" + FILE_NAME) {
    TESK_ASSERT(dataKey != nullptr);
    load();
}

LinuxPersistenceLayer::~LinuxPersistenceLayer() = default;

void LinuxPersistenceLayer::load() {
    // A file far beyond any save is not read at all (on the 32-bit build it could exhaust the
    // address space): it is moved aside whole instead of copied.
    struct stat info;
    if (::stat(mPath.c_str(), &info) == 0 &&
        static_cast<unsigned long long>(info.st_size) > MAX_FILE_BYTES) {
        env()->log("bad data in %s at position %d (file too large)\n", FILE_NAME, 0);
        const std::string target = damagedCopyName();
        reportDamagedCopy(target, !target.empty() && ::rename(mPath.c_str(), target.c_str()) == 0);
        return;
    }
    char* raw = nullptr;
    size_t size = 0;
    if (!readFile(nullptr, mPath.c_str(), &raw, &size)) {
        env()->log("Failed to read persistent data from \"%s\"!\n", mPath.c_str());
        return;
    }
    std::unique_ptr<char[]> rawOwner(raw);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(raw);
    if (size == 0) {
        env()->log("Failed to read persistent data from \"%s\"!\n", mPath.c_str());
        keepDamagedFile(bytes, size);
        return;
    }
    // CBC decrypts each whole block on its own, so a cut file still gives the records that lie
    // in its complete blocks.
    const size_t whole = size - size % AES_BLOCK_BYTES;
    bool intact = whole == size;
    if (!intact) {
        env()->log("bad data in %s at position %d (size is not a multiple of 16)\n", FILE_NAME,
                   static_cast<int>(whole));
    }
    unsigned char* plain = nullptr;
    size_t plainSize = 0;
    aesDecrypt(mKey, bytes, whole, &plain, &plainSize); // whole blocks: cannot fail
    std::unique_ptr<unsigned char[]> plainOwner(plain);
    env()->log("Loading persistent data...\n");
    if (!parse(plain, plainSize)) {
        intact = false;
    }
    if (!intact) {
        keepDamagedFile(bytes, size);
    }
}

bool LinuxPersistenceLayer::parse(const unsigned char* text, size_t length) {
    size_t pos = 0;
    const char* damage = nullptr;
    size_t damageAt = 0;
    // A key or value field: its length (at least `shortest`), a comma and that many bytes. The
    // damage is placed at the field's start, a missing comma where it is missing.
    auto readField = [&](const char* tooShort, const char* tooLong, const char* runsPast,
                         long shortest, size_t& fieldLength) {
        damageAt = pos;
        const long n = readLength(text, length, pos);
        if (n == -2 || n < shortest) {
            damage = n == -2 ? tooLong : tooShort;
            return false;
        }
        if (pos >= length || text[pos] != ',') {
            damageAt = pos;
            damage = "missing comma";
            return false;
        }
        ++pos;
        if (static_cast<size_t>(n) > length - pos) {
            damage = runsPast;
            return false;
        }
        fieldLength = static_cast<size_t>(n);
        return true;
    };
    while (damage == nullptr) {
        damageAt = pos;
        if (pos >= length) {
            damage = "no end mark";
            break;
        }
        if (!isDigit(text[pos])) {
            const size_t markLength = 3;
            if (length - pos < markLength ||
                std::string(reinterpret_cast<const char*>(text) + pos, markLength) != END_MARK) {
                damage = "not a digit";
                break;
            }
            // Behind the end mark only fill may follow: 0xFD at most four times, then zeros,
            // fewer than one block.
            size_t fill = pos + markLength;
            if (length - fill >= AES_BLOCK_BYTES) {
                damageAt = fill;
                damage = "data behind the end mark";
                break;
            }
            for (size_t i = fill; i < length; ++i) {
                const bool expected =
                    (i - fill < 4) ? (text[i] == 0xFD || text[i] == 0) : text[i] == 0;
                if (!expected) {
                    damageAt = i;
                    damage = "bad fill";
                    break;
                }
            }
            break;
        }
        size_t keyLength = 0;
        if (!readField("zero length key", "key length too long", "key runs past the end", 1,
                       keyLength)) {
            break;
        }
        std::string key(reinterpret_cast<const char*>(text) + pos, keyLength);
        pos += keyLength;
        size_t valueLength = 0;
        if (!readField("zero length value", "value length too long", "value runs past the end", 0,
                       valueLength)) {
            break;
        }
        // An empty value is a removed key: skip the record and read on.
        if (valueLength > 0) {
            mValues[key].assign(reinterpret_cast<const char*>(text) + pos, valueLength);
        } else {
            mValues.erase(key);
        }
        pos += valueLength;
    }
    if (damage != nullptr) {
        env()->log("bad data in %s at position %d (%s)\n", FILE_NAME, static_cast<int>(damageAt),
                   damage);
        return false;
    }
    return true;
}

std::string LinuxPersistenceLayer::damagedCopyName() const {
    // Never overwrite an earlier copy: each may hold something the player had. After the
    // last name of the series, the damaged file is not kept at all.
    std::string target = mPath + ".bad";
    struct stat info;
    for (int n = 1; ::stat(target.c_str(), &info) == 0; ++n) {
        if (n == MAX_DAMAGED_COPIES) {
            return std::string();
        }
        target = mPath + ".bad." + std::to_string(n);
    }
    return target;
}

void LinuxPersistenceLayer::reportDamagedCopy(const std::string& target, bool kept) {
    if (kept) {
        env()->log("WARNING: damaged persistent data kept as \"%s\"\n", target.c_str());
    } else {
        env()->log("ERROR: could not keep damaged persistent data as \"%s\"\n",
                   target.empty() ? (mPath + ".bad.*").c_str() : target.c_str());
    }
}

void LinuxPersistenceLayer::keepDamagedFile(const unsigned char* bytes, size_t length) {
    const std::string target = damagedCopyName();
    reportDamagedCopy(target,
                      !target.empty() && writeFileAtomically(mFolder, target, bytes, length));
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
    env()->log("Saving persistent data...\n");
    const std::string plain = serialize(mValues);
    unsigned char* cipher = nullptr;
    size_t cipherSize = 0;
    aesEncrypt(mKey, reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), &cipher,
               &cipherSize);
    std::unique_ptr<unsigned char[]> cipherOwner(cipher);
    if (!writeFileAtomically(mFolder, mPath, cipher, cipherSize)) {
        env()->log("Failed to write persistent data to \"%s\"!\n", mPath.c_str());
        return false;
    }
    return true;
}

void LinuxPersistenceLayer::setString(const std::string& key, const std::string& value,
                                      bool saveNow) {
    if (value.empty()) {
        remove(key, saveNow);
        return;
    }
    auto it = mValues.find(key);
    if (it != mValues.end() && it->second == value) {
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
