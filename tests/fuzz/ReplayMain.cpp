// Replays fuzz inputs through a harness without libFuzzer: first the empty input (libFuzzer's
// own first input, which a harness must take), then every file named on the command line and
// every regular file in each folder named (in name order), each once through
// LLVMFuzzerTestOneInput in a heap block of exactly its size. A harness that finds a fault
// aborts, so the test fails; no input file at all is a failure too.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

bool isDirectory(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool collect(const std::string& path, std::vector<std::string>& files) {
    if (!isDirectory(path)) {
        files.push_back(path);
        return true;
    }
    DIR* folder = opendir(path.c_str());
    if (folder == nullptr) {
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name[0] != '.' && !isDirectory(path + "/" + name)) {
            names.push_back(path + "/" + name);
        }
    }
    closedir(folder);
    std::sort(names.begin(), names.end());
    files.insert(files.end(), names.begin(), names.end());
    return true;
}

bool readWhole(const std::string& path, std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    bytes.clear();
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize != nullptr) {
        LLVMFuzzerInitialize(&argc, &argv);
    }
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (!collect(argv[i], files)) {
            std::fprintf(stderr, "replay: cannot read %s\n", argv[i]);
            return 1;
        }
    }
    std::fprintf(stderr, "replay: the empty input\n");
    {
        std::unique_ptr<uint8_t[]> none(new uint8_t[1]);
        LLVMFuzzerTestOneInput(none.get(), 0);
    }
    std::vector<uint8_t> bytes;
    for (const std::string& path : files) {
        if (!readWhole(path, bytes)) {
            std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
            return 1;
        }
        // An exact-size copy, so that AddressSanitizer sees any read past the input.
        std::unique_ptr<uint8_t[]> input(new uint8_t[std::max<size_t>(bytes.size(), 1)]);
        if (!bytes.empty()) {
            std::memcpy(input.get(), bytes.data(), bytes.size());
        }
        std::fprintf(stderr, "replay: %s\n", path.c_str());
        LLVMFuzzerTestOneInput(input.get(), bytes.size());
    }
    std::fprintf(stderr, "replay: the empty input and %zu files, no finding\n", files.size());
    return files.empty() ? 1 : 0;
}
