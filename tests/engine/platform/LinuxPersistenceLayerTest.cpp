#include "engine/platform/LinuxPersistenceLayer.h"
#include "engine/core/Crypto.h"
#include "engine/core/DataKey.h"
#include "support/AsOrdinaryUser.h"
#include "support/FakeEnvironment.h"
#include "support/InChild.h"
#include "support/TempDir.h"
#include "support/TestAssert.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Values = std::map<std::string, std::string>;
using Tesk::LinuxPersistenceLayer;

const unsigned char* key() {
    return Tesk::getBuildDataKey();
}

std::string encrypt(const std::string& plain, const unsigned char* withKey = key()) {
    unsigned char* out = nullptr;
    size_t size = 0;
    Tesk::aesEncrypt(withKey, reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                     &out, &size);
    std::string bytes(reinterpret_cast<char*>(out), size);
    delete[] out;
    return bytes;
}

std::string decrypt(const std::string& cipher) {
    unsigned char* out = nullptr;
    size_t size = 0;
    EXPECT_TRUE(Tesk::aesDecrypt(key(), reinterpret_cast<const unsigned char*>(cipher.data()),
                                 cipher.size(), &out, &size));
    std::string bytes(reinterpret_cast<char*>(out), size);
    delete[] out;
    return bytes;
}

Values contents(LinuxPersistenceLayer& store) {
    Values values;
    for (int i = 0; i < store.getKeyCount(); ++i) {
        values[store.getKey(i)] = store.getString(store.getKey(i));
    }
    return values;
}

class LinuxPersistenceLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        mTemp = std::make_unique<TempDir>("pers");
        ASSERT_TRUE(mTemp->made());
    }
    // A save folder in memory where the system has one: a kill only waits for a flush to disk
    // to end, so on a disk every round would cost a flush.
    void useMemoryFolder() {
        auto memory = std::make_unique<TempDir>("pers", "/dev/shm");
        if (memory->made()) {
            mTemp = std::move(memory);
        }
    }

    const std::string& dir() const { return mTemp->path(); }
    // The save folder belongs to the user of AsOrdinaryUser.
    bool lendFolder() const {
        return ::geteuid() != 0 ||
               ::chown(dir().c_str(), AsOrdinaryUser::NOBODY, AsOrdinaryUser::NOBODY) == 0;
    }
    std::string path(const std::string& name = "pers2.dat") const { return mTemp->file(name); }
    void writeFile(const std::string& bytes, const std::string& name = "pers2.dat") const {
        ::writeFile(path(name), bytes);
    }
    std::string readFile(const std::string& name = "pers2.dat") const {
        return readBytes(path(name));
    }
    bool exists(const std::string& name) const {
        struct stat info;
        return ::stat(path(name).c_str(), &info) == 0;
    }
    // A folder at `name` that cannot be set aside either, since every name of its series of
    // copies is taken: a save that needs the name fails.
    void blockWithFolder(const std::string& name) const {
        ::mkdir(path(name).c_str(), 0700);
        for (int n = 0; n < 100; ++n) {
            writeFile("", n == 0 ? name + ".bad" : name + ".bad." + std::to_string(n));
        }
    }
    std::unique_ptr<LinuxPersistenceLayer> open() {
        return std::make_unique<LinuxPersistenceLayer>(dir(), key());
    }

    FakeEnvironment env;
    std::unique_ptr<TempDir> mTemp;
};

} // namespace

TEST_F(LinuxPersistenceLayerTest, GoldenBytesOfOneRecord) {
    auto store = open();
    store->setString("a", "1", true);
    const std::string plain = std::string("1,a1,1,0.") + "\xFD\xFD\xFD\xFD" + std::string(3, '\0');
    ASSERT_EQ(plain.size(), 16u);
    EXPECT_EQ(readFile(), encrypt(plain));
    EXPECT_TRUE(env.logContains("Saving persistent data...\n"));
    EXPECT_FALSE(exists("pers2.dat.tmp"));
}

TEST_F(LinuxPersistenceLayerTest, FillRules) {
    EXPECT_EQ(LinuxPersistenceLayer::serialize({}),
              std::string(",0.") + "\xFD\xFD\xFD\xFD" + std::string(9, '\0'));
    // Records plus end mark of exactly 32 bytes take no fill.
    const std::string exact = LinuxPersistenceLayer::serialize({{"k", std::string(23, 'v')}});
    EXPECT_EQ(exact, "1,k23," + std::string(23, 'v') + ",0.");
    // Empty keys and empty values have no record.
    EXPECT_EQ(LinuxPersistenceLayer::serialize({{"", "x"}, {"e", ""}}),
              LinuxPersistenceLayer::serialize({}));
}

TEST_F(LinuxPersistenceLayerTest, EmptyStoreLoadsWithoutBadData) {
    open()->save();
    env.clearLog();
    auto store = open();
    EXPECT_EQ(store->getKeyCount(), 0);
    EXPECT_EQ(env.logLines(), std::vector<std::string>{"Loading persistent data...\n"});
    EXPECT_FALSE(exists("pers2.dat.bad"));
}

TEST_F(LinuxPersistenceLayerTest, MissingFileStartsEmpty) {
    auto store = open();
    EXPECT_EQ(store->getKeyCount(), 0);
    EXPECT_TRUE(env.logContains("Failed to read persistent data from \"" + path() + "\"!\n"));
    EXPECT_FALSE(exists("pers2.dat.bad"));
}

TEST_F(LinuxPersistenceLayerTest, KeysSurviveARestartInByteOrder) {
    const Values values = {{"profile_0", "name,3,x\x01"}, {"mrpp", "12,34"}, {"9,9", "\xFF\xFE"}};
    {
        auto store = open();
        for (const auto& entry : values) {
            store->setString(entry.first, entry.second, false);
        }
        EXPECT_TRUE(store->save());
    }
    auto store = open();
    EXPECT_EQ(contents(*store), values);
    EXPECT_EQ(store->getKey(0), "9,9");
    EXPECT_EQ(store->getKey(2), "profile_0");
    EXPECT_EQ(store->getString("absent"), "");
}

TEST_F(LinuxPersistenceLayerTest, KeyIndexOutsideTheStoreIsAPreconditionFailure) {
    ZV_REQUIRE_ASSERTS();
    auto store = open();
    store->setString("a", "1", false);
    ZV_EXPECT_ASSERT(store->getKey(1));
    ZV_EXPECT_ASSERT(store->getKey(-1));
}

TEST_F(LinuxPersistenceLayerTest, UnchangedValueWritesNothing) {
    auto store = open();
    store->setString("a", "1", true);
    struct stat before;
    ASSERT_EQ(::stat(path().c_str(), &before), 0);
    env.clearLog();
    store->setString("a", "1", true);
    EXPECT_FALSE(store->remove("missing", true));
    EXPECT_FALSE(env.logContains("Saving"));
    struct stat after;
    ASSERT_EQ(::stat(path().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the file was replaced";

    store->setString("a", "2", true);
    EXPECT_EQ(env.countLogLines("Saving persistent data"), 1);
    EXPECT_EQ(open()->getString("a"), "2");
}

TEST_F(LinuxPersistenceLayerTest, RemoveWritesOnlyWhenAsked) {
    auto store = open();
    store->setString("a", "1", false);
    store->setString("b", "2", true);
    EXPECT_TRUE(store->remove("a", false));
    EXPECT_EQ(open()->getKeyCount(), 2);
    EXPECT_TRUE(store->remove("b", true));
    EXPECT_EQ(open()->getKeyCount(), 0);
}

TEST_F(LinuxPersistenceLayerTest, LaterRecordOfTheSameKeyWins) {
    writeFile(encrypt("1,a1,11,a1,2,0."));
    EXPECT_EQ(open()->getString("a"), "2");
}

TEST_F(LinuxPersistenceLayerTest, RegressionEmptyValueKeepsLaterKeys) {
    writeFile(encrypt("1,a0,1,b1,2,0."));
    auto store = open();
    EXPECT_EQ(contents(*store), (Values{{"b", "2"}}));
    EXPECT_FALSE(env.logContains("bad data"));

    // Setting an empty value removes the key, so no empty record is ever written.
    store->setString("b", "", true);
    store->setString("c", "3", true);
    EXPECT_EQ(decrypt(readFile()).substr(0, 9), "1,c1,3,0.");
}

TEST_F(LinuxPersistenceLayerTest, DamagedFilesKeepTheRecordsBeforeTheDamage) {
    const std::string good = "5,alpha3,one4,beta3,two,0.";
    const std::string goodFile = encrypt(good);
    const unsigned char otherKey[24] = {1, 2, 3};
    struct Case {
        const char* name;
        std::string bytes;
        Values kept;
        const char* log;
    } cases[] = {
        {"truncated", goodFile.substr(0, 16), {{"alpha", "one"}}, "(key runs past the end)"},
        {"not whole blocks", goodFile.substr(0, 21), {{"alpha", "one"}}, "is not a multiple of 16"},
        {"key too long",
         encrypt("5,alpha3,one99,beta3,two,0."),
         {{"alpha", "one"}},
         "(key runs past the end)"},
        {"value too long",
         encrypt("5,alpha3,one4,beta30,two,0."),
         {{"alpha", "one"}},
         "(value runs past the end)"},
        {"too many digits",
         encrypt("5,alpha3,one4294967297,beta,0."),
         {{"alpha", "one"}},
         "(key length too long)"},
        {"non-digit", encrypt("5,alpha3,oneX,beta3,two,0."), {{"alpha", "one"}}, "(not a digit)"},
        {"no value length",
         encrypt("5,alpha3,one4,beta,0."),
         {{"alpha", "one"}},
         "at position 18 (zero length value)"},
        {"no end mark", encrypt("5,alpha3,one"), {{"alpha", "one"}}, "(not a digit)"},
        {"wrong key", encrypt(good, otherKey), {}, "bad data in pers2.dat at position"},
        {"empty", "", {}, "Failed to read persistent data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::system(("rm -f '" + dir() + "'/*").c_str());
        writeFile(c.bytes);
        env.clearLog();
        auto store = open();
        EXPECT_EQ(contents(*store), c.kept);
        EXPECT_TRUE(env.logContains(c.log)) << env.logText();
        EXPECT_TRUE(env.logContains("WARNING: damaged persistent data kept as")) << env.logText();
        ASSERT_TRUE(exists("pers2.dat.bad"));
        EXPECT_EQ(readFile("pers2.dat.bad"), c.bytes);
        // The next save replaces the file but leaves the copy.
        store->setString("new", "x", true);
        EXPECT_EQ(readFile("pers2.dat.bad"), c.bytes);
    }
}

TEST_F(LinuxPersistenceLayerTest, EarlierDamagedCopiesAreNotOverwritten) {
    writeFile("first damage!");
    open();
    writeFile("second damage");
    open();
    EXPECT_EQ(readFile("pers2.dat.bad"), "first damage!");
    EXPECT_EQ(readFile("pers2.dat.bad.1"), "second damage");
}

TEST_F(LinuxPersistenceLayerTest, RegressionLastDamagedCopyIsNotOverwritten) {
    writeFile("kept", "pers2.dat.bad");
    for (int n = 1; n < 100; ++n) {
        writeFile("kept", "pers2.dat.bad." + std::to_string(n));
    }
    writeFile("new damage");
    open();
    EXPECT_EQ(readFile("pers2.dat.bad.99"), "kept");
    EXPECT_FALSE(exists("pers2.dat.bad.100"));
    EXPECT_TRUE(env.logContains("ERROR: could not keep damaged persistent data"));
}

// The size was checked only after the whole file had been read into memory.
TEST_F(LinuxPersistenceLayerTest, RegressionHugeFileIsMovedAsideUnread) {
    writeFile("x");
    ASSERT_EQ(::truncate(path().c_str(), (off_t(64) << 20) + 1), 0); // sparse: no disk used
    auto store = open();
    EXPECT_EQ(store->getKeyCount(), 0);
    EXPECT_TRUE(env.logContains("bad data in pers2.dat at position 0 (file too large)"));
    EXPECT_TRUE(env.logContains("WARNING: damaged persistent data kept as"));
    EXPECT_FALSE(exists("pers2.dat"));
    struct stat info;
    ASSERT_EQ(::stat(path("pers2.dat.bad").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, (off_t(64) << 20) + 1);
    EXPECT_TRUE(store->save());
}

TEST_F(LinuxPersistenceLayerTest, FailedSaveLeavesTheOldFileWhole) {
    auto store = open();
    store->setString("a", "old", true);
    const std::string before = readFile();
    blockWithFolder("pers2.dat.tmp"); // the temporary cannot be made
    store->setString("a", "new", false);
    EXPECT_FALSE(store->save());
    EXPECT_TRUE(env.logContains("Failed to write persistent data to \"" + path() + "\"!\n"));
    EXPECT_EQ(readFile(), before);
    EXPECT_EQ(store->getString("a"), "new");
}

TEST_F(LinuxPersistenceLayerTest, KilledSaveLeavesOldOrNewContent) {
    // Two complete contents; a child saves them alternately until it is killed at a random
    // moment. Every reload must find one of them whole, never a mixture or damage. Four lanes,
    // each with its own save folder and child, run side by side to keep the 200 kills quick.
    useMemoryFolder();
    constexpr int LANES = 4, ROUNDS = 50;
    Values oldValues, newValues;
    for (int i = 0; i < 16; ++i) {
        oldValues["key" + std::to_string(i)] = std::string(300, static_cast<char>('a' + i));
        newValues["key" + std::to_string(i)] = std::string(280 + i, static_cast<char>('A' + i));
    }
    std::vector<std::string> folders;
    std::vector<std::unique_ptr<LinuxPersistenceLayer>> savers;
    for (int lane = 0; lane < LANES; ++lane) {
        folders.push_back(path("lane" + std::to_string(lane)));
        ASSERT_EQ(::mkdir(folders.back().c_str(), 0700), 0);
        savers.push_back(std::make_unique<LinuxPersistenceLayer>(folders.back(), key()));
        for (const auto& entry : oldValues) {
            savers.back()->setString(entry.first, entry.second, false);
        }
        ASSERT_TRUE(savers.back()->save());
    }
    // Each child reports its finished saves; the parent waits for a random number of them and
    // kills the child a random moment later, somewhere in one of the next saves.
    std::mt19937 random(2024);
    std::uniform_int_distribution<int> savesBefore(0, 3);
    std::uniform_int_distribution<int> delayUs(0, 1500);
    int sawOld = 0, sawNew = 0, killedMidSave = 0;
    for (int round = 0; round < ROUNDS; ++round) {
        pid_t children[LANES];
        int reports[LANES];
        for (int lane = 0; lane < LANES; ++lane) {
            int saved[2];
            ASSERT_EQ(::pipe(saved), 0);
            children[lane] = fork();
            ASSERT_NE(children[lane], -1);
            if (children[lane] == 0) {
                ::close(saved[0]);
                LinuxPersistenceLayer& saver = *savers[static_cast<size_t>(lane)];
                for (bool useNew = true;; useNew = !useNew) {
                    for (const auto& entry : useNew ? newValues : oldValues) {
                        saver.setString(entry.first, entry.second, false);
                    }
                    saver.save();
                    const char done = 1;
                    if (::write(saved[1], &done, 1) != 1) {
                        _exit(1);
                    }
                }
            }
            ::close(saved[1]);
            reports[lane] = saved[0];
        }
        for (int lane = 0; lane < LANES; ++lane) {
            bool heard = true;
            for (int wait = savesBefore(random); wait > 0 && heard; --wait) {
                char done = 0;
                heard = ::read(reports[lane], &done, 1) == 1;
            }
            ::usleep(static_cast<useconds_t>(delayUs(random)));
            // Before any assertion: a failed test must not leave children running.
            ::kill(children[lane], SIGKILL);
            int status = 0;
            ::waitpid(children[lane], &status, 0);
            ::close(reports[lane]);
            EXPECT_TRUE(heard);
        }
        for (int lane = 0; lane < LANES; ++lane) {
            // A temporary file left behind: the kill landed between its creation and the rename.
            const std::string temporary = "lane" + std::to_string(lane) + "/pers2.dat.tmp";
            if (exists(temporary)) {
                ++killedMidSave;
                ::unlink(path(temporary).c_str());
            }
            env.clearLog();
            LinuxPersistenceLayer store(folders[static_cast<size_t>(lane)], key());
            const Values found = contents(store);
            ASSERT_TRUE(found == oldValues || found == newValues) << "round " << round;
            ASSERT_FALSE(env.logContains("bad data")) << env.logText();
            ASSERT_FALSE(exists("lane" + std::to_string(lane) + "/pers2.dat.bad"));
            (found == oldValues ? sawOld : sawNew)++;
        }
    }
    // Both outcomes occurred, and some kills landed in the middle of a save.
    EXPECT_GT(sawOld, 0);
    EXPECT_GT(sawNew, 0);
    EXPECT_GT(killedMidSave, 0);
}

// A save that could not be read was taken for a missing one: the store started empty and the next
// save replaced the player's file with it.
TEST_F(LinuxPersistenceLayerTest, RegressionUnreadableFileIsMovedAsideNotReplaced) {
    ASSERT_TRUE(lendFolder());
    const std::string original = encrypt("1,a1,1,0.");
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"no permission",
         [&] {
             writeFile(original);
             ::chmod(path().c_str(), 0);
         },
         "Permission denied"},
        // A folder or a link in the file's place is no save: see
        // RegressionWhatIsNoSaveIsToldAsWhatItIs.
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::system(("rm -rf '" + dir() + "'/*").c_str());
        c.make();
        struct stat before;
        ASSERT_EQ(::lstat(path().c_str(), &before), 0);
        env.clearLog();
        {
            AsOrdinaryUser user;
            ASSERT_TRUE(user.active());
            auto store = open();
            EXPECT_EQ(store->getKeyCount(), 0);
            store->setString("b", "2", true);
        }
        EXPECT_TRUE(env.logContains(std::string("ERROR: reading persistent data: ") + c.reason))
            << env.logText();
        EXPECT_TRUE(env.logContains("WARNING: damaged persistent data kept as")) << env.logText();
        // The same file, moved: nothing of it was read or rewritten.
        struct stat kept;
        ASSERT_EQ(::lstat(path("pers2.dat.bad").c_str(), &kept), 0);
        EXPECT_EQ(kept.st_ino, before.st_ino);
        if (S_ISREG(kept.st_mode)) {
            EXPECT_EQ(readFile("pers2.dat.bad"), original);
        }
        EXPECT_EQ(open()->getString("b"), "2");
    }
}

TEST_F(LinuxPersistenceLayerTest, RegressionFileThatCannotBeKeptIsNeverWrittenOver) {
    ASSERT_TRUE(lendFolder());
    for (int n = 0; n < 100; ++n) {
        writeFile("kept", n == 0 ? "pers2.dat.bad" : "pers2.dat.bad." + std::to_string(n));
    }
    const std::string original = encrypt("1,a1,1,0.");
    for (const bool readable : {false, true}) {
        SCOPED_TRACE(readable ? "damaged" : "no permission");
        writeFile(readable ? original + "cut" : original);
        ASSERT_EQ(::chmod(path().c_str(), readable ? 0644 : 0), 0);
        const std::string before = readFile();
        env.clearLog();
        {
            AsOrdinaryUser user;
            ASSERT_TRUE(user.active());
            auto store = open();
            store->setString("b", "2", true);
            EXPECT_FALSE(store->save());
        }
        EXPECT_EQ(readFile(), before);
        EXPECT_EQ(env.countLogLines("ERROR: saving persistent data: the file there could not be "
                                    "read or set aside"),
                  2)
            << env.logText();
    }
}

// CBC spreads a damaged byte over its 16-byte block and the same byte of the next one. Reading
// stopped at the first damage, and every later record was dropped by the next save.
TEST_F(LinuxPersistenceLayerTest, RegressionOneDamagedByteLosesOnlyTheRecordsItTouches) {
    useMemoryFolder();
    Values values;
    for (int i = 0; i < 8; ++i) {
        // Values full of digits and commas, as profile records are, tempt a reader that looks
        // for a record's start behind the damage.
        values["profile_" + std::to_string(10 + i)] =
            std::to_string(i) + ",1,a2,bb" + std::string(static_cast<size_t>(5 + i * 3), '7') +
            ",3,xyz,0.";
    }
    const std::string plain = LinuxPersistenceLayer::serialize(values);
    const std::string cipher = encrypt(plain);
    // Where each record lies in the plaintext.
    std::map<std::string, std::pair<size_t, size_t>> spans;
    for (const auto& entry : values) {
        const std::string record = std::to_string(entry.first.size()) + "," + entry.first +
                                   std::to_string(entry.second.size()) + "," + entry.second;
        const size_t at = plain.find(record);
        ASSERT_NE(at, std::string::npos);
        spans[entry.first] = {at, at + record.size()};
    }
    int damaged = 0, recoveredBehind = 0;
    // Every third byte: a stride prime to the block size meets every offset within a block.
    for (size_t i = 0; i < cipher.size(); i += 3) {
        SCOPED_TRACE("byte " + std::to_string(i));
        std::system(("rm -f '" + dir() + "'/*").c_str());
        std::string bytes = cipher;
        bytes[i] = static_cast<char>(bytes[i] ^ 0x24);
        writeFile(bytes);
        env.clearLog();
        const Values found = contents(*open());
        const size_t block = i - i % 16;
        const size_t nextByte = i + 16;
        for (const auto& entry : values) {
            const auto span = spans[entry.first];
            const bool touched = (span.first < block + 16 && span.second > block) ||
                                 (span.first <= nextByte && nextByte < span.second);
            if (touched) {
                continue;
            }
            auto it = found.find(entry.first);
            ASSERT_TRUE(it != found.end()) << entry.first << "\n" << env.logText();
            EXPECT_EQ(it->second, entry.second) << entry.first;
            recoveredBehind += span.first > block + 16 && env.logContains("bad data") ? 1 : 0;
        }
        if (env.logContains("bad data")) {
            ++damaged;
            EXPECT_EQ(env.countLogLines("WARNING: some saved progress could not be read"), 1);
            EXPECT_EQ(readFile("pers2.dat.bad"), bytes);
        }
    }
    EXPECT_GT(damaged, 0);
    EXPECT_GT(recoveredBehind, 0);
}

// One damaged byte garbles a block: the record whose value ran through it was kept with garbage
// in it. Saves now leave the digests of their records beside them, and a damaged file keeps
// only the records proven whole: whatever byte is damaged, no value read back differs from the
// one saved, the records away from the damage stay, and the player is told once.
TEST_F(LinuxPersistenceLayerTest, RegressionDamagedSavesKeepOnlyTheRecordsProvenWhole) {
    useMemoryFolder();
    Values values;
    for (int i = 0; i < 6; ++i) {
        values["profile_" + std::to_string(10 + i)] =
            std::to_string(i) + ",1,a2,bb" + std::string(static_cast<size_t>(9 + i * 5), '7');
    }
    {
        auto store = open();
        for (const auto& entry : values) {
            store->setString(entry.first, entry.second, false);
        }
        ASSERT_TRUE(store->save());
        // A second save: the digests name the file there and the new one.
        store->setString("profile_10", "changed", true);
        values["profile_10"] = "changed";
    }
    const std::string cipher = readFile();
    const std::string checks = readFile("pers2.sum");
    ASSERT_FALSE(checks.empty());
    int damaged = 0, kept = 0;
    for (size_t i = 0; i < cipher.size(); i += 3) {
        SCOPED_TRACE("byte " + std::to_string(i));
        std::system(("rm -f '" + dir() + "'/*").c_str());
        std::string bytes = cipher;
        bytes[i] = static_cast<char>(bytes[i] ^ 0x24);
        writeFile(bytes);
        writeFile(checks, "pers2.sum");
        env.clearLog();
        auto store = open();
        if (!env.logContains("bad data")) {
            continue;
        }
        ++damaged;
        for (const auto& entry : contents(*store)) {
            auto it = values.find(entry.first);
            ASSERT_TRUE(it != values.end()) << entry.first;
            EXPECT_EQ(entry.second, it->second) << entry.first << "\n" << env.logText();
            ++kept;
        }
        // A grammar that held cannot tell damage from a save put back by hand: the player is
        // asked. A broken one is damage for sure.
        const bool grammarHeld =
            env.countLogLines("bad data") == env.countLogLines("not as written");
        EXPECT_EQ(store->takeProblemToTell(true), grammarHeld
                                                      ? Tesk::PersistenceLayer::PROBLEM_UNPROVEN
                                                      : Tesk::PersistenceLayer::PROBLEM_DAMAGED);
        EXPECT_EQ(store->takeProblemToTell(true), Tesk::PersistenceLayer::PROBLEM_NONE);
    }
    EXPECT_GT(damaged, 0);
    // Most records of a damaged file are away from its one bad block.
    EXPECT_GT(kept, damaged * 3);
}

// A damaged byte whose block lay inside a value kept the grammar whole, and the digests beside
// the save were consulted only when the grammar broke: the value read back with garbage in it
// (a profile record then failed to parse and its slot was emptied), the file was overwritten at
// the next save and the player was never told. Every byte of a four-record save is damaged in
// turn: no value read back may differ from the one saved, and whenever one is missing the
// damaged file is kept as it was, a save leaves it so, and the player is told once.
TEST_F(LinuxPersistenceLayerTest, RegressionADamagedByteInsideAValueIsNeverReadBackSilently) {
    useMemoryFolder();
    Values values;
    for (int i = 0; i < 4; ++i) {
        values["profile_" + std::to_string(i)] =
            std::to_string(i) + ",12,Player" + std::to_string(i) + std::string(40, 'x');
    }
    {
        auto store = open();
        for (const auto& entry : values) {
            store->setString(entry.first, entry.second, false);
        }
        ASSERT_TRUE(store->save());
    }
    const std::string cipher = readFile();
    const std::string checks = readFile("pers2.sum");
    int grammarHeld = 0;
    for (size_t i = 0; i < cipher.size(); ++i) {
        SCOPED_TRACE("byte " + std::to_string(i));
        std::system(("rm -f '" + dir() + "'/*").c_str());
        std::string bytes = cipher;
        bytes[i] = static_cast<char>(bytes[i] ^ 0x01);
        writeFile(bytes);
        writeFile(checks, "pers2.sum");
        env.clearLog();
        auto store = open();
        const Values found = contents(*store);
        for (const auto& entry : found) {
            auto it = values.find(entry.first);
            ASSERT_TRUE(it != values.end()) << entry.first;
            EXPECT_EQ(entry.second, it->second) << entry.first << "\n" << env.logText();
        }
        const bool held = env.countLogLines("bad data") == env.countLogLines("not as written");
        grammarHeld += held;
        // Every value is in one of the first blocks or the next one: some record is touched.
        EXPECT_NE(found, values);
        EXPECT_EQ(store->takeProblemToTell(true), held ? Tesk::PersistenceLayer::PROBLEM_UNPROVEN
                                                       : Tesk::PersistenceLayer::PROBLEM_DAMAGED);
        EXPECT_EQ(store->takeProblemToTell(true), Tesk::PersistenceLayer::PROBLEM_NONE);
        EXPECT_EQ(readFile("pers2.dat.bad"), bytes);
        store->setString("later", "progress", true);
        EXPECT_EQ(readFile("pers2.dat.bad"), bytes);
    }
    // The bytes whose damage kept the grammar: the case this test is about.
    EXPECT_GT(grammarHeld, 0);
}

// The digests only prove what they name. Without the digest file (an older game's save) or
// with one that is not a list of digests, the records read stand as before; the digests an
// earlier save wrote keep loading its file unchanged. One that names no record of the file
// (another file's) proves nothing: no record is read until the player takes the file as found,
// which is kept aside meanwhile.
TEST_F(LinuxPersistenceLayerTest, DigestsProveOnlyWhatTheyName) {
    const std::string plain = "5,alpha3,one4,beta3,two,0.";
    const Values saved{{"alpha", "one"}, {"beta", "two"}};
    std::string ours;
    {
        auto store = open();
        store->setString("alpha", "one", false);
        store->setString("beta", "two", true);
        ours = readFile("pers2.sum");
    }
    std::string foreign;
    {
        std::system(("rm -f '" + dir() + "'/*").c_str());
        auto store = open();
        store->setString("gamma", "three", true);
        foreign = readFile("pers2.sum");
    }
    struct Case {
        const char* name;
        const char* checks; // null: no digest file
        bool offered;
    } cases[] = {
        {"no digests", nullptr, false},
        {"the save's own digests", ours.c_str(), false},
        {"not a list of digests", "zorvale-save-checks 1\nnonsense\n", false},
        {"another file's digests", foreign.c_str(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::system(("rm -f '" + dir() + "'/*").c_str());
        writeFile(encrypt(plain));
        if (c.checks != nullptr) {
            writeFile(c.checks, "pers2.sum");
        }
        env.clearLog();
        auto store = open();
        EXPECT_EQ(contents(*store), c.offered ? Values() : saved);
        EXPECT_EQ(store->takeProblemToTell(true), c.offered
                                                      ? Tesk::PersistenceLayer::PROBLEM_UNPROVEN
                                                      : Tesk::PersistenceLayer::PROBLEM_NONE);
        EXPECT_EQ(exists("pers2.dat.bad"), c.offered) << env.logText();
        EXPECT_EQ(store->useFileAsFound(), c.offered);
        EXPECT_EQ(contents(*store), saved);
    }
}

// A backup of the saves put back by hand was refused for good: its records did not match the
// digests beside it, so only the records both files shared were read, the rest were dropped and
// the file set aside; the copy set aside, moved back, was refused again, and so were a digest
// file cut at a line end and another save sharing records. Such a file (its grammar whole) is
// now offered to the player: nothing of it is read unproven until the player takes it, the file
// as found is kept aside meanwhile, and once taken it is saved with its own digests and loads
// back as it was, without another word. Declined, the copy set aside can be moved back and is
// offered again.
TEST_F(LinuxPersistenceLayerTest, RegressionASavePutBackByHandIsOfferedWhole) {
    const Values backup{{"mrpp", "0"}, {"profile_0", "first"}, {"profile_1", "kept"}};
    const Values later{{"mrpp", "0"}, {"profile_0", "second"}, {"profile_1", "kept"}};
    const Values proven{{"mrpp", "0"}, {"profile_1", "kept"}};
    auto saveValues = [&](const Values& values) {
        auto store = open();
        for (const auto& entry : values) {
            store->setString(entry.first, entry.second, false);
        }
        ASSERT_TRUE(store->save());
    };
    // The backup saved, two later saves over it, then the backup put back; returns the backup.
    auto putBackAfterTwoSaves = [&] {
        saveValues(backup);
        const std::string saved = readFile();
        saveValues(later);
        saveValues(later);
        writeFile(saved);
        return saved;
    };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        Values found;   // read before the player's choice
        Values offered; // the file as found
    } cases[] = {
        {"a backup put back after two later saves", [&] { putBackAfterTwoSaves(); }, proven,
         backup},
        {"the copy set aside moved back after the player declined",
         [&] {
             const std::string saved = putBackAfterTwoSaves();
             {
                 auto store = open();
                 ASSERT_EQ(store->takeProblemToTell(true),
                           Tesk::PersistenceLayer::PROBLEM_UNPROVEN);
                 store->setString("mrpp", "1", true);
             }
             ASSERT_EQ(readFile("pers2.dat.bad"), saved);
             ASSERT_EQ(::rename(path("pers2.dat.bad").c_str(), path().c_str()), 0);
         },
         {{"mrpp", "0"}, {"profile_1", "kept"}},
         backup},
        {"digests cut at a line end",
         [&] {
             saveValues(later);
             saveValues(later);
             const std::string checks = readFile("pers2.sum");
             writeFile(checks.substr(0, checks.size() - 17), "pers2.sum");
         },
         {},
         later},
        {"another save's digests sharing records",
         [&] {
             saveValues(later);
             const std::string saved = readFile();
             std::system(("rm -f '" + dir() + "'/*").c_str());
             saveValues(backup);
             saveValues(backup);
             writeFile(saved);
         },
         proven, later},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::system(("rm -f '" + dir() + "'/*").c_str());
        ASSERT_NO_FATAL_FAILURE(c.arrange());
        const std::string asFound = readFile();
        env.clearLog();
        {
            auto store = open();
            if (!c.found.empty()) {
                EXPECT_EQ(contents(*store), c.found) << env.logText();
            } else {
                // The cut list lost one digest: its record is not read.
                EXPECT_EQ(contents(*store).size() + 1, c.offered.size()) << env.logText();
            }
            EXPECT_EQ(readFile("pers2.dat.bad"), asFound);
            EXPECT_EQ(store->getSetAsidePath(), path("pers2.dat.bad"));
            // Offered only where the player can take it.
            EXPECT_EQ(store->takeProblemToTell(false), Tesk::PersistenceLayer::PROBLEM_NONE);
            EXPECT_EQ(store->takeProblemToTell(true), Tesk::PersistenceLayer::PROBLEM_UNPROVEN);
            EXPECT_EQ(store->takeProblemToTell(true), Tesk::PersistenceLayer::PROBLEM_NONE);
            store->setString("mrpp", "2", true);
            ASSERT_TRUE(store->useFileAsFound());
            EXPECT_FALSE(store->useFileAsFound());
            EXPECT_EQ(contents(*store), c.offered);
        }
        env.clearLog();
        auto again = open();
        EXPECT_EQ(contents(*again), c.offered);
        EXPECT_EQ(again->takeProblemToTell(true), Tesk::PersistenceLayer::PROBLEM_NONE);
        EXPECT_EQ(env.countLogLines("bad data"), 0) << env.logText();
        EXPECT_EQ(readFile("pers2.dat.bad"), asFound);
    }
}

// Files written by this process stop at `bytes` (a write past it fails with EFBIG, and the
// signal the kernel would send is ignored).
static void limitFileSize(rlim_t bytes) {
    std::signal(SIGXFSZ, bytes == RLIM_INFINITY ? SIG_DFL : SIG_IGN);
    struct rlimit limit;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    limit.rlim_cur = bytes == RLIM_INFINITY ? limit.rlim_max : bytes;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
}

TEST_F(LinuxPersistenceLayerTest, RegressionEveryFailedSaveIsLoggedWithItsReasonAndRetried) {
    ASSERT_TRUE(lendFolder());
    struct Case {
        const char* name;
        std::function<void()> block;
        std::function<void()> unblock;
        const char* reason;
    } cases[] = {
        {"a folder where the temporary goes", [&] { blockWithFolder("pers2.dat.tmp"); },
         [&] { ::rmdir(path("pers2.dat.tmp").c_str()); }, "every name for it is taken"},
        // A file size limit fails the writes as a full disk does, part way through (a link to
        // /dev/full in place of the temporary file is removed, never written through).
        {"files cut short", [&] { limitFileSize(8); }, [&] { limitFileSize(RLIM_INFINITY); },
         "File too large"},
        {"a read-only folder", [&] { ::chmod(dir().c_str(), 0555); },
         [&] { ::chmod(dir().c_str(), 0777); }, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::system(("rm -rf '" + dir() + "'/*").c_str());
        {
            AsOrdinaryUser user;
            ASSERT_TRUE(user.active());
            auto store = open();
            store->setString("a", "old", true);
        }
        const std::string before = readFile();
        env.clearLog();
        {
            AsOrdinaryUser user;
            auto store = open();
            c.block();
            store->setString("a", "new", true);
            c.block();
            store->setString("b", "more", false);
            EXPECT_FALSE(store->save());
            EXPECT_EQ(readFile(), before);
            EXPECT_EQ(env.countLogLines("Failed to write persistent data to"), 2);
            // Where the digests cannot be written, the save stops with them.
            EXPECT_EQ(
                env.countLogLines("ERROR: saving persistent data: the digests of the records"),
                c.reason == std::string("every name for it is taken") ? 0 : 2);
            EXPECT_EQ(env.countLogLines("ERROR: saving persistent data: "), 2);
            EXPECT_EQ(env.countLogLines(c.reason), 2) << env.logText();
            // The game is to tell the player once, however many saves fail.
            EXPECT_EQ(store->takeProblemToTell(true), Tesk::PersistenceLayer::PROBLEM_UNWRITABLE);
            c.block();
            EXPECT_FALSE(store->save());
            EXPECT_EQ(store->takeProblemToTell(true), Tesk::PersistenceLayer::PROBLEM_NONE);
            // The next save point writes, though its value is the one already in the store.
            c.unblock();
            store->setString("a", "new", true);
        }
        const Values expected = {{"a", "new"}, {"b", "more"}};
        EXPECT_EQ(contents(*open()), expected);
    }
}

// A named pipe in place of the save or its digests held the start before its first frame: the
// files were opened to wait for a writer. Each is now opened without waiting; the save that is no
// file is set aside unread, digests or a question mark that are none are passed over. Each store
// is made in a child with a time limit, so that a hold fails the test instead of the run.
TEST_F(LinuxPersistenceLayerTest, RegressionAPipeInPlaceOfASaveFileNeverHoldsTheStart) {
    struct Case {
        const char* name;
        Values found;
        const char* logged;
    } cases[] = {
        {"pers2.dat", {}, "is a named pipe, not a save; set aside as"},
        {"pers2.sum", {{"a", "1"}}, "pers2.sum\" is not a file that can be read; ignored"},
        {"pers2.offer", {{"a", "1"}}, "the question is dropped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::system(("rm -rf '" + dir() + "'/*").c_str());
        open()->setString("a", "1", true);
        ::unlink(path(c.name).c_str());
        ASSERT_EQ(::mkfifo(path(c.name).c_str(), 0600), 0);
        env.clearLog();
        EXPECT_TRUE(finishesInChild(60, [&] {
            auto store = open();
            EXPECT_EQ(contents(*store), c.found);
            EXPECT_TRUE(env.logContains(c.logged)) << env.logText();
            EXPECT_TRUE(store->save());
        }));
        // The pipe itself was moved aside, never read.
        struct stat info;
        EXPECT_EQ(::lstat(path("pers2.dat.bad").c_str(), &info) == 0 && S_ISFIFO(info.st_mode),
                  c.name == std::string("pers2.dat"));
    }
}

// A save folder that is a file was told as damaged saves; nothing of the player's is there:
// what fails is every save, and that is what the player is told.
TEST_F(LinuxPersistenceLayerTest, RegressionASaveFolderThatIsAFileIsToldAsSavesThatFail) {
    writeFile("not a folder", "folder");
    LinuxPersistenceLayer store(path("folder"), key());
    EXPECT_EQ(store.takeProblemToTell(true), Tesk::PersistenceLayer::PROBLEM_UNWRITABLE);
    EXPECT_EQ(store.takeProblemToTell(true), Tesk::PersistenceLayer::PROBLEM_NONE);
    EXPECT_FALSE(env.logContains("damaged")) << env.logText();
    EXPECT_TRUE(env.logContains("is not a folder; progress cannot be saved")) << env.logText();
}

// When the digests could not be written (a full disk) they were deleted and the save went on:
// until the next good save, damage to the file loaded without a word. Now the save stops with
// the digests, so the file and the digests on disk still prove each other; and a save that
// failed as the run ended is told at the next start.
TEST_F(LinuxPersistenceLayerTest, RegressionDigestsThatCannotBeWrittenStillProveTheFile) {
    ASSERT_TRUE(lendFolder());
    const std::string value(100, 'v');
    {
        AsOrdinaryUser user;
        ASSERT_TRUE(user.active());
        auto store = open();
        store->setString("a", value, true);
        // Only the digests' temporary file is in the way.
        blockWithFolder("pers2.sum.tmp");
        store->setString("a", std::string(100, 'w'), true);
        EXPECT_EQ(store->takeProblemToTell(true), Tesk::PersistenceLayer::PROBLEM_UNWRITABLE);
        ASSERT_EQ(::rmdir(path("pers2.sum.tmp").c_str()), 0);
        // A full disk at the last save of the run.
        limitFileSize(8);
        store->setString("a", std::string(100, 'x'), true);
        limitFileSize(RLIM_INFINITY);
    }
    // One byte of the file on disk damaged inside the value: the digests there find it.
    std::string bytes = readFile();
    bytes[40] = static_cast<char>(bytes[40] ^ 1);
    writeFile(bytes);
    env.clearLog();
    auto store = open();
    EXPECT_NE(store->getString("a"), std::string(100, 'w'));
    EXPECT_TRUE(store->getString("a").empty() || store->getString("a") == value);
    // The run before ended with a save that failed: told first, then the damage.
    EXPECT_EQ(store->takeProblemToTell(true), Tesk::PersistenceLayer::PROBLEM_LAST_UNSAVED);
    EXPECT_NE(store->takeProblemToTell(true), Tesk::PersistenceLayer::PROBLEM_NONE);
    // Once a save is written (and the damage answered), nothing is left to tell.
    store->declineFileAsFound();
    store->setString("b", "1", true);
    EXPECT_EQ(open()->takeProblemToTell(true), Tesk::PersistenceLayer::PROBLEM_NONE);
}

// A save put back by hand whose question was never answered stopped being the save: the run
// saved only the proven records, and the next start asked nothing. The question is now asked at
// every start until it is answered, whatever was saved meanwhile; then never again.
TEST_F(LinuxPersistenceLayerTest, RegressionTheQuestionOfASavePutBackStaysUntilAnswered) {
    const Values backup{{"mrpp", "0"}, {"profile_0", "first"}};
    auto saveValues = [&](const Values& values) {
        auto store = open();
        for (const auto& entry : values) {
            store->setString(entry.first, entry.second, false);
        }
        ASSERT_TRUE(store->save());
    };
    saveValues(backup);
    const std::string saved = readFile();
    saveValues({{"mrpp", "0"}, {"profile_0", "second"}});
    saveValues({{"mrpp", "0"}, {"profile_0", "third"}});
    writeFile(saved);
    for (const bool answer : {false, false, true}) {
        auto store = open();
        // Asked where the player can answer only, and once a run.
        EXPECT_EQ(store->takeProblemToTell(false), Tesk::PersistenceLayer::PROBLEM_NONE);
        ASSERT_EQ(store->takeProblemToTell(true), Tesk::PersistenceLayer::PROBLEM_UNPROVEN);
        EXPECT_EQ(store->getSetAsidePath(), path("pers2.dat.bad"));
        EXPECT_EQ(store->getOfferedString("profile_0"), "first");
        store->setString("mrpp", answer ? "2" : "1", true);
        if (answer) {
            EXPECT_TRUE(store->declineFileAsFound());
            EXPECT_EQ(store->getOfferedString("profile_0"), "");
        }
    }
    auto store = open();
    EXPECT_EQ(store->takeProblemToTell(true), Tesk::PersistenceLayer::PROBLEM_NONE);
    EXPECT_EQ(contents(*store), (Values{{"mrpp", "2"}}));
    EXPECT_EQ(readFile("pers2.dat.bad"), saved);
}

// A save kept elsewhere (a backup or a sync folder) and linked in as "pers2.dat" was refused as a
// link, called damaged and set aside: the game started empty. A link that leads to a file is now
// read through; the first save puts the game's own file in the link's place, says so in the log,
// and never writes through the link.
TEST_F(LinuxPersistenceLayerTest, RegressionASaveLinkedInFromElsewhereIsReadThroughTheLink) {
    TempDir elsewhere("pers-sync");
    ASSERT_TRUE(elsewhere.made());
    const Values saved{{"mrpp", "0"}, {"profile_0", "Ada"}};
    {
        auto store = open();
        for (const auto& entry : saved) {
            store->setString(entry.first, entry.second, false);
        }
        ASSERT_TRUE(store->save());
    }
    const std::string bytes = readFile();
    ASSERT_EQ(::rename(path().c_str(), elsewhere.file("pers2.dat").c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.file("pers2.dat").c_str(), path().c_str()), 0);
    env.clearLog();
    {
        auto store = open();
        EXPECT_EQ(contents(*store), saved);
        EXPECT_EQ(store->takeProblemToTell(true), Tesk::PersistenceLayer::PROBLEM_NONE);
        EXPECT_TRUE(env.logContains("\"" + path() + "\" is a link to \"" +
                                    elsewhere.file("pers2.dat") + "\"; read through it"))
            << env.logText();
        EXPECT_FALSE(env.logContains("damaged")) << env.logText();
        EXPECT_FALSE(exists("pers2.dat.bad"));
        store->setString("profile_0", "Ada, later", true);
    }
    EXPECT_TRUE(env.logContains("the link \"" + path() + "\" is replaced by the game's own file"))
        << env.logText();
    EXPECT_EQ(readBytes(elsewhere.file("pers2.dat")), bytes);
    struct stat info;
    ASSERT_EQ(::lstat(path().c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(open()->getString("profile_0"), "Ada, later");
}

// Whatever stood in the save file's place without being a file to read (a folder, a pipe, a
// socket, a link that leads to none) was told to the player as a damaged save. It is still set
// aside unread, but told as what it is. Each start runs in a child with a time limit: nothing
// there may hold it.
TEST_F(LinuxPersistenceLayerTest, RegressionWhatIsNoSaveIsToldAsWhatItIs) {
    using Layer = Tesk::PersistenceLayer;
    auto makeSocket = [&](const std::string& name) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path(name).c_str());
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    };
    struct Case {
        const char* name;
        std::function<void()> make;
        Layer::Found found;
        const char* logged;
    } cases[] = {
        {"a folder",
         [&] {
             ::mkdir(path().c_str(), 0700);
             writeFile("theirs", "pers2.dat/inside");
         },
         Layer::FOUND_FOLDER, "is a folder, not a save"},
        {"a named pipe", [&] { ::mkfifo(path().c_str(), 0600); }, Layer::FOUND_PIPE,
         "is a named pipe, not a save"},
        {"a socket", [&] { makeSocket("pers2.dat"); }, Layer::FOUND_SOCKET,
         "is a socket, not a save"},
        {"a link that leads nowhere", [&] { ::symlink("gone", path().c_str()); }, Layer::FOUND_LINK,
         "is a link to \"gone\", which leads nowhere, not a save"},
        {"a link to itself", [&] { ::symlink("pers2.dat", path().c_str()); }, Layer::FOUND_LINK,
         "is a link to \"pers2.dat\", which cannot be read through: Too many levels of "
         "symbolic links, not a save"},
        {"a link to a pipe",
         [&] {
             ::mkfifo(path("pipe").c_str(), 0600);
             ::symlink("pipe", path().c_str());
         },
         Layer::FOUND_LINK, "is a link to \"pipe\", which leads to a named pipe, not a save"},
        {"a link to a device", [&] { ::symlink("/dev/zero", path().c_str()); }, Layer::FOUND_LINK,
         "is a link to \"/dev/zero\", which leads to a device, not a save"},
        {"a link to a socket",
         [&] {
             makeSocket("socket");
             ::symlink("socket", path().c_str());
         },
         Layer::FOUND_LINK, "is a link to \"socket\", which leads to a socket, not a save"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::system(("rm -rf '" + dir() + "'/*").c_str());
        c.make();
        struct stat before;
        ASSERT_EQ(::lstat(path().c_str(), &before), 0);
        env.clearLog();
        EXPECT_TRUE(finishesInChild(60, [&] {
            auto store = open();
            EXPECT_EQ(store->getKeyCount(), 0);
            EXPECT_EQ(store->takeProblemToTell(true), Layer::PROBLEM_NOT_A_FILE);
            EXPECT_EQ(store->getFoundInstead(), c.found);
            EXPECT_EQ(store->getSetAsidePath(), path("pers2.dat.bad"));
            EXPECT_TRUE(env.logContains("\"" + path() + "\" " + c.logged + "; set aside as \"" +
                                        path("pers2.dat.bad") + "\""))
                << env.logText();
            EXPECT_FALSE(env.logContains("damaged")) << env.logText();
            EXPECT_TRUE(store->save());
        }));
        // The same thing, moved: never opened to read, never removed.
        struct stat kept;
        ASSERT_EQ(::lstat(path("pers2.dat.bad").c_str(), &kept), 0);
        EXPECT_EQ(kept.st_ino, before.st_ino);
        struct stat info;
        ASSERT_EQ(::lstat(path().c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
    }
}

// A folder at the digests' file or at either temporary file stopped every save for good, and the
// player heard that the disk might be full. Whatever is not a file at a name the saves write is
// now set aside as a save that is none would be, and saving goes on; the log names what was in
// the way. Nothing of it is removed.
TEST_F(LinuxPersistenceLayerTest, RegressionWhatStandsInTheWayOfTheSavesIsSetAside) {
    for (const std::string name : {"pers2.sum", "pers2.sum.tmp", "pers2.dat.tmp"}) {
        for (const bool folder : {true, false}) {
            SCOPED_TRACE(name + (folder ? ": a folder" : ": a named pipe"));
            std::system(("rm -rf '" + dir() + "'/*").c_str());
            auto store = open();
            store->setString("a", "1", true);
            ::unlink(path(name).c_str());
            if (folder) {
                ASSERT_EQ(::mkdir(path(name).c_str(), 0700), 0);
                writeFile("theirs", name + "/inside");
            } else {
                ASSERT_EQ(::mkfifo(path(name).c_str(), 0600), 0);
            }
            struct stat before;
            ASSERT_EQ(::lstat(path(name).c_str(), &before), 0);
            env.clearLog();
            store->setString("a", "2", true);
            EXPECT_EQ(store->takeProblemToTell(true), Tesk::PersistenceLayer::PROBLEM_NONE);
            EXPECT_TRUE(env.logContains(
                std::string(folder ? "a folder" : "a named pipe") + " stood at \"" + path(name) +
                "\", in the way of the saves; set aside as \"" + path(name + ".bad") + "\""))
                << env.logText();
            struct stat kept;
            ASSERT_EQ(::lstat(path(name + ".bad").c_str(), &kept), 0);
            EXPECT_EQ(kept.st_ino, before.st_ino);
            if (folder) {
                EXPECT_EQ(readFile(name + ".bad/inside"), "theirs");
            }
            store.reset();
            auto again = open();
            EXPECT_EQ(again->getString("a"), "2");
            EXPECT_EQ(again->takeProblemToTell(true), Tesk::PersistenceLayer::PROBLEM_NONE);
        }
    }
}

// Anything named "pers2.unsaved" counted as the mark of a failed save: a pipe there told of one
// falsely once, a folder at every start (no save could remove it). Only the store's own plain file
// counts; when a save does fail, what stands there is set aside to make room for the mark.
TEST_F(LinuxPersistenceLayerTest, RegressionOnlyTheStoresOwnMarkTellsOfAFailedSave) {
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "a folder" : "a named pipe");
        std::system(("rm -rf '" + dir() + "'/*").c_str());
        open()->setString("a", "1", true);
        ASSERT_EQ(folder ? ::mkdir(path("pers2.unsaved").c_str(), 0700)
                         : ::mkfifo(path("pers2.unsaved").c_str(), 0600),
                  0);
        env.clearLog();
        for (const char* value : {"2", "3"}) {
            auto store = open();
            EXPECT_EQ(store->takeProblemToTell(true), Tesk::PersistenceLayer::PROBLEM_NONE)
                << env.logText();
            store->setString("a", value, true);
        }
        EXPECT_EQ(env.countLogLines(std::string("\"") + path("pers2.unsaved") + "\" is " +
                                    (folder ? "a folder" : "a named pipe") +
                                    ", not the mark of a failed save; ignored"),
                  2)
            << env.logText();
        // A save that does fail leaves the store's own mark; what stood there is kept aside.
        {
            auto store = open();
            limitFileSize(8);
            store->setString("a", std::string(100, 'x'), true);
            limitFileSize(RLIM_INFINITY);
        }
        EXPECT_TRUE(env.logContains("stood at \"" + path("pers2.unsaved") +
                                    "\", in the way of the saves; set aside as"))
            << env.logText();
        EXPECT_EQ(open()->takeProblemToTell(true), Tesk::PersistenceLayer::PROBLEM_LAST_UNSAVED);
    }
}

// A save folder that could not be written was told only when a save failed, and a save that
// failed as the run ended could not leave its mark in that same folder: the next start said
// nothing. The start now tries the folder and tells at once when it still cannot be written. A
// folder that can be written again at the next start kept no trace of the failure: nothing can
// be told then.
TEST_F(LinuxPersistenceLayerTest, RegressionASaveFolderThatCannotBeWrittenIsToldAtTheStart) {
    ASSERT_TRUE(lendFolder());
    AsOrdinaryUser user;
    ASSERT_TRUE(user.active());
    {
        auto store = open();
        store->setString("a", "1", true);
        ASSERT_EQ(::chmod(dir().c_str(), 0555), 0);
        // The save at the end of the run fails, and its mark with it.
        store->setString("a", "2", true);
    }
    EXPECT_FALSE(exists("pers2.unsaved"));
    env.clearLog();
    {
        auto store = open();
        EXPECT_EQ(store->takeProblemToTell(true), Tesk::PersistenceLayer::PROBLEM_UNWRITABLE);
        EXPECT_TRUE(env.logContains("ERROR: persistent data: the save folder \"" + dir() +
                                    "\" cannot be written"))
            << env.logText();
        EXPECT_EQ(store->getString("a"), "1");
    }
    ASSERT_EQ(::chmod(dir().c_str(), 0755), 0);
    EXPECT_EQ(open()->takeProblemToTell(true), Tesk::PersistenceLayer::PROBLEM_NONE);
}

// A late "Use them" dropped what was saved meanwhile: a backup put back, its question left open,
// a new player saved, and at the next start the answer replaced every value with the file as
// found; the new player was in no file at all. The values as they stand are now kept whole, as
// the next copy of the series, before the file replaces them, and the copy is named before the
// player answers. A copy that cannot be written leaves everything as it was, the question open.
TEST_F(LinuxPersistenceLayerTest, RegressionALateAnswerKeepsWhatWasSavedMeanwhile) {
    const Values backup{{"mrpp", "0"}, {"profile_0", "first"}, {"profile_1", "kept"}};
    const Values meanwhile{{"mrpp", "2"}, {"profile_1", "kept"}, {"profile_2", "new player"}};
    auto saveValues = [&](const Values& values) {
        auto store = open();
        for (const auto& entry : values) {
            store->setString(entry.first, entry.second, false);
        }
        ASSERT_TRUE(store->save());
    };
    saveValues(backup);
    const std::string saved = readFile();
    saveValues({{"mrpp", "0"}, {"profile_0", "second"}, {"profile_1", "kept"}});
    saveValues({{"mrpp", "0"}, {"profile_0", "second"}, {"profile_1", "kept"}});
    writeFile(saved);
    {
        // Asked, left open; nothing saved yet that the file lacks, so nothing would be kept.
        auto store = open();
        ASSERT_EQ(store->takeProblemToTell(true), Tesk::PersistenceLayer::PROBLEM_UNPROVEN);
        EXPECT_EQ(store->getPathKeptOnUse(), "");
        store->setString("profile_2", "new player", false);
        store->setString("mrpp", "2", true);
    }
    {
        // The answer of the next start; the first time, the copy cannot be written.
        auto store = open();
        ASSERT_EQ(store->takeProblemToTell(true), Tesk::PersistenceLayer::PROBLEM_UNPROVEN);
        ASSERT_EQ(contents(*store), meanwhile);
        EXPECT_EQ(store->getPathKeptOnUse(), path("pers2.dat.bad.1"));
        const std::string before = readFile();
        ASSERT_NO_FATAL_FAILURE(limitFileSize(8));
        EXPECT_FALSE(store->useFileAsFound());
        ASSERT_NO_FATAL_FAILURE(limitFileSize(RLIM_INFINITY));
        EXPECT_EQ(env.countLogLines("ERROR: persistent data: the saves as they stand could not be "
                                    "kept as"),
                  1)
            << env.logText();
        EXPECT_EQ(store->takeProblemToTell(true), Tesk::PersistenceLayer::PROBLEM_UNWRITABLE);
        EXPECT_EQ(contents(*store), meanwhile);
        EXPECT_EQ(readFile(), before);
        EXPECT_FALSE(exists("pers2.dat.bad.1"));
    }
    {
        auto store = open();
        ASSERT_EQ(store->takeProblemToTell(true), Tesk::PersistenceLayer::PROBLEM_UNPROVEN);
        EXPECT_EQ(store->getPathKeptOnUse(), path("pers2.dat.bad.1"));
        ASSERT_TRUE(store->useFileAsFound());
        EXPECT_EQ(contents(*store), backup);
        EXPECT_EQ(store->getPathKeptOnUse(), "");
    }
    EXPECT_EQ(contents(*open()), backup);
    EXPECT_EQ(readFile("pers2.dat.bad"), saved);
    // The copy is a save like any other: put back, it reads whole, the new player in it.
    const std::string kept = readFile("pers2.dat.bad.1");
    std::system(("rm -f '" + dir() + "'/*").c_str());
    writeFile(kept);
    env.clearLog();
    auto putBack = open();
    EXPECT_EQ(contents(*putBack), meanwhile);
    EXPECT_EQ(env.countLogLines("bad data"), 0) << env.logText();
}
