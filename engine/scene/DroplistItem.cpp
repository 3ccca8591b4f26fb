#include "engine/scene/DroplistItem.h"

#include "engine/lib/TeskAssert.h"
#include "engine/scene/LabelGizmo.h"

namespace Tesk {

DroplistItem::DroplistItem(const std::string& id, DroplistGizmo* list, const UString& text,
                           Font* font)
    : ButtonGizmo(id, nullptr, nullptr, nullptr, nullptr, list->getDepth()), mList(list), mHover{} {
    setFont(font);
    setText(text);
    setUseCamera(list->getUseCamera());
    setTopLayer(list->isTopLayer());
    setLabelAlignment(LabelGizmo::ALIGN_LEFT, LabelGizmo::ALIGN_MIDDLE, 5.0f);
    setTextColors(COLOR_NORMAL, COLOR_HIGHLIGHT, COLOR_HIGHLIGHT, COLOR_NORMAL, COLOR_HIGHLIGHT,
                  COLOR_HIGHLIGHT, COLOR_HIGHLIGHT, COLOR_HIGHLIGHT);
}

ButtonGizmo* DroplistItem::clone(TeskLib::CloneMap*) {
    // A plain button copy would stay parented to the source's list.
    TESK_ASSERT(false);
    return nullptr;
}

bool DroplistItem::isTransient() const {
    return ButtonGizmo::isTransient() || mList->isTransient();
}

void DroplistItem::mouseEnter(Mouse* mouse) {
    ButtonGizmo::mouseEnter(mouse);
    DroplistGizmo::setHover(mHover, mouse, true);
}

void DroplistItem::mouseLeave(Mouse* mouse) {
    ButtonGizmo::mouseLeave(mouse);
    DroplistGizmo::setHover(mHover, mouse, false);
}

void DroplistItem::mouseDown(Mouse*, const TeskLib::Vector2&, int) {
    // A listener of the selection message may replace the entries, this one included: nothing
    // of this entry is read after the message.
    DroplistGizmo* list = mList;
    if (list->itemClicked(this)) {
        list->setOpen(false);
    }
}

bool DroplistItem::isHovered(int mouseIndex) const {
    return mouseIndex >= 0 && mouseIndex < DroplistGizmo::NUM_HOVER_SLOTS && mHover[mouseIndex];
}

} // namespace Tesk
