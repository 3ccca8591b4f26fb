#pragma once
// DroplistGizmo: a drop-down list. Closed, it shows the selected entry (or, with nothing
// selected, a blinking caret) inside a frame stretched from a background image; a press opens
// it and shows all its entries (DroplistItem); pressing an entry once the list has been open
// longer than the click delay selects it, sends the selection message (no source, no data) and
// closes the list.
//
// Rules of use:
// - The list's origin is its top-left corner. Give it its boundary first: a Rect from (0, 0) to
//   (width, closed height); the width is read from it. Layout replaces it afterwards.
// - Entries are owned by the list and join and leave its scene with it (also when a merge
//   moves them first).
// - Open modes: 0 the open list extends upward so that its last entry takes the closed list's
//   place, 1 it is centred on the closed list, 2 (default) it extends downward.
// - Lists cannot be copied (cloning one is a programming error): mark a list transient when
//   its scene may be copied; its entries follow.
// - Images are not owned.
#include "engine/scene/SceneObject.h"

#include <string>
#include <vector>

namespace TeskLib {
class Rect;
}

namespace Tesk {

class DroplistItem;
class Font;
class Image;
class UString;

class DroplistGizmo : public SceneObject {
public:
    enum OpenMode { OPEN_UP = 0, OPEN_CENTERED = 1, OPEN_DOWN = 2 };
    // Every entry is this much taller than its text.
    static constexpr int ITEM_PADDING = 15;
    // Hover flags, one per mouse, for the list and its entries.
    static constexpr int NUM_HOVER_SLOTS = 4;
    // Sets or clears the mouse's flag; a mouse without a slot is ignored.
    static void setHover(bool (&hover)[NUM_HOVER_SLOTS], Mouse* mouse, bool on);

    DroplistGizmo(const std::string& id, Image* normalImage, Image* overImage, Image* caretImage,
                  float margin, float depth);
    ~DroplistGizmo() override;

    SceneObject* clone(TeskLib::CloneMap* map) override;
    void remap(const TeskLib::CloneMap& map) override;
    bool tick() override;
    void draw(Graphics* graphics, Camera* camera) override;
    void handleAdd(Scene* scene) override;
    void handleRemove(Scene* scene) override;
    bool contains(const TeskLib::Vector2& point) override;
    void mouseEnter(Mouse* mouse) override;
    void mouseLeave(Mouse* mouse) override;
    void mouseDown(Mouse* mouse, const TeskLib::Vector2& point, int button) override;

    void setOpenMode(int mode) { mOpenMode = mode; }
    DroplistItem* addItem(const std::string& id, const UString& text, Font* font, float scale);
    void clearItems();
    const std::vector<DroplistItem*>& getItems() const { return mItems; }
    DroplistItem* getSelectedItem() const;
    int getSelectedIndex() const { return mSelectedIndex; }
    void setOpen(bool open);
    bool isOpen() const { return mOpen; }
    // The boundary's width.
    float getWidth() const;
    // The closed height: the background's height less both margins with nothing selected,
    // else the selected entry's height.
    float getHeight() const;
    bool isHovered() const;
    // True (and the entry selected, the message sent) when the list has been open longer than
    // the click delay and the entry is one of its own. Listeners of the selection message may
    // clear and refill the entries; the list itself must outlive the message.
    bool itemClicked(DroplistItem* item);

    void setSelectionMessage(const std::string& message) { mSelectionMessage = message; }
    void setClickDelay(float seconds) { mClickDelay = seconds; }
    float getMargin() const { return mMargin; }

private:
    // Whether the entry takes a place in the list: all do while open, all but the selection
    // while closed.
    bool isListed(size_t index) const;
    void layout();
    void drawFrame(Graphics* graphics, Camera* camera, const TeskLib::Rect& r);

    std::vector<DroplistItem*> mItems;
    Image* mCaretImage;
    Image* mNormalImage;
    Image* mOverImage;
    int mSelectedIndex;
    bool mOpen;
    int mOpenMode;
    bool mHover[NUM_HOVER_SLOTS];
    std::string mSelectionMessage;
    float mMargin;
    float mOpenTime;
    float mClickDelay;
};

} // namespace Tesk
