/*
 * Loads a file in one pass of open, size check, read and close, and sets *bytes only when all of
 * it succeeded, so a failure leaves the caller's pointer as it was.
 */
#include "game/effects/BinaryFile.h"

#include "engine/core/Environment.h"
#include "engine/core/Storage.h"
#include "engine/lib/LogLine.h"

bool readBinaryFile(const std::string& path, const char* what, int32_t maxBytes,
                    std::shared_ptr<const std::vector<uint8_t>>* bytes, bool* opened) {
    Tesk::Environment* env = Tesk::Environment::instance();
    Tesk::Storage* storage = env->getStorage();
    if (opened != nullptr) {
        *opened = false;
    }
    int32_t handle = Tesk::Storage::NO_HANDLE;
    int32_t flags = Tesk::Storage::STORAGE_READ | Tesk::Storage::STORAGE_EXISTING;
    if (opened != nullptr) {
        flags |= Tesk::Storage::STORAGE_OPTIONAL;
    }
    if (storage == nullptr ||
        storage->FileOpen(path.c_str(), flags, &handle) != Tesk::Storage::STORAGE_OK) {
        return false;
    }
    if (opened != nullptr) {
        *opened = true;
    }
    const int32_t size = storage->FileGetSize(handle);
    // Tested before the allocation, because a negative size cast to size_t would become huge and
    // maxBytes caps the memory a file can claim.
    if (size <= 0 || size > maxBytes) {
        storage->FileClose(handle);
        TeskLib::logLine("ERROR: %s: %s has an unusable size (%d bytes)\n", what, path.c_str(),
                         int(size));
        return false;
    }
    auto buffer = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(size));
    const int32_t read = storage->FileRead(handle, buffer->data(), size);
    // Closed before the result is examined, so the handle is released whether or not the read
    // succeeded.
    storage->FileClose(handle);
    if (read != Tesk::Storage::STORAGE_OK) {
        TeskLib::logLine("ERROR: %s: cannot read %s\n", what, path.c_str());
        return false;
    }
    *bytes = std::move(buffer);
    return true;
}
