#include "engine/core/XmlText.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// Bytes placed so that they end exactly where an unreadable page begins. The system's TinyXML
// is not built with AddressSanitizer, so only a fault shows a read past the end.
class GuardedText {
public:
    explicit GuardedText(const std::string& bytes) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        mSize = (bytes.size() / page + 2) * page;
        void* block =
            mmap(nullptr, mSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(block, MAP_FAILED);
        mBlock = static_cast<char*>(block);
        char* guard = mBlock + mSize - page;
        EXPECT_EQ(mprotect(guard, page, PROT_NONE), 0);
        mText = guard - bytes.size();
        std::memcpy(mText, bytes.data(), bytes.size());
    }
    ~GuardedText() { munmap(mBlock, mSize); }
    GuardedText(const GuardedText&) = delete;
    GuardedText& operator=(const GuardedText&) = delete;
    const char* text() const { return mText; }

private:
    char* mBlock = nullptr;
    size_t mSize = 0;
    char* mText = nullptr;
};

// The text in a heap block of exactly its own size, with no zero behind it, so that
// AddressSanitizer sees any read past it.
std::unique_ptr<char[]> exactCopy(const std::string& text) {
    std::unique_ptr<char[]> copy(new char[text.size()]);
    std::memcpy(copy.get(), text.data(), text.size());
    return copy;
}

} // namespace

TEST(XmlText, ParsesTextThatHasNoZeroBehindIt) {
    const std::string text = "<root><item id=\"7\"/></root>";
    auto copy = exactCopy(text);
    TiXmlDocument document;
    ASSERT_TRUE(Tesk::parseXmlText(document, copy.get(), text.size()));
    EXPECT_STREQ(document.RootElement()->FirstChildElement("item")->Attribute("id"), "7");
}

// TinyXML's UTF-8 step crossed the single zero behind a text ending in a lead byte. With the
// helper's padding no step, in any place a lead byte can stand, reaches the guard page: the
// parses run in a child process, which such a read kills, and the child must finish normally.
TEST(XmlText, RegressionUtf8StepNeverCrossesThePadding) {
    const char* const openings[] = {"<a b='", "<a b=\"",    "<a b=", "<a>",       "<",
                                    "<a",     "<a b='x'/>", "<!--",  "<![CDATA[", "<?xml v='",
                                    "<a>&#",  "<!DOCTYPE ", ""};
    for (TiXmlEncoding encoding : {TIXML_DEFAULT_ENCODING, TIXML_ENCODING_UTF8}) {
        for (const char* bom : {"\xEF\xBB\xBF", ""}) {
            for (const char* opening : openings) {
                std::vector<std::unique_ptr<GuardedText>> texts;
                for (int lead = 0xC0; lead <= 0xFF; ++lead) {
                    const std::string text = std::string(bom) + opening + static_cast<char>(lead);
                    texts.push_back(std::make_unique<GuardedText>(
                        text + std::string(Tesk::XML_TEXT_PADDING, '\0')));
                }
                EXPECT_EXIT(
                    {
                        for (const auto& guarded : texts) {
                            TiXmlDocument document;
                            document.Parse(guarded->text(), nullptr, encoding);
                        }
                        std::_Exit(0);
                    },
                    ::testing::ExitedWithCode(0), "")
                    << "opening \"" << opening << "\", " << (*bom ? "" : "no ")
                    << "byte order mark, encoding " << encoding;
            }
        }
    }
}

TEST(XmlText, HelperReadsNothingPastTheGivenLength) {
    const std::string text = "\xEF\xBB\xBF<a b='\xE5";
    GuardedText guarded(text);
    TiXmlDocument document;
    EXPECT_FALSE(Tesk::parseXmlText(document, guarded.text(), text.size()));
}

TEST(XmlText, LeadByteAsTheLastByteIsAnError) {
    for (TiXmlEncoding encoding : {TIXML_DEFAULT_ENCODING, TIXML_ENCODING_UTF8}) {
        for (const char* tail : {"\xC3", "\xE5", "\xF0", "\xF7", "\xE5\x80", "\xF0\x80\x80"}) {
            const std::string text = std::string("\xEF\xBB\xBF<a b='") + tail;
            auto copy = exactCopy(text);
            TiXmlDocument document;
            EXPECT_FALSE(Tesk::parseXmlText(document, copy.get(), text.size(), encoding));
        }
    }
}

TEST(XmlText, TextEndsAtItsFirstZeroByte) {
    const std::string text("<a/>\0<b", 7);
    TiXmlDocument document;
    ASSERT_TRUE(Tesk::parseXmlText(document, text.data(), text.size()));
    EXPECT_STREQ(document.RootElement()->Value(), "a");

    TiXmlDocument empty;
    EXPECT_FALSE(Tesk::parseXmlText(empty, "", 0));
}

TEST(XmlText, NestingDepthStepsOverWhatIsNoElement) {
    const struct {
        const char* text;
        size_t depth;
    } cases[] = {
        {"", 0},
        {"<a/>", 1},
        {"<a><b><c/></b></a>", 3},
        {"<a><b/><b/><b x='/'/></a>", 2},
        {"<a x='>' y=\"<b>\"><!-- <b><c> --><![CDATA[<b><c>]]><?pi <b> ?><!DOCTYPE <b>></a>", 1},
        {"<a>\n<b\n/>\n</a>", 2},
        {"<a><b><c>", 3},      // unclosed: counted as deep as it goes
        {"<a><!-- <b><c>", 1}, // an unterminated comment runs to the end
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Tesk::xmlNestingDepth(c.text, std::strlen(c.text)), c.depth) << c.text;
    }
}

// Nested tags in a network reply froze the game for minutes (the parser's work grows with the
// square of the depth), and deeper nesting overflowed the stack.
TEST(XmlText, RegressionDeepNestingIsRefusedBeforeParsing) {
    auto nested = [](size_t depth) {
        std::string text;
        for (size_t i = 0; i < depth; ++i) {
            text += "<a>";
        }
        for (size_t i = 0; i < depth; ++i) {
            text += "</a>";
        }
        return text;
    };
    TiXmlDocument deepest;
    EXPECT_TRUE(Tesk::parseXmlText(deepest, nested(Tesk::MAX_XML_DEPTH).data(),
                                   nested(Tesk::MAX_XML_DEPTH).size()));
    for (size_t depth : {Tesk::MAX_XML_DEPTH + 1, size_t{200000}}) {
        const std::string text = nested(depth);
        TiXmlDocument document;
        EXPECT_FALSE(Tesk::parseXmlText(document, text.data(), text.size())) << depth;
        EXPECT_TRUE(document.Error());
        EXPECT_EQ(document.RootElement(), nullptr);
    }
}

// The guard once read "<?..." to the next "?>" and quoted values bytewise, where the parser ends
// an unknown tag or a declaration at its first '>' and, in UTF-8, lets a lead byte swallow the
// '<' of an end tag: behind such a start any depth reached the parser's recursion (a reply froze
// the game for a minute, a larger one overflowed the stack).
TEST(XmlText, RegressionTheGuardEndsEveryNodeWhereTheParserEndsIt) {
    auto deep = [](const std::string& start, const std::string& open, const std::string& close) {
        std::string text = start;
        for (size_t i = 0; i < Tesk::MAX_XML_DEPTH + 1; ++i) {
            text += open;
        }
        return text + close;
    };
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"unknown tag", deep("<?x>", "<a>", "")},
        {"declaration without ?", deep("<?xml version=\"1.0\">", "<a>", "?>")},
        {"declaration, other case", deep("<?XML encoding='x'>", "<a>", "?>")},
        {"lead byte before an end tag", deep("\xEF\xBB\xBF", "<a>\xC3</a>", "")},
        {"lead byte after a declaration", deep("<?xml version=\"1.0\"?>", "<a>\xE2</a>", "")},
        {"lead byte in a value", deep("<?xml version=\"1.0\"?>", "<a b=\"\xC3\"/>\">", "")},
    };
    for (const auto& c : cases) {
        EXPECT_GT(Tesk::xmlNestingDepth(c.text.data(), c.text.size()), Tesk::MAX_XML_DEPTH)
            << c.what;
        TiXmlDocument document;
        EXPECT_FALSE(Tesk::parseXmlText(document, c.text.data(), c.text.size())) << c.what;
        EXPECT_EQ(document.FirstChild(), nullptr) << c.what;
    }
    // The same starts before shallow text still parse.
    TiXmlDocument shallow;
    const std::string text = "<?xml version=\"1.0\"?><a><b>\xC3\xA9</b></a>";
    EXPECT_TRUE(Tesk::parseXmlText(shallow, text.data(), text.size()));
    EXPECT_EQ(Tesk::xmlNestingDepth(text.data(), text.size()), 2u);
}

TEST(XmlText, ShapeCountsEveryNodeAndTheMostAttributesOfOneElement) {
    const struct {
        const char* text;
        size_t nodes;
        size_t attributes;
    } cases[] = {
        {"", 0, 0},
        {"<a x='1' y='2'><b z='3'/>text<!--c--><![CDATA[d]]></a>", 5, 2},
        {"<?xml version='1.0'?><!DOCTYPE a><a><b/><b/><b/></a>", 6, 0},
        {"<a b='1' b='2' b='3'/>", 1, 3}, // the parser stops at the repeat; the walk counts on
    };
    for (const auto& c : cases) {
        const Tesk::XmlShape shape =
            Tesk::measureXmlText(c.text, std::strlen(c.text), Tesk::XML_DATA_LIMITS);
        EXPECT_EQ(shape.nodes, c.nodes) << c.text;
        EXPECT_EQ(shape.attributesPerElement, c.attributes) << c.text;
        EXPECT_EQ(shape.refusal, Tesk::XmlRefusal::None) << c.text;
    }
}

// TinyXML compares each attribute with every earlier one of its element: a statistics reply
// of 30,000 attributes held the frames for minutes. Each node also walks up through all its
// ancestors, and every node and attribute is an allocation. A text over its caller's limits is
// refused before the parser sees it, and one just within them parses.
TEST(XmlText, RegressionShapesThatMakeTheParserSlowAreRefusedBeforeParsing) {
    auto attributes = [](size_t count) {
        std::string text = "<a";
        for (size_t i = 0; i < count; ++i) {
            text += " a" + std::to_string(i) + "=''";
        }
        return text + "/>";
    };
    auto siblings = [](size_t count) {
        std::string text = "<a>";
        for (size_t i = 0; i < count; ++i) {
            text += "<b/>";
        }
        return text + "</a>";
    };
    auto nested = [](size_t depth) {
        std::string text;
        for (size_t i = 0; i < depth; ++i) {
            text = "<a>" + text + "</a>";
        }
        return text;
    };
    const Tesk::XmlLimits& reply = Tesk::XML_REPLY_LIMITS;
    const Tesk::XmlLimits& data = Tesk::XML_DATA_LIMITS;
    auto text = [](size_t length) { return "<a>" + std::string(length, 't') + "</a>"; };
    const struct {
        const char* what;
        std::string text;
        const Tesk::XmlLimits& limits;
        Tesk::XmlRefusal refusal;
    } cases[] = {
        {"the reply's 30,000 attributes", attributes(30000), reply, Tesk::XmlRefusal::Work},
        {"one attribute too many for a reply", attributes(reply.attributesPerElement + 1), reply,
         Tesk::XmlRefusal::Attributes},
        {"a reply's most attributes", attributes(reply.attributesPerElement), reply,
         Tesk::XmlRefusal::None},
        {"one attribute too many for a file", attributes(data.attributesPerElement + 1), data,
         Tesk::XmlRefusal::Attributes},
        {"a file's most attributes", attributes(data.attributesPerElement), data,
         Tesk::XmlRefusal::None},
        {"one node too many for a reply", siblings(reply.nodes), reply, Tesk::XmlRefusal::Nodes},
        {"a reply's most nodes", siblings(reply.nodes - 1), reply, Tesk::XmlRefusal::None},
        {"a long file", siblings(100000), data, Tesk::XmlRefusal::None},
        {"nested too deep for a reply", nested(reply.depth + 1), reply, Tesk::XmlRefusal::Depth},
        {"a reply's deepest", nested(reply.depth), reply, Tesk::XmlRefusal::None},
        {"text too long for a reply", text(reply.work), reply, Tesk::XmlRefusal::Work},
        {"a long text in a reply", text(reply.work / 2), reply, Tesk::XmlRefusal::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TiXmlDocument document;
        Tesk::XmlRefusal refusal = Tesk::XmlRefusal::Depth;
        const bool parsed = Tesk::parseXmlText(document, c.text.data(), c.text.size(),
                                               TIXML_DEFAULT_ENCODING, c.limits, &refusal);
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(parsed, c.refusal == Tesk::XmlRefusal::None);
        if (!parsed) {
            EXPECT_TRUE(document.Error());
            EXPECT_EQ(document.FirstChild(), nullptr);
            EXPECT_STRNE(Tesk::xmlRefusalText(refusal), "");
        }
    }
}
