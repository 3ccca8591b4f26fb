// Level move scripts: what a good file reads as, and the refusal of bad files as a whole.
#include "support/MoveScript.h"

#include <gtest/gtest.h>

namespace {

TEST(MoveScript, MovesAreReadWithTheirLinesDefaultsAndLevel) {
    MoveScript script;
    std::string error;
    ASSERT_TRUE(script.parse("zorvale-moves 1\r\n# comment\r\n\r\nlevel StoneSteps\r\n"
                             "wait 20\n drag\tDob -5.5 230\ndrag Strut 1e2 -3 90\nclick 4 5\n",
                             &error))
        << error;
    EXPECT_EQ(script.getLevel(), "StoneSteps");
    const auto& m = script.getMoves();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0].kind, MoveScript::Move::WAIT);
    EXPECT_EQ(m[0].ticks, 20);
    EXPECT_EQ(m[0].line, 5);
    EXPECT_EQ(m[1].kind, MoveScript::Move::DRAG);
    EXPECT_EQ(m[1].type, "Dob");
    // Exact comparison works because -5.5, like the other values here, has an exact float form.
    EXPECT_EQ(m[1].x, -5.5f);
    EXPECT_EQ(m[1].y, 230.0f);
    // This drag gives no third number and gets the default; the next one gives 90.
    EXPECT_EQ(m[1].ticks, MoveScript::DEFAULT_DRAG_TICKS);
    EXPECT_EQ(m[2].x, 100.0f);
    EXPECT_EQ(m[2].ticks, 90);
    EXPECT_EQ(m[3].kind, MoveScript::Move::CLICK);
    EXPECT_EQ(m[3].y, 5.0f);
}

TEST(MoveScript, BadFilesAreRefusedWholeWithTheLineAndTheScriptIsUnchanged) {
    const std::string head = "zorvale-moves 1\n";
    const struct {
        std::string text;
        const char* line;
    } cases[] = {
        {"", "line 1:"},
        {"zorvale-moves 2\nwait 1\n", "line 1:"},
        {head + "wait 0\n", "line 2:"},
        {head + "wait 30001\n", "line 2:"},
        {head + "wait -1\n", "line 2:"},
        {head + "wait 1 2\n", "line 2:"},
        {head + "drag Dob 1\n", "line 2:"},
        {head + "drag Dob 1 nan\n", "line 2:"},
        {head + "drag Dob 1 inf\n", "line 2:"},
        {head + "drag Dob 100001 0\n", "line 2:"},
        {head + "drag Dob 1 2 0\n", "line 2:"},
        {head + "drag Dob 1 2 1001\n", "line 2:"},
        {head + "drag D/b 1 2\n", "line 2:"},
        {head + "drag " + std::string(65, 'a') + " 1 2\n", "line 2:"},
        {head + "click 1\n", "line 2:"},
        {head + "click 1x 2\n", "line 2:"},
        {head + "jump 1 2\n", "line 2:"},
        {head + "level ../x\n", "line 2:"},
        {head + "wait 1\nlevel Late\n", "line 3:"},
        {head + "level A\nlevel B\n", "line 3:"},
        {head + "# " + std::string(300, 'x') + "\n", "line 2:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        MoveScript script;
        std::string error;
        // A good script is read first, so that the refused one has a level and a move it could
        // wrongly overwrite.
        ASSERT_TRUE(script.parse(head + "level Kept\nwait 5\n", &error)) << error;
        EXPECT_FALSE(script.parse(c.text, &error));
        // rfind with position 0 matches only at the start, so the message must begin with the line
        // number.
        EXPECT_EQ(error.rfind(c.line, 0), 0u) << error;
        EXPECT_EQ(script.getLevel(), "Kept");
        ASSERT_EQ(script.getMoves().size(), 1u);
    }
}

} // namespace
