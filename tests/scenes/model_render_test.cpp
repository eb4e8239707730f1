// Meshes drawn into depth pictures: the exact depth of a sphere, the planar
// faces of a cube, the view's directions, a depth scale held for animation,
// perspective, and pictures that do not depend on the number of threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "mesh_shapes.h"
#include "scenes/model_render.h"

namespace px::scenes::test {
namespace {

// A box [x0, x1] x [y0, y1] x [z0, z1] added to a mesh.
void AddBox(Mesh& m, Vec3 lo, Vec3 hi) {
  const Mesh cube = CubeMesh();
  const auto base = static_cast<uint32_t>(m.Vertices.size());
  for (const Vec3& v : cube.Vertices)
    m.Vertices.push_back({v.X < 0 ? lo.X : hi.X, v.Y < 0 ? lo.Y : hi.Y, v.Z < 0 ? lo.Z : hi.Z});
  for (const auto& t : cube.Triangles) m.Triangles.push_back({t[0] + base, t[1] + base, t[2] + base});
}

TEST(ModelRender, ASphereHasTheExactSpheresDepthInsideItsOutline) {
  const Mesh sphere = SphereMesh(1.0, 240, 480);
  ModelRenderSettings s;
  s.Width = 300;
  s.Height = 260;
  s.Margin = 10;
  s.DepthShare = 1;
  s.Fixed = ModelFrame{0, 0, 0, 1};  // depth z in [-1, 1] spread over the whole range
  s.Threads = 4;
  DepthImage out;
  std::string error;
  ASSERT_TRUE(RenderModel(sphere, s, out, error)) << error;
  // The sphere's diameter fills the height inside the margin: 240 dots.
  const double radius = 120, cx = 150, cy = 130;
  int checked = 0;
  for (int y = 0; y < s.Height; ++y) {
    for (int x = 0; x < s.Width; ++x) {
      const double r = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / radius;
      if (r > 1 + 1 / radius) {
        EXPECT_EQ(out.At(x, y), FarLevel) << x << "," << y;
      } else if (r < 1 - 2 / radius) {
        const double expected = (1 + std::sqrt(1 - r * r)) / 2;
        EXPECT_NEAR(out.At(x, y) / 65535.0, expected, 1.0 / 255) << x << "," << y;
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 40000);
}

// Least-squares plane z = a x + b y + c through the samples; the largest and
// the root-mean-square residual.
struct PlaneFit {
  double A = 0, B = 0, C = 0, MaxResidual = 0, Rms = 0;
};
PlaneFit FitPlane(const std::vector<std::array<double, 3>>& p) {
  double sxx = 0, sxy = 0, syy = 0, sx = 0, sy = 0, n = double(p.size()), sxz = 0, syz = 0, sz = 0;
  for (const auto& q : p) {
    sxx += q[0] * q[0];
    sxy += q[0] * q[1];
    syy += q[1] * q[1];
    sx += q[0];
    sy += q[1];
    sxz += q[0] * q[2];
    syz += q[1] * q[2];
    sz += q[2];
  }
  // Cramer's rule on the 3 x 3 normal equations.
  const double m[3][3] = {{sxx, sxy, sx}, {sxy, syy, sy}, {sx, sy, n}};
  const double r[3] = {sxz, syz, sz};
  const auto det = [](const double a[3][3]) {
    return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
           a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  };
  const double d = det(m);
  double sol[3];
  for (int k = 0; k < 3; ++k) {
    double mk[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) mk[i][j] = j == k ? r[i] : m[i][j];
    sol[k] = det(mk) / d;
  }
  PlaneFit fit{sol[0], sol[1], sol[2], 0, 0};
  for (const auto& q : p) {
    const double e = q[2] - (fit.A * q[0] + fit.B * q[1] + fit.C);
    fit.MaxResidual = std::max(fit.MaxResidual, std::fabs(e));
    fit.Rms += e * e;
  }
  fit.Rms = std::sqrt(fit.Rms / n);
  return fit;
}

TEST(ModelRender, ACubeSeenCornerOnShowsThreePlanarFaces) {
  // Seen along its diagonal, the cube's outline is a hexagon and its three
  // near faces are rhombi, each a 120-degree sector round the centre.
  ModelRenderSettings s;
  s.Width = s.Height = 400;
  s.Margin = 20;
  s.View.Yaw = 45;
  s.View.Pitch = std::atan(1 / std::sqrt(2.0)) * 180 / Pi;
  s.DepthShare = 0.8;
  for (const double fov : {0.0, 40.0}) {
    SCOPED_TRACE(fov == 0 ? "orthographic" : "perspective");
    s.View.FieldOfView = fov;
    DepthImage out;
    std::string error;
    ASSERT_TRUE(RenderModel(CubeMesh(), s, out, error)) << error;
    std::vector<std::array<double, 3>> faces[3];
    for (int y = 0; y < s.Height; ++y) {
      for (int x = 0; x < s.Width; ++x) {
        if (out.At(x, y) == FarLevel) continue;
        const double dx = x + 0.5 - 200, dy = 200 - (y + 0.5);
        const double r = std::hypot(dx, dy);
        double angle = std::atan2(dy, dx) * 180 / Pi;  // the faces meet along 30, 150 and 270 degrees
        angle = std::fmod(angle - 30 + 720, 360);
        const double fromEdge = std::min(std::fmod(angle, 120), 120 - std::fmod(angle, 120));
        if (r < 4 || r * std::sin(fromEdge * Pi / 180) < 3) continue;  // keep off the seams
        faces[static_cast<int>(angle / 120)].push_back({double(x), double(y), double(out.At(x, y))});
      }
    }
    PlaneFit fits[3];
    for (int f = 0; f < 3; ++f) {
      ASSERT_GT(faces[f].size(), 10000u) << "face " << f;
      fits[f] = FitPlane(faces[f]);
      if (fov == 0) {
        // Parallel views keep depth linear: only the rounding to levels remains.
        EXPECT_LT(fits[f].MaxResidual, 0.55) << "face " << f;
        EXPECT_LT(fits[f].Rms, 0.35) << "face " << f;
      }
    }
    // Three different slopes, each face falling away from the near corner.
    for (int f = 0; f < 3; ++f)
      for (int g = f + 1; g < 3; ++g)
        EXPECT_GT(std::hypot(fits[f].A - fits[g].A, fits[f].B - fits[g].B), 10) << f << " vs " << g;
    // The near corner is the nearest point; in a parallel view it is at the
    // centre of the outline.
    if (fov == 0) {
      EXPECT_GE(out.At(200, 200), NearLevel - 400);
    }
  }
}

TEST(ModelRender, TheViewTurnsTheModelAsDescribed) {
  // A cube with a small marker box on one side. Where the marker shows tells
  // which way the view turned.
  enum class Shows { AtTop, AtLeft, Facing, Hidden };
  struct Case {
    const char* Name;
    UpAxis Up;
    Vec3 MarkerLo, MarkerHi;
    ModelView View;
    Shows Expect;
  };
  const Case cases[] = {
      {"front, y up", UpAxis::Y, {-0.2f, 1, -0.2f}, {0.2f, 1.6f, 0.2f}, {}, Shows::AtTop},
      {"front, z up", UpAxis::Z, {-0.2f, -0.2f, 1}, {0.2f, 0.2f, 1.6f}, {}, Shows::AtTop},
      {"front of a z-up file is -y", UpAxis::Z, {-0.2f, -1.6f, -0.2f}, {0.2f, -1, 0.2f}, {}, Shows::Facing},
      {"front of a y-up file is +z", UpAxis::Y, {-0.2f, -0.2f, 1}, {0.2f, 0.2f, 1.6f}, {}, Shows::Facing},
      {"yaw 90 faces the right side", UpAxis::Y, {1, -0.2f, -0.2f}, {1.6f, 0.2f, 0.2f}, {90, 0, 0, 0}, Shows::Facing},
      {"yaw -90 turns it away", UpAxis::Y, {1, -0.2f, -0.2f}, {1.6f, 0.2f, 0.2f}, {-90, 0, 0, 0}, Shows::Hidden},
      {"pitch 90 looks down on the top", UpAxis::Y, {-0.2f, 1, -0.2f}, {0.2f, 1.6f, 0.2f}, {0, 90, 0, 0}, Shows::Facing},
      {"roll 90 turns anticlockwise", UpAxis::Y, {-0.2f, 1, -0.2f}, {0.2f, 1.6f, 0.2f}, {0, 0, 90, 0}, Shows::AtLeft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Mesh m = CubeMesh();
    AddBox(m, c.MarkerLo, c.MarkerHi);
    m.Up = c.Up;
    ModelRenderSettings s;
    s.Width = s.Height = 120;
    s.View = c.View;
    DepthImage out;
    std::string error;
    ASSERT_TRUE(RenderModel(m, s, out, error)) << error;
    // Covered dots in the first covered row and column.
    int topRow = 0, leftColumn = 0, widest = 0;
    for (int y = 0; y < s.Height && topRow == 0; ++y)
      for (int x = 0; x < s.Width; ++x) topRow += out.At(x, y) != FarLevel;
    for (int x = 0; x < s.Width && leftColumn == 0; ++x)
      for (int y = 0; y < s.Height; ++y) leftColumn += out.At(x, y) != FarLevel;
    for (int y = 0; y < s.Height; ++y) {
      int n = 0;
      for (int x = 0; x < s.Width; ++x) n += out.At(x, y) != FarLevel;
      widest = std::max(widest, n);
    }
    const uint16_t centre = out.At(60, 60);
    switch (c.Expect) {
      case Shows::AtTop:
        EXPECT_LT(topRow, widest / 2);
        EXPECT_GT(leftColumn, widest / 2);
        break;
      case Shows::AtLeft:
        EXPECT_LT(leftColumn, widest / 2);
        EXPECT_GT(topRow, widest / 2);
        break;
      case Shows::Facing:
        EXPECT_EQ(centre, NearLevel);  // the marker's face is the nearest surface
        EXPECT_LT(out.At(60, 15), NearLevel - 1000);  // the cube's face behind it
        break;
      case Shows::Hidden:
        EXPECT_EQ(centre, NearLevel);  // the cube's flat face is all there is
        EXPECT_EQ(out.At(60, 15), NearLevel);
        break;
    }
  }
}

TEST(ModelRender, AFixedFrameKeepsSizeAndDepthScaleWhileTurning) {
  // A bar 4 long, 1 high, 1 deep: turning it changes its outline, so each
  // view fitted on its own changes the bar's height on the picture; the
  // frame's sphere (radius sqrt(4.5)) keeps it, and a point's level depends
  // only on its distance along the view.
  Mesh bar;
  AddBox(bar, {-2, -0.5f, -0.5f}, {2, 0.5f, 0.5f});
  const ModelFrame frame = BoundingFrame(bar);
  EXPECT_NEAR(frame.Radius, std::sqrt(4.5), 1e-6);
  const auto heightAndCentre = [&](double yaw, bool fixed, int& height, uint16_t& centre) {
    ModelRenderSettings s;
    s.Width = s.Height = 212;
    s.Margin = 6;
    s.View.Yaw = yaw;
    s.DepthShare = 0.5;
    if (fixed) s.Fixed = frame;
    DepthImage out;
    std::string error;
    ASSERT_TRUE(RenderModel(bar, s, out, error)) << error;
    height = 0;
    for (int y = 0; y < s.Height; ++y) height += out.At(106, y) != FarLevel;
    centre = out.At(106, 106);
  };
  int h0 = 0, h90 = 0;
  uint16_t c0 = 0, c90 = 0;
  heightAndCentre(0, true, h0, c0);
  heightAndCentre(90, true, h90, c90);
  // 200 dots for the sphere's diameter: the bar is 200 / (2 sqrt(4.5)) = 47 high.
  EXPECT_NEAR(h0, 47, 1);
  EXPECT_EQ(h0, h90);
  // Level of distance z from the centre: 0.5 + 0.5 (z / R + 1) / 2.
  const auto level = [&](double z) { return 65535 * (0.5 + 0.25 * (z / std::sqrt(4.5) + 1)); };
  EXPECT_NEAR(c0, level(0.5), 1);
  EXPECT_NEAR(c90, level(2), 1);
  heightAndCentre(0, false, h0, c0);
  heightAndCentre(90, false, h90, c90);
  EXPECT_NEAR(h0, 50, 1);   // fitted to the width: 200 / 4
  EXPECT_EQ(h90, 200);      // a 1 x 1 end fills the picture
  EXPECT_EQ(c0, NearLevel);
}

TEST(ModelRender, PerspectiveShowsNearerThingsLargerAtTheirOwnDepth) {
  // Two equal squares facing the viewer, one nearer, side by side: in a
  // parallel view they are the same size; in perspective the nearer one is
  // larger. Each keeps one depth across its face in both views.
  Mesh m;
  AddBox(m, {-2, -0.5f, 0.999f}, {-1, 0.5f, 1});    // near, on the left
  AddBox(m, {1, -0.5f, -1}, {2, 0.5f, -0.999f});    // far, on the right
  for (const double fov : {0.0, 60.0}) {
    SCOPED_TRACE(fov == 0 ? "orthographic" : "perspective");
    ModelRenderSettings s;
    s.Width = 300;
    s.Height = 200;
    s.Margin = 10;
    s.View.FieldOfView = fov;
    s.Fixed = BoundingFrame(m);
    DepthImage out;
    std::string error;
    ASSERT_TRUE(RenderModel(m, s, out, error)) << error;
    int left = 0, right = 0;
    std::vector<uint16_t> leftLevels, rightLevels;
    for (int y = 0; y < s.Height; ++y)
      for (int x = 0; x < s.Width; ++x) {
        if (out.At(x, y) == FarLevel) continue;
        (x < 150 ? left : right) += 1;
        (x < 150 ? leftLevels : rightLevels).push_back(out.At(x, y));
      }
    ASSERT_GT(right, 100);
    if (fov == 0) {
      EXPECT_NEAR(double(left) / right, 1.0, 0.03);
    } else {
      EXPECT_GT(double(left) / right, 1.3);
    }
    for (const auto* levels : {&leftLevels, &rightLevels}) {
      const auto [lo, hi] = std::minmax_element(levels->begin(), levels->end());
      EXPECT_LE(*hi - *lo, 1);
    }
    EXPECT_GT(leftLevels[0], rightLevels[0] + 5000);
  }
}

TEST(ModelRender, ThePictureDoesNotDependOnTheThreads) {
  const Mesh sphere = SphereMesh(1.0, 60, 120);
  ModelRenderSettings s;
  s.Width = 333;
  s.Height = 251;
  s.View = {30, 20, 10, 50};
  DepthImage one, many;
  std::string error;
  s.Threads = 1;
  ASSERT_TRUE(RenderModel(sphere, s, one, error)) << error;
  s.Threads = 7;
  ASSERT_TRUE(RenderModel(sphere, s, many, error)) << error;
  EXPECT_EQ(one.Z, many.Z);
}

TEST(ModelRender, RefusesWhatCannotBeDrawn) {
  struct Case {
    const char* Name;
    int Width, Height, Margin;
    double Share, Fov;
    bool EmptyMesh;
  };
  const Case cases[] = {
      {"no room inside the margin", 40, 40, 20, 0.5, 0, false},
      {"no picture", 0, 10, 0, 0.5, 0, false},
      {"a share of 0", 40, 40, 0, 0, 0, false},
      {"a share above 1", 40, 40, 0, 1.5, 0, false},
      {"a field of view of 180", 40, 40, 0, 0.5, 180, false},
      {"a mesh without vertices", 40, 40, 0, 0.5, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ModelRenderSettings s;
    s.Width = c.Width;
    s.Height = c.Height;
    s.Margin = c.Margin;
    s.DepthShare = c.Share;
    s.View.FieldOfView = c.Fov;
    DepthImage out;
    std::string error;
    EXPECT_FALSE(RenderModel(c.EmptyMesh ? Mesh{} : CubeMesh(), s, out, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

}  // namespace
}  // namespace px::scenes::test
