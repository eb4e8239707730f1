// The scenes library: depth pictures made from words and 3D models, and
// tools that change depth pictures. Everything a caller may use is declared
// in the headers below; everything else in this folder is internal.
//
// What a caller may rely on:
// - A DepthImage holds Width * Height 16-bit levels, 0 far .. 65535 near.
// - Every function that can fail on what a user gave it returns false with a
//   one-line message (naming the file, for files) and throws nothing; the
//   output is then empty or unchanged.
// - Results are the same for any number of threads.
// - No call keeps state of its own for the next (fontconfig keeps its font
//   cache); calls on different data may run on different threads at once.
#pragma once

#include "scenes/depth_image.h"
#include "scenes/depth_png.h"
#include "scenes/depth_tools.h"
#include "scenes/mesh.h"
#include "scenes/mesh_files.h"
#include "scenes/model_loader.h"
#include "scenes/model_render.h"
#include "scenes/text_depth.h"
