/*
 * Overrides the drawing and state calls with empty bodies, so callers run in full without a
 * display. The transform depth is the one thing remembered; the getters for the other state return
 * constants. InputDriver installs one when its fake environment has no graphics.
 */
#pragma once
// A renderer that draws nothing: an 800 by 600 view whose transform stack only counts its
// depth. For code that needs a Graphics but not its output (input mapping, benchmarks of the
// drawing callers).
#include "engine/core/Graphics.h"

class NullGraphics : public Tesk::Graphics {
public:
    using Graphics::drawImage;
    // Overriding these two would hide any other drawImage overloads of the base class; the
    // using-declaration keeps them callable.
    void drawImage(Tesk::Image*) override {}
    void drawImage(Tesk::Image*, int, int, int, int) override {}
    void drawLine(int, int, int, int) override {}
    void fillRect(int, int, int, int) override {}
    void drawTriStrip(Tesk::TriStrip*) override {}
    void preScale(float, float) override {}
    void preRotateDegrees(float) override {}
    void preRotate(float) override {}
    void preTranslate(float, float) override {}
    void scale(float, float) override {}
    void rotateDegrees(float) override {}
    void rotate(float) override {}
    void translate(float, float) override {}
    // Two pushes and a pop leave a depth of 1. Nothing is clamped, so a pop without its push shows
    // as a negative depth.
    void pushTransform() override { ++mDepth; }
    void popTransform() override { --mDepth; }
    int getTransformDepth() override { return mDepth; }
    void setColor(uint32_t) override {}
    void setAlpha(float) override {}
    void setColorizationEnabled(bool) override {}
    void setZEnabled(bool) override {}
    // Stays false even after setZEnabled(true), so code under test cannot read its own setting
    // back.
    bool isZEnabled() override { return false; }
    void setZWriteEnabled(bool) override {}
    bool isZWriteEnabled() override { return false; }
    void setZFunction(CompareFunc) override {}
    void setZ(float) override {}
    float getZ() override { return 0; }
    void setClearZ(float) override {}
    void setClearColor(uint32_t) override {}
    void setAlphaTestEnabled(bool) override {}
    bool isAlphaTestEnabled() override { return false; }
    void setAlphaTestReference(int) override {}
    void setAlphaFunction(CompareFunc) override {}
    void setDrawMode(DrawMode) override {}
    void flush() override {}
    int getWidth() override { return 800; }
    int getHeight() override { return 600; }

private:
    int mDepth = 0;
};
