// A video or an animation opened for a movie's frames (render/movie_video.h).
// The renderer itself loads FFmpeg's libraries only for a movie that needs
// them (render/video_loader.cpp): linked in, their loading would cost every
// run, a still picture's too, tens of milliseconds.
//
//   std::unique_ptr<FrameSink> video = OpenVideo(kind, settings, error);
//   if (!video) ...  // error says why
#pragma once

#include <memory>
#include <string>

#include "render/movie_outputs.h"

std::unique_ptr<FrameSink> OpenVideo(OutputKind kind, const MovieSettings& settings,
                                     std::string& error);
