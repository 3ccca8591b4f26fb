// The window of a process on an X display, and what a player's mouse and keyboard give it: the
// pointer coming into the window, left clicks, key strokes; and the colour of its pixels.
//
// On the test's shared display other window tests' windows come and go and can lie over this
// one: the events go to this window itself and the shared pointer stays where it is, and its
// pixels are not to be read there (they may be another window's). On a display of the test's own
// (PrivateXServer) the window is alone: `enter` moves the display's pointer into it, so the
// server itself tells the window that the pointer came in and moved, and the pixels are its own.
#pragma once
// Include it last: Xlib defines macros (None, Status, Bool) that other headers use as names.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <string>
#include <sys/types.h>

namespace gameflow {

class ProcessWindow {
public:
    // `display`: the X display to open; the test's own (DISPLAY) when empty.
    explicit ProcessWindow(const std::string& display = std::string())
        : mDisplay(XOpenDisplay(display.empty() ? nullptr : display.c_str())),
          mPreviousHandler(XSetErrorHandler(ignoreXError)) {}
    ~ProcessWindow() {
        if (mDisplay != nullptr) {
            XCloseDisplay(mDisplay);
        }
        XSetErrorHandler(mPreviousHandler);
    }
    ProcessWindow(const ProcessWindow&) = delete;
    ProcessWindow& operator=(const ProcessWindow&) = delete;

    bool isOpen() const { return mDisplay != nullptr; }

    // The innermost window (the one the surface is drawn in and input is read from) of the
    // top-level window that names `pid` as its process; false when there is none.
    bool find(pid_t pid) {
        const Atom pidAtom = XInternAtom(mDisplay, "_NET_WM_PID", True);
        if (pidAtom == None) {
            return false;
        }
        mWindow = 0;
        forEachChild(DefaultRootWindow(mDisplay), [&](Window window) {
            Atom type = None;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            if (mWindow == 0 &&
                XGetWindowProperty(mDisplay, window, pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                   &format, &count, &after, &data) == Success &&
                data != nullptr && format == 32 && count == 1 &&
                *reinterpret_cast<const unsigned long*>(data) == static_cast<unsigned long>(pid)) {
                mWindow = window;
            }
            if (data != nullptr) {
                XFree(data);
            }
        });
        for (Window inner = mWindow; inner != 0;) {
            mWindow = inner;
            inner = 0;
            forEachChild(mWindow, [&](Window child) { inner = inner == 0 ? child : inner; });
        }
        return mWindow != 0;
    }

    // The pointer moved to (x, y) of the window, and the left button pressed and let go there at
    // once: the game reads the three in the same frame.
    void click(int x, int y) {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        XMotionEvent& motion = event.xmotion;
        motion.type = MotionNotify;
        fill(motion, x, y);
        XSendEvent(mDisplay, mWindow, True, PointerMotionMask, &event);
        sendButton(x, y, ButtonPress, 0);
        sendButton(x, y, ButtonRelease, Button1Mask);
        XSync(mDisplay, False);
    }

    // The display's pointer moved from outside the window to (x, y) of it: the server sends the
    // window its entering and its motion. Only on a display of the test's own.
    void enter(int x, int y) {
        XWarpPointer(mDisplay, None, DefaultRootWindow(mDisplay), 0, 0, 0, 0,
                     DisplayWidth(mDisplay, DefaultScreen(mDisplay)) - 1,
                     DisplayHeight(mDisplay, DefaultScreen(mDisplay)) - 1);
        XSync(mDisplay, False);
        XWarpPointer(mDisplay, None, mWindow, 0, 0, 0, 0, x, y);
        XSync(mDisplay, False);
    }

    // The left button pressed and let go at (x, y) of the window.
    void press(int x, int y) {
        sendButton(x, y, ButtonPress, 0);
        sendButton(x, y, ButtonRelease, Button1Mask);
        XSync(mDisplay, False);
    }

    // A key pressed and let go, as the keyboard's key for `symbol` gives it.
    void key(KeySym symbol) {
        for (const int type : {KeyPress, KeyRelease}) {
            XEvent event;
            std::memset(&event, 0, sizeof event);
            XKeyEvent& key = event.xkey;
            key.type = type;
            fill(key, 0, 0);
            key.keycode = XKeysymToKeycode(mDisplay, symbol);
            XSendEvent(mDisplay, mWindow, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                       &event);
        }
        XSync(mDisplay, False);
    }

    // The brightness (red + green + blue, 0 to 765) of the window's pixel at (x, y); -1 when it
    // cannot be read. Only on a display of the test's own.
    int brightness(int x, int y) {
        XImage* image = XGetImage(mDisplay, mWindow, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image == nullptr) {
            return -1;
        }
        const unsigned long pixel = XGetPixel(image, 0, 0);
        const int sum = channel(pixel, image->red_mask) + channel(pixel, image->green_mask) +
                        channel(pixel, image->blue_mask);
        XDestroyImage(image);
        return sum;
    }

private:
    // Xlib's default handler ends the process on any error. Other tests' windows on the shared
    // display come and go while this one walks the window tree, so a window listed by one
    // request can be gone by the next; such a request fails (BadWindow) and the walk passes over
    // that window. Xlib keeps one handler per process: the window installs this one for its
    // life only.
    static int ignoreXError(Display*, XErrorEvent*) { return 0; }

    // One colour channel of `pixel`, scaled to 0..255.
    static int channel(unsigned long pixel, unsigned long mask) {
        if (mask == 0) {
            return 0;
        }
        unsigned long value = pixel & mask;
        while ((mask & 1) == 0) {
            mask >>= 1;
            value >>= 1;
        }
        return static_cast<int>(value * 255 / mask);
    }

    template <typename Visit> void forEachChild(Window parent, Visit visit) {
        Window root = 0;
        Window up = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(mDisplay, parent, &root, &up, &children, &count) == 0) {
            return;
        }
        for (unsigned int i = 0; i < count; ++i) {
            visit(children[i]);
        }
        if (children != nullptr) {
            XFree(children);
        }
    }

    // The fields pointer and key events share.
    template <typename PointerEvent> void fill(PointerEvent& event, int x, int y) {
        event.display = mDisplay;
        event.window = mWindow;
        event.root = DefaultRootWindow(mDisplay);
        event.time = CurrentTime;
        event.x = x;
        event.y = y;
        Window child = 0;
        XTranslateCoordinates(mDisplay, mWindow, event.root, x, y, &event.x_root, &event.y_root,
                              &child);
        event.same_screen = True;
    }

    void sendButton(int x, int y, int type, unsigned int state) {
        XEvent event;
        std::memset(&event, 0, sizeof event);
        XButtonEvent& button = event.xbutton;
        button.type = type;
        fill(button, x, y);
        button.state = state;
        button.button = Button1;
        XSendEvent(mDisplay, mWindow, True,
                   type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }

    Display* mDisplay;
    XErrorHandler mPreviousHandler;
    Window mWindow = 0;
};

} // namespace gameflow
