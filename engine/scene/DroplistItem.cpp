#include "engine/scene/DroplistItem.h"

#include "engine/scene/DroplistGizmo.h"
#include "engine/scene/LabelGizmo.h"
#include "engine/scene/Mouse.h"

namespace Tesk {

namespace {
int mouseSlot(Mouse* mouse) {
    if (mouse == nullptr || mouse->getIndex() < 0 || mouse->getIndex() >= 4) {
        return -1;
    }
    return mouse->getIndex();
}
} // namespace

DroplistItem::DroplistItem(const std::string& id, DroplistGizmo* list, const UString& text,
                           Font* font)
    : ButtonGizmo(id, nullptr, nullptr, nullptr, nullptr, list->getDepth()),
      mList(list), mHover{false, false, false, false} {
    setFont(font);
    setText(text);
    setUseCamera(list->getUseCamera());
    setTopLayer(list->isTopLayer());
    setLabelAlignment(LabelGizmo::ALIGN_LEFT, LabelGizmo::ALIGN_MIDDLE, 5.0f);
    setTextColors(COLOR_NORMAL, COLOR_HIGHLIGHT, COLOR_HIGHLIGHT, COLOR_NORMAL, COLOR_HIGHLIGHT,
                  COLOR_HIGHLIGHT, COLOR_HIGHLIGHT, COLOR_HIGHLIGHT);
}

bool DroplistItem::isTransient() const {
    return ButtonGizmo::isTransient() || mList->isTransient();
}

void DroplistItem::mouseEnter(Mouse* mouse) {
    ButtonGizmo::mouseEnter(mouse);
    int slot = mouseSlot(mouse);
    if (slot >= 0) {
        mHover[slot] = true;
    }
}

void DroplistItem::mouseLeave(Mouse* mouse) {
    ButtonGizmo::mouseLeave(mouse);
    int slot = mouseSlot(mouse);
    if (slot >= 0) {
        mHover[slot] = false;
    }
}

void DroplistItem::mouseDown(Mouse*, const TeskLib::Vector2&, int) {
    if (mList->itemClicked(this)) {
        mList->setOpen(false);
    }
}

bool DroplistItem::isHovered(int mouseIndex) const {
    return mouseIndex >= 0 && mouseIndex < 4 && mHover[mouseIndex];
}

} // namespace Tesk
