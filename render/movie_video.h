// A movie encoded in the process as its frames come, through FFmpeg's
// libraries: H.264 (x264, CRF) in fragmented MP4, which plays up to its last
// whole fragment however the writing stopped, or VP9 (CRF) in WebM, both
// yuv420p; or a short loop as an animated PNG (lossless) or an animated WebP,
// each written under a temporary name and renamed once finished.
//
//   Video video(OutputKind::kMp4, settings);
//   video.Open(error) && video.Add(0, frame, error) && ... && video.Finish(error);
#pragma once

#include <memory>
#include <string>

#include "render/movie_outputs.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVStream;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// Tells FFmpeg's libraries to keep quiet: every failure is told in the program's own message.
void QuietFfmpeg();

// A video opened for frames (FFmpeg quietened), or null with error saying why:
// OpenVideo (render/video_open.h) with FFmpeg's libraries at hand.
std::unique_ptr<FrameSink> OpenFfmpegVideo(OutputKind kind, const MovieSettings& settings,
                                           std::string& error);

class Video : public FrameSink {
 public:
  Video(OutputKind kind, const MovieSettings& settings) : kind_(kind), settings_(settings) {}
  ~Video() override;
  Video(const Video&) = delete;
  Video& operator=(const Video&) = delete;

  // Opens the encoder and the file; carrying on (settings.Resume, a video
  // there), the frames of the file there are copied into a new one as they
  // are, and the encoding goes on from the next frame (a keyframe); the new
  // file then replaces the old.
  bool Open(std::string& error);
  bool Has(int n) const override { return n < kept_; }
  bool Add(int n, const RgbFrame& frame, std::string& error) override;
  bool Finish(std::string& error) override;

 private:
  bool Encode(AVFrame* frame, std::string& error);
  bool OpenThere(std::string& error);
  bool CopyFramesThere(std::string& error);

  OutputKind kind_;
  const MovieSettings& settings_;
  AVCodecContext* codec_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVStream* stream_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scale_ = nullptr;
  AVFormatContext* there_ = nullptr;  // the file carried on from
  int there_stream_ = -1;             // its video
  std::string temporary_;  // the file while it is written, when it is renamed once finished
  int kept_ = 0;           // frames of the file there, copied
};
