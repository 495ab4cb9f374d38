/*
 * Picks the container from the path's extension, giving nothing for an unknown or missing one.
 */
#include "host/video/video_settings.h"

#include <cctype>
#include <string>

namespace host {

std::optional<VideoContainer> video_container(std::string_view path) {
  const size_t dot = path.rfind('.');
  // A slash after the last dot puts that dot in a directory name, as in a.b/film.
  if (dot == std::string_view::npos || path.find('/', dot) != std::string_view::npos) return {};
  std::string extension(path.substr(dot + 1));
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "mp4") return VideoContainer::mp4;
  if (extension == "mkv") return VideoContainer::mkv;
  return {};
}

}  // namespace host
