#pragma once
// An in-memory Tesk::Storage for logic tests: files are byte strings by path, handles count up
// from 0 (so code that takes 0 for "no file" is caught), and every call is counted. It follows
// the real storage's flag rules for reading and writing (write truncates; create only with
// write) but writes no log lines.
//
//   FakeStorage storage;
//   storage.addFile("res/x.txt", "hello");
//   env.setStorage(&storage);
#include "engine/core/Storage.h"

#include <map>
#include <string>

class FakeStorage : public Tesk::Storage {
public:
    void addFile(const std::string& path, const std::string& bytes) { mFiles[path] = bytes; }
    bool hasFile(const std::string& path) const { return mFiles.count(path) != 0; }
    const std::string& fileBytes(const std::string& path) const { return mFiles.at(path); }
    // Makes every FileRead fail (as a disk error would).
    void setFailReads(bool fail) { mFailReads = fail; }
    // Makes FileGetSize report this size for every file (as a damaged file system might); -1
    // turns it off.
    void setReportedSize(int32_t size) { mReportedSize = size; }

    int openCount() const { return mOpens; }
    int readCount() const { return mReads; }
    int openHandles() const { return static_cast<int>(mOpen.size()); }

    int32_t FileOpen(const char* path, int32_t flags, int32_t* handle) override;
    int32_t FileRead(int32_t handle, void* buffer, int32_t length) override;
    int32_t FileWrite(int32_t handle, const void* data, int32_t length) override;
    int32_t FileClose(int32_t handle) override;
    int32_t FileGetSize(int32_t handle) override;

private:
    struct OpenFile {
        std::string path;
        size_t position = 0;
    };
    std::map<std::string, std::string> mFiles;
    std::map<int32_t, OpenFile> mOpen;
    int32_t mNextHandle = 0;
    bool mFailReads = false;
    int32_t mReportedSize = -1;
    int mOpens = 0, mReads = 0;
};
