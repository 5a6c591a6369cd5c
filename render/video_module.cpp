// The video module's entry, which the renderer finds by name once it has
// loaded the module (render/video_loader.cpp).
#include <string>

#include "render/movie_video.h"

extern "C" [[gnu::visibility("default")]] FrameSink* CgajuliaOpenVideo(
    OutputKind kind, const MovieSettings& settings, std::string& error) {
  return OpenFfmpegVideo(kind, settings, error).release();
}
