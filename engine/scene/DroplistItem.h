#pragma once
// DroplistItem: one entry of a DroplistGizmo, a text-only button owned by its list. Its origin
// is its top-left corner; the list positions it and gives it its boundary. A press on an entry
// asks the list to select it (which closes the list when the click counts); entries are never
// armed, so a release over one does nothing. An entry follows its list's transient flag, so a
// scene copy leaves both out together; copying one on its own is a programming error.
#include "engine/scene/ButtonGizmo.h"
#include "engine/scene/DroplistGizmo.h"

namespace Tesk {

class DroplistItem : public ButtonGizmo {
public:
    static constexpr uint32_t COLOR_NORMAL = 0xFFFFFFFFu;
    static constexpr uint32_t COLOR_HIGHLIGHT = 0xFF00FF00u;

    DroplistItem(const std::string& id, DroplistGizmo* list, const UString& text, Font* font);
    ~DroplistItem() override = default;

    // Entries are never copied, like their list: a programming error answered with null.
    ButtonGizmo* clone(TeskLib::CloneMap* map) override;
    bool isTransient() const override;
    void mouseEnter(Mouse* mouse) override;
    void mouseLeave(Mouse* mouse) override;
    void mouseDown(Mouse* mouse, const TeskLib::Vector2& point, int button) override;

    DroplistGizmo* getList() const { return mList; }
    bool isHovered(int mouseIndex) const;

private:
    DroplistGizmo* mList;
    bool mHover[DroplistGizmo::NUM_HOVER_SLOTS];
};

} // namespace Tesk
