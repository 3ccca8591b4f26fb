/*
 * Draws a push button and turns mouse events into messages. The mouse handlers keep the hover and
 * press flags; currentState combines them with the enabled and latched flags into one index,
 * through which drawing, text colour and size read the image and colour tables. A left press or
 * its release ends in click(), which flips the latch before it sends. The label is a separate
 * object parented to the button, so camera mode, scale and colour have to be handed on to it from
 * here.
 */
#include "engine/scene/ButtonGizmo.h"

#include "engine/core/Graphics.h"
#include "engine/core/Image.h"
#include "engine/core/Mouse.h"
#include "engine/lib/Messenger.h"
#include "engine/lib/Rect.h"
#include "engine/lib/TeskAssert.h"
#include "engine/scene/Camera.h"
#include "engine/scene/LabelGizmo.h"

namespace Tesk {

ButtonGizmo::ButtonGizmo(const std::string& id, Image* up, Image* over, Image* armed,
                         Image* disabled, float depth, Image* down, Image* downOver,
                         Image* downArmed, Image* downDisabled)
    : SceneObject(id, depth), mEnabled(true), mLatch(false), mClickOnPress(false), mScaleX(1.0f),
      mScaleY(1.0f), mGroupScaleX(1.0f), mGroupScaleY(1.0f), mHighlight(0.0f),
      mImageColor(0xFFFFFFFFu), mPressed(false), mOver(false), mLatched(false),
      mParams(std::make_shared<Params>()), mPickableWhenDisabled(false), mLabelOffsetX(0.0f),
      mTextScale(1.0f) {
    // The image table has no initial values, so it is filled before updateBoundary, which measures
    // the current image.
    setImages(up, over, armed, disabled, down, downOver, downArmed, downDisabled);
    for (int i = 0; i < NUM_STATES; ++i) {
        mTextColors[i] = 0xFFFFFFFFu;
    }
    updateBoundary();
}

// Copies the settings along with hover, press and latch, but starts a fresh MessageSource. The
// parameter map is shared with the source, which works because setParams swaps in a new map and
// leaves the old one untouched. The label is not shared: setFont builds one for the copy.
ButtonGizmo::ButtonGizmo(const ButtonGizmo& other)
    : SceneObject(other), TeskLib::MessageSource(), mEnabled(other.mEnabled), mLatch(other.mLatch),
      mClickOnPress(other.mClickOnPress), mScaleX(other.mScaleX), mScaleY(other.mScaleY),
      mGroupScaleX(other.mGroupScaleX), mGroupScaleY(other.mGroupScaleY),
      mHighlight(other.mHighlight), mImageColor(other.mImageColor), mPressed(other.mPressed),
      mOver(other.mOver), mLatched(other.mLatched), mEnterMessage(other.mEnterMessage),
      mLeaveMessage(other.mLeaveMessage), mClickMessage(other.mClickMessage),
      mParams(other.mParams), mPickableWhenDisabled(other.mPickableWhenDisabled),
      mLabelOffsetX(other.mLabelOffsetX), mTextScale(other.mTextScale), mTooltip(other.mTooltip) {
    for (int i = 0; i < NUM_STATES; ++i) {
        mImages[i] = other.mImages[i];
        mTextColors[i] = other.mTextColors[i];
    }
    // Fitted only when the base copy left no boundary, so one that is already there stays as it
    // is.
    if (mBoundary == nullptr) {
        updateBoundary();
    }
    // Must come before the layout calls below: setFont builds a new, centred label, which would
    // discard an alignment, wrap width or position copied earlier.
    setFont(other.getFont());
    setText(other.mText);
    if (mLabel != nullptr && other.mLabel != nullptr) {
        // The label's layout as the source had it (drop-down entries and buttons whose
        // creator aligned or wrapped their text).
        mLabel->setAlignment(other.mLabel->getHAlign(), other.mLabel->getVAlign());
        mLabel->setWrapWidth(other.mLabel->getWrapWidth());
        mLabel->setScale(other.mLabel->getScale());
        mLabel->TeskLib::Positionable::setPosition(other.mLabel->getLocalPosition());
    }
}

// Defined here because the header only forward-declares LabelGizmo, and unique_ptr needs the
// complete type to delete it.
ButtonGizmo::~ButtonGizmo() = default;

ButtonGizmo* ButtonGizmo::clone(TeskLib::CloneMap* map) {
    return recordCopy(map, new ButtonGizmo(*this));
}

// The label's position depends on its parent, so a move of the button has to invalidate the
// position the label has cached. The other overload does the same.
void ButtonGizmo::setPosition(float x, float y) {
    SceneObject::setPosition(x, y);
    if (mLabel != nullptr) {
        mLabel->markDirty();
    }
}

void ButtonGizmo::setPosition(const TeskLib::Vector2& position) {
    SceneObject::setPosition(position);
    if (mLabel != nullptr) {
        mLabel->markDirty();
    }
}

void ButtonGizmo::setUseCamera(int useCamera) {
    SceneObject::setUseCamera(useCamera);
    if (mLabel != nullptr) {
        mLabel->setUseCamera(useCamera);
    }
}

// Disabled is tested first and so wins over hover and press. A press without hover shows as up,
// since armed needs both flags.
int ButtonGizmo::currentState() const {
    int state;
    if (!mEnabled) {
        state = STATE_DISABLED;
    } else if (mPressed && mOver) {
        state = STATE_ARMED;
    } else if (mOver) {
        state = STATE_OVER;
    } else {
        state = STATE_UP;
    }
    // Relies on the latched states standing in the same order as the plain ones, STATE_DOWN places
    // further on: latched and hovered gives 1 + 4 = 5, STATE_DOWNOVER.
    return mLatched ? state + STATE_DOWN : state;
}

// The order of the assignments matters, as the latched defaults read slots filled just above. With
// only up and over given, downOver falls back to down and so to up, not to over.
void ButtonGizmo::setImages(Image* up, Image* over, Image* armed, Image* disabled, Image* down,
                            Image* downOver, Image* downArmed, Image* downDisabled) {
    mImages[STATE_UP] = up;
    mImages[STATE_OVER] = over != nullptr ? over : up;
    mImages[STATE_ARMED] = armed != nullptr ? armed : up;
    mImages[STATE_DISABLED] = disabled != nullptr ? disabled : up;
    mImages[STATE_DOWN] = down != nullptr ? down : up;
    mImages[STATE_DOWNOVER] = downOver != nullptr ? downOver : mImages[STATE_DOWN];
    mImages[STATE_DOWNARMED] = downArmed != nullptr ? downArmed : mImages[STATE_ARMED];
    mImages[STATE_DOWNDISABLED] = downDisabled != nullptr ? downDisabled : mImages[STATE_DISABLED];
}

void ButtonGizmo::setImage(State state, Image* image) {
    TESK_ASSERT(state >= 0 && state < NUM_STATES);
    // Still refuses a bad index if the assertion lets execution go on, as the write below would
    // land outside the table.
    if (state < 0 || state >= NUM_STATES) {
        return;
    }
    mImages[state] = image;
}

Image* ButtonGizmo::getCurrentImage() const {
    return mImages[currentState()];
}

uint32_t ButtonGizmo::getCurrentTextColor() const {
    return mTextColors[currentState()];
}

void ButtonGizmo::setTextColors(uint32_t up, uint32_t over, uint32_t armed, uint32_t disabled,
                                uint32_t down, uint32_t downOver, uint32_t downArmed,
                                uint32_t downDisabled) {
    const uint32_t colors[NUM_STATES] = {up,   over,     armed,     disabled,
                                         down, downOver, downArmed, downDisabled};
    for (int i = 0; i < NUM_STATES; ++i) {
        mTextColors[i] = colors[i];
    }
}

void ButtonGizmo::draw(Graphics* graphics, Camera* camera) {
    if (!isVisible()) {
        return;
    }
    TeskLib::Vector2 p;
    if (!getScreenPosition(camera, &p)) {
        return;
    }
    const float cameraScale = usesCamera() ? camera->getScale() : 1.0f;
    graphics->pushTransform();
    if (usesCamera()) {
        graphics->preScale(cameraScale, cameraScale);
    }
    graphics->preScale(mScaleX, mScaleY);
    graphics->preScale(mGroupScaleX, mGroupScaleY);
    graphics->preRotate(getRotation());
    graphics->preTranslate(p.x, p.y);
    Image* image = getCurrentImage();
    if (image != nullptr) {
        // Colorization is switched on only for a real tint and off again afterwards, so that it
        // does not carry over into later drawing.
        const bool tinted = mImageColor != 0xFFFFFFFFu;
        if (tinted) {
            graphics->setColorizationEnabled(true);
            graphics->setColor(mImageColor);
        }
        graphics->drawImage(image);
        if (tinted) {
            graphics->setColorizationEnabled(false);
        }
    }
    // The highlight becomes the alpha byte: 0.5 gives 127, or 0x7F000000. It has to stay within 0
    // to 1, because the mask keeps only the low eight bits. Values below 1/255 truncate to 0 and
    // draw no overlay.
    const int alpha = static_cast<int>(255.0f * mHighlight);
    const uint32_t alphaBits = static_cast<uint32_t>(alpha & 0xFF) << 24;
    if (alpha != 0 && mEnabled) {
        graphics->setColorizationEnabled(true);
        graphics->setColor(alphaBits | 0xFFFFFFu);
        Image* overImage = mImages[mLatched ? STATE_DOWNOVER : STATE_OVER];
        if (overImage != nullptr) {
            graphics->drawImage(overImage);
        }
        graphics->setColorizationEnabled(false);
    }
    graphics->popTransform();

    // Drawn after popTransform, outside the button's own transform, so the label gets the scales
    // explicitly.
    if (mLabel != nullptr && mText.length() > 0) {
        float labelScale = mLabel->usesCamera() ? cameraScale : 1.0f;
        // Text scales evenly by the horizontal factors alone: scale 2, group scale 0.5 and text
        // scale 1.5 give 1.5 without a camera. Being set on each draw, it replaces a scale given
        // to the label from elsewhere.
        mLabel->setScale(labelScale * mScaleX * mGroupScaleX * mTextScale);
        mLabel->setColor(getCurrentTextColor());
        // The label is not in the scene, so nothing else refreshes its cached position when
        // the button (or the button's parent) has moved.
        mLabel->markDirty();
        mLabel->draw(graphics, camera);
        if (alpha != 0 && mEnabled) {
            uint32_t overColor = mTextColors[mLatched ? STATE_DOWNOVER : STATE_OVER];
            // The overlay keeps the over colour's RGB but replaces its alpha with the highlight's.
            mLabel->setColor(alphaBits | (overColor & 0xFFFFFFu));
            mLabel->draw(graphics, camera);
        }
    }
}

void ButtonGizmo::handleRemove(Scene* scene) {
    SceneObject::handleRemove(scene);
    mPressed = false;
    mOver = false;
    mLatched = false;
}

// A disabled button normally misses every hit test; setPickableWhenDisabled lets it be found,
// though click() still refuses it.
bool ButtonGizmo::contains(const TeskLib::Vector2& point) {
    if (!mEnabled && !mPickableWhenDisabled) {
        return false;
    }
    return SceneObject::contains(point);
}

// The flag is set even while the button is hidden or disabled, so the hover look is right as soon
// as it is shown or enabled; only the message depends on visibility.
void ButtonGizmo::mouseEnter(Mouse*) {
    mOver = true;
    if (isVisible() && !mEnterMessage.empty()) {
        TeskLib::Messenger::instance()->send(mEnterMessage, this, nullptr);
    }
}

void ButtonGizmo::mouseLeave(Mouse*) {
    mOver = false;
    mPressed = false;
    if (isVisible() && !mLeaveMessage.empty()) {
        TeskLib::Messenger::instance()->send(mLeaveMessage, this, nullptr);
    }
}

void ButtonGizmo::mouseDown(Mouse*, const TeskLib::Vector2&, int button) {
    if (button != Mouse::BUTTON_LEFT || !mEnabled || !isVisible()) {
        return;
    }
    // mPressed stays false on this path, so the release that follows does nothing and one press
    // cannot click twice.
    if (mClickOnPress) {
        click();
    } else {
        mPressed = true;
    }
}

void ButtonGizmo::mouseUp(Mouse*, const TeskLib::Vector2&, int button) {
    if (button != Mouse::BUTTON_LEFT || !mEnabled || !isVisible() || !mPressed) {
        return;
    }
    // Cleared before click(), because a listener may delete the button during the send.
    mPressed = false;
    // Covers click-on-press being switched on between a press and its release.
    if (!mClickOnPress) {
        click();
    }
}

void ButtonGizmo::click() {
    if (!mEnabled) {
        return;
    }
    // Flipped before the send, so a listener that asks isToggled() sees the new state.
    if (mLatch) {
        mLatched = !mLatched;
    }
    if (!mClickMessage.empty()) {
        // Once the send returns no member may be touched, as the button may be gone; the local
        // pointer needs only itself.
        const std::shared_ptr<Params> params = mParams;
        TeskLib::Messenger::instance()->send(mClickMessage, this, params.get());
    }
}

// Builds a new map each time, so copies of the button and a send under way keep the old one.
void ButtonGizmo::setParams(const Params* params) {
    mParams = params != nullptr ? std::make_shared<Params>(*params) : std::make_shared<Params>();
}

// The new label takes over the text and camera mode, but not the old one's alignment or wrap
// width. Set the font first, then the layout.
void ButtonGizmo::setFont(Font* font) {
    mLabel.reset();
    if (font != nullptr) {
        mLabel.reset(new LabelGizmo("", font, 0.0f));
        mLabel->setAlignment(LabelGizmo::ALIGN_CENTER, LabelGizmo::ALIGN_MIDDLE);
        mLabel->setParent(this, true);
        mLabel->setUseCamera(getUseCamera());
        mLabel->setText(mText);
    }
}

Font* ButtonGizmo::getFont() const {
    return mLabel != nullptr ? mLabel->getFont() : nullptr;
}

// The text is kept even without a label, so a later setFont can show it.
void ButtonGizmo::setText(const UString& text) {
    mText = text;
    if (mLabel != nullptr) {
        mLabel->setText(text);
    }
}

UString ButtonGizmo::getText() const {
    return mLabel != nullptr ? mLabel->getText() : UString();
}

void ButtonGizmo::setLabelWrapWidth(int pixels) {
    if (mLabel != nullptr) {
        mLabel->setWrapWidth(pixels);
    }
}

// Without a label the alignment is dropped and only the offset is remembered.
void ButtonGizmo::setLabelAlignment(int hAlign, int vAlign, float xOffset) {
    if (mLabel != nullptr) {
        mLabel->setAlignment(hAlign, vAlign);
    }
    mLabelOffsetX = xOffset;
    layoutLabel();
}

void ButtonGizmo::setScale(float sx, float sy) {
    mScaleX = sx;
    mScaleY = sy;
    if (mLabel != nullptr) {
        // Holds until the next draw, which works out the full label scale again.
        mLabel->setScale(sx);
    }
    updateBoundary();
}

void ButtonGizmo::setGroupScale(float gx, float gy) {
    if (gx == mGroupScaleX && gy == mGroupScaleY) {
        return;
    }
    mGroupScaleX = gx;
    mGroupScaleY = gy;
    updateBoundary();
}

// Follows the current state's image, so the size can change with hover or press when the images
// differ in size.
TeskLib::Vector2 ButtonGizmo::getUnscaledSize() const {
    Image* image = getCurrentImage();
    if (image != nullptr) {
        return TeskLib::Vector2(static_cast<float>(image->getWidth()),
                                static_cast<float>(image->getHeight()));
    }
    const TeskLib::Rect* rect = dynamic_cast<const TeskLib::Rect*>(mBoundary);
    if (rect != nullptr) {
        return TeskLib::Vector2(rect->getWidth(), rect->getHeight());
    }
    return TeskLib::Vector2();
}

// Leaves out the group scale and truncates: an image 101 wide at scale 0.5 gives 50.
int ButtonGizmo::getWidth() const {
    return static_cast<int>(getUnscaledSize().x * mScaleX);
}

int ButtonGizmo::getHeight() const {
    return static_cast<int>(getUnscaledSize().y * mScaleY);
}

int ButtonGizmo::getTextHeight() const {
    if (mLabel != nullptr && mText.length() > 0) {
        return mLabel->getHeight();
    }
    return 0;
}

void ButtonGizmo::updateBoundary() {
    if (mBoundary != nullptr && getCurrentImage() == nullptr) {
        // Without an image the size comes from this boundary itself: re-setting it from that
        // size times the scales would grow it at every change of the group scale.
        return;
    }
    // The group scale applies to the truncated size: a width of 50 at group scale 1.5 gives 75.
    float w = static_cast<float>(getWidth()) * mGroupScaleX;
    float h = static_cast<float>(getHeight()) * mGroupScaleY;
    if (mBoundary != nullptr) {
        // A boundary of another shape fails the cast and is left unchanged.
        TeskLib::Rect* rect = dynamic_cast<TeskLib::Rect*>(mBoundary);
        if (rect != nullptr) {
            rect->set(true, 0.0f, 0.0f, w, h);
        }
        return;
    }
    // Goes through the button's own setBoundary, which also places the label.
    setBoundary(new TeskLib::Rect(true, 0.0f, 0.0f, w, h));
}

void ButtonGizmo::setBoundary(TeskLib::Boundary* boundary) {
    SceneObject::setBoundary(boundary);
    if (mLabel != nullptr) {
        layoutLabel();
    }
}

void ButtonGizmo::layoutLabel() {
    if (mLabel == nullptr) {
        return;
    }
    float x = 0.0f;
    // The offset counts for left alignment only. Centring halves the difference in widths: a
    // button 200 wide with a label 80 wide gives 60. Other alignments use 0.
    switch (mLabel->getHAlign()) {
    case LabelGizmo::ALIGN_LEFT:
        x = mLabelOffsetX;
        break;
    case LabelGizmo::ALIGN_CENTER:
        x = static_cast<float>(getWidth() - mLabel->getWidth()) / 2.0f;
        break;
    default:
        x = 0.0f;
        break;
    }
    float y = 0.0f;
    if (mLabel->getVAlign() == LabelGizmo::ALIGN_MIDDLE) {
        y = static_cast<float>(getHeight()) / 2.0f;
    }
    mLabel->setPosition(x, y);
}

} // namespace Tesk
