#pragma once
// A window-less Tesk::Graphics that records every call with its arguments, for logic tests of
// whatever draws (scenes, widgets, fonts, effects).
//
// Each call becomes a Call: its name, its numeric arguments in order (colours as their 32-bit
// value), the image or strip it was given, a readable text such as
// "drawImage(ui/button, 0, 0, 64, 32)" or "setColor(0xff102030)", and the renderer state in
// force at that moment (transform, colour, colorization, draw depth, draw mode). The state
// behaves as the real renderer's does: pre-transforms multiply on the left, the others on the
// right, setAlpha replaces the alpha byte, push/pop save and restore the transform. The base's
// source-rectangle drawImage is recorded as the int form it forwards to. Images appear in the
// text by their resource path, strips by their vertex count.
//
//   RecordingGraphics g;
//   widget.draw(&g, nullptr);
//   ASSERT_EQ(g.count("drawImage"), 1);
//   EXPECT_EQ(g.named("drawImage")[0]->transform.apply(0, 0), std::make_pair(400.f, 300.f));
#include "engine/core/Graphics.h"
#include "engine/core/GraphicsTransform.h"

#include <string>
#include <vector>

class RecordingGraphics : public Tesk::Graphics {
public:
    using Transform = Tesk::GraphicsTransform;

    struct Call {
        std::string name;
        std::vector<double> args;
        const void* object = nullptr; // the image or strip, when the call takes one
        std::string text;
        Transform transform;
        uint32_t color = 0;
        bool colorization = false;
        float z = 0;
        DrawMode drawMode = DRAW_MODE_NORMAL;
    };

    explicit RecordingGraphics(int width = 800, int height = 600);

    const std::vector<Call>& calls() const { return mCalls; }
    std::vector<const Call*> named(const std::string& name) const;
    int count(const std::string& name) const;
    // The texts of all calls, or of the calls with the name.
    std::vector<std::string> texts() const;
    std::vector<std::string> texts(const std::string& name) const;
    void clear() { mCalls.clear(); }

    void setSize(int width, int height);
    const Transform& getTransform() const { return mTransform; }
    uint32_t getColor() const { return mColor; }
    bool isColorizationEnabled() const { return mColorization; }
    DrawMode getDrawMode() const { return mDrawMode; }

    using Graphics::drawImage;
    void drawImage(Tesk::Image* image) override;
    void drawImage(Tesk::Image* image, int x, int y, int w, int h) override;
    void drawLine(int x0, int y0, int x1, int y1) override;
    void fillRect(int x, int y, int w, int h) override;
    void drawTriStrip(Tesk::TriStrip* strip) override;

    void preScale(float sx, float sy) override;
    void preRotateDegrees(float degrees) override;
    void preRotate(float radians) override;
    void preTranslate(float x, float y) override;
    void scale(float sx, float sy) override;
    void rotateDegrees(float degrees) override;
    void rotate(float radians) override;
    void translate(float x, float y) override;
    void pushTransform() override;
    void popTransform() override;
    int getTransformDepth() override { return mTransformDepth; }

    void setColor(uint32_t argb) override;
    void setAlpha(float alpha) override;
    void setColorizationEnabled(bool enabled) override;

    void setZEnabled(bool enabled) override;
    bool isZEnabled() override { return mZEnabled; }
    void setZWriteEnabled(bool enabled) override;
    bool isZWriteEnabled() override { return mZWriteEnabled; }
    void setZFunction(CompareFunc func) override;
    void setZ(float z) override;
    float getZ() override { return mZ; }
    void setClearZ(float z) override;
    void setClearColor(uint32_t argb) override;

    void setAlphaTestEnabled(bool enabled) override;
    bool isAlphaTestEnabled() override { return mAlphaTestEnabled; }
    void setAlphaTestReference(int reference) override;
    void setAlphaFunction(CompareFunc func) override;
    void setDrawMode(DrawMode mode) override;

    void flush() override;
    int getWidth() override { return mWidth; }
    int getHeight() override { return mHeight; }

private:
    void record(const char* name, std::vector<double> args, const void* object = nullptr,
                const std::string& objectText = std::string(), bool hexFirst = false);

    std::vector<Call> mCalls;
    int mWidth;
    int mHeight;
    Transform mTransform;
    std::vector<Transform> mStack;
    int mTransformDepth = 0;
    uint32_t mColor = 0xFFFFFFFF;
    bool mColorization = false;
    bool mZEnabled = true;
    bool mZWriteEnabled = false;
    float mZ = 0;
    bool mAlphaTestEnabled = false;
    DrawMode mDrawMode = DRAW_MODE_NORMAL;
};
