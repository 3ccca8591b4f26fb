// zvdata: turns the project's plain data into the encrypted game directory, and back for
// inspection.
//
//   zvdata [-k HEXKEY] encrypt <in> <out>      encrypt one file
//   zvdata [-k HEXKEY] decrypt <in>            decrypt one file to standard output
//   zvdata [-k HEXKEY] build <datadir> <gamedir> [--generated DIR]... [--skip .EXT]...
//                            [--expect LIST]
//       makes the game folder from the data folder and the folders of generated files (laid
//       out as the game folder): every XML data file that the game reads encrypted (.xml,
//       .resrc, .level, .scene) is written as its name with ".bin" appended, encrypted;
//       everything else (images, sounds, font descriptors, config.txt, binary animations) is
//       copied as it is. Generator sources (--skip extensions, README.md, CMakeLists.txt) are
//       left out. The new folder is made beside the old one and swapped into place whole, so
//       a failed build leaves the old game folder as it was; files that did not change are
//       linked from the old folder, not written again. With --expect, only the generated
//       files named in LIST (relative paths, one a line) are taken, and each must exist. A
//       missing data folder gives an empty game folder.
//
// The key defaults to the build's data key (the same one the program uses); it is never printed.
#include "engine/core/Crypto.h"
#include "engine/core/DataKey.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <linux/fs.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const ENCRYPTED_EXTENSIONS[] = {".xml", ".resrc", ".level", ".scene"};

int usage() {
    std::fprintf(stderr, "usage: zvdata [-k HEXKEY] encrypt <in> <out>\n"
                         "       zvdata [-k HEXKEY] decrypt <in>\n"
                         "       zvdata [-k HEXKEY] build <datadir> <gamedir> [--generated DIR]... "
                         "[--skip .EXT]... [--expect LIST]\n");
    return 2;
}

bool readBytes(const fs::path& path, std::vector<unsigned char>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool writeBytes(const fs::path& path, const unsigned char* data, size_t size) {
    std::error_code error;
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), error);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    out.close();
    return !out.fail();
}

bool encryptFile(const unsigned char* key, const fs::path& in, const fs::path& out) {
    std::vector<unsigned char> plain;
    if (!readBytes(in, plain)) {
        std::fprintf(stderr, "zvdata: cannot read %s\n", in.c_str());
        return false;
    }
    unsigned char* cipher = nullptr;
    size_t cipherSize = 0;
    Tesk::aesEncrypt(key, plain.data(), plain.size(), &cipher, &cipherSize);
    std::unique_ptr<unsigned char[]> owner(cipher);
    if (!writeBytes(out, cipher, cipherSize)) {
        std::fprintf(stderr, "zvdata: cannot write %s\n", out.c_str());
        return false;
    }
    return true;
}

int decryptToStdout(const unsigned char* key, const char* path) {
    char* data = nullptr;
    size_t size = 0;
    if (!Tesk::readFile(key, path, &data, &size)) {
        std::fprintf(stderr, "zvdata: cannot read %s (missing, or not whole 16-byte blocks)\n",
                     path);
        return 1;
    }
    std::unique_ptr<char[]> owner(data);
    // Drop the zero fill of the last block (at most 15 bytes).
    size_t end = size;
    while (end > 0 && size - end < Tesk::AES_BLOCK_BYTES - 1 && data[end - 1] == '\0') {
        --end;
    }
    std::fwrite(data, 1, end, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

bool isEncryptedDataFile(const fs::path& path) {
    const std::string extension = path.extension().string();
    for (const char* encrypted : ENCRYPTED_EXTENSIONS) {
        if (extension == encrypted) {
            return true;
        }
    }
    return false;
}

// Files of the data folder that are sources for generators or notes, never game data.
bool isSourceOnly(const fs::path& relative, const std::vector<std::string>& skipExtensions) {
    const std::string name = relative.filename().string();
    if (name == "README.md" || name == "CMakeLists.txt" || name.empty() || name[0] == '.') {
        return true;
    }
    const std::string extension = relative.extension().string();
    return std::find(skipExtensions.begin(), skipExtensions.end(), extension) !=
           skipExtensions.end();
}

struct Planned {
    fs::path source;
    bool encrypt;
};

// Collects game-directory path -> source from the data folder and the folders of generated
// files. The same game path from two sources is an error: nothing would say which one wins.
bool plan(const fs::path& root, bool dataFolder, const std::vector<std::string>& skipExtensions,
          const std::set<fs::path>* expected, std::map<fs::path, Planned>& files) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file()) {
            continue;
        }
        const fs::path relative = fs::relative(it->path(), root);
        if (dataFolder && isSourceOnly(relative, skipExtensions)) {
            continue;
        }
        const std::string name = relative.filename().string();
        if (name.find(".tmp-") != std::string::npos) {
            continue; // a generator's unfinished output
        }
        if (expected != nullptr && expected->count(relative) == 0) {
            continue; // left over from a description that is gone
        }
        const bool encrypt = isEncryptedDataFile(relative);
        fs::path target = relative;
        if (encrypt) {
            target += ".bin";
        }
        auto inserted = files.emplace(target, Planned{it->path(), encrypt});
        if (!inserted.second) {
            std::fprintf(stderr, "zvdata: %s comes from both %s and %s\n", target.c_str(),
                         inserted.first->second.source.c_str(), it->path().c_str());
            return false;
        }
    }
    if (error) {
        std::fprintf(stderr, "zvdata: cannot walk %s\n", root.c_str());
        return false;
    }
    return true;
}

bool sameBytes(const fs::path& path, const std::vector<unsigned char>& bytes) {
    std::error_code error;
    if (!fs::is_regular_file(path, error) || fs::file_size(path, error) != bytes.size()) {
        return false;
    }
    std::vector<unsigned char> old;
    return readBytes(path, old) && old == bytes;
}

// Puts the finished folder in place of the old one in one step where the kernel can, so the
// game directory is always either the old whole one or the new whole one.
bool swapIntoPlace(const fs::path& fresh, const fs::path& gameDir) {
    std::error_code error;
    if (!fs::exists(gameDir, error)) {
        return std::rename(fresh.c_str(), gameDir.c_str()) == 0;
    }
    if (syscall(SYS_renameat2, AT_FDCWD, fresh.c_str(), AT_FDCWD, gameDir.c_str(),
                RENAME_EXCHANGE) == 0) {
        fs::remove_all(fresh, error);
        return true;
    }
    // Without an atomic exchange: the old folder steps aside first, so there is never a
    // half-filled folder under the game directory's name, only a moment without one.
    fs::path old = gameDir;
    old += ".old-" + std::to_string(getpid());
    if (std::rename(gameDir.c_str(), old.c_str()) != 0 ||
        std::rename(fresh.c_str(), gameDir.c_str()) != 0) {
        return false;
    }
    fs::remove_all(old, error);
    return true;
}

// The list of generated files (one relative path a line) that the build must take.
bool readExpected(const fs::path& listFile, std::set<fs::path>& expected) {
    std::ifstream in(listFile);
    if (!in) {
        std::fprintf(stderr, "zvdata: cannot read the list of generated files %s\n",
                     listFile.c_str());
        return false;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty()) {
            expected.insert(fs::path(line).lexically_normal());
        }
    }
    return true;
}

int buildGameDirectory(const unsigned char* key, const fs::path& dataDir, const fs::path& gameDir,
                       const std::vector<fs::path>& generatedDirs,
                       const std::vector<std::string>& skipExtensions,
                       const fs::path& expectedList) {
    std::map<fs::path, Planned> files;
    std::set<fs::path> expected;
    if (!expectedList.empty() && !readExpected(expectedList, expected)) {
        return 1;
    }
    const std::set<fs::path>* only = expectedList.empty() ? nullptr : &expected;
    std::error_code error;
    if (fs::is_directory(dataDir, error)) {
        if (!plan(dataDir, true, skipExtensions, nullptr, files)) {
            return 1;
        }
    } else {
        std::fprintf(stderr, "zvdata: no data folder at %s\n", dataDir.c_str());
    }
    for (const fs::path& generated : generatedDirs) {
        if (!fs::is_directory(generated, error)) {
            std::fprintf(stderr, "zvdata: no generated files at %s\n", generated.c_str());
            return 1;
        }
        if (!plan(generated, false, skipExtensions, only, files)) {
            return 1;
        }
    }
    // Every listed file must have been made: a generator that reported success without its
    // output must not give a game directory without it.
    for (const fs::path& wanted : expected) {
        const bool found = files.count(wanted) != 0 || files.count(wanted.string() + ".bin") != 0;
        if (!found) {
            std::fprintf(stderr, "zvdata: the generated file %s is missing\n", wanted.c_str());
            return 1;
        }
    }
    fs::path fresh = gameDir;
    fresh += ".tmp-" + std::to_string(getpid());
    fs::remove_all(fresh, error);
    if (gameDir.has_parent_path()) {
        fs::create_directories(gameDir.parent_path(), error);
    }
    fs::create_directories(fresh, error);
    if (error) {
        std::fprintf(stderr, "zvdata: cannot create %s\n", fresh.c_str());
        return 1;
    }
    int encrypted = 0, copied = 0, rewritten = 0;
    for (const auto& entry : files) {
        std::vector<unsigned char> bytes;
        if (!readBytes(entry.second.source, bytes)) {
            std::fprintf(stderr, "zvdata: cannot read %s\n", entry.second.source.c_str());
            fs::remove_all(fresh, error);
            return 1;
        }
        if (entry.second.encrypt) {
            unsigned char* cipher = nullptr;
            size_t cipherSize = 0;
            Tesk::aesEncrypt(key, bytes.data(), bytes.size(), &cipher, &cipherSize);
            std::unique_ptr<unsigned char[]> owner(cipher);
            bytes.assign(cipher, cipher + cipherSize);
            ++encrypted;
        } else {
            ++copied;
        }
        const fs::path target = fresh / entry.first;
        const fs::path previous = gameDir / entry.first;
        fs::create_directories(target.parent_path(), error);
        error.clear();
        // An unchanged file is linked from the old folder instead of written again.
        if (sameBytes(previous, bytes)) {
            fs::create_hard_link(previous, target, error);
            if (!error) {
                continue;
            }
            error.clear();
        }
        if (!writeBytes(target, bytes.data(), bytes.size())) {
            std::fprintf(stderr, "zvdata: cannot write %s\n", target.c_str());
            fs::remove_all(fresh, error);
            return 1;
        }
        ++rewritten;
    }
    if (!swapIntoPlace(fresh, gameDir)) {
        std::fprintf(stderr, "zvdata: cannot put %s in place of %s\n", fresh.c_str(),
                     gameDir.c_str());
        fs::remove_all(fresh, error);
        return 1;
    }
    std::printf("zvdata: %d encrypted, %d copied (%d changed) into %s\n", encrypted, copied,
                rewritten, gameDir.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    int arg = 1;
    unsigned char customKey[Tesk::DATA_KEY_BYTES];
    const unsigned char* key = Tesk::getBuildDataKey();
    if (arg + 1 < argc && std::strcmp(argv[arg], "-k") == 0) {
        if (!Tesk::parseDataKeyHex(argv[arg + 1], customKey)) {
            std::fprintf(stderr, "zvdata: the key must be 48 hex digits\n");
            return 2;
        }
        key = customKey;
        arg += 2;
    }
    if (arg >= argc) {
        return usage();
    }
    const std::string command = argv[arg];
    const int rest = argc - arg - 1;
    if (command == "encrypt" && rest == 2) {
        return encryptFile(key, argv[arg + 1], argv[arg + 2]) ? 0 : 1;
    }
    if (command == "decrypt" && rest == 1) {
        return decryptToStdout(key, argv[arg + 1]);
    }
    if (command == "build" && rest >= 2) {
        std::vector<fs::path> generated;
        std::vector<std::string> skip;
        fs::path expected;
        for (int i = arg + 3; i < argc; ++i) {
            const std::string option = argv[i];
            if (option == "--expect" && i + 1 < argc) {
                expected = argv[++i];
            } else if (option == "--generated" && i + 1 < argc) {
                generated.push_back(argv[++i]);
            } else if (option == "--skip" && i + 1 < argc) {
                skip.push_back(argv[++i]);
            } else {
                return usage();
            }
        }
        return buildGameDirectory(key, argv[arg + 1], argv[arg + 2], generated, skip, expected);
    }
    return usage();
}
