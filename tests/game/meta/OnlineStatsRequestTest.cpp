// The four statistics requests: their form bodies byte for byte, whether they are sent, their
// type names and URL, and the request log line with the secrets masked.
#include "game/meta/HttpRequestGetTolvStats.h"
#include "game/meta/HttpRequestSetLevelStats.h"
#include "game/meta/HttpRequestSetTolvStat.h"
#include "game/meta/OnlineStatsProtocol.h"

#include "engine/core/SecretMask.h"

#include <cfloat>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

const char* const kHost = "stats.zorvale.test";
const char* const kHwId = "0123456789abcdef0123456789abcdef";

using Make = std::function<std::unique_ptr<Tesk::HttpRequest>()>;

// One row of the table below. body and logged differ only in the value of playerkey or hwkey, so a
// row whose body has neither field carries the same text twice. make builds the request only when
// the loop calls it, so each row works on a fresh object.
struct RequestCase {
    const char* what;
    Make make;
    const char* type;
    bool sends;
    const char* body;
    // The body as the network interface logs it.
    const char* logged;
};

// Built by a function of the protocol, where the other three requests are constructed directly.
// The table expects an empty type name for it, so op in the body is what tells it apart.
std::unique_ptr<Tesk::HttpRequest> playerKey(const std::string& version, const std::string& name) {
    return OnlineStatsProtocol::makeGetPlayerKeyRequest(kHost, OnlineStatsProtocol::PATH, nullptr,
                                                        version, kHwId, name);
}

// topBallY reaches the body divided by 100 and cut toward zero: 1299.9 gives height 12, 800 gives
// 8, and -250 gives -2 where rounding down would give -3. Values whose hundredth no int can hold,
// such as 1e30 or the lowest float, must give 0, because casting them to int is undefined in C++.
std::unique_ptr<Tesk::HttpRequest> tolvStats(const std::string& key, float topBallY) {
    return std::make_unique<HttpRequestGetTolvStats>(kHost, OnlineStatsProtocol::PATH, nullptr, key,
                                                     "1.41linux", topBallY);
}

TEST(OnlineStatsRequest, BodiesAreEncodedAndSortedByName) {
    // Fields stand in the order of their names, whatever order the constructor takes them in.
    // Blank, dot, minus, slash and bytes above 0x7F become a percent sign and two lower-case hex
    // digits, so the two bytes C3 BC give %c3%bc. An empty name still sends name=, while an empty
    // player key drops its field altogether.
    const RequestCase cases[] = {
        {"player key: blank, dot and a two-byte letter escaped per byte",
         [] { return playerKey("1.41linux64", "Ann Lee.\xC3\xBC"); }, "", true,
         "hwkey=0123456789abcdef0123456789abcdef&name=Ann%20Lee%2e%c3%bc&op=GetPlayerKey&"
         "version=1%2e41linux64",
         "hwkey=********************************&name=Ann%20Lee%2e%c3%bc&op=GetPlayerKey&"
         "version=1%2e41linux64"},
        {"player key: empty name", [] { return playerKey("1.41linux", ""); }, "", true,
         "hwkey=0123456789abcdef0123456789abcdef&name=&op=GetPlayerKey&version=1%2e41linux",
         "hwkey=********************************&name=&op=GetPlayerKey&version=1%2e41linux"},
        {"tower stats: height truncated, key escaped", [] { return tolvStats("k-1/2", 1299.9f); },
         "GetTolvStats", true, "height=12&op=GetTolvStats&playerkey=k%2d1%2f2&version=1%2e41linux",
         "height=12&op=GetTolvStats&playerkey=*********&version=1%2e41linux"},
        {"tower stats: no ball counted yet",
         [] { return tolvStats("K", std::numeric_limits<float>::lowest()); }, "GetTolvStats", true,
         "height=0&op=GetTolvStats&playerkey=K&version=1%2e41linux",
         "height=0&op=GetTolvStats&playerkey=*&version=1%2e41linux"},
        {"tower stats: below the ground, minus escaped", [] { return tolvStats("K", -250.0f); },
         "GetTolvStats", true, "height=%2d2&op=GetTolvStats&playerkey=K&version=1%2e41linux",
         "height=%2d2&op=GetTolvStats&playerkey=*&version=1%2e41linux"},
        {"tower stats: beyond the int range", [] { return tolvStats("K", 1e30f); }, "GetTolvStats",
         true, "height=0&op=GetTolvStats&playerkey=K&version=1%2e41linux",
         "height=0&op=GetTolvStats&playerkey=*&version=1%2e41linux"},
        {"tower stats: no key, not sent", [] { return tolvStats("", 800.0f); }, "GetTolvStats",
         false, "height=8&op=GetTolvStats&version=1%2e41linux",
         "height=8&op=GetTolvStats&version=1%2e41linux"},
        {"tower stat: profile count first, then the HUD texts",
         [] {
             // The number 1234 becomes ballCount and the text 17 becomes ballCountAttached. The
             // height is passed as text here and keeps its fraction: 12.5 goes out as 12%2e5.
             return std::make_unique<HttpRequestSetTolvStat>(kHost, OnlineStatsProtocol::PATH,
                                                             nullptr, "abc", "1.41linux64", "12.5",
                                                             "17", 1234);
         },
         "SetTolvStat", true,
         "ballCount=1234&ballCountAttached=17&height=12%2e5&op=SetTolvStat&playerkey=abc&"
         "version=1%2e41linux64",
         "ballCount=1234&ballCountAttached=17&height=12%2e5&op=SetTolvStat&playerkey=***&"
         "version=1%2e41linux64"},
        {"tower stat: without a profile the tower count twice",
         [] {
             // With no profile count the text 3 fills both fields, so the body still has
             // ballCount.
             return std::make_unique<HttpRequestSetTolvStat>(kHost, OnlineStatsProtocol::PATH,
                                                             nullptr, "abc", "1.41linux64", "0.0",
                                                             "3", std::nullopt);
         },
         "SetTolvStat", true,
         "ballCount=3&ballCountAttached=3&height=0%2e0&op=SetTolvStat&playerkey=abc&"
         "version=1%2e41linux64",
         "ballCount=3&ballCountAttached=3&height=0%2e0&op=SetTolvStat&playerkey=***&"
         "version=1%2e41linux64"},
        {"level stats: seconds truncated",
         [] {
             // Seconds are cut, not rounded: 93.9 goes out as 93.
             return std::make_unique<HttpRequestSetLevelStats>(kHost, OnlineStatsProtocol::PATH,
                                                               nullptr, "ab12", "1.41linux",
                                                               "Going Up", 12, 7, 93.9f);
         },
         "SetLevelStats", true,
         "balls=12&levelid=Going%20Up&moves=7&op=SetLevelStats&playerkey=ab12&time=93&"
         "version=1%2e41linux",
         "balls=12&levelid=Going%20Up&moves=7&op=SetLevelStats&playerkey=****&time=93&"
         "version=1%2e41linux"},
        {"level stats: no key, not sent; seconds not finite",
         [] {
             // An empty key turns shouldSend false and leaves playerkey out, yet the body can
             // still be built. NAN has no int value and must come out as time=0.
             return std::make_unique<HttpRequestSetLevelStats>(
                 kHost, OnlineStatsProtocol::PATH, nullptr, "", "1.41linux", "L", 0, 0, NAN);
         },
         "SetLevelStats", false,
         "balls=0&levelid=L&moves=0&op=SetLevelStats&time=0&"
         "version=1%2e41linux",
         "balls=0&levelid=L&moves=0&op=SetLevelStats&time=0&version=1%2e41linux"},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<Tesk::HttpRequest> request = c.make();
        // The https in the URL expected below comes from this call, as the constructors are given
        // no scheme.
        request->setHttps(true);
        EXPECT_EQ(request->getType(), c.type);
        EXPECT_EQ(request->shouldSend(), c.sends);
        const std::string body = request->getQueryString();
        EXPECT_EQ(body, c.body);
        // Masking works on the escaped text, one asterisk for each character as sent: k-1/2 has
        // five characters, but its escaped form k%2d1%2f2 has nine, so nine asterisks are logged.
        // The other fields must come through unchanged.
        EXPECT_EQ(Tesk::maskSecretsInQuery(body), c.logged);
        EXPECT_EQ(request->getUrl(), "https://stats.zorvale.test/zavbuddy2.php");
        // The reply is dispatched by `op`, which every request carries unescaped in its map.
        EXPECT_FALSE(request->getParam("op").empty());
    }
}

TEST(OnlineStatsRequest, KeyIsTheOneCapturedAtConstruction) {
    std::string profileKey = "first";
    HttpRequestGetTolvStats request(kHost, OnlineStatsProtocol::PATH, nullptr, profileKey,
                                    "1.41linux", 600.0f);
    // A request that held only a reference to profileKey would now send second; both bodies below
    // must still say first.
    profileKey = "second";
    EXPECT_EQ(request.getQueryString(),
              "height=6&op=GetTolvStats&playerkey=first&version=1%2e41linux");
    // Building the body twice gives the same body.
    EXPECT_EQ(request.getQueryString(),
              "height=6&op=GetTolvStats&playerkey=first&version=1%2e41linux");
}

} // namespace
