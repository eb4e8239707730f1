// A mesh seen from a direction, drawn into a depth picture by this library's
// own z-buffer rasteriser.
#pragma once

#include <optional>
#include <string>

#include "scenes/depth_image.h"
#include "scenes/mesh.h"

namespace px::scenes {

// A sphere that holds the whole model in every direction. A frame computed
// once and passed to every frame of an animation keeps the model's size on
// the picture and its depth scale the same however it turns.
struct ModelFrame {
  double CentreX = 0, CentreY = 0, CentreZ = 0;
  double Radius = 0;
};

// The centre of the model's bounding box and the distance from it to the
// farthest vertex.
ModelFrame BoundingFrame(const Mesh& mesh);

struct ModelView {
  // Degrees. From the front, the model's up axis up, at 0, 0, 0. Yaw moves the
  // viewer round to the model's right (90: the model's right side faces the
  // viewer), pitch moves the viewer up (90: looking down on the top), roll
  // turns the picture anticlockwise.
  double Yaw = 0;
  double Pitch = 0;
  double Roll = 0;
  // 0: orthographic, depth linear along the view. Otherwise a perspective
  // view with this full field of view in degrees (below 180), from a point
  // just far enough away that the model's bounding sphere fills it.
  double FieldOfView = 0;
};

struct ModelRenderSettings {
  int Width = 0;   // the picture, in dots
  int Height = 0;
  int Margin = 0;  // dots kept free on every side
  ModelView View;
  // The near part of the depth range the model takes: its nearest point on the
  // near plane, its farthest visible point this share of the range behind.
  // The background stays on the far plane.
  double DepthShare = 0.5;
  // Without it, the model's outline in this view is fitted to the picture and
  // its visible depth range spread over the share. With it, the frame's sphere
  // is fitted and its depth range spread, the same for every view.
  std::optional<ModelFrame> Fixed;
  int Threads = 1;  // bands of rows drawn in parallel
};

// Draws the mesh (which should have passed CheckMesh). The result does not
// depend on Threads. False with a one-line message for a picture with no room
// inside the margin, a share outside (0, 1], a field of view outside
// [0, 180), or a mesh with no extent.
bool RenderModel(const Mesh& mesh, const ModelRenderSettings& settings, DepthImage& out, std::string& error);

}  // namespace px::scenes
