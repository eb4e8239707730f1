// What every frame source shares: reading a frame that a ticket names from
// its file, and the name of a frame in messages. Apart from the codecs, so
// the command (which makes frames of its own, such as a turning model's)
// has it without loading the animation module.
#include "animation/animation.h"
#include "animation/sources.h"
#include "image_input/grey_image.h"

namespace px::animation {

std::string FrameName(int index, const std::string& file) {
  return "frame " + std::to_string(index) + " ('" + file + "')";
}

bool FrameSource::Load(FrameTicket& ticket, stereo::DepthMap& map, std::string& error) const {
  if (ticket.Path.empty()) {
    map = std::move(ticket.Map);
    return true;
  }
  image::GreyImage grey;
  std::string why;
  if (!image::ReadGreyImage(ticket.Path, grey, why)) {
    error = ticket.Name + ": " + why;
    return false;
  }
  map.Width = grey.Width;
  map.Height = grey.Height;
  map.Max = grey.Max;
  map.Z = std::move(grey.Level);
  return true;
}

}  // namespace px::animation
