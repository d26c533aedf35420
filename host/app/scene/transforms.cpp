#include "transforms.h"

#include <cmath>

namespace hostscene {

namespace {

constexpr float DegreesToRadians = 3.14159265358979f / 180.0f;

// Row-vector rotation about axis (0 x, 1 y, 2 z): the two other axes turn by angle radians.
Matrix3 AxisRotation(int axis, float angle) {
    Matrix3 m;
    int a = (axis + 1) % 3, b = (axis + 2) % 3;
    float c = std::cos(angle), s = std::sin(angle);
    Point3 rowA, rowB;
    rowA[a] = c;
    rowA[b] = s;
    rowB[a] = -s;
    rowB[b] = c;
    m.SetRow(a, rowA);
    m.SetRow(b, rowB);
    return m;
}

} // namespace

Matrix3 EulerRotation(const Point3& degrees) {
    return AxisRotation(0, degrees.x * DegreesToRadians) * AxisRotation(1, degrees.y * DegreesToRadians) *
           AxisRotation(2, degrees.z * DegreesToRadians);
}

Matrix3 QuaternionRotation(float x, float y, float z, float w) {
    float n = std::sqrt(x * x + y * y + z * z + w * w);
    if (n == 0.0f)
        return Matrix3();
    x /= n;
    y /= n;
    z /= n;
    w /= n;
    // The rows are the images of the x, y and z axes (the columns of the column-vector matrix).
    return Matrix3(Point3(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)),
                   Point3(2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)),
                   Point3(2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)), Point3());
}

Matrix3 ComposeTransform(const Point3& position, const Matrix3& rotation, const Point3& scale) {
    Matrix3 m;
    for (int i = 0; i < 3; i++)
        m.SetRow(i, rotation.GetRow(i) * scale[i]);
    m.SetTrans(position);
    return m;
}

Matrix3 FromColumnMajor4x4(const double* m) {
    return Matrix3(Point3(m[0], m[1], m[2]), Point3(m[4], m[5], m[6]), Point3(m[8], m[9], m[10]),
                   Point3(m[12], m[13], m[14]));
}

} // namespace hostscene
