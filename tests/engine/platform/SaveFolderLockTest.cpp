#include "engine/platform/SaveFolderLock.h"

#include "support/AsOrdinaryUser.h"
#include "support/TempDir.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Tesk::SaveFolderLock;

int noLocks(int, int) {
    errno = ENOLCK;
    return -1;
}

class SaveFolderLockTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mFolder.made()); }
    const std::string& folder() const { return mFolder.path(); }
    std::string lockPath() const { return mFolder.file(SaveFolderLock::FILE_NAME); }

    TempDir mFolder{"lock"};
};

} // namespace

// One copy holds the folder; another finds it held until the first lets go. The lock file's
// content is never touched.
TEST_F(SaveFolderLockTest, OneHolderAtATime) {
    writeFile(lockPath(), "left by an older game");
    std::string reason;
    {
        SaveFolderLock first;
        ASSERT_EQ(first.acquire(folder(), reason), SaveFolderLock::TAKEN) << reason;
        SaveFolderLock second;
        EXPECT_EQ(second.acquire(folder(), reason), SaveFolderLock::HELD_ELSEWHERE);
    }
    SaveFolderLock third;
    EXPECT_EQ(third.acquire(folder(), reason), SaveFolderLock::TAKEN) << reason;
    EXPECT_EQ(readBytes(lockPath()), "left by an older game");
}

// Where the lock cannot be taken, the answer is UNAVAILABLE with the reason, never a lock
// that proves nothing: something else in the file's place, a file of another owner that the
// player may not open, a read-only folder, a file system without locks.
TEST_F(SaveFolderLockTest, WhatCannotBeLockedIsUnavailableWithItsReason) {
    struct Case {
        const char* name;
        void (*prepare)(const std::string& path);
        SaveFolderLock::LockCall lockCall;
        bool asOrdinaryUser;
        const char* reason;
    } cases[] = {
        {"a folder in the way", [](const std::string& path) { ::mkdir(path.c_str(), 0700); },
         nullptr, false, "cannot open"},
        {"a link in the way",
         [](const std::string& path) {
             if (::symlink("elsewhere", path.c_str()) != 0) {
                 ADD_FAILURE() << "symlink";
             }
         },
         nullptr, false, "cannot open"},
        {"a pipe in the way", [](const std::string& path) { ::mkfifo(path.c_str(), 0600); },
         nullptr, false, "is not a file"},
        {"a file of another owner, unreadable",
         [](const std::string& path) {
             writeFile(path, "");
             ::chmod(path.c_str(), 0);
         },
         nullptr, true, "Permission denied"},
        {"a read-only folder",
         [](const std::string& path) { ::chmod(path.substr(0, path.rfind('/')).c_str(), 0555); },
         nullptr, true, "Permission denied"},
        {"no locks on the file system", [](const std::string&) {}, noLocks, false,
         "No locks available"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir folder("lock");
        ASSERT_TRUE(folder.made());
        const std::string path = folder.file(SaveFolderLock::FILE_NAME);
        c.prepare(path);
        if (c.asOrdinaryUser && ::geteuid() == 0) {
            ASSERT_EQ(
                ::chown(folder.path().c_str(), AsOrdinaryUser::NOBODY, AsOrdinaryUser::NOBODY), 0);
        }
        std::string reason;
        SaveFolderLock::Result result;
        {
            std::unique_ptr<AsOrdinaryUser> user;
            if (c.asOrdinaryUser) {
                user = std::make_unique<AsOrdinaryUser>();
                ASSERT_TRUE(user->active());
            }
            SaveFolderLock lock(c.lockCall);
            result = lock.acquire(folder.path(), reason);
        }
        EXPECT_EQ(result, SaveFolderLock::UNAVAILABLE);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_NE(reason.find(path), std::string::npos) << reason;
    }
}

// The lock needs no more than reading: a file of another owner that the player may read (the
// one a copy run by another user left) still serves.
TEST_F(SaveFolderLockTest, AReadableFileOfAnotherOwnerServes) {
    writeFile(lockPath(), "");
    ASSERT_EQ(::chmod(lockPath().c_str(), 0644), 0);
    ASSERT_TRUE(::geteuid() != 0 ||
                ::chown(folder().c_str(), AsOrdinaryUser::NOBODY, AsOrdinaryUser::NOBODY) == 0);
    AsOrdinaryUser user;
    ASSERT_TRUE(user.active());
    SaveFolderLock lock;
    std::string reason;
    EXPECT_EQ(lock.acquire(folder(), reason), SaveFolderLock::TAKEN) << reason;
}
