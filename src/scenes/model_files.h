// What is known about a model file before Assimp reads it: its kind by its
// first bytes, the up axis its format implies, the binary STL size check,
// and sizes in words for messages.
#pragma once

#include <cstdint>
#include <string>

#include "scenes/mesh.h"

namespace px::scenes {

enum class FileSignature { Unknown, Picture, Model, BinaryStlCandidate };

// The kind that a file's first bytes (head, of a file of size bytes) show.
// A zip archive or JSON counts as a model only with an extension that says
// so (".3mf", ".gltf"); ext is lower case with its dot.
FileSignature SignatureOf(const std::string& head, uint64_t size, const std::string& ext);

// STL and 3MF are made for printing, with z up; the other formats put y up.
UpAxis FormatUpAxis(const std::string& ext);

// For a file that is a binary STL (not starting with "solid", or starting
// with it but of exactly a binary STL's size): whether its size matches the
// triangle count in its header. Empty when it does; otherwise the reason.
std::string BinaryStlSizeProblem(const std::string& head, uint64_t size);

// The lower-case extension of a path, with its dot; empty without one.
std::string LowerExtension(const std::string& path);

// "512 bytes", "3.4 MB", "1 GB" (powers of 1024).
std::string SizeInWords(uint64_t bytes);

}  // namespace px::scenes
