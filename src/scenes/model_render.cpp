#include "scenes/model_render.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "scenes/z_buffer.h"

namespace px::scenes {

namespace {

constexpr double Pi = 3.14159265358979323846;

struct Vec3d {
  double X = 0, Y = 0, Z = 0;
};

// Model coordinates in a frame with y up and z towards a viewer in front.
Vec3d Upright(const Vec3& v, UpAxis up) {
  if (up == UpAxis::Z) return {v.X, v.Z, -static_cast<double>(v.Y)};
  return {v.X, v.Y, v.Z};
}

struct Matrix3 {
  double M[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Vec3d operator*(const Vec3d& v) const {
    return {M[0][0] * v.X + M[0][1] * v.Y + M[0][2] * v.Z, M[1][0] * v.X + M[1][1] * v.Y + M[1][2] * v.Z,
            M[2][0] * v.X + M[2][1] * v.Y + M[2][2] * v.Z};
  }
  Matrix3 operator*(const Matrix3& o) const {
    Matrix3 r;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r.M[i][j] = M[i][0] * o.M[0][j] + M[i][1] * o.M[1][j] + M[i][2] * o.M[2][j];
    return r;
  }
};

Matrix3 Rotation(int axis, double degrees) {
  const double a = degrees * Pi / 180, c = std::cos(a), s = std::sin(a);
  Matrix3 r;
  const int i = (axis + 1) % 3, j = (axis + 2) % 3;  // the plane turned, i towards j
  r.M[i][i] = c;
  r.M[i][j] = -s;
  r.M[j][i] = s;
  r.M[j][j] = c;
  return r;
}

// Turns the upright model so that the viewer looks along -z: the viewer
// moving round by yaw is the model turning the other way about y, moving up
// by pitch the model tipping its top towards the viewer about x.
Matrix3 ViewRotation(const ModelView& view) {
  return Rotation(2, view.Roll) * Rotation(0, view.Pitch) * Rotation(1, -view.Yaw);
}

}  // namespace

ModelFrame BoundingFrame(const Mesh& mesh) {
  ModelFrame frame;
  if (mesh.Vertices.empty()) return frame;
  double lo[3], hi[3];
  for (int k = 0; k < 3; ++k) {
    lo[k] = std::numeric_limits<double>::infinity();
    hi[k] = -lo[k];
  }
  for (const Vec3& v : mesh.Vertices) {
    const double c[3] = {v.X, v.Y, v.Z};
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min(lo[k], c[k]);
      hi[k] = std::max(hi[k], c[k]);
    }
  }
  frame.CentreX = (lo[0] + hi[0]) / 2;
  frame.CentreY = (lo[1] + hi[1]) / 2;
  frame.CentreZ = (lo[2] + hi[2]) / 2;
  double r2 = 0;
  for (const Vec3& v : mesh.Vertices) {
    const double dx = v.X - frame.CentreX, dy = v.Y - frame.CentreY, dz = v.Z - frame.CentreZ;
    r2 = std::max(r2, dx * dx + dy * dy + dz * dz);
  }
  frame.Radius = std::sqrt(r2);
  return frame;
}

bool RenderModel(const Mesh& mesh, const ModelRenderSettings& settings, DepthImage& out, std::string& error) {
  const ModelView& view = settings.View;
  const double roomW = settings.Width - 2.0 * settings.Margin, roomH = settings.Height - 2.0 * settings.Margin;
  if (settings.Width < 1 || settings.Height < 1 || settings.Margin < 0 || roomW < 1 || roomH < 1) {
    error = "a model needs a picture with room inside its margin";
    return false;
  }
  if (!(settings.DepthShare > 0 && settings.DepthShare <= 1)) {
    error = "the model's share of the depth range must be above 0 and at most 1";
    return false;
  }
  if (!(view.FieldOfView >= 0 && view.FieldOfView < 180) || !std::isfinite(view.Yaw) ||
      !std::isfinite(view.Pitch) || !std::isfinite(view.Roll)) {
    error = "the view needs finite angles and a field of view from 0 up to below 180 degrees";
    return false;
  }
  const ModelFrame frame = settings.Fixed ? *settings.Fixed : BoundingFrame(mesh);
  if (mesh.Vertices.empty() || !(frame.Radius > 0) || !std::isfinite(frame.Radius)) {
    error = "the model has no extent to draw";
    return false;
  }

  // The model in view space, centred on the frame's centre, in units of its
  // radius: x right, y up, z towards the viewer.
  const Matrix3 turn = ViewRotation(view);
  const Vec3d centre = mesh.Up == UpAxis::Z ? Vec3d{frame.CentreX, frame.CentreZ, -frame.CentreY}
                                                 : Vec3d{frame.CentreX, frame.CentreY, frame.CentreZ};
  const double unit = 1.0 / frame.Radius;
  const bool perspective = view.FieldOfView > 0;
  const double halfAngle = view.FieldOfView * Pi / 360;
  // The viewer stands where the frame's sphere just fills the field of view.
  const double distance = perspective ? 1.0 / std::sin(halfAngle) : 0;

  // Picture plane coordinates (before fitting) and the key of each vertex.
  const std::size_t n = mesh.Vertices.size();
  std::vector<double> planeX(n), planeY(n);
  std::vector<float> keys(n);
  double minX = std::numeric_limits<double>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
  for (std::size_t i = 0; i < n; ++i) {
    Vec3d p = Upright(mesh.Vertices[i], mesh.Up);
    p = turn * Vec3d{(p.X - centre.X) * unit, (p.Y - centre.Y) * unit, (p.Z - centre.Z) * unit};
    double u = p.X, v = p.Y;
    if (perspective) {
      // A vertex of a model wider than its fixed frame may reach the eye; it
      // is kept a little in front of it.
      const double ahead = std::max(distance - p.Z, 1e-6);
      u /= ahead;
      v /= ahead;
      keys[i] = static_cast<float>(1.0 / ahead);
    } else {
      keys[i] = static_cast<float>(p.Z);
    }
    planeX[i] = u;
    planeY[i] = v;
    minX = std::min(minX, u);
    maxX = std::max(maxX, u);
    minY = std::min(minY, v);
    maxY = std::max(maxY, v);
  }

  // Fitting: the outline of this view, or the frame's sphere.
  double midX = (minX + maxX) / 2, midY = (minY + maxY) / 2, spanX = maxX - minX, spanY = maxY - minY;
  if (settings.Fixed) {
    midX = midY = 0;
    spanX = spanY = 2 * (perspective ? std::tan(halfAngle) : 1.0);
  }
  if (!(spanX > 0) && !(spanY > 0)) {
    error = "the model has no extent to draw in this view";
    return false;
  }
  const double scale = std::min(spanX > 0 ? roomW / spanX : HUGE_VAL, spanY > 0 ? roomH / spanY : HUGE_VAL);
  std::vector<KeyedVertex> placed(n);
  for (std::size_t i = 0; i < n; ++i) {
    placed[i].At.X = SnapCoordinate(settings.Width / 2.0 + (planeX[i] - midX) * scale);
    placed[i].At.Y = SnapCoordinate(settings.Height / 2.0 - (planeY[i] - midY) * scale);
    placed[i].Key = keys[i];
  }
  const KeyBuffer buffer =
      RasteriseKeys(placed, mesh.Triangles, settings.Width, settings.Height, std::max(settings.Threads, 1));

  // Keys back to depth along the view (larger nearer), and the range that is
  // spread over the model's share.
  const auto depthOf = [&](float key) { return perspective ? -1.0 / key : static_cast<double>(key); };
  double nearest = -HUGE_VAL, farthest = HUGE_VAL;
  if (settings.Fixed) {
    nearest = perspective ? -(distance - 1) : 1;
    farthest = perspective ? -(distance + 1) : -1;
  } else {
    for (std::size_t i = 0; i < buffer.Key.size(); ++i) {
      if (!buffer.Covered[i]) continue;
      const double d = depthOf(buffer.Key[i]);
      nearest = std::max(nearest, d);
      farthest = std::min(farthest, d);
    }
  }
  out = DepthImage(settings.Width, settings.Height);
  const double range = nearest - farthest;
  const double share = settings.DepthShare;
  for (std::size_t i = 0; i < buffer.Key.size(); ++i) {
    if (!buffer.Covered[i]) continue;
    const double t = range > 0 ? (depthOf(buffer.Key[i]) - farthest) / range : 1.0;
    out.Z[i] = LevelOf(1 - share + share * std::clamp(t, 0.0, 1.0));
  }
  return true;
}

}  // namespace px::scenes
