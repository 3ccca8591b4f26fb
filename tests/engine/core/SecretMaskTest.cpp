#include "engine/core/SecretMask.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using Tesk::maskSecretsInQuery;
using Tesk::maskSecretsInReply;

TEST(SecretMask, FormFieldsOfEitherNameAreMasked) {
    EXPECT_EQ("a=1&hwkey=****&playerkey=***", maskSecretsInQuery("a=1&hwkey=abcd&playerkey=xyz"));
    EXPECT_EQ("xplayerkey=1&playerkey=", maskSecretsInQuery("xplayerkey=1&playerkey="));
    EXPECT_EQ("PlayerKey=**&b=hwkey=x", maskSecretsInQuery("PlayerKey=ab&b=hwkey=x"));
    EXPECT_EQ("", maskSecretsInQuery(""));
}

// Each key name used to be masked in its own pass, so one value could hide the other's
// attribute: SECRET came out in the clear.
TEST(SecretMask, RegressionOnePassOverTheReplyMasksCraftedForms) {
    const struct {
        std::string reply;
        std::string masked;
    } cases[] = {
        // the fuzzer's find: a key name inside the other key's value
        {R"(<r hwkey="x playerkey=" playerkey="SECRET"/>)",
         R"(<r hwkey="************" playerkey="******"/>)"},
        // a key name inside an ordinary value is that value, not an attribute
        {R"(<r a="hwkey=" playerkey="SECRET"/>)", R"(<r a="hwkey=" playerkey="******"/>)"},
        {R"(<r a='playerkey="' hwkey='SECRET'/>)", R"(<r a='playerkey="' hwkey='******'/>)"},
        // repeated, other quotes, spaces, case, bare values
        {R"(<r playerkey="A" playerkey='BB' hwkey = "CCC">)",
         R"(<r playerkey="*" playerkey='**' hwkey = "***">)"},
        {R"(<r PlayerKey="SECRET" HWKEY=SECRET/>)", R"(<r PlayerKey="******" HWKEY=******/>)"},
        // unterminated values and elements are masked to the end
        {R"(<r playerkey="SECRET)", R"(<r playerkey="******)"},
        {R"(playerkey="abc)", R"(playerkey="***)"},
        {"<playerkey>SECRET", "<playerkey>******"},
        // plain text keeps masking "name=value" but cannot swallow the tag after it
        {R"(hwkey=" <r playerkey="SECRET"/>)", R"(hwkey="*<r playerkey="******"/>)"},
        {"ok playerkey=SECRET&x", "ok playerkey=******&x"},
        {R"(hwkey=" playerkey="SECRET")", R"(hwkey="***********"******")"},
        {"hwkey=xplayerkey='SECRET'", "hwkey=***********'******'"},
        // markup that would put the quotes out of step
        {R"(<!-- " --><r playerkey="SECRET"/>)", R"(<!-- " --><r playerkey="******"/>)"},
        {R"(<?xml version="1.0"?><r playerkey="SECRET"/>)",
         R"(<?xml version="1.0"?><r playerkey="******"/>)"},
        {R"(<r a=">" playerkey="SECRET">)", R"(<r a=">" playerkey="******">)"},
        // a zero byte in a tag once stopped the scan from moving on
        {std::string("<r a\0 playerkey=\"SECRET\"/>", 26),
         std::string("<r a\0 playerkey=\"******\"/>", 26)},
        // no secret: unchanged
        {R"(<r result="OK" keys="2"/>)", R"(<r result="OK" keys="2"/>)"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.masked, maskSecretsInReply(c.reply)) << c.reply;
    }
}

// The player-key reply carries the key as element text.
TEST(SecretMask, ElementTextOfEitherNameIsMasked) {
    const struct {
        const char* reply;
        const char* masked;
    } cases[] = {
        {"<R result=\"OK\"><playerkey>SECRET</playerkey></R>",
         "<R result=\"OK\"><playerkey>******</playerkey></R>"},
        {"<R><hwkey a=\"1\">SECRET</hwkey><n>7</n></R>",
         "<R><hwkey a=\"1\">******</hwkey><n>7</n></R>"},
        {"<playerkey><![CDATA[SECRET]]></playerkey>", "<playerkey><![CDATA[******]]></playerkey>"},
        {"<playerkey><!--x-->SE<b c='d'>CR</b>ET</playerkey>x",
         "<playerkey><!--*-->**<b c='*'>**</b>**</playerkey>x"},
        {"<playerkey/>free<playerkey />", "<playerkey/>free<playerkey />"},
        {"<PlayerKey >SECRET</PlayerKey>", "<PlayerKey >******</PlayerKey>"},
        {"<playerkeys>open</playerkeys>", "<playerkeys>open</playerkeys>"},
        {"<r><playerkey>SECRET</playerkey>after</r>", "<r><playerkey>******</playerkey>after</r>"},
        // The XML reader takes a form feed and a vertical tab for spaces too.
        {"<r\fplayerkey=\"SECRET\"/>", "<r\fplayerkey=\"******\"/>"},
        {"<r><hwkey\v>SECRET</hwkey></r>", "<r><hwkey\v>******</hwkey></r>"},
        {"<r><playerkey\f a='1'>SECRET</playerkey></r>",
         "<r><playerkey\f a='1'>******</playerkey></r>"},
        {"x playerkey\v=SECRET", "x playerkey\v=******"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.masked, maskSecretsInReply(c.reply)) << c.reply;
    }
}

// The parser ends "<?xml ...>" at its first '>': read to "?>", the key after it was logged.
TEST(SecretMask, RegressionADeclarationEndsAtItsFirstClosingBracket) {
    EXPECT_EQ("<?xml version=\"1.0\"><playerkey>******</playerkey>",
              maskSecretsInReply("<?xml version=\"1.0\"><playerkey>SECRET</playerkey>"));
    EXPECT_EQ("<?x><r hwkey='******'/>?>", maskSecretsInReply("<?x><r hwkey='SECRET'/>?>"));
}

// A key echoed in a message was logged in the clear: every occurrence of a secret the request
// sent, and of a value masked by name, is masked, whatever its case.
TEST(SecretMask, RegressionEchoedSecretsAreMaskedWherever) {
    const std::vector<std::string> sent = Tesk::secretsInQuery("a=1&hwkey=hw%2d1&playerkey=abc9");
    EXPECT_EQ((std::vector<std::string>{"hw-1", "abc9"}), sent);
    EXPECT_EQ("<r m=\"key **** unknown on ****\"/>",
              maskSecretsInReply("<r m=\"key ABC9 unknown on hw-1\"/>", sent));
    EXPECT_EQ("<r><playerkey>******</playerkey>got ******</r>",
              maskSecretsInReply("<r><playerkey>NEWKEY</playerkey>got newkey</r>"));
    // Short masked values are not searched for: a hardware id "0" would blank every zero.
    EXPECT_EQ("<r hwkey=\"*\" n=\"10\"/>", maskSecretsInReply("<r hwkey=\"0\" n=\"10\"/>"));
    // The echo search stops at the given length; masking by name does not.
    EXPECT_EQ("**** playerkey=**** abc9", maskSecretsInReply("abc9 playerkey=abc9 abc9", {}, 5));
}
