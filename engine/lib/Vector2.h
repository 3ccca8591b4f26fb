#pragma once
// Vector2: the engine's two-dimensional vector of two floats, used for every position, offset,
// size and velocity. A plain value: copy it freely, pass it by value or by reference. Nothing
// here assumes a direction of the y axis.

namespace TeskLib {

class Vector2 {
public:
    float x;
    float y;

    Vector2() : x(0.0f), y(0.0f) {}
    Vector2(float ax, float ay) : x(ax), y(ay) {}
    Vector2(const Vector2&) = default;
    Vector2& operator=(const Vector2&) = default;
    virtual ~Vector2() = default;

    float length() const;
    float lengthSquared() const { return x * x + y * y; }
    // A vector of length 0 comes back unchanged.
    Vector2 normalized() const;
    float dot(const Vector2& o) const { return x * o.x + y * o.y; }
    // Turned by the angle in radians (counter-clockwise in a y-up frame).
    Vector2 rotated(float radians) const;

    Vector2 operator/(float s) const;
    Vector2 operator+(const Vector2& o) const { return Vector2(x + o.x, y + o.y); }
    Vector2 operator-(const Vector2& o) const { return Vector2(x - o.x, y - o.y); }
    Vector2 operator-() const { return Vector2(-x, -y); }
    Vector2 operator*(float s) const { return Vector2(x * s, y * s); }
    Vector2& operator+=(const Vector2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    Vector2& operator-=(const Vector2& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    Vector2& operator*=(float s) {
        x *= s;
        y *= s;
        return *this;
    }
    Vector2& operator/=(float s) { return *this = *this / s; }
    bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vector2& o) const { return !(*this == o); }
};

inline Vector2 operator*(float s, const Vector2& v) {
    return v * s;
}

} // namespace TeskLib
