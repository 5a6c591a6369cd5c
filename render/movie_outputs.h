// Where a movie's frames go as they come: a folder of numbered PNG files, or
// a video or an animation encoded in the process (render/movie_video.h).
// A sink takes the frames in order, skipping those it already has when a run
// carries on, and is finished once, also when the run stops short.
#pragma once

#include <string>
#include <string_view>

#include "render/movie.h"

// The output a name asks for, by its ending.
enum class OutputKind {
  kPngFolder,  // DIR/, or a folder there
  kMp4,        // FILE.mp4: H.264
  kWebm,       // FILE.webm: VP9
  kPng,        // FILE.png: an animated PNG
  kWebp,       // FILE.webp: an animated WebP
};

// Videos and animations are files of their own; a folder holds one file a frame.
inline bool IsVideo(OutputKind kind) {
  return kind == OutputKind::kMp4 || kind == OutputKind::kWebm;
}

bool EndsWith(const std::string& text, std::string_view end);
bool IsFolder(const std::string& path);

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // The frames already written, where a run carries on: frame n is skipped when Has(n).
  virtual bool Has(int n) const = 0;
  virtual bool Add(int n, const RgbFrame& frame, std::string& error) = 0;
  virtual bool Finish(std::string& error) = 0;
};

// Frames as DIR/frame-000000.png and on, each written whole or not at all.
class PngFolder : public FrameSink {
 public:
  // keep: the frames whose files are there and whole are kept.
  PngFolder(std::string folder, const MovieSettings& settings, bool keep);
  // Makes the folder, unless it is there.
  bool Open(std::string& error);
  // Frame n's file.
  std::string Name(int n) const;
  // A file of frame n there, of the movie's size and whole to its last chunk.
  bool Has(int n) const override;
  bool Add(int n, const RgbFrame& frame, std::string& error) override;
  bool Finish(std::string&) override { return true; }

 private:
  std::string folder_;
  const MovieSettings& settings_;
  bool keep_;
};

// Frame n's file written by PngFolder, as a frame of settings' size.
bool ReadFrameFile(const std::string& path, const MovieSettings& settings, RgbFrame& frame,
                   std::string& error);
