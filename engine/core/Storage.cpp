/*
 * Measures a file by its path, using the virtual calls that a concrete storage implements.
 */
#include "engine/core/Storage.h"

namespace Tesk {

int32_t Storage::getSizeOfFile(const char* path, int32_t* size) {
    int32_t handle = NO_HANDLE;
    if (FileOpen(path, STORAGE_READ | STORAGE_EXISTING, &handle) != STORAGE_OK) {
        return STORAGE_ERROR;
    }
    int32_t result = STORAGE_ERROR;
    if (size != nullptr) {
        *size = FileGetSize(handle);
        result = STORAGE_OK;
    }
    // Runs with or without size, releasing the handle.
    FileClose(handle);
    return result;
}

} // namespace Tesk
