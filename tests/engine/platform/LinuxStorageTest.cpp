/*
 * Runs the storage class on real files in a temporary directory and checks result codes, file
 * contents and log text together. The fixture hands the storage to a fake environment, whose
 * captured log the tests then search. Opening is covered by a table of flag values, one file per
 * row; the other tests open a handle, use it and close it. The XML test does its work in a forked
 * child and learns the outcome from the exit status.
 */
#include "engine/platform/LinuxStorage.h"
#include "engine/core/XmlFileHooks.h"
#include "support/FakeEnvironment.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tinyxml.h>
#include <unistd.h>

namespace {

using Tesk::Storage;

class LinuxStorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes the test framework skip the test body, so no test runs
        // without its directory.
        ASSERT_TRUE(mDir.made());
        env.setStorage(&storage);
    }

    std::string file(const std::string& name) const { return mDir.file(name); }
    static bool exists(const std::string& path) {
        struct stat info;
        return ::stat(path.c_str(), &info) == 0;
    }
    // The count also takes in the two dot entries and the descriptor that opendir itself holds, so
    // it is too high by a fixed amount. Only the difference between two calls means something.
    static int openDescriptors() {
        int count = 0;
        if (DIR* dir = opendir("/proc/self/fd")) {
            while (readdir(dir) != nullptr) {
                ++count;
            }
            closedir(dir);
        }
        return count;
    }

    FakeEnvironment env;
    Tesk::LinuxStorage storage;
    TempDir mDir{"storage"};
};

// One row of the flag table. When existsBefore is set the file starts out holding "data", so a
// contentAfter of "" means that the open truncated it.
struct FlagCase {
    int32_t flags;
    bool existsBefore;
    int32_t result;
    bool logged;
    bool existsAfter;
    const char* contentAfter; // for files that exist afterwards
};

} // namespace

TEST_F(LinuxStorageTest, OpenFollowsTheFlagTable) {
    // As the rows show, 0x01 reads, 0x02 writes, 0x10 opens an existing file, 0x20 creates and
    // 0x100 marks the file optional. For example 0x112 is optional, existing and write, and it
    // still logs when the file is missing. Flag combinations that are refused outright fail
    // without a log line.
    const FlagCase cases[] = {
        {0x11, false, 1, true, false, nullptr},   // read an existing file that is missing
        {0x11, true, 0, false, true, "data"},     // read existing
        {0x111, false, 1, false, false, nullptr}, // an optional file that is absent: no log line
        {0x111, true, 0, false, true, "data"},    // an optional file that is there
        {0x112, false, 1, true, false, nullptr},  // optional only ever quiets a read
        {0x21, false, 1, false, false, nullptr},  // create without write
        {0x31, false, 1, false, false, nullptr},  // two dispositions
        {0x01, true, 1, false, true, "data"},     // no disposition
        {0x10, true, 1, false, true, "data"},     // no access bit
        {0x22, false, 0, false, true, ""},        // create
        {0x12, false, 1, true, false, nullptr},   // write an existing file that is missing
        {0x12, true, 0, false, true, ""},         // write truncates
        {0x13, true, 0, false, true, ""},         // read and write truncates too
        {0x23, true, 0, false, true, ""},         // create over an existing file truncates
        {0x14, true, 0, false, true, "data"},     // 0x04 alone reads
        {0x18, true, 0, false, true, "data"},     // 0x08 alone reads
        {0x15, true, 0, false, true, "data"},     // read with 0x04
        {0x24, false, 1, false, false, nullptr},  // 0x04 cannot create
    };
    int n = 0;
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
        // A new name for each row, f0, f1 and so on, keeps a file left by one row from changing
        // the next.
        const std::string path = file("f" + std::to_string(n++));
        if (c.existsBefore) {
            writeFile(path, "data");
        }
        env.clearLog();
        // A negative marker that no successful open may leave in place.
        int32_t handle = -7;
        EXPECT_EQ(storage.FileOpen(path.c_str(), c.flags, &handle), c.result);
        if (c.result == Storage::STORAGE_OK) {
            EXPECT_GE(handle, 0);
            EXPECT_EQ(storage.FileClose(handle), Storage::STORAGE_OK);
        } else {
            EXPECT_EQ(handle, -7) << "written only on success";
        }
        // The log prints the flags in decimal, so 0x11 is searched for as 17. The match stops at
        // the comma after them.
        EXPECT_EQ(env.logContains("FileOpen(\"" + path + "\", " + std::to_string(c.flags) + ", "),
                  c.logged)
            << env.logText();
        EXPECT_EQ(exists(path), c.existsAfter);
        if (c.existsAfter) {
            EXPECT_EQ(readBytes(path), c.contentAfter);
        }
    }
}

TEST_F(LinuxStorageTest, CreatedFileTakesTheUmask) {
    // The mask is fixed so that the result does not depend on the caller's: 0666 without the 022
    // bits gives 0644.
    const mode_t old = ::umask(022);
    int32_t handle = -1;
    ASSERT_EQ(storage.FileOpen(file("new").c_str(), 0x22, &handle), Storage::STORAGE_OK);
    storage.FileClose(handle);
    ::umask(old);
    struct stat info;
    ASSERT_EQ(::stat(file("new").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(LinuxStorageTest, MissingHandlePointerFailsSilently) {
    writeFile(file("a"), "x");
    // The file exists and the flags are valid, so only the null pointer can cause the error.
    EXPECT_EQ(storage.FileOpen(file("a").c_str(), 0x11, nullptr), Storage::STORAGE_ERROR);
    EXPECT_EQ(env.logText(), "");
}

TEST_F(LinuxStorageTest, WriteThenReadBackAndSize) {
    int32_t handle = -1;
    ASSERT_EQ(storage.FileOpen(file("w").c_str(), 0x22, &handle), Storage::STORAGE_OK);
    EXPECT_EQ(storage.FileWrite(handle, "hello", 5), Storage::STORAGE_OK);
    // Asked while the handle is still open, so the written bytes must count before the close.
    EXPECT_EQ(storage.FileGetSize(handle), 5);
    EXPECT_EQ(storage.FileClose(handle), Storage::STORAGE_OK);
    ASSERT_EQ(storage.FileOpen(file("w").c_str(), 0x11, &handle), Storage::STORAGE_OK);
    char buffer[6] = {};
    EXPECT_EQ(storage.FileRead(handle, buffer, 5), Storage::STORAGE_OK);
    EXPECT_STREQ(buffer, "hello");
    storage.FileClose(handle);
}

TEST_F(LinuxStorageTest, ShortReadFailsAndKeepsWhatWasRead) {
    writeFile(file("r"), "abc");
    int32_t handle = -1;
    ASSERT_EQ(storage.FileOpen(file("r").c_str(), 0x11, &handle), Storage::STORAGE_OK);
    // Zeroed beforehand: the file fills three of the eight bytes, and the zero after them ends the
    // string compared below.
    char buffer[8] = {};
    EXPECT_EQ(storage.FileRead(handle, buffer, 8), Storage::STORAGE_ERROR);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_TRUE(env.logContains("FileRead(" + std::to_string(handle) + ", ")) << env.logText();
    EXPECT_TRUE(env.logContains(", 8) failed!\n"));
    storage.FileClose(handle);
}

TEST_F(LinuxStorageTest, FailuresOnBadHandlesAreLogged) {
    writeFile(file("r"), "abc");
    int32_t handle = -1;
    ASSERT_EQ(storage.FileOpen(file("r").c_str(), 0x11, &handle), Storage::STORAGE_OK);
    // The handle is valid but was opened with 0x11, for reading only, so the write must fail.
    EXPECT_EQ(storage.FileWrite(handle, "x", 1), Storage::STORAGE_ERROR);
    EXPECT_TRUE(env.logContains("FileWrite(" + std::to_string(handle) + ", "));
    storage.FileClose(handle);
    // The whole log is compared below, so the line from the failed write has to go first.
    env.clearLog();
    EXPECT_EQ(storage.FileClose(9999), Storage::STORAGE_ERROR);
    EXPECT_EQ(storage.FileGetSize(9999), -1);
    EXPECT_EQ(env.logLines(), (std::vector<std::string>{"FileClose(9999)failed!\n",
                                                        "FileGetSize(9999) failed!\n"}));
}

TEST_F(LinuxStorageTest, SizeOfFileOpensAndClosesEvenWithoutASizeVariable) {
    writeFile(file("s"), "12345");
    // Taken before all three calls, so a descriptor left open on the success path or on either
    // failure path shows up as a higher count.
    const int before = openDescriptors();
    int32_t size = -1;
    EXPECT_EQ(storage.getSizeOfFile(file("s").c_str(), &size), Storage::STORAGE_OK);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(storage.getSizeOfFile(file("s").c_str(), nullptr), Storage::STORAGE_ERROR);
    EXPECT_EQ(storage.getSizeOfFile(file("missing").c_str(), &size), Storage::STORAGE_ERROR);
    EXPECT_EQ(openDescriptors(), before);
}

TEST_F(LinuxStorageTest, XmlDocumentLoadsByPathWithStandardInputClosed) {
    writeFile(file("doc.xml"), "<root><a v=\"2\"/></root>");
    writeFile(file("empty.xml"), "");
    Tesk::Environment::installXmlFileHooks();
    // In a child, so that closing descriptor 0 does not disturb the test program: the
    // document's file then gets descriptor 0.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        ::close(0);
        TiXmlDocument document;
        // The system hands out the lowest free descriptor, here 0, so 0 has to count as a
        // successful open. Closing it again frees 0 for the loads that follow.
        bool ok = Tesk::xmlFileOpen(file("doc.xml").c_str(), "rb") == 0;
        Tesk::xmlFileClose(0);
        // The && chain stops at the first failure, so the root element is only touched after a
        // successful load.
        ok = ok && Tesk::loadXmlDocument(document, file("doc.xml").c_str()) &&
             std::string(document.RootElement()->FirstChildElement("a")->Attribute("v")) == "2";
        TiXmlDocument missing, empty;
        ok = ok && !Tesk::loadXmlDocument(missing, file("missing.xml").c_str()) &&
             missing.ErrorId() == TiXmlBase::TIXML_ERROR_OPENING_FILE;
        ok = ok && !Tesk::loadXmlDocument(empty, file("empty.xml").c_str()) &&
             empty.ErrorId() == TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY;
        // Ends the child at once, without running the test program's remaining tests or exit
        // handlers a second time.
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status, so this is checked before reading it.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
