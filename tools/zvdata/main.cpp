// zvdata: turns the project's plain data into the encrypted game directory, and back for
// inspection.
//
//   zvdata [-k HEXKEY] encrypt <in> <out>      encrypt one file
//   zvdata [-k HEXKEY] decrypt <in>            decrypt one file to standard output
//   zvdata [-k HEXKEY] build <datadir> <gamedir>
//       copy the data folder into the game folder; every XML data file that the game reads
//       encrypted (.xml, .resrc, .level, .scene) is written as its name with ".bin" appended,
//       encrypted; everything else (images, sounds, font descriptors, config.txt, binary
//       animations) is copied as it is. Nothing in the game folder is deleted.
//
// The key defaults to the build's data key (the same one the program uses); it is never printed.
#include "engine/core/Crypto.h"
#include "engine/core/DataKey.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const ENCRYPTED_EXTENSIONS[] = {".xml", ".resrc", ".level", ".scene"};

int usage() {
    std::fprintf(stderr, "usage: zvdata [-k HEXKEY] encrypt <in> <out>\n"
                         "       zvdata [-k HEXKEY] decrypt <in>\n"
                         "       zvdata [-k HEXKEY] build <datadir> <gamedir>\n");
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

int buildGameDirectory(const unsigned char* key, const fs::path& dataDir, const fs::path& gameDir) {
    std::error_code error;
    fs::create_directories(gameDir, error);
    if (error) {
        std::fprintf(stderr, "zvdata: cannot create %s\n", gameDir.c_str());
        return 1;
    }
    if (!fs::is_directory(dataDir)) {
        std::fprintf(stderr, "zvdata: no data folder at %s; the game folder stays empty\n",
                     dataDir.c_str());
        return 0;
    }
    int encrypted = 0, copied = 0, failed = 0;
    for (auto it = fs::recursive_directory_iterator(dataDir, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file()) {
            continue;
        }
        const fs::path relative = fs::relative(it->path(), dataDir);
        const fs::path target = gameDir / relative;
        if (isEncryptedDataFile(relative)) {
            fs::path binTarget = target;
            binTarget += ".bin";
            encryptFile(key, it->path(), binTarget) ? ++encrypted : ++failed;
        } else {
            fs::create_directories(target.parent_path(), error);
            error.clear();
            fs::copy_file(it->path(), target, fs::copy_options::overwrite_existing, error);
            if (error) {
                std::fprintf(stderr, "zvdata: cannot copy %s\n", it->path().c_str());
                ++failed;
                error.clear();
            } else {
                ++copied;
            }
        }
    }
    if (error) {
        std::fprintf(stderr, "zvdata: cannot walk %s\n", dataDir.c_str());
        return 1;
    }
    std::printf("zvdata: %d encrypted, %d copied into %s\n", encrypted, copied, gameDir.c_str());
    return failed == 0 ? 0 : 1;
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
    if (command == "build" && rest == 2) {
        return buildGameDirectory(key, argv[arg + 1], argv[arg + 2]);
    }
    return usage();
}
