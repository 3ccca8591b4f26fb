/*
 * Keeps a list of entries, works out their places and draws a stretched frame around them. A press
 * on the list runs setOpen, which notes the time and lays the entries out if the state changed;
 * itemClicked later checks that time against the click delay before it records a selection. layout
 * and draw each work out the extent of the open list, so a change to an open mode has to be made
 * in both. The entries are scene objects of their own, which handleAdd and handleRemove carry
 * along and clearItems deletes, also on destruction.
 */
#include "engine/scene/DroplistGizmo.h"

#include "engine/core/Environment.h"
#include "engine/core/Graphics.h"
#include "engine/core/Image.h"
#include "engine/core/Mouse.h"
#include "engine/lib/Messenger.h"
#include "engine/lib/Rect.h"
#include "engine/lib/TeskAssert.h"
#include "engine/scene/Camera.h"
#include "engine/scene/DroplistItem.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <iterator>

namespace Tesk {

// Hover flags are indexed by mouse, and the header gives their number as a literal; this stops the
// build if the two drift apart.
static_assert(DroplistGizmo::NUM_HOVER_SLOTS == Environment::NUM_MICE, "one hover flag per mouse");

DroplistGizmo::DroplistGizmo(const std::string& id, Image* normalImage, Image* overImage,
                             Image* caretImage, float margin, float depth)
    : SceneObject(id, depth), mCaretImage(caretImage), mNormalImage(normalImage),
      mOverImage(overImage), mSelectedIndex(-1), mOpen(false), mOpenMode(OPEN_DOWN), mHover{},
      mMargin(margin), mOpenTime(-1.0f), mClickDelay(0.0f) {
}

DroplistGizmo::~DroplistGizmo() {
    clearItems();
}

SceneObject* DroplistGizmo::clone(TeskLib::CloneMap*) {
    TESK_ASSERT(false);
    return nullptr;
}

void DroplistGizmo::remap(const TeskLib::CloneMap&) {
    TESK_ASSERT(false);
}

bool DroplistGizmo::tick() {
    SceneObject::tick();
    return false;
}

DroplistItem* DroplistGizmo::addItem(const std::string& id, const UString& text, Font* font,
                                     float scale) {
    DroplistItem* item = new DroplistItem(id, this, text, font);
    // Scale and parent come before layout, and layout before addObject, so the entry joins the
    // scene already measured, placed and shown or hidden.
    item->setScale(scale, scale);
    item->setParent(this, true);
    mItems.push_back(item);
    layout();
    if (mScene != nullptr) {
        mScene->addObject(item);
    }
    return item;
}

void DroplistGizmo::clearItems() {
    for (DroplistItem* item : mItems) {
        Scene::removeAndDelete(item);
    }
    mItems.clear();
    // An index left from the old entries would pick one out of the next fill.
    mSelectedIndex = -1;
}

DroplistItem* DroplistGizmo::getSelectedItem() const {
    if (mSelectedIndex < 0) {
        return nullptr;
    }
    TESK_ASSERT(mSelectedIndex < (int)mItems.size());
    // Covers builds in which the assertion above is compiled out.
    if (mSelectedIndex >= static_cast<int>(mItems.size())) {
        return nullptr;
    }
    return mItems[mSelectedIndex];
}

void DroplistGizmo::setOpen(bool open) {
    // layout reads mOpen, so the flag is set first. The open time below restarts even without a
    // change: pressing a list that is already open begins the click delay again.
    if (open != mOpen) {
        mOpen = open;
        layout();
    }
    mOpenTime = -1.0f;
    if (open) {
        mOpenTime = Environment::instance()->getTime();
    }
}

float DroplistGizmo::getWidth() const {
    const TeskLib::Rect* rect = dynamic_cast<const TeskLib::Rect*>(mBoundary);
    // A missing boundary, or one that is not a Rect, counts as width 0.
    return rect != nullptr ? rect->getWidth() : 0.0f;
}

float DroplistGizmo::getHeight() const {
    DroplistItem* selected = getSelectedItem();
    if (selected == nullptr) {
        // The frame adds the margins back when drawn: an image 40 high with margin 5 gives 30 here
        // and a closed frame of 40.
        float imageHeight = mNormalImage != nullptr ? mNormalImage->getHeight() : 0.0f;
        return imageHeight - 2.0f * mMargin;
    }
    return static_cast<float>(selected->getHeight());
}

bool DroplistGizmo::isHovered() const {
    // With one flag per mouse, the list stays hovered when one mouse leaves while another is still
    // over it.
    return std::find(std::begin(mHover), std::end(mHover), true) != std::end(mHover);
}

void DroplistGizmo::setHover(bool (&hover)[NUM_HOVER_SLOTS], Mouse* mouse, bool on) {
    if (mouse != nullptr && mouse->getIndex() >= 0 && mouse->getIndex() < NUM_HOVER_SLOTS) {
        hover[mouse->getIndex()] = on;
    }
}

void DroplistGizmo::mouseEnter(Mouse* mouse) {
    setHover(mHover, mouse, true);
}

void DroplistGizmo::mouseLeave(Mouse* mouse) {
    setHover(mHover, mouse, false);
}

void DroplistGizmo::mouseDown(Mouse*, const TeskLib::Vector2&, int) {
    setOpen(true);
}

bool DroplistGizmo::contains(const TeskLib::Vector2& point) {
    if (mBoundary == nullptr) {
        return false;
    }
    const TeskLib::Vector2 v = toLocalFrame(point);
    const TeskLib::Rect* rect = dynamic_cast<const TeskLib::Rect*>(mBoundary);
    if (rect == nullptr) {
        return mBoundary->contains(v);
    }
    // The frame is drawn a margin beyond the boundary, so its rim has to react too. A copy is
    // grown because layout and draw build on the boundary itself.
    TeskLib::Rect grown(*rect);
    grown.left -= mMargin;
    grown.top -= mMargin;
    grown.right += mMargin;
    grown.bottom += mMargin;
    return grown.contains(v);
}

void DroplistGizmo::handleAdd(Scene* scene) {
    TESK_ASSERT(mScene == nullptr);
    SceneObject::handleAdd(scene);
    for (DroplistItem* item : mItems) {
        // A merge may have moved entries that came before the list in its old scene already.
        if (!scene->hasObject(item)) {
            scene->addObject(item);
        }
    }
}

void DroplistGizmo::handleRemove(Scene* scene) {
    SceneObject::handleRemove(scene);
    for (DroplistItem* item : mItems) {
        if (scene->hasObject(item)) {
            scene->removeObject(item);
        }
    }
}

bool DroplistGizmo::itemClicked(DroplistItem* item) {
    float now = Environment::instance()->getTime();
    // Opened at 10.0 with a delay of 0.3, the list refuses a press at 10.2 and takes one at 10.4.
    // The comparison is strict, so even a delay of 0 refuses a press at the very time of opening.
    // A closed list has time -1 and refuses as well.
    if (!(mOpenTime > 0.0f && now - mOpenTime > mClickDelay)) {
        return false;
    }
    std::vector<DroplistItem*>::iterator it = std::find(mItems.begin(), mItems.end(), item);
    if (it == mItems.end()) {
        return false;
    }
    // Set before the message goes out, so that listeners read the new selection. After sending,
    // neither the item nor the entries are touched, since a listener may have deleted them.
    mSelectedIndex = static_cast<int>(it - mItems.begin());
    if (!mSelectionMessage.empty()) {
        TeskLib::Messenger::instance()->send(mSelectionMessage, nullptr, nullptr);
    }
    return true;
}

bool DroplistGizmo::isListed(size_t index) const {
    // Compared as int: with nothing selected the index is -1, which matches no entry, so all are
    // listed.
    return mOpen || static_cast<int>(index) != mSelectedIndex;
}

void DroplistGizmo::layout() {
    // Read first, because setBoundary at the end replaces the Rect that the width comes from.
    const float w = getWidth();
    int sum = 0;
    int lastH = 0;
    for (size_t i = 0; i < mItems.size(); ++i) {
        DroplistItem* item = mItems[i];
        // The wrap width has to be in place before the text height is read.
        item->setLabelWrapWidth(static_cast<int>(w));
        const int h = item->getTextHeight() + ITEM_PADDING;
        if (isListed(i)) {
            item->setPosition(0.0f, static_cast<float>(sum));
            sum += h;
            item->setVisible(mOpen);
            item->setEnabled(true);
        } else {
            // The closed list shows its selection; disabled, it lets clicks reach the list.
            item->setPosition(0.0f, 0.0f);
            item->setVisible(true);
            item->setEnabled(false);
        }
        item->setBoundary(new TeskLib::Rect(false, 0.0f, 0.0f, w, static_cast<float>(h)));
        lastH = h;
    }
    int offset = 0;
    // Three entries of height 35 stack at 0, 35 and 70, with sum 105. Opening upward shifts them
    // by 35 - 105 = -70, so the last lands at 0; centring shifts them by -52, the integer halving
    // dropping the fraction.
    if (mOpenMode == OPEN_UP) {
        offset = lastH - sum;
    } else if (mOpenMode == OPEN_CENTERED) {
        offset = -sum / 2;
    }
    if (offset != 0) {
        for (size_t i = 0; i < mItems.size(); ++i) {
            if (isListed(i)) {
                mItems[i]->translate(TeskLib::Vector2(0.0f, static_cast<float>(offset)));
            }
        }
    }
    setBoundary(new TeskLib::Rect(false, 0.0f, 0.0f, w, getHeight()));
}

void DroplistGizmo::draw(Graphics* graphics, Camera* camera) {
    if (!isVisible()) {
        return;
    }
    const TeskLib::Rect* boundary = dynamic_cast<const TeskLib::Rect*>(mBoundary);
    if (boundary == nullptr) {
        return; // its creator has not given it its size yet
    }
    TeskLib::Vector2 p;
    if (!getScreenPosition(camera, &p)) {
        return;
    }
    TeskLib::Rect r(*boundary);
    int total = 0;
    int lastH = 0;
    for (DroplistItem* item : mItems) {
        const TeskLib::Rect* itemRect = dynamic_cast<const TeskLib::Rect*>(item->getBoundary());
        lastH = itemRect != nullptr ? static_cast<int>(itemRect->getHeight()) : 0;
        total += lastH;
    }
    if (mOpen) {
        // Has to agree with the shift in layout: for three entries of 35 and a top of 0, opening
        // upward puts the top at -70 and the bottom at 35, and centring uses the same truncated
        // half, 52.
        if (mOpenMode == OPEN_UP) {
            r.top = static_cast<float>(lastH) + r.top - static_cast<float>(total);
        } else if (mOpenMode == OPEN_CENTERED) {
            r.top = r.top - static_cast<float>(total / 2);
        }
        r.bottom = r.top + static_cast<float>(total);
    }
    r.left -= mMargin;
    r.top -= mMargin;
    r.right += mMargin;
    r.bottom += mMargin;
    drawFrame(graphics, camera, r);

    DroplistItem* selected = getSelectedItem();
    // Drawn after the frame so that the frame does not cover it.
    if (selected != nullptr) {
        selected->draw(graphics, camera);
    }

    if (!mOpen && selected == nullptr && mCaretImage != nullptr) {
        float t = Environment::instance()->getTime();
        // Shown during the first half of each second: time 3.2 gives 6, which is even, and 3.7
        // gives 7, which is odd.
        if (static_cast<int>(2.0f * t) % 2 == 0) {
            graphics->pushTransform();
            graphics->translate(p.x + 5.0f, p.y + getHeight() / 2.0f - 2.0f);
            graphics->drawImage(mCaretImage);
            graphics->popTransform();
        }
    }
}

void DroplistGizmo::drawFrame(Graphics* graphics, Camera* camera, const TeskLib::Rect& r) {
    Image* image = isHovered() ? mOverImage : mNormalImage;
    if (image == nullptr) {
        return;
    }
    const TeskLib::Vector2 p = getPosition();
    TeskLib::Vector2 a(r.left + p.x, r.top + p.y);
    TeskLib::Vector2 b(r.right + p.x, r.bottom + p.y);
    if (usesCamera()) {
        a = camera->worldToScreen(a, 0.0f);
        b = camera->worldToScreen(b, 0.0f);
    }
    const int iw = image->getWidth();
    const int ih = image->getHeight();
    // Source cells: three columns and rows cut at a third and two thirds of the image.
    const int srcX[3] = {0, iw / 3, 2 * iw / 3};
    // Taken as differences between the cuts, so no pixel is lost when the size does not divide by
    // three: width 50 gives 16, 17 and 17.
    const int srcW[3] = {iw / 3, 2 * iw / 3 - iw / 3, iw - 2 * iw / 3};
    const int srcY[3] = {0, ih / 3, 2 * ih / 3};
    const int srcH[3] = {ih / 3, 2 * ih / 3 - ih / 3, ih - 2 * ih / 3};
    // Target cells: the corners keep their size, the edges and the centre stretch.
    const float dstW[3] = {static_cast<float>(iw / 3),
                           (b.x - a.x) - static_cast<float>(iw / 3) -
                               static_cast<float>(iw - 2 * iw / 3),
                           static_cast<float>(iw - 2 * iw / 3)};
    const float dstH[3] = {static_cast<float>(ih / 3),
                           (b.y - a.y) - static_cast<float>(ih / 3) -
                               static_cast<float>(ih - 2 * ih / 3),
                           static_cast<float>(ih - 2 * ih / 3)};
    float offsetY = 0.0f;
    for (int row = 0; row < 3; ++row) {
        float offsetX = 0.0f;
        for (int col = 0; col < 3; ++col) {
            const float tw = dstW[col];
            const float th = dstH[row];
            // An image less than three pixels wide has an empty first column, which would divide
            // by zero below; a frame smaller than its corners gets a negative middle. Such cells
            // are skipped.
            if (tw >= 0.0f && th >= 0.0f && srcW[col] > 0 && srcH[row] > 0) {
                graphics->pushTransform();
                graphics->preScale(tw / static_cast<float>(srcW[col]),
                                   th / static_cast<float>(srcH[row]));
                graphics->preTranslate(a.x + offsetX + tw / 2.0f, a.y + offsetY + th / 2.0f);
                graphics->drawImage(image, srcX[col], srcY[row], srcW[col], srcH[row]);
                graphics->popTransform();
            }
            // Advances past skipped cells too: in a frame 20 wide with columns of 16, -13 and 17,
            // the last one starts at 3 and still ends at 20.
            offsetX += tw;
        }
        offsetY += dstH[row];
    }
}

} // namespace Tesk
