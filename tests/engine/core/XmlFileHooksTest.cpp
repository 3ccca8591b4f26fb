#include "engine/core/XmlFileHooks.h"
#include "support/FakeEnvironment.h"
#include "support/FakeStorage.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <tinyxml.h>

namespace {

class XmlFileHooks : public ::testing::Test {
protected:
    void SetUp() override {
        env.setStorage(&storage);
        Tesk::Environment::installXmlFileHooks();
    }
    FakeEnvironment env;
    FakeStorage storage;
};

} // namespace

TEST_F(XmlFileHooks, DocumentIsReadThroughTheStorage) {
    storage.addFile("res/a.xml", "<root><item id=\"1\"/></root>"); // no final newline
    TiXmlDocument document;
    ASSERT_TRUE(Tesk::loadXmlDocument(document, "res/a.xml"));
    ASSERT_NE(document.RootElement(), nullptr);
    EXPECT_STREQ(document.RootElement()->FirstChildElement("item")->Attribute("id"), "1");
    EXPECT_EQ(storage.openHandles(), 0);
}

TEST_F(XmlFileHooks, RegressionHandleZeroIsAValidFile) {
    // The fake hands out 0 for the first open, as the system does when stdin is closed.
    storage.addFile("zero.xml", "<z/>");
    EXPECT_EQ(Tesk::xmlFileOpen("zero.xml", "rb"), 0);
    Tesk::xmlFileClose(0);
    TiXmlDocument document;
    EXPECT_TRUE(Tesk::loadXmlDocument(document, "zero.xml"));
}

TEST_F(XmlFileHooks, MissingFileReportsTheOpenFailure) {
    TiXmlDocument document;
    EXPECT_EQ(Tesk::xmlFileOpen("missing.xml", "rb"), Tesk::XML_NO_FILE);
    EXPECT_FALSE(Tesk::loadXmlDocument(document, "missing.xml"));
    EXPECT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR_OPENING_FILE);
    EXPECT_STREQ(document.ErrorDesc(), "Failed to open file");
    EXPECT_EQ(document.FirstChild(), nullptr);
}

TEST_F(XmlFileHooks, EmptyFileIsTheEmptyDocumentErrorWithoutARead) {
    storage.addFile("empty.xml", "");
    TiXmlDocument document;
    EXPECT_FALSE(Tesk::loadXmlDocument(document, "empty.xml"));
    EXPECT_STREQ(document.ErrorDesc(), "Error document empty.");
    EXPECT_EQ(storage.readCount(), 0);
    EXPECT_EQ(storage.openHandles(), 0);
}

TEST_F(XmlFileHooks, FailedReadReportsTheOpenFailureAndCloses) {
    storage.addFile("a.xml", "<a/>");
    storage.setFailReads(true);
    TiXmlDocument document;
    EXPECT_FALSE(Tesk::loadXmlDocument(document, "a.xml"));
    EXPECT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR_OPENING_FILE);
    EXPECT_EQ(storage.openHandles(), 0);
}

// The size the storage reported was allocated as it was: up to 2 GiB, which the 32-bit build
// cannot hold.
TEST_F(XmlFileHooks, RegressionFileLargerThanAnyDataFileIsRefusedUnread) {
    storage.addFile("huge.xml", "<a/>");
    storage.setReportedSize(INT32_MAX);
    TiXmlDocument document;
    EXPECT_FALSE(Tesk::loadXmlDocument(document, "huge.xml"));
    EXPECT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR);
    EXPECT_EQ(storage.readCount(), 0);
    EXPECT_EQ(storage.openHandles(), 0);
}

TEST_F(XmlFileHooks, LineEndsAreNormalised) {
    storage.addFile("crlf.xml", "<a>\r\n<b>x\ry\r\nz</b>\r</a>");
    TiXmlDocument document;
    // TinyXML condenses white space by default (a process-wide switch); look at the raw text.
    TiXmlBase::SetCondenseWhiteSpace(false);
    const bool loaded = Tesk::loadXmlDocument(document, "crlf.xml");
    TiXmlBase::SetCondenseWhiteSpace(true);
    ASSERT_TRUE(loaded);
    EXPECT_STREQ(document.RootElement()->FirstChildElement("b")->GetText(), "x\ny\nz");
}

TEST_F(XmlFileHooks, MalformedDocumentIsAParseError) {
    storage.addFile("bad.xml", "<a><b></a>");
    TiXmlDocument document;
    EXPECT_FALSE(Tesk::loadXmlDocument(document, "bad.xml"));
    EXPECT_TRUE(document.Error());
    EXPECT_EQ(storage.openHandles(), 0);
}

// TinyXML's UTF-8 reader steps over the bytes a lead byte announces before it looks for the
// end: a lead byte as the file's last byte made it read past the buffer.
TEST_F(XmlFileHooks, RegressionUtf8LeadByteAtTheEndStaysInsideTheText) {
    for (const char* lead : {"\xC3", "\xE5", "\xF0"}) {
        storage.addFile("cut.xml", std::string("\xEF\xBB\xBF<a b='") + lead);
        TiXmlDocument document;
        EXPECT_FALSE(Tesk::loadXmlDocument(document, "cut.xml")) << lead;
        EXPECT_TRUE(document.Error());
    }
}
