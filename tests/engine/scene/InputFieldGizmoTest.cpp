/*
 * Drives a text input field with key events and checks the text, cursor position and drawing calls
 * that result. Most tests share one field in screen space and send it keys directly through the
 * short helpers of the fixture; the scene test goes through the keyboard instead, because
 * registration is what it examines. Pastes read a string that the test sets beforehand. Drawing is
 * checked against recorded calls, with the clock set by hand so that the blinking cursor is
 * predictable.
 */
#include "engine/scene/InputFieldGizmo.h"

#include "SceneTestKit.h"
#include "engine/core/Clipboard.h"
#include "engine/core/KeyboardListener.h"
#include "engine/scene/Scene.h"

#include <clocale>

using Tesk::KeyboardListener;
using Tesk::UString;

namespace {
// What the clipboard holds for this program's tests.
std::string gClipboardText;
} // namespace

// Takes the place of the platform's clipboard (always empty) in this test program, so that a
// paste can be seen: the linker uses this definition and leaves the library's out.
UString Tesk::getClipboardText() {
    return UString(gClipboardText.c_str());
}

namespace {

// The base class is built before the field, so the font and images it supplies can be passed to
// the constructor.
class InputFieldGizmoTest : public scenetest::SceneTest {
protected:
    InputFieldGizmoTest()
        : field("name", font.get(), image(90, 40, "field/bg"), image(4, 20, "field/cursor"), 600,
                20.0f) {
        // In screen space the field can be drawn with a null camera, as the drawing test does.
        field.setUseCamera(0);
    }
    // Sends one key event per code point, not per byte: an é, two bytes in UTF-8, arrives as a
    // single event. KEY_OTHER keeps the field from taking it for an editing key.
    void type(const char* utf8) {
        UString text(utf8);
        for (int i = 0; i < text.length(); ++i) {
            field.keyDown(static_cast<unsigned int>(text[i]), KeyboardListener::KEY_OTHER, 0);
        }
    }
    // Passes character 0, so only the key code and modifiers can have an effect.
    void key(int code, int modifiers = 0) { field.keyDown(0, code, modifiers); }
    std::string text() const { return field.getText().toUtf8(); }

    Tesk::InputFieldGizmo field;
};

// With the cursor at 3 in "helo" the new "l" makes "hello" and moves the cursor to 4. Backspace
// takes the character before the cursor, delete the one after it, so at 2 in "helo" delete leaves
// "heo" and the cursor stays.
TEST_F(InputFieldGizmoTest, EditsWithTypingBackspaceDeleteAndArrows) {
    type("helo");
    EXPECT_EQ(field.getCursor(), 4);
    key(KeyboardListener::KEY_LEFT);
    type("l");
    EXPECT_EQ(text(), "hello");
    key(KeyboardListener::KEY_BACKSPACE);
    EXPECT_EQ(text(), "helo");
    key(KeyboardListener::KEY_LEFT);
    key(KeyboardListener::KEY_DELETE);
    EXPECT_EQ(text(), "heo");
    EXPECT_EQ(field.getCursor(), 2);
    // More steps than there are characters: the cursor must stop at 0, where backspace has nothing
    // to remove. The loop to the right checks the same at the end, with delete.
    for (int i = 0; i < 5; ++i) {
        key(KeyboardListener::KEY_LEFT);
    }
    key(KeyboardListener::KEY_BACKSPACE);
    EXPECT_EQ(text(), "heo");
    EXPECT_EQ(field.getCursor(), 0);
    for (int i = 0; i < 5; ++i) {
        key(KeyboardListener::KEY_RIGHT);
    }
    key(KeyboardListener::KEY_DELETE);
    EXPECT_EQ(text(), "heo");
    EXPECT_EQ(field.getCursor(), 3);
    // Keys left to the screen change nothing.
    for (int code :
         {KeyboardListener::KEY_HOME, KeyboardListener::KEY_END, KeyboardListener::KEY_RETURN,
          KeyboardListener::KEY_ESCAPE, KeyboardListener::KEY_F1}) {
        // A printable character goes along with each code, so a field that looked only at the
        // character would insert an x and fail.
        field.keyDown('x', code, 0);
    }
    field.keyUp('x', KeyboardListener::KEY_OTHER, 0);
    EXPECT_EQ(text(), "heo");
}

TEST_F(InputFieldGizmoTest, RefusesCharactersWithoutGlyphInvalidOnesAndBeyondTheLimit) {
    field.setInvalidChars(",");
    field.setMaxLength(5);
    // The comma is on the invalid list and the tilde has no glyph in the font; both drop out and
    // typing goes on after them.
    type("a,b~c");
    EXPECT_EQ(text(), "abc");
    // Only "d" and "e" still fit under the limit of 5.
    type("defg");
    EXPECT_EQ(text(), "abcde");
    // Text set from code is cut to the limit as well, and the cursor goes to the end of what is
    // left.
    field.setText("a much longer name");
    EXPECT_EQ(text(), "a muc");
    EXPECT_EQ(field.getCursor(), 5);
}

TEST_F(InputFieldGizmoTest, RegressionInsertsCodePointsWhateverTheLocale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // Copied into a string because a later setlocale call may overwrite the buffer behind the
    // returned pointer.
    std::string saved = previous != nullptr ? previous : "C";
    std::setlocale(LC_ALL, "C");
    type("caf\xC3\xA9 \xE2\x82\xAC");
    // Restored before the checks, so the tests that follow run under the locale they expect.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(text(), "caf\xC3\xA9 \xE2\x82\xAC");
    // Six code points, although the text takes nine bytes: three letters, é with two bytes, a
    // blank and the euro sign with three.
    EXPECT_EQ(field.getCursor(), 6);
}

TEST_F(InputFieldGizmoTest, RegressionShorterLimitKeepsTheCursorInsideTheText) {
    field.setText("abcdef");
    // The cursor stood at 6; left there, it would point past the three remaining characters and
    // the backspace below would work on the wrong place.
    field.setMaxLength(3);
    EXPECT_EQ(text(), "abc");
    EXPECT_EQ(field.getCursor(), 3);
    key(KeyboardListener::KEY_BACKSPACE);
    EXPECT_EQ(text(), "ab");
}

TEST_F(InputFieldGizmoTest, PastesOnlyWithShiftInsert) {
    gClipboardText = "xy";
    field.setText("ab");
    key(KeyboardListener::KEY_LEFT);
    // Shift must be the only modifier: with Ctrl added, or with no modifier, the key does nothing.
    key(KeyboardListener::KEY_INSERT, KeyboardListener::MOD_SHIFT | KeyboardListener::MOD_CTRL);
    key(KeyboardListener::KEY_INSERT);
    EXPECT_EQ(text(), "ab");
    EXPECT_EQ(field.getCursor(), 1);
    // The paste goes in at the cursor, 1, and moves it on by the two pasted characters to 3.
    key(KeyboardListener::KEY_INSERT, KeyboardListener::MOD_SHIFT);
    EXPECT_EQ(text(), "axyb");
    EXPECT_EQ(field.getCursor(), 3);
    // The platform's own clipboard is empty: a paste then leaves text and cursor alone.
    gClipboardText.clear();
    key(KeyboardListener::KEY_INSERT, KeyboardListener::MOD_SHIFT);
    EXPECT_EQ(text(), "axyb");
    EXPECT_EQ(field.getCursor(), 3);
}

TEST_F(InputFieldGizmoTest, ListensToTheKeyboardOnlyWhileInAScene) {
    Tesk::Scene scene("s", false);
    // While the object is out of the scene the test holds it; a scene deletes what it still
    // contains, so the last addObject also settles the cleanup.
    Tesk::InputFieldGizmo* inScene =
        new Tesk::InputFieldGizmo("f", font.get(), nullptr, nullptr, 100, 0.0f);
    keyboard.keyDown('a', KeyboardListener::KEY_OTHER, 0);
    scene.addObject(inScene);
    keyboard.keyDown('b', KeyboardListener::KEY_OTHER, 0);
    scene.removeObject(inScene);
    keyboard.keyDown('c', KeyboardListener::KEY_OTHER, 0);
    EXPECT_STREQ(inScene->getText().toUtf8(), "b");
    scene.addObject(inScene); // back again: registered once more, the scene deletes it
    keyboard.keyDown('d', KeyboardListener::KEY_OTHER, 0);
    // A second registration left over from the first stay would deliver the key twice and give
    // "bdd".
    EXPECT_STREQ(inScene->getText().toUtf8(), "bd");
}

TEST_F(InputFieldGizmoTest, DrawsBackgroundTextAndCursorAfterTheText) {
    field.setPosition(400.0f, 300.0f);
    field.setTextIndent(30);
    field.setTextColor(0xFF204060u);
    field.setText("abc");
    key(KeyboardListener::KEY_LEFT);
    env.setTimeMs(1100); // 0.1 s into the half second: the cursor shows
    field.draw(&graphics, nullptr);
    std::vector<const RecordingGraphics::Call*> draws = graphics.named("drawImage");
    ASSERT_EQ(draws.size(), 7u); // three background pieces, three glyphs, the cursor
    // Background: left and right thirds at the ends, the middle stretched over the rest.
    EXPECT_EQ(draws[0]->args, (std::vector<double>{0, 0, 30, 40}));
    // The field is 600 wide around x 400, so it runs from 100 to 700. An end piece 30 wide has its
    // centre 15 further in, at 115 and 685.
    EXPECT_FLOAT_EQ(draws[0]->transform.apply(0, 0).first, 400.0f - 285.0f);
    EXPECT_EQ(draws[1]->args, (std::vector<double>{60, 0, 30, 40}));
    EXPECT_FLOAT_EQ(draws[1]->transform.apply(0, 0).first, 400.0f + 285.0f);
    EXPECT_EQ(draws[2]->args, (std::vector<double>{30, 0, 30, 40}));
    // The ends leave 540 pixels, 18 times the 30 of the middle piece; the factor 1.1 widens it so
    // that it overlaps both ends. Half the source width, 15, thus lands 297 from the centre.
    EXPECT_NEAR(draws[2]->transform.apply(15, 0).first - 400.0f, 15.0f * 18.0f * 1.1f, 1e-2f);
    // Text from the left edge plus the indent, in the text colour.
    EXPECT_FLOAT_EQ(draws[3]->transform.apply(0, 0).first, 400.0f - 300.0f + 30.0f + 5.0f);
    EXPECT_EQ(draws[3]->color, 0xFF204060u);
    // The cursor stands after the two code points before it.
    EXPECT_FLOAT_EQ(draws[6]->transform.apply(0, 0).first, 400.0f - 300.0f + 30.0f + 20.0f);
    EXPECT_EQ(graphics.getTransformDepth(), 0);
    EXPECT_FALSE(graphics.isColorizationEnabled());

    graphics.clear();
    env.setTimeMs(1300); // second quarter of the half second: no cursor
    field.draw(&graphics, nullptr);
    EXPECT_EQ(graphics.count("drawImage"), 6);
    graphics.clear();
    // 100 ms into the next half second, so the cursor is back.
    env.setTimeMs(1600);
    field.draw(&graphics, nullptr);
    EXPECT_EQ(graphics.count("drawImage"), 7);
}

TEST_F(InputFieldGizmoTest, RegressionCopyKeepsItsSettings) {
    field.setMaxLength(8);
    field.setInvalidChars(",;");
    field.setTextIndent(12);
    field.setTextColor(0xFF00FF00u);
    field.setText("player");
    TeskLib::CloneMap map;
    std::unique_ptr<Tesk::InputFieldGizmo> copy(field.clone(&map));
    EXPECT_EQ(map[&field], copy.get());
    EXPECT_STREQ(copy->getText().toUtf8(), "player");
    EXPECT_EQ(copy->getCursor(), 6);
    EXPECT_EQ(copy->getMaxLength(), 8);
    EXPECT_STREQ(copy->getInvalidChars().toUtf8(), ",;");
    EXPECT_EQ(copy->getTextIndent(), 12);
    EXPECT_EQ(copy->getTextColor(), 0xFF00FF00u);
    EXPECT_EQ(copy->getWidth(), 600);
    // Typing shows that the copied rules are in force, not merely readable: the semicolon is
    // refused, "s" and "x" fill the limit of 8, and "y" no longer fits.
    copy->keyDown(';', KeyboardListener::KEY_OTHER, 0);
    copy->keyDown('s', KeyboardListener::KEY_OTHER, 0);
    copy->keyDown('x', KeyboardListener::KEY_OTHER, 0);
    copy->keyDown('y', KeyboardListener::KEY_OTHER, 0);
    EXPECT_STREQ(copy->getText().toUtf8(), "playersx");
}

} // namespace
