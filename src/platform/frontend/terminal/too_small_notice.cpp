#include "platform/frontend/terminal/too_small_notice.h"

#include <algorithm>
#include <sstream>

namespace px {
namespace {

// Greedy word wrap; false when a word is wider than a line or the lines
// are more than rows.
bool Wrap(const std::string& text, std::size_t cols, std::size_t rows, std::vector<std::string>& lines) {
  lines.clear();
  std::istringstream words(text);
  std::string word;
  while (words >> word) {
    if (word.size() > cols) return false;
    if (!lines.empty() && lines.back().size() + 1 + word.size() <= cols)
      lines.back() += " " + word;
    else
      lines.push_back(word);
  }
  return lines.size() <= rows;
}

}  // namespace

std::vector<std::string> TooSmallNotice(int cols, int rows) {
  const std::size_t w = static_cast<std::size_t>(std::max(cols, 1));
  const std::size_t h = static_cast<std::size_t>(std::max(rows, 1));
  const std::string now = "(now " + std::to_string(cols) + " x " + std::to_string(rows) + ")";
  const std::string forms[] = {
      "Please enlarge the terminal to 80 x 25 " + now + ".",
      "Enlarge to 80 x 25 " + now,
      "Enlarge to 80 x 25",
      "80 x 25",
  };
  std::vector<std::string> lines;
  for (const std::string& form : forms)
    if (Wrap(form, w, h, lines)) return lines;
  // Not even that fits: as much of "80x25" as the cells hold.
  const std::string last = "80x25";
  lines.clear();
  for (std::size_t at = 0; at < last.size() && lines.size() < h; at += w) lines.push_back(last.substr(at, w));
  return lines;
}

}  // namespace px
