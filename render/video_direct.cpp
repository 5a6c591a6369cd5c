// OpenVideo with FFmpeg's libraries linked in, as the tests have it.
#include "render/movie_video.h"
#include "render/video_open.h"

std::unique_ptr<FrameSink> OpenVideo(OutputKind kind, const MovieSettings& settings,
                                     std::string& error) {
  return OpenFfmpegVideo(kind, settings, error);
}
