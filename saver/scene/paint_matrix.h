// A paint plan's moves on 4 x 4 matrices, the way the model-view matrix takes them: each move or
// rotation multiplies on the right; points are columns.
#pragma once
#include <cmath>

#include "scene_drawing.h"

constexpr double kPi = 3.14159265358979323846;

struct Matrix {
    double M[4][4];  // row, column; points are columns

    static Matrix Identity()
    {
        Matrix m{};
        for (int i = 0; i < 4; ++i)
            m.M[i][i] = 1;
        return m;
    }
    Matrix operator*(const Matrix& b) const
    {
        Matrix r{};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k)
                    r.M[i][j] += M[i][k] * b.M[k][j];
        return r;
    }
};

struct Point {
    double X, Y, Z;
};

inline Point Apply(const Matrix& m, const Point& p)
{
    return {m.M[0][0] * p.X + m.M[0][1] * p.Y + m.M[0][2] * p.Z + m.M[0][3],
            m.M[1][0] * p.X + m.M[1][1] * p.Y + m.M[1][2] * p.Z + m.M[1][3],
            m.M[2][0] * p.X + m.M[2][1] * p.Y + m.M[2][2] * p.Z + m.M[2][3]};
}

// The rotation glRotate builds: by `degrees` about the axis (x, y, z), normalised; none about an
// axis of no length.
inline Matrix Rotation(double degrees, double x, double y, double z)
{
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length == 0)
        return Matrix::Identity();
    x /= length;
    y /= length;
    z /= length;
    const double c = std::cos(degrees * kPi / 180), s = std::sin(degrees * kPi / 180);
    Matrix m = Matrix::Identity();
    m.M[0][0] = x * x * (1 - c) + c;
    m.M[0][1] = x * y * (1 - c) - z * s;
    m.M[0][2] = x * z * (1 - c) + y * s;
    m.M[1][0] = y * x * (1 - c) + z * s;
    m.M[1][1] = y * y * (1 - c) + c;
    m.M[1][2] = y * z * (1 - c) - x * s;
    m.M[2][0] = x * z * (1 - c) - y * s;
    m.M[2][1] = y * z * (1 - c) + x * s;
    m.M[2][2] = z * z * (1 - c) + c;
    return m;
}

inline Matrix Translation(double x, double y, double z)
{
    Matrix m = Matrix::Identity();
    m.M[0][3] = x;
    m.M[1][3] = y;
    m.M[2][3] = z;
    return m;
}

// `op` taken into `m` when it moves the matrix (a load of the identity, a move, a rotation);
// a light position and a list call leave it as it is.
inline void ApplyMove(Matrix& m, const PaintOp& op)
{
    switch (op.Kind) {
    case PaintOpKind::LoadIdentity: m = Matrix::Identity(); break;
    case PaintOpKind::Translate: m = m * Translation(op.X, op.Y, op.Z); break;
    case PaintOpKind::Rotate: m = m * Rotation(op.Angle, op.X, op.Y, op.Z); break;
    case PaintOpKind::SetLightPosition:
    case PaintOpKind::CallList: break;
    }
}
