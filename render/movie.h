// A movie of a path: each frame a pure function of the path, its time and the
// size (render/movie_frames.h), written as it comes, encoded in the process
// (H.264 in MP4, VP9 in WebM, an animated PNG or WebP, through FFmpeg's
// libraries: render/movie_video.h) or as a folder of numbered PNG files.
//
//   MovieSettings settings;  // the path read, the size, the frame rate, the output
//   std::string error;
//   switch (MakeMovie(settings, error)) { ... }  // kBadRequest: status 2, nothing written
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "render/path.h"
#include "render/slices.h"

struct MovieSettings {
  MoviePath Path;
  std::string PathFile;  // that the path was read from, for messages
  std::string Output;    // FILE.mp4, FILE.webm, FILE.png, FILE.webp, or a folder (DIR/) of PNGs
  int Width = 640;
  int Height = 480;
  int FramesPerSecond = 25;
  int Supersample = 1;
  int Threads = 1;  // that draw each frame, and that encode
  int Crf = 20;  // the encoder's constant quality: 0 lossless (H.264, WebP), up to 51 (63 for VP9)
  bool Whole = false;               // every frame drawn whole, none resampled from a larger one
  bool Resume = false;              // carry on from the frames the output holds
  std::optional<UnitRange> Frames;  // with MovieJob: only these of the movie's frames
  bool Progress = false;            // a progress line on standard error
};

// One frame, a colour a pixel, red, green and blue, row after row from the top.
struct RgbFrame {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;
};

// The number of frames: the path's length times the frame rate, rounded.
int FrameCount(const MoviePath& path, int frames_per_second);

// The time of frame n, in the path's seconds.
double FrameTime(const MoviePath& path, int frames_per_second, int n);

enum class MovieOutcome {
  kDone,         // every frame written
  kInterrupted,  // stopped by a signal, the frames so far in a file that plays
  kBadRequest,   // the path or the settings cannot be made (a usage error): nothing written
  kFailed,       // a frame or the file could not be made or written
};

// The folder that a video's frames are drawn into when they are shared out,
// beside the video: FILE.mp4.frames/.
std::string FramesFolder(const std::string& video);

// The movie as work that any process may do a part of (render/slices.h): a
// unit a frame of settings.Frames (all of them when unset), drawn into the
// output folder of PNG files, or for a video into its FramesFolder, and
// skipped when its file is there and whole; for a video, joining encodes it
// from all of those files in order. kDone with job made, else what MakeMovie
// would say, the folder made at most.
MovieOutcome MovieJob(const MovieSettings& settings, SlicedJob& job, std::string& error);

// Makes the movie; error says why when the outcome is not kDone. On an
// interruption the signal's number is in `signal_number`, for the caller to
// end by it once it has told the user.
MovieOutcome MakeMovie(const MovieSettings& settings, std::string& error, int& signal_number);
