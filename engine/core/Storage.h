#pragma once
// The engine's file layer: files are opened by path with a small set of flag bits, addressed by
// an integer handle afterwards, and every operation answers with a result code (never throws).
//
// Rules of use:
// - Flags: one access bit (STORAGE_READ, STORAGE_WRITE, or both) and one disposition
//   (STORAGE_EXISTING, or STORAGE_CREATE with write). Every open with the write bit truncates:
//   there is no append and no update in place. Reading an existing file is READ | EXISTING (0x11).
// - A handle is valid from a successful FileOpen until FileClose; the handle variable is written
//   only on success. The storage keeps no state, so any thread may use it.
// - Failures are STORAGE_ERROR (FileGetSize: -1), mostly with one log line naming the operation.
#include <cstdint>

namespace Tesk {

class Storage {
public:
    enum Result : int32_t { STORAGE_OK = 0, STORAGE_ERROR = 1 };
    enum Flags : int32_t {
        STORAGE_READ = 0x01,
        STORAGE_WRITE = 0x02,
        STORAGE_ACCESS_MASK = 0x0f,
        STORAGE_EXISTING = 0x10,
        STORAGE_CREATE = 0x20,
        STORAGE_DISPOSITION_MASK = 0xf0,
        // With READ | EXISTING: the file is optional, so its absence is an answer and not a
        // failure; the open still fails, but without a log line. Other failures still log.
        STORAGE_OPTIONAL = 0x100,
    };
    // Never a handle of an open file.
    static constexpr int32_t NO_HANDLE = -1;

    virtual ~Storage() = default;
    virtual int32_t FileOpen(const char* path, int32_t flags, int32_t* handle) = 0;
    // Reads exactly `length` bytes at the current position; anything less is a failure.
    virtual int32_t FileRead(int32_t handle, void* buffer, int32_t length) = 0;
    // Writes exactly `length` bytes; anything less is a failure.
    virtual int32_t FileWrite(int32_t handle, const void* data, int32_t length) = 0;
    virtual int32_t FileClose(int32_t handle) = 0;
    // The size in bytes of the open file, or -1.
    virtual int32_t FileGetSize(int32_t handle) = 0;

    // Opens `path` for reading, stores its size when `size` is given, and closes it again.
    // STORAGE_OK only when a size was stored.
    int32_t getSizeOfFile(const char* path, int32_t* size);
};

} // namespace Tesk
