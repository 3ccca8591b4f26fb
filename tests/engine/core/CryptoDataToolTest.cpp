// The data tool (tools/zvdata) against the engine's reading of encrypted data files.
#include "engine/core/Crypto.h"
#include "engine/core/DataKey.h"
#include "support/FakeEnvironment.h"
#include "support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tinyxml.h>
#include <unistd.h>

#ifndef ZVDATA_PATH
#error "the tests need the data tool (ZVDATA_PATH)"
#endif

namespace {

// True for folders as well as files, which the check on the game folder relies on.
bool exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// Gives the exit code of the command, or -1 when the shell itself did not exit normally. Only the
// tool's path is quoted; the arguments reach the shell as written, so callers can append
// redirections.
int run(const std::string& arguments) {
    const std::string command = std::string("'") + ZVDATA_PATH + "' " + arguments;
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

const char* const kBallsXml =
    "<ball name=\"common\" mass=\"10\">\n  <part name=\"body\"/>\n</ball>\n";

} // namespace

TEST(CryptoDataTool, EncryptedFileReadsBackThroughReadFileAndTinyXml) {
    FakeEnvironment env;
    TempDir dir("zvdata");
    writeFile(dir.file("balls.xml"), kBallsXml);
    ASSERT_EQ(run("encrypt " + dir.file("balls.xml") + " " + dir.file("balls.xml.bin")), 0);
    EXPECT_EQ(readBytes(dir.file("balls.xml.bin")).size() % 16, 0u);
    // The source text contains "common", so finding it here would mean the file was stored
    // unencrypted.
    EXPECT_EQ(readBytes(dir.file("balls.xml.bin")).find("common"), std::string::npos);

    char* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(
        Tesk::readFile(Tesk::getBuildDataKey(), dir.file("balls.xml.bin").c_str(), &data, &size));
    // The caller owns the array from readFile. It is taken over only after the ASSERT, because a
    // failed read hands out nothing to free.
    std::unique_ptr<char[]> owner(data);
    TiXmlDocument document;
    // Parse gets no size, so it depends on the zero byte that ends the text.
    document.Parse(data);
    ASSERT_FALSE(document.Error()) << document.ErrorDesc();
    EXPECT_STREQ(document.RootElement()->Attribute("name"), "common");
    EXPECT_STREQ(document.RootElement()->FirstChildElement("part")->Attribute("name"), "body");
}

TEST(CryptoDataTool, DecryptPrintsThePlainTextWithoutTheFill) {
    TempDir dir("zvdata");
    writeFile(dir.file("a.xml"), kBallsXml);
    ASSERT_EQ(run("encrypt " + dir.file("a.xml") + " " + dir.file("a.xml.bin")), 0);
    ASSERT_EQ(run("decrypt " + dir.file("a.xml.bin") + " > " + dir.file("out")), 0);
    // The text has 61 bytes and is encrypted as four blocks, 64 bytes, so the tool has to drop
    // three fill bytes for this to match.
    EXPECT_EQ(readBytes(dir.file("out")), kBallsXml);
}

TEST(CryptoDataTool, BadInputsFailWithoutOutput) {
    TempDir dir("zvdata");
    // 20 bytes are one block and 4 bytes over, which cannot be decrypted. The tool must notice
    // this before it prints, as the empty output below shows.
    writeFile(dir.file("cut.bin"), std::string(20, 'x'));
    EXPECT_EQ(run("decrypt " + dir.file("cut.bin") + " > " + dir.file("out") + " 2>/dev/null"), 1);
    EXPECT_EQ(readBytes(dir.file("out")), "");
    EXPECT_EQ(run("decrypt " + dir.file("missing.bin") + " 2>/dev/null"), 1);
    // Exit code 2 stands for a command line the tool does not accept, here an unknown command and
    // a bad -k value; 1 stands for an input file it cannot use.
    EXPECT_EQ(run("frobnicate 2>/dev/null"), 2);
    EXPECT_EQ(run("-k 12 decrypt " + dir.file("cut.bin") + " 2>/dev/null"), 2);
}

TEST(CryptoDataTool, BuildMakesTheGameDirectory) {
    TempDir dir("zvdata");
    const std::string data = dir.file("data"), game = dir.file("game");
    ASSERT_EQ(std::system(("mkdir -p " + data + "/res/balls/common " + data + "/properties " +
                           data + "/res/levels/x")
                              .c_str()),
              0);
    writeFile(data + "/res/balls/common/balls.xml", kBallsXml);
    writeFile(data + "/res/balls/common/resources.xml", "<r/>");
    // The length is passed because the bytes include a zero, which would otherwise end the string
    // after "PNG".
    writeFile(data + "/res/balls/common/body.png", std::string("\x89PNG\0\1", 6));
    writeFile(data + "/properties/config.txt", "<config/>");
    writeFile(data + "/res/levels/x/x.level", "<level/>");
    ASSERT_EQ(run("build " + data + " " + game + " >/dev/null"), 0);

    // The .xml and .level files arrive encrypted under an added .bin, and the plain XML must not
    // be left beside them. The picture and the file in properties are copied byte for byte.
    EXPECT_FALSE(exists(game + "/res/balls/common/balls.xml"));
    EXPECT_TRUE(exists(game + "/res/balls/common/balls.xml.bin"));
    EXPECT_TRUE(exists(game + "/res/balls/common/resources.xml.bin"));
    EXPECT_EQ(readBytes(game + "/res/balls/common/body.png"), std::string("\x89PNG\0\1", 6));
    EXPECT_EQ(readBytes(game + "/properties/config.txt"), "<config/>");
    EXPECT_TRUE(exists(game + "/res/levels/x/x.level.bin"));

    FakeEnvironment env;
    char* text = nullptr;
    size_t size = 0;
    // The build ran without -k, so reading with the build's data key shows that both sides use the
    // same key by default.
    ASSERT_TRUE(Tesk::readFile(Tesk::getBuildDataKey(),
                               (game + "/res/balls/common/balls.xml.bin").c_str(), &text, &size));
    std::unique_ptr<char[]> owner(text);
    // Building the string from the pointer stops at the first zero, which leaves out the fill of
    // the last block.
    EXPECT_EQ(std::string(text), kBallsXml);
}

TEST(CryptoDataTool, BuildCopesWithAMissingDataFolder) {
    TempDir dir("zvdata");
    // A missing source folder is not an error to the tool: it exits with 0 and still creates the
    // game folder.
    EXPECT_EQ(run("build " + dir.file("nothing") + " " + dir.file("game") + " 2>/dev/null"), 0);
    EXPECT_TRUE(exists(dir.file("game")));
}
