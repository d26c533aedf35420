// Matrix3 in row-vector convention: p' = p * M, rows 0..2 the axes, row 3 the translation.
// A * B applies A first, then B.
#include "max_types.h"

bool Matrix3::IsIdentity() const {
    return *this == Matrix3();
}

void Matrix3::Scale(const Point3& s) {
    for (Point3& row : m) {
        row.x *= s.x;
        row.y *= s.y;
        row.z *= s.z;
    }
}

void Matrix3::RotateZ(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    for (Point3& row : m)
        row = Point3(row.x * c - row.y * s, row.x * s + row.y * c, row.z);
}

Point3 Matrix3::VectorTransform(const Point3& p) const {
    return m[0] * p.x + m[1] * p.y + m[2] * p.z;
}

Point3 Matrix3::PointTransform(const Point3& p) const {
    return VectorTransform(p) + m[3];
}

Matrix3 Matrix3::operator*(const Matrix3& b) const {
    return Matrix3(b.VectorTransform(m[0]), b.VectorTransform(m[1]), b.VectorTransform(m[2]),
                   b.PointTransform(m[3]));
}

bool Matrix3::operator==(const Matrix3& o) const {
    for (int i = 0; i < 4; i++)
        if (m[i] != o.m[i])
            return false;
    return true;
}

Matrix3 Inverse(const Matrix3& M) {
    const Point3 a = M[0], b = M[1], c = M[2];
    // Rows of the adjugate of the 3 x 3 part (row-vector layout), then divide by the determinant.
    Point3 r0(b.y * c.z - b.z * c.y, a.z * c.y - a.y * c.z, a.y * b.z - a.z * b.y);
    Point3 r1(b.z * c.x - b.x * c.z, a.x * c.z - a.z * c.x, a.z * b.x - a.x * b.z);
    Point3 r2(b.x * c.y - b.y * c.x, a.y * c.x - a.x * c.y, a.x * b.y - a.y * b.x);
    double det = double(a.x) * r0.x + double(a.y) * r1.x + double(a.z) * r2.x;
    if (det == 0.0 || !std::isfinite(det))
        return Matrix3();
    float inv = float(1.0 / det);
    Matrix3 result(r0 * inv, r1 * inv, r2 * inv, Point3());
    result.SetTrans(result.VectorTransform(M.GetTrans()) * -1.0f);
    return result;
}
