#pragma once
// The font given in place of one the resources lack: it measures one pixel of line height and
// no width, and draws nothing. Labels dereference their font everywhere, so a missing font from
// data must still be a font.
//
// Rules of use:
// - get() builds the font at the first call and keeps it loaded for the whole process; nobody
//   releases or deletes it. The first call must come from one thread at a time (C++ static
//   initialisation makes the building itself safe).
// - The font reads no file and holds no image pixels, so it works without a display.
namespace Tesk {

class Font;

class BlankFont {
public:
    static Font* get();
};

} // namespace Tesk
