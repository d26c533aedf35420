// Value types of the host: time, class identities, strings, points, matrices, boxes, intervals.
#pragma once

#include <cmath>
#include "hostcore_api.h"
#include "max_heap.h"
#include "win32_types.h"

typedef int TimeValue;
typedef ULONG SClass_ID;
typedef int IOResult;

// The extremes of a 32-bit int. The minimum is written as -0x7fffffff - 1 because the literal
// 0x80000000 would not fit in an int and would be taken as unsigned.
#define TIME_NegInfinity (-0x7fffffff - 1)
#define TIME_PosInfinity 0x7fffffff

class Class_ID {
  public:
    // A default Class_ID has both parts all ones. It equals only another ID with the same two
    // parts, since operator== compares both.
    constexpr Class_ID() : a(0xFFFFFFFFu), b(0xFFFFFFFFu) {}
    constexpr Class_ID(ULONG partA, ULONG partB) : a(partA), b(partB) {}
    constexpr ULONG PartA() const { return a; }
    constexpr ULONG PartB() const { return b; }
    constexpr bool operator==(const Class_ID& o) const { return a == o.a && b == o.b; }
    constexpr bool operator!=(const Class_ID& o) const { return !(*this == o); }

  private:
    ULONG a;
    ULONG b;
};

// Half-open ranges of time over which a value stays valid.
class Interval {
  public:
    constexpr Interval() : start(TIME_NegInfinity), end(TIME_PosInfinity) {}
    constexpr Interval(TimeValue s, TimeValue e) : start(s), end(e) {}
    constexpr TimeValue Start() const { return start; }
    constexpr TimeValue End() const { return end; }
    // Both ends count as inside, so Interval(0,10) contains 0 and 10.
    bool InInterval(TimeValue t) const { return start <= t && t <= end; }
    // Empty only when start is past end. Interval(5,5) still holds time 5.
    bool Empty() const { return start > end; }
    // Intersection keeps the later start and the earlier end. For example, [0,100] &= [50,200]
    // gives [50,100]. Disjoint ranges such as [0,10] &= [20,30] give [20,10], which Empty then
    // reports.
    Interval& operator&=(const Interval& o) {
        start = start > o.start ? start : o.start;
        end = end < o.end ? end : o.end;
        return *this;
    }
    bool operator==(const Interval& o) const { return start == o.start && end == o.end; }

  private:
    TimeValue start;
    TimeValue end;
};

// FOREVER spans the whole int range. NEVER is [min,min], which InInterval still holds for
// TIME_NegInfinity and Empty does not report as empty.
#define FOREVER Interval(TIME_NegInfinity, TIME_PosInfinity)
#define NEVER Interval(TIME_NegInfinity, TIME_NegInfinity)

// The host's narrow string: owns a zero-terminated 8-bit buffer on the host heap.
class HOSTCORE_API CStr {
  public:
    CStr();
    CStr(const char* text);
    CStr(const CStr& other);
    ~CStr();
    CStr& operator=(const CStr& other);
    CStr& operator=(const char* text);
    CStr& operator+=(const char* text);
    // Never returns null: when buf is null it yields an empty literal, so the const char*
    // conversion can be used on any CStr.
    const char* data() const { return buf ? buf : ""; }
    operator const char*() const { return data(); }
    int Length() const;
    bool operator==(const char* text) const;

  private:
    char* buf;
};

class Point2 : public MaxHeapOperators {
  public:
    float x, y;
    Point2() : x(0), y(0) {}
    Point2(float X, float Y) : x(X), y(Y) {}
};

class IPoint2 {
  public:
    int x, y;
    IPoint2() : x(0), y(0) {}
    IPoint2(int X, int Y) : x(X), y(Y) {}
};

class Point3 : public MaxHeapOperators {
  public:
    float x, y, z;
    Point3() : x(0), y(0), z(0) {}
    Point3(float X, float Y, float Z) : x(X), y(Y), z(Z) {}
    // Each double component is narrowed to float.
    Point3(double X, double Y, double Z) : x(float(X)), y(float(Y)), z(float(Z)) {}
    Point3 operator+(const Point3& o) const { return Point3(x + o.x, y + o.y, z + o.z); }
    Point3 operator-(const Point3& o) const { return Point3(x - o.x, y - o.y, z - o.z); }
    Point3 operator*(float f) const { return Point3(x * f, y * f, z * f); }
    Point3& operator+=(const Point3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    // Indexes the three floats starting at x: 0 is x, 1 is y, 2 is z. Only 0..2 are valid.
    float& operator[](int i) { return (&x)[i]; }
    const float& operator[](int i) const { return (&x)[i]; }
    bool operator==(const Point3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Point3& o) const { return !(*this == o); }
};

typedef Point3 UVVert;

class Color : public MaxHeapOperators {
  public:
    float r, g, b;
    Color() : r(0), g(0), b(0) {}
    Color(float R, float G, float B) : r(R), g(G), b(B) {}
    // Explicit one way, while the conversion back to Point3 is implicit, so a Point3 never
    // silently becomes a Color.
    explicit Color(const Point3& p) : r(p.x), g(p.y), b(p.z) {}
    operator Point3() const { return Point3(r, g, b); }
    bool operator==(const Color& o) const { return r == o.r && g == o.g && b == o.b; }
};

// A 4 x 3 transform in row-vector convention: rows 0..2 are the x, y and z axes, row 3 the
// translation; a point transforms as p' = p * M.
class HOSTCORE_API Matrix3 : public MaxHeapOperators {
  public:
    Matrix3() { IdentityMatrix(); }
    // Matrix3(false) skips IdentityMatrix, so the rows keep Point3's zero defaults and the matrix
    // is all zeros.
    explicit Matrix3(bool identity) {
        if (identity)
            IdentityMatrix();
    }
    Matrix3(const Point3& r0, const Point3& r1, const Point3& r2, const Point3& r3) {
        m[0] = r0; m[1] = r1; m[2] = r2; m[3] = r3;
    }
    void IdentityMatrix() {
        m[0] = Point3(1.0f, 0.0f, 0.0f);
        m[1] = Point3(0.0f, 1.0f, 0.0f);
        m[2] = Point3(0.0f, 0.0f, 1.0f);
        m[3] = Point3(0.0f, 0.0f, 0.0f);
    }
    bool IsIdentity() const;
    Point3 GetRow(int i) const { return m[i]; }
    void SetRow(int i, const Point3& p) { m[i] = p; }
    Point3 GetTrans() const { return m[3]; }
    void SetTrans(const Point3& p) { m[3] = p; }
    // Adds to row 3 only, so the offset applies after the existing axes and is not rotated or
    // scaled by them.
    void Translate(const Point3& p) { m[3] += p; }
    void Scale(const Point3& s);
    void RotateZ(float angle);
    Point3 PointTransform(const Point3& p) const;
    Point3 VectorTransform(const Point3& p) const;
    Matrix3 operator*(const Matrix3& b) const;
    bool operator==(const Matrix3& o) const;
    const Point3& operator[](int i) const { return m[i]; }
    Point3& operator[](int i) { return m[i]; }

  private:
    Point3 m[4];
};

// Lets the row-vector form p * M be written directly. It is PointTransform, translation row
// included.
inline Point3 operator*(const Point3& p, const Matrix3& M) { return M.PointTransform(p); }

// Inverse of an affine transform; a singular matrix yields the identity.
HOSTCORE_API Matrix3 Inverse(const Matrix3& M);

class Box3 : public MaxHeapOperators {
  public:
    Point3 pmin, pmax;
    Box3() { Init(); }
    Box3(const Point3& a, const Point3& b) : pmin(a), pmax(b) {}
    // Sets inverted extremes so the box reads as empty and the first added point becomes both
    // corners. For example, after Init, += (1,2,3) gives pmin = pmax = (1,2,3).
    void Init() {
        pmin = Point3(1e30f, 1e30f, 1e30f);
        pmax = Point3(-1e30f, -1e30f, -1e30f);
    }
    // Empty if any single axis is inverted.
    bool IsEmpty() const { return pmin.x > pmax.x || pmin.y > pmax.y || pmin.z > pmax.z; }
    // Grows each axis independently to take in p.
    Box3& operator+=(const Point3& p) {
        for (int i = 0; i < 3; i++) {
            if (p[i] < pmin[i]) pmin[i] = p[i];
            if (p[i] > pmax[i]) pmax[i] = p[i];
        }
        return *this;
    }
    // On an Init box the ±1e30 corners cancel, giving (0,0,0).
    Point3 Center() const { return (pmin + pmax) * 0.5f; }
};
