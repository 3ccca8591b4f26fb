// Reading the statistics service's replies: no reply, the result and message rules, the player
// key and country code, the tower records and the rank, and the bounds on outside text.
#include "game/meta/OnlineStatsReply.h"

#include "engine/core/XmlText.h"
#include "game/meta/OnlineStatsProtocol.h"

#include "tests/support/FakeEnvironment.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace OnlineStatsProtocol;

// For bodies that exist. The reader takes a pointer so that null can mean no response; that case
// calls OnlineStatsReply::parse directly.
OnlineStatsReply parse(const char* op, const std::string& body) {
    return OnlineStatsReply::parse(op, &body);
}

// Separates two questions: whether the body is a reply at all, and whether that reply says "ok".
// The names of the root element and of the result attribute must match in case, while the value
// "ok" may be in any case. A reply without a result, or with "okay", is still a reply and its
// message is read, but it is not ok. A missing message is reported as the text "null", not as an
// empty string. The encoded line break in "bad&#10;line" comes out as a question mark, which keeps
// the message on one line.
TEST(OnlineStatsReply, ReplyResultAndMessage) {
    struct Case {
        const char* op;
        const char* body; // null: no response
        bool reply;
        bool ok;
        const char* message;
    } cases[] = {
        {OP_GET_TOLV_STATS, nullptr, false, false, "null"},
        {OP_GET_TOLV_STATS, "", false, false, "null"},
        {OP_GET_TOLV_STATS, "<ZavResponse result=\"ok\"", false, false, "null"},
        {OP_GET_TOLV_STATS, "garbage \x01\xff<<", false, false, "null"},
        {OP_GET_TOLV_STATS, "<zavresponse result=\"ok\"/>", false, false, "null"},
        {OP_GET_TOLV_STATS, "<Reply result=\"ok\"/>", false, false, "null"},
        {OP_GET_TOLV_STATS, "<ZavResponse result=\"ok\"/>", true, true, "null"},
        {OP_SET_TOLV_STAT, "<ZavResponse result=\"OK\" message=\"fine\"/>", true, true, "fine"},
        {OP_GET_PLAYER_KEY, "<ZavResponse result=\"oK\"/>", true, true, "null"},
        {OP_GET_PLAYER_KEY, "<ZavResponse message=\"no result\"/>", true, false, "no result"},
        {OP_GET_PLAYER_KEY, "<ZavResponse Result=\"ok\"/>", true, false, "null"},
        {OP_GET_PLAYER_KEY, "<ZavResponse result=\"okay\" message=\"bad&#10;line\"/>", true, false,
         "bad?line"},
        {OP_GET_PLAYER_KEY, "<?xml version=\"1.0\"?><!-- x --><ZavResponse result=\"ok\"/>", true,
         true, "null"},
        // SetLevelStats replies are not read, nor any other operation's.
        {OP_SET_LEVEL_STATS, "<ZavResponse result=\"ok\"/>", false, false, "null"},
        {"", "<ZavResponse result=\"ok\"/>", false, false, "null"},
    };
    FakeEnvironment env;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + ": " + (c.body ? c.body : "(none)"));
        const std::string body = c.body ? c.body : "";
        // Null and the empty string are passed on as different inputs, although both must give no
        // reply.
        const OnlineStatsReply reply = OnlineStatsReply::parse(c.op, c.body ? &body : nullptr);
        EXPECT_EQ(reply.isReply(), c.reply);
        EXPECT_EQ(reply.isOk(), c.ok);
        EXPECT_EQ(reply.getMessage(), c.message);
    }
}

// Element names match in any case, and the last usable value wins. An unusable one does not erase
// what came before: "good" survives the key with a control character after it, and "fr" survives
// "1x". A key that is empty or contains a space counts as no key, and hasPlayerKey tells the
// caller so.
TEST(OnlineStatsReply, PlayerKeyAndCountryCode) {
    struct Case {
        const char* body;
        bool hasKey;
        const char* key;
        const char* country;
    } cases[] = {
        {"<ZavResponse result=\"ok\"><playerkey>abc123</playerkey><countrycode>de</countrycode>"
         "<name>Ann</name></ZavResponse>",
         true, "abc123", "de"},
        {"<ZavResponse result=\"ok\"><PlayerKey>one</PlayerKey><PLAYERKEY>two</PLAYERKEY>"
         "</ZavResponse>",
         true, "two", ""},
        // "ok" without a key says so: the caller keeps the key it has.
        {"<ZavResponse result=\"ok\"><name>Ann</name></ZavResponse>", false, "", ""},
        {"<ZavResponse result=\"ok\"><playerkey/></ZavResponse>", false, "", ""},
        {"<ZavResponse result=\"ok\"><playerkey>a b</playerkey></ZavResponse>", false, "", ""},
        {"<ZavResponse result=\"ok\"><playerkey>good</playerkey><playerkey>bad\x01</playerkey>"
         "</ZavResponse>",
         true, "good", ""},
        // Content is read only from an "ok" reply.
        {"<ZavResponse result=\"error\"><playerkey>abc</playerkey></ZavResponse>", false, "", ""},
        // The key as an attribute of the root is not the key.
        {"<ZavResponse result=\"ok\" playerkey=\"abc\"/>", false, "", ""},
        // Country codes become image ids: two letters or nothing.
        {"<ZavResponse result=\"ok\"><countrycode>../x</countrycode></ZavResponse>", false, "", ""},
        {"<ZavResponse result=\"ok\"><countrycode>USA</countrycode></ZavResponse>", false, "", ""},
        {"<ZavResponse result=\"ok\"><countrycode>fr</countrycode><countrycode>1x</countrycode>"
         "</ZavResponse>",
         false, "", "fr"},
    };
    FakeEnvironment env;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const OnlineStatsReply reply = parse(OP_GET_PLAYER_KEY, c.body);
        EXPECT_EQ(reply.hasPlayerKey(), c.hasKey);
        EXPECT_EQ(reply.getPlayerKey(), c.key);
        EXPECT_EQ(reply.getCountryCode(), c.country);
    }
    // One byte over the limit. The key is refused whole, unlike a player name, which is cut to
    // fit: a shortened key would be a different key.
    const std::string longKey(OnlineStatsReply::MAX_KEY_BYTES + 1, 'k');
    EXPECT_FALSE(parse(OP_GET_PLAYER_KEY, "<ZavResponse result=\"ok\"><playerkey>" + longKey +
                                              "</playerkey></ZavResponse>")
                     .hasPlayerKey());
    EXPECT_TRUE(env.logContains("WARNING: GetPlayerKey reply: unusable player key ignored"));
}

// A record is kept when its element name matches in any case and it has a player_id attribute
// spelled exactly so. That drops the record without an id, the one with PLAYER_ID, the element
// called Other and everything under the second child. A bad height does not drop a record, it only
// keeps it from being shown.
TEST(OnlineStatsReply, TowerRecordsUnderTheRootsFirstChild) {
    FakeEnvironment env;
    const OnlineStatsReply reply = parse(
        OP_GET_TOLV_STATS,
        "<ZavResponse result=\"ok\"><stats>"
        "<HighTowerStat player_id=\"7\" player_name=\"Ann\" height=\"12.5m\" ballCount=\"300\" "
        "ballCountAttached=\"120\" countryCode=\"nl\" heightMax=\"14\" timeModified=\"2026-01-02\" "
        "dateModified=\"Jan 2\"/>"
        "<highTOWERstat player_id=\"8\" height=\"5\"/>"
        "<HighTowerStat player_id=\"9\" height=\"4.99\"/>"
        "<HighTowerStat height=\"30\"/>"
        "<HighTowerStat PLAYER_ID=\"10\" height=\"30\"/>"
        "<Other player_id=\"11\" height=\"30\"/>"
        "<HighTowerStat player_id=\"12\"/>"
        "<HighTowerStat player_id=\"13\" height=\"inf\"/>"
        "<HighTowerStat player_id=\"14\" height=\"nan\"/>"
        "<HighTowerStat player_id=\"15\" height=\"1e39\"/>"
        "<HighTowerStat player_id=\"16\" height=\"tall\" countryCode=\"x/\"/>"
        "</stats><more><HighTowerStat player_id=\"99\" height=\"50\"/></more></ZavResponse>");
    ASSERT_TRUE(reply.isOk());
    // The height text is kept as it was sent, and the shown flag depends on the number read from
    // it, which must be finite and at least 5. So "5" is shown and "4.99" is not, "1e39" is beyond
    // the range of a float, and "tall" holds no number. The country code "x/" is not two letters
    // and becomes empty.
    struct Expected {
        const char* id;
        const char* height;
        bool shown;
        const char* country;
    } expected[] = {
        {"7", "12.5m", true, "nl"}, {"8", "5", true, ""},      {"9", "4.99", false, ""},
        {"12", "", false, ""},      {"13", "inf", false, ""},  {"14", "nan", false, ""},
        {"15", "1e39", false, ""},  {"16", "tall", false, ""},
    };
    // Stops the test on a wrong count, since the loop below indexes the records by position.
    ASSERT_EQ(reply.getRecords().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const TowerStatRecord& record = reply.getRecords()[i];
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(record.playerId, expected[i].id);
        EXPECT_EQ(record.height, expected[i].height);
        EXPECT_EQ(record.isShown(), expected[i].shown);
        EXPECT_EQ(record.countryCode, expected[i].country);
    }
    const TowerStatRecord& ann = reply.getRecords()[0];
    EXPECT_EQ(ann.playerName, "Ann");
    // The number at the start of "12.5m" counts and the unit after it is ignored.
    EXPECT_FLOAT_EQ(ann.heightValue, 12.5f);
    EXPECT_EQ(ann.ballCount, "300");
    EXPECT_EQ(ann.ballCountAttached, "120");
    EXPECT_EQ(ann.heightMax, "14");
    EXPECT_EQ(ann.timeModified, "2026-01-02");
    EXPECT_EQ(ann.dateModified, "Jan 2");
    // An attribute that is absent reads as empty text, and the record stays.
    EXPECT_EQ(reply.getRecords()[1].playerName, "");

    // Without a first child there are no records; a failed result reads none.
    EXPECT_TRUE(parse(OP_GET_TOLV_STATS, "<ZavResponse result=\"ok\"/>").getRecords().empty());
    EXPECT_TRUE(parse(OP_GET_TOLV_STATS,
                      "<ZavResponse result=\"fail\"><s><HighTowerStat player_id=\"1\" "
                      "height=\"9\"/></s></ZavResponse>")
                    .getRecords()
                    .empty());
}

// Each bound has its own outcome: surplus records are dropped, long names and messages are cut, a
// long id loses its record, and an oversized body is refused whole.
TEST(OnlineStatsReply, HugeRepliesAreBounded) {
    FakeEnvironment env;
    std::string many = "<ZavResponse result=\"ok\"><s>";
    // Five hundred records are few enough to be parsed but more than are kept, so this reaches the
    // record bound and not the refusal before parsing.
    for (int i = 0; i < 500; ++i) {
        many += "<HighTowerStat player_id=\"" + std::to_string(i) + "\" height=\"9\"/>";
    }
    many += "</s></ZavResponse>";
    const OnlineStatsReply bounded = parse(OP_GET_TOLV_STATS, many);
    ASSERT_EQ(bounded.getRecords().size(), OnlineStatsReply::MAX_RECORDS);
    // The first records are the ones kept. Ids count from 0, so the last one kept is the limit
    // minus one.
    EXPECT_EQ(bounded.getRecords().back().playerId,
              std::to_string(OnlineStatsReply::MAX_RECORDS - 1));
    // The 100 is written out in the expected text, so a new MAX_RECORDS needs a new text here.
    EXPECT_TRUE(env.logContains("WARNING: GetTolvStats reply: records beyond 100 ignored"));

    // Texts are cut at a character boundary; an over-long player id skips its record.
    const std::string name = std::string(OnlineStatsReply::MAX_TEXT_BYTES - 1, 'n') + "\xC3\xBC";
    // The name above is one byte over the limit and ends in a two-byte character. Cutting at
    // exactly MAX_TEXT_BYTES would leave half of it, so both bytes must go and MAX_TEXT_BYTES - 1
    // remain. The id is also one byte over, but is not cut, because a shortened id could name
    // another player.
    const std::string longId(OnlineStatsReply::MAX_TEXT_BYTES + 1, '1');
    const OnlineStatsReply cut =
        parse(OP_GET_TOLV_STATS, "<ZavResponse result=\"ok\" message=\"" + std::string(1000, 'm') +
                                     "\"><s><HighTowerStat player_id=\"" + longId +
                                     "\" height=\"9\"/><HighTowerStat player_id=\"2\" "
                                     "height=\"9\" player_name=\"" +
                                     name + "\"/></s></ZavResponse>");
    ASSERT_EQ(cut.getRecords().size(), 1u);
    EXPECT_EQ(cut.getRecords()[0].playerName, name.substr(0, OnlineStatsReply::MAX_TEXT_BYTES - 1));
    // The message of 1000 bytes is all single-byte letters, so the cut falls exactly on the limit.
    EXPECT_EQ(cut.getMessage().size(), OnlineStatsReply::MAX_MESSAGE_BYTES);

    // A body over the limit is no reply at all.
    std::string huge = "<ZavResponse result=\"ok\">";
    // The spaces alone fill the limit, and the tags around them take the body over it.
    huge += std::string(OnlineStatsReply::MAX_BODY_BYTES, ' ');
    huge += "</ZavResponse>";
    EXPECT_FALSE(parse(OP_GET_TOLV_STATS, huge).isReply());
    EXPECT_TRUE(env.logContains("WARNING: GetTolvStats reply of"));
}

// The reply limits leave room for the fullest reply the reader keeps: a hundred records with
// every attribute it reads at its longest.
TEST(OnlineStatsReply, FullestReplyIsWithinTheReplyLimits) {
    FakeEnvironment env;
    // Exactly as long as a kept text may be. If an attribute is added to the record, it belongs in
    // this test too, or the limits are no longer measured against the fullest reply.
    const std::string text(OnlineStatsReply::MAX_TEXT_BYTES, '9');
    std::string body = "<ZavResponse result=\"ok\" message=\"" +
                       std::string(OnlineStatsReply::MAX_MESSAGE_BYTES, 'm') + "\"><stats>";
    for (size_t i = 0; i < OnlineStatsReply::MAX_RECORDS; ++i) {
        const std::string id = std::to_string(i);
        // Replaces the first digits of the text with the index, so the id has full length whatever
        // the index: 42 is followed by MAX_TEXT_BYTES - 2 nines.
        body += "\n  <HighTowerStat player_id=\"" + id + text.substr(id.size()) + "\"";
        for (const char* name : {"player_name", "height", "ballCount", "ballCountAttached",
                                 "heightMax", "timeModified", "dateModified"}) {
            body += std::string(" ") + name + "=\"" + text + "\"";
        }
        // Two letters are the longest country code the reader accepts, so this one is not filled
        // up like the others.
        body += " countryCode=\"nz\"/>";
    }
    body += "\n</stats></ZavResponse>";
    const OnlineStatsReply reply = parse(OP_GET_TOLV_STATS, body);
    EXPECT_EQ(reply.getRecords().size(), OnlineStatsReply::MAX_RECORDS);
    // The record count alone would not show that a limit had been touched. With no warning in the
    // log, nothing was refused or reported as ignored.
    EXPECT_FALSE(env.logContains("WARNING: ")) << env.logText();
}

// One reply of 30,000 attributes (289 KB) stopped the frames for two to three minutes: the
// parser compares each attribute with every earlier one. Replies whose shape makes the parser's
// work grow faster than the text are refused before parsing, with a warning naming the
// operation.
TEST(OnlineStatsReply, RegressionCostlyShapesAreRefusedBeforeParsing) {
    // Builds one body from a start, a unit written count times and an end. An empty end leaves the
    // elements unclosed.
    auto repeated = [](const std::string& start, size_t count, const std::string& unit,
                       const std::string& end) {
        std::string body = start;
        for (size_t i = 0; i < count; ++i) {
            body += unit;
        }
        return body + end;
    };
    // Puts all the attributes in one element under different names, a0, a1 and so on, so that none
    // is a duplicate of another. The result attribute comes on top of the count.
    auto attributes = [](size_t count) {
        std::string body = "<ZavResponse result=\"ok\"";
        for (size_t i = 0; i < count; ++i) {
            body += " a" + std::to_string(i) + "=\"\"";
        }
        return body + "/>";
    };
    const std::string open = "<ZavResponse result=\"ok\"><stats>";
    const std::string close = "</stats></ZavResponse>";
    // The cases come in two sizes. Those far beyond the limits must be refused as too much to
    // parse, while those just beyond one limit must name that limit. The second kind takes its
    // size from XML_REPLY_LIMITS and so follows a change there. In the node case the root and the
    // stats element already take the body past the limit.
    const struct {
        const char* what;
        std::string body;
        const char* warning;
    } cases[] = {
        {"many attributes", attributes(30000), "too much to parse"},
        {"a few too many attributes", attributes(Tesk::XML_REPLY_LIMITS.attributesPerElement + 1),
         "too many attributes in one element"},
        {"many records", repeated(open, 20000, "<HighTowerStat/>", close), "too much to parse"},
        {"a few too many records", repeated(open, Tesk::XML_REPLY_LIMITS.nodes, "<a/>", close),
         "too many nodes"},
        {"long entity runs", repeated(open, 100000, "&amp;", close), "too much to parse"},
        {"nested a little too deep", repeated("", Tesk::XML_REPLY_LIMITS.depth + 1, "<a>", ""),
         "elements nested too deep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new environment for each case, so that the one warning counted below belongs to this
        // body and not to an earlier one.
        FakeEnvironment env;
        EXPECT_FALSE(parse(OP_GET_TOLV_STATS, c.body).isReply());
        // The text after the colon matters: it shows that the expected limit refused the body. The
        // unclosed tags would also be rejected as broken XML, so a missing reply alone would not
        // prove that the depth check works.
        EXPECT_EQ(env.countLogLines(std::string("WARNING: GetTolvStats reply refused before "
                                                "parsing: ") +
                                    c.warning),
                  1)
            << env.logText();
    }
}

// A reply starting "<?x>" before 33,000 nested tags froze the frames for a minute after each
// request (the tower screen asks every 30 s); ten times as many overflowed the stack.
TEST(OnlineStatsReply, RegressionDeepReplyBehindAnUnknownTagIsRefusedAtOnce) {
    FakeEnvironment env;
    std::string body = "<?x>";
    // The larger of the two sizes described above. The tags are never closed, and the test passes
    // only if the call comes back at all, since a stack overflow would end the whole test program.
    for (int i = 0; i < 330000; ++i) {
        body += "<a>";
    }
    EXPECT_FALSE(parse(OP_GET_TOLV_STATS, body).isReply());
}

// Follows the same rule as the player key: names match in any case and the last one with text
// wins. In the second case the empty rank after the 3 does not clear it. A reply that is not ok
// gives no rank, and hasRank lets the caller tell that apart from a new one.
TEST(OnlineStatsReply, RankIsTheLastRankWithText) {
    struct Case {
        const char* body;
        bool hasRank;
        const char* rank;
    } cases[] = {
        {"<ZavResponse result=\"ok\"><rank>42</rank></ZavResponse>", true, "42"},
        {"<ZavResponse result=\"ok\"><RANK>3</RANK><rank/><other>9</other></ZavResponse>", true,
         "3"},
        {"<ZavResponse result=\"ok\"><rank>1</rank><Rank>2</Rank></ZavResponse>", true, "2"},
        {"<ZavResponse result=\"ok\"/>", false, ""},
        {"<ZavResponse result=\"no\"><rank>1</rank></ZavResponse>", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // The rank is read from the reply to a tower submission, not from the tower list, so the
        // operation passed here matters.
        const OnlineStatsReply reply = parse(OP_SET_TOLV_STAT, c.body);
        EXPECT_EQ(reply.hasRank(), c.hasRank);
        EXPECT_EQ(reply.getRank(), c.rank);
    }
}

} // namespace
