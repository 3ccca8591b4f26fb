#pragma once
// A fresh folder for one test, removed with everything in it when the object goes, and the two
// whole-file helpers that tests of file formats need.
//
//   TempDir dir("crypto");                 // /tmp/zv-crypto-XXXXXX
//   writeFile(dir.file("a.bin"), bytes);
//   EXPECT_EQ(readBytes(dir.file("a.bin")), bytes);
//
// The folder's path is empty when it could not be made (ASSERT_TRUE(dir.made()) in SetUp).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

class TempDir {
public:
    explicit TempDir(const std::string& name, const std::string& parent = "/tmp") {
        std::string pattern = parent + "/zv-" + name + "-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            mPath = pattern;
        }
    }
    ~TempDir() {
        if (!mPath.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(mPath, ignored);
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool made() const { return !mPath.empty(); }
    const std::string& path() const { return mPath; }
    std::string file(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The whole file; empty when it cannot be read.
inline std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
