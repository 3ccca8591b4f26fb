#pragma once
// ButtonGizmo: the engine's push button. Shows one of eight images by its state, may carry a
// text drawn by a child LabelGizmo, and reports the player's actions as messages through the
// process-wide TeskLib::Messenger, with itself as the source:
//   - the enter message on mouse enter and the leave message on mouse leave (no data);
//   - the click message on a click, with a pointer to its Params map as the data (valid during
//     the send, even when a listener deletes the button).
// Messages with an empty name are never sent; the messenger must exist when one is sent.
//
// States: idle, over (hovered), armed (over and pressed), the same three in the latched set
// (a latch button flips latched on every click), and disabled, which overrides them all for
// drawing and input. Only the left mouse button (0) arms and clicks. Leaving disarms: a release
// outside never clicks. Removal from a scene clears hover, press and latch.
//
// Images: any but up may be null; over, armed and disabled default to up, down to up,
// downover to down, downarmed to armed and downdisabled to disabled. Images and the font are
// not owned. The hit boundary is a centred Rect of the current image's size times scale and
// group scale, kept up to date by the button's own setters; a button without images keeps
// whatever boundary its creator gives it. Whoever swaps images (setImages, setImage) calls
// updateBoundary afterwards: a subclass may swap several before the boundary is fitted once.
//
// A copy keeps everything a scene file or creator set, the parameters included.
#include "engine/core/UString.h"
#include "engine/lib/MessageSource.h"
#include "engine/scene/SceneObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Tesk {

class Font;
class Image;
class LabelGizmo;

class ButtonGizmo : public SceneObject, public TeskLib::MessageSource {
public:
    typedef std::map<std::string, std::string> Params;

    // Image and text-colour slots, in the order setTextColors takes them.
    enum State {
        STATE_UP = 0,
        STATE_OVER = 1,
        STATE_ARMED = 2,
        STATE_DISABLED = 3,
        STATE_DOWN = 4,
        STATE_DOWNOVER = 5,
        STATE_DOWNARMED = 6,
        STATE_DOWNDISABLED = 7,
        NUM_STATES = 8
    };

    ButtonGizmo(const std::string& id, Image* up, Image* over, Image* armed, Image* disabled,
                float depth, Image* down = nullptr, Image* downOver = nullptr,
                Image* downArmed = nullptr, Image* downDisabled = nullptr);
    ~ButtonGizmo() override;

    ButtonGizmo* clone(TeskLib::CloneMap* map) override;
    void setPosition(float x, float y) override;
    void setPosition(const TeskLib::Vector2& position) override;
    void setUseCamera(int useCamera) override;
    void draw(Graphics* graphics, Camera* camera) override;
    void handleRemove(Scene* scene) override;
    bool contains(const TeskLib::Vector2& point) override;
    void mouseEnter(Mouse* mouse) override;
    void mouseLeave(Mouse* mouse) override;
    void mouseDown(Mouse* mouse, const TeskLib::Vector2& point, int button) override;
    void mouseUp(Mouse* mouse, const TeskLib::Vector2& point, int button) override;
    // The scene object's setBoundary, then the label is placed again.
    void setBoundary(TeskLib::Boundary* boundary) override;

    // Nothing while disabled; flips a latch button, then sends the click message.
    void click();

    void setEnabled(bool enabled) { mEnabled = enabled; }
    bool isEnabled() const { return mEnabled; }
    void setToggled(bool toggled) { mLatched = toggled; }
    bool isToggled() const { return mLatched; }
    bool isPressed() const { return mPressed; }
    bool isOver() const { return mOver; }
    void setPickableWhenDisabled(bool pickable) { mPickableWhenDisabled = pickable; }
    void setLatch(bool latch) { mLatch = latch; }
    bool isLatch() const { return mLatch; }
    void setClickOnPress(bool clickOnPress) { mClickOnPress = clickOnPress; }
    bool isClickOnPress() const { return mClickOnPress; }

    void setEnterMessage(const std::string& message) { mEnterMessage = message; }
    void setLeaveMessage(const std::string& message) { mLeaveMessage = message; }
    void setClickMessage(const std::string& message) { mClickMessage = message; }
    const std::string& getEnterMessage() const { return mEnterMessage; }
    const std::string& getLeaveMessage() const { return mLeaveMessage; }
    const std::string& getClickMessage() const { return mClickMessage; }
    // Empties the parameters and copies every pair of params (null leaves them empty).
    void setParams(const Params* params);
    const Params& getParams() const { return *mParams; }
    void setTooltip(const UString& tooltip) { mTooltip = tooltip; }
    const UString& getTooltip() const { return mTooltip; }

    // ARGB colours in the order of State.
    void setTextColors(uint32_t up, uint32_t over, uint32_t armed, uint32_t disabled, uint32_t down,
                       uint32_t downOver, uint32_t downArmed, uint32_t downDisabled);
    void setTextScale(float scale) { mTextScale = scale; }
    // Replaces the label (null removes it); the new one is centred both ways on the button.
    void setFont(Font* font);
    Font* getFont() const;
    void setText(const UString& text);
    // The label's laid-out text; empty without a font.
    UString getText() const;
    void setLabelWrapWidth(int pixels);
    void setLabelAlignment(int hAlign, int vAlign, float xOffset);
    LabelGizmo* getLabel() const { return mLabel.get(); }

    void setScale(float sx, float sy);
    float getScaleX() const { return mScaleX; }
    float getScaleY() const { return mScaleY; }
    // Set by a button group; rebuilds the boundary only when the pair changes.
    void setGroupScale(float gx, float gy);
    float getGroupScaleX() const { return mGroupScaleX; }
    float getGroupScaleY() const { return mGroupScaleY; }
    // ARGB tint of the state image (opaque white, the default, draws it as it is); the label
    // and the highlight keep their own colours.
    void setImageColor(uint32_t argb) { mImageColor = argb; }
    uint32_t getImageColor() const { return mImageColor; }
    // 0 to 1: the over image drawn on top with this alpha (set by a button group).
    void setHighlight(float highlight) { mHighlight = highlight; }
    float getHighlight() const { return mHighlight; }

    int getWidth() const;
    int getHeight() const;
    // The label's height with a font and a non-empty text, else 0.
    int getTextHeight() const;
    Image* getImage(State state) const { return mImages[state]; }
    Image* getCurrentImage() const;
    uint32_t getCurrentTextColor() const;

    // Replaces all eight state images with the constructor's defaults for the null ones.
    void setImages(Image* up, Image* over, Image* armed, Image* disabled, Image* down = nullptr,
                   Image* downOver = nullptr, Image* downArmed = nullptr,
                   Image* downDisabled = nullptr);
    // Replaces one state's image as given (null included); no default is applied.
    void setImage(State state, Image* image);
    // Fits the hit boundary to the current image times the scales (see above).
    void updateBoundary();

protected:
    ButtonGizmo(const ButtonGizmo& other);

private:
    int currentState() const;
    // The current image's size, else a Rect boundary's, else zero.
    TeskLib::Vector2 getUnscaledSize() const;
    void layoutLabel();

    bool mEnabled;
    bool mLatch;
    bool mClickOnPress;
    float mScaleX;
    float mScaleY;
    float mGroupScaleX;
    float mGroupScaleY;
    float mHighlight;
    uint32_t mImageColor;
    bool mPressed;
    bool mOver;
    bool mLatched;
    Image* mImages[NUM_STATES];
    uint32_t mTextColors[NUM_STATES];
    std::string mEnterMessage;
    std::string mLeaveMessage;
    std::string mClickMessage;
    // Never changed in place (setParams replaces it): a click's send holds on to the map it
    // sent, so listeners heard after one that deletes the button still read it.
    std::shared_ptr<Params> mParams;
    bool mPickableWhenDisabled;
    UString mText;
    // Present exactly when a font is set (the label holds the font); mText outlives it.
    std::unique_ptr<LabelGizmo> mLabel;
    float mLabelOffsetX;
    float mTextScale;
    UString mTooltip;
};

} // namespace Tesk
