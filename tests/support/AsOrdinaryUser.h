#pragma once
// File access checked as an ordinary user for the object's life, so that permissions count even
// when the tests run as root (only the file-system identity changes: the process stays root for
// everything else). What the test touches must be lent to that user first.
//
//   ASSERT_EQ(::chown(folder, AsOrdinaryUser::NOBODY, AsOrdinaryUser::NOBODY), 0);
//   AsOrdinaryUser user;
//   ASSERT_TRUE(user.active());
#include <sys/fsuid.h>
#include <sys/types.h>
#include <unistd.h>

class AsOrdinaryUser {
public:
    static constexpr uid_t NOBODY = 65534;
    AsOrdinaryUser() : mWasRoot(::geteuid() == 0) {
        if (mWasRoot) {
            ::setfsuid(NOBODY);
            ::setfsgid(NOBODY);
        }
    }
    ~AsOrdinaryUser() {
        if (mWasRoot) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    AsOrdinaryUser(const AsOrdinaryUser&) = delete;
    AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;
    // The switch took effect (or was not needed).
    bool active() const { return !mWasRoot || ::setfsuid(static_cast<uid_t>(-1)) == NOBODY; }

private:
    bool mWasRoot;
};
