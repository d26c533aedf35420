// Transforms built from the parts that scene descriptions and glTF files give, in the host's
// row-vector convention (p' = p * M: scale, then rotation, then translation).
#pragma once

#include "max.h"

namespace hostscene {

// Rotation from Euler angles in degrees: about x, then y, then z (fixed axes, right-handed).
Matrix3 EulerRotation(const Point3& degrees);
// Rotation from a unit quaternion (x, y, z, w), as glTF writes it; normalised first.
Matrix3 QuaternionRotation(float x, float y, float z, float w);
// scale * rotation * translation
Matrix3 ComposeTransform(const Point3& position, const Matrix3& rotation, const Point3& scale);
// A glTF matrix: 16 numbers in column-major order for column vectors.
Matrix3 FromColumnMajor4x4(const double* m);

} // namespace hostscene
