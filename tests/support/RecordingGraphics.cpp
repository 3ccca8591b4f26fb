/*
 * Stands in for a renderer by turning drawing and state calls into entries in mCalls. The methods
 * that change tracked state do so first and then go through record(), which builds the text and
 * copies the current state, so an entry shows the state as it is after its own call. Tests then
 * read the list by name or as texts. Transform, colour and the other settings carry over from call
 * to call, and clear() empties the list without resetting them.
 */
#include "RecordingGraphics.h"

#include "engine/core/Image.h"
#include "engine/core/OSXTriStrip.h"

#include <cstdio>

RecordingGraphics::RecordingGraphics(int width, int height) : mWidth(width), mHeight(height) {
}

// A resize leaves no entry in the call list and does not touch the transform or the saved stack.
void RecordingGraphics::setSize(int width, int height) {
    mWidth = width;
    mHeight = height;
}

// The pointers lead into mCalls, so they hold only until the next recorded call or clear(): a
// push_back may move the whole vector. Fetch them once the drawing is done.
std::vector<const RecordingGraphics::Call*>
RecordingGraphics::named(const std::string& name) const {
    std::vector<const Call*> result;
    for (const Call& call : mCalls) {
        if (call.name == name) {
            result.push_back(&call);
        }
    }
    return result;
}

int RecordingGraphics::count(const std::string& name) const {
    return static_cast<int>(named(name).size());
}

std::vector<std::string> RecordingGraphics::texts() const {
    std::vector<std::string> result;
    for (const Call& call : mCalls) {
        result.push_back(call.text);
    }
    return result;
}

std::vector<std::string> RecordingGraphics::texts(const std::string& name) const {
    std::vector<std::string> result;
    for (const Call* call : named(name)) {
        result.push_back(call->text);
    }
    return result;
}

// Arguments travel as doubles, which hold any 32-bit colour and any float exactly. args keeps the
// full values, while the text shows six significant digits: a width of 1234567 reads 1.23457e+06,
// so exact checks belong on args.
void RecordingGraphics::record(const char* name, std::vector<double> args, const void* object,
                               const std::string& objectText, bool hexFirst) {
    Call call;
    call.name = name;
    call.object = object;
    std::string text = std::string(name) + "(";
    bool first = true;
    if (!objectText.empty()) {
        text += objectText;
        first = false;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        char buffer[40];
        // With %g a colour would lose digits: 0xff000000 is 4278190080 and would print as
        // 4.27819e+09. The first argument is therefore cast back to unsigned and shown as eight
        // hex digits.
        if (hexFirst && i == 0) {
            std::snprintf(buffer, sizeof(buffer), "0x%08x", static_cast<unsigned>(args[i]));
        } else {
            std::snprintf(buffer, sizeof(buffer), "%g", args[i]);
        }
        text += (first ? "" : ", ");
        text += buffer;
        first = false;
    }
    call.text = text + ")";
    // The text is already built, so args can be given away here.
    call.args = std::move(args);
    call.transform = mTransform;
    call.color = mColor;
    call.colorization = mColorization;
    call.z = mZ;
    call.drawMode = mDrawMode;
    mCalls.push_back(std::move(call));
}

static std::string imageText(Tesk::Image* image) {
    return image ? image->getPath() : std::string("null");
}

void RecordingGraphics::drawImage(Tesk::Image* image) {
    record("drawImage", {}, image, imageText(image));
}

void RecordingGraphics::drawImage(Tesk::Image* image, int x, int y, int w, int h) {
    record("drawImage", {double(x), double(y), double(w), double(h)}, image, imageText(image));
}

void RecordingGraphics::drawLine(int x0, int y0, int x1, int y1) {
    record("drawLine", {double(x0), double(y0), double(x1), double(y1)});
}

void RecordingGraphics::fillRect(int x, int y, int w, int h) {
    record("fillRect", {double(x), double(y), double(w), double(h)});
}

// The vertex count is read through OSXTriStrip, hence the cast. A strip of another type reads
// "drawTriStrip(?)" and a null one "drawTriStrip(null)".
void RecordingGraphics::drawTriStrip(Tesk::TriStrip* strip) {
    const Tesk::OSXTriStrip* s = dynamic_cast<const Tesk::OSXTriStrip*>(strip);
    record("drawTriStrip", {}, strip,
           s ? std::to_string(s->getVertexCount()) : std::string(strip ? "?" : "null"));
}

void RecordingGraphics::preScale(float sx, float sy) {
    mTransform = Transform::scaling(sx, sy) * mTransform;
    record("preScale", {sx, sy});
}

void RecordingGraphics::preRotateDegrees(float degrees) {
    mTransform = Transform::rotation(degrees) * mTransform;
    record("preRotateDegrees", {degrees});
}

// The matrix is built from degrees, but the entry keeps the radians the caller passed: half a turn
// is recorded as 3.14159.
void RecordingGraphics::preRotate(float radians) {
    mTransform = Transform::rotation(radians * Transform::DEGREES_PER_RADIAN) * mTransform;
    record("preRotate", {radians});
}

void RecordingGraphics::preTranslate(float x, float y) {
    mTransform = Transform::translation(x, y) * mTransform;
    record("preTranslate", {x, y});
}

void RecordingGraphics::scale(float sx, float sy) {
    mTransform = mTransform * Transform::scaling(sx, sy);
    record("scale", {sx, sy});
}

void RecordingGraphics::rotateDegrees(float degrees) {
    mTransform = mTransform * Transform::rotation(degrees);
    record("rotateDegrees", {degrees});
}

void RecordingGraphics::rotate(float radians) {
    mTransform = mTransform * Transform::rotation(radians * Transform::DEGREES_PER_RADIAN);
    record("rotate", {radians});
}

void RecordingGraphics::translate(float x, float y) {
    mTransform = mTransform * Transform::translation(x, y);
    record("translate", {x, y});
}

// The depth is counted apart from the stack size so that it can go below zero: one pop on an empty
// stack gives -1, and a push after that gives 0 with one transform saved.
void RecordingGraphics::pushTransform() {
    mStack.push_back(mTransform);
    ++mTransformDepth;
    record("pushTransform", {});
}

void RecordingGraphics::popTransform() {
    // An unbalanced pop is recorded and shows in getTransformDepth; the test decides.
    --mTransformDepth;
    // With nothing saved, the current transform stays as it is.
    if (!mStack.empty()) {
        mTransform = mStack.back();
        mStack.pop_back();
    }
    record("popTransform", {});
}

void RecordingGraphics::setColor(uint32_t argb) {
    mColor = argb;
    record("setColor", {double(argb)}, nullptr, std::string(), true);
}

void RecordingGraphics::setAlpha(float alpha) {
    mColor = replaceAlpha(mColor, alpha);
    record("setAlpha", {alpha});
}

void RecordingGraphics::setColorizationEnabled(bool enabled) {
    mColorization = enabled;
    record("setColorizationEnabled", {double(enabled)});
}

// This flag, like those for depth writes and the alpha test, is kept for its getter but not copied
// into each Call. The argument is recorded as 1 or 0.
void RecordingGraphics::setZEnabled(bool enabled) {
    mZEnabled = enabled;
    record("setZEnabled", {double(enabled)});
}

void RecordingGraphics::setZWriteEnabled(bool enabled) {
    mZWriteEnabled = enabled;
    record("setZWriteEnabled", {double(enabled)});
}

// No state is kept for the comparison function, so the entry, with the enum's numeric value, is
// its only trace.
void RecordingGraphics::setZFunction(CompareFunc func) {
    record("setZFunction", {double(func)});
}

void RecordingGraphics::setZ(float z) {
    mZ = z;
    record("setZ", {z});
}

void RecordingGraphics::setClearZ(float z) {
    record("setClearZ", {z});
}

void RecordingGraphics::setClearColor(uint32_t argb) {
    record("setClearColor", {double(argb)}, nullptr, std::string(), true);
}

void RecordingGraphics::setAlphaTestEnabled(bool enabled) {
    mAlphaTestEnabled = enabled;
    record("setAlphaTestEnabled", {double(enabled)});
}

void RecordingGraphics::setAlphaTestReference(int reference) {
    record("setAlphaTestReference", {double(reference)});
}

void RecordingGraphics::setAlphaFunction(CompareFunc func) {
    record("setAlphaFunction", {double(func)});
}

void RecordingGraphics::setDrawMode(DrawMode mode) {
    mDrawMode = mode;
    record("setDrawMode", {double(mode)});
}

void RecordingGraphics::flush() {
    record("flush", {});
}
