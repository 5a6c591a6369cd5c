#include "render/movie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "pictures/parallel.h"
#include "platform/ending_signals.h"
#include "render/option_readers.h"
#include "render/options.h"
#include "render/png_file.h"
#include "render/render.h"
#include "render/whole_file.h"

namespace {

// --- The frames -------------------------------------------------------------

RenderOptions FrameOptions(const MovieSettings& settings, const PathFrame& frame) {
  const ExploreState& state = frame.State;
  RenderOptions options;
  Complex shown = ShownC(state);
  options.ParamRe = shown.real();
  options.ParamIm = shown.imag();
  options.Textbook = state.Textbook;
  options.SizeGiven = true;
  options.Width = settings.Width;
  options.Height = settings.Height;
  options.Supersample = settings.Supersample;
  options.Foreground = state.Foreground;
  options.Background = state.Background;
  options.Look.Mode = state.Mode;
  options.Look.Gradient = state.Gradient;
  options.Threads = settings.Threads;
  options.Quiet = true;
  if (frame.Filmed == FilmedPane::kLocus) {
    // The locus is coloured by the modes of the outside alone, as the explorer shows it.
    options.Locus = true;
    options.MarkC = true;
    options.PlaneView = state.Locus;
    if (state.Mode != ColourMode::kPotential && state.Mode != ColourMode::kDistance) {
      options.Look.Mode = ColourMode::kPlain;
    }
  } else {
    options.PlaneView = state.Julia;
    options.ChosenMethod = Method::kComplete;
  }
  options.PaletteGiven = options.Look.Mode != ColourMode::kPlain;
  return options;
}

// The picture's pixels as colours, as its PNG file shows them.
void ToRgb(const PngPicture& picture, int threads, RgbFrame& frame) {
  frame.Width = picture.Width;
  frame.Height = picture.Height;
  std::size_t width = static_cast<std::size_t>(picture.Width);
  frame.Pixels.assign(width * 3 * static_cast<std::size_t>(picture.Height), 0);
  // The palette from the background to the foreground, as the file's.
  int levels = picture.Rgb ? 0 : 1 << picture.BitDepth;
  std::vector<Colour> palette;
  for (int i = 0; i < levels; ++i) {
    auto mix = [&](uint8_t bg, uint8_t fg) {
      return static_cast<uint8_t>((bg * (levels - 1 - i) + fg * i + (levels - 1) / 2) /
                                  (levels - 1));
    };
    palette.push_back({mix(picture.Background.Red, picture.Foreground.Red),
                       mix(picture.Background.Green, picture.Foreground.Green),
                       mix(picture.Background.Blue, picture.Foreground.Blue)});
  }
  RunTasks(picture.Height, threads, [&](int y) {
    uint8_t* out = frame.Pixels.data() + static_cast<std::size_t>(y) * width * 3;
    if (picture.Rgb) {
      picture.Row(y, out);
      return;
    }
    std::vector<uint8_t> row(picture.BitDepth == 1 ? (width + 7) / 8 : width);
    picture.Row(y, row.data());
    for (std::size_t x = 0; x < width; ++x) {
      int index = picture.BitDepth == 1 ? (row[x / 8] >> (7 - x % 8)) & 1 : row[x];
      const Colour& colour = palette[static_cast<std::size_t>(index)];
      out[3 * x] = colour.Red;
      out[3 * x + 1] = colour.Green;
      out[3 * x + 2] = colour.Blue;
    }
  });
}

PngPicture RgbPicture(const RgbFrame& frame) {
  PngPicture picture;
  picture.Width = frame.Width;
  picture.Height = frame.Height;
  picture.BitDepth = 8;
  picture.Rgb = true;
  std::size_t row = static_cast<std::size_t>(frame.Width) * 3;
  picture.Row = [&frame, row](int y, uint8_t* bytes) {
    std::memcpy(bytes, frame.Pixels.data() + static_cast<std::size_t>(y) * row, row);
  };
  return picture;
}

// --- Interruption -------------------------------------------------------------

volatile std::sig_atomic_t stop_signal = 0;

// The first signal asks for the movie to stop after the frame in hand, its
// file finished; a second ends the process at once.
void AskToStop(int signal_number) {
  if (stop_signal != 0) UndoAndEnd(signal_number);
  stop_signal = signal_number;
}

class StopOnSignals {
 public:
  StopOnSignals() {
    stop_signal = 0;
    struct sigaction action {};
    action.sa_handler = AskToStop;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      struct sigaction old {};
      sigaction(kSignals[i], nullptr, &old);
      // A signal the user had ignored (a background job's SIGINT) stays so.
      kept_[i] = old.sa_handler != SIG_IGN;
      if (kept_[i]) sigaction(kSignals[i], &action, &old_[i]);
    }
  }
  ~StopOnSignals() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
      if (kept_[i]) sigaction(kSignals[i], &old_[i], nullptr);
    }
  }
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

 private:
  static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
  std::array<bool, 3> kept_{};
  std::array<struct sigaction, 3> old_{};
};

// --- The outputs --------------------------------------------------------------

enum class OutputKind { kPngFolder, kMp4, kWebm };

bool EndsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() &&
         std::string_view(text).substr(text.size() - end.size()) == end;
}

bool IsFolder(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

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
  PngFolder(std::string folder, const MovieSettings& settings, bool keep)
      : folder_(std::move(folder)), settings_(settings), keep_(keep) {
    if (!folder_.ends_with('/')) folder_ += '/';
  }

  bool Open(std::string& error) {
    // Another process of the job may make it first.
    int failed = mkdir(folder_.c_str(), 0777) != 0 ? errno : 0;
    if (failed != 0 && !IsFolder(folder_)) {
      error = Escaped(folder_) + ": " + std::strerror(failed);
      return false;
    }
    return true;
  }

  std::string Name(int n) const {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", n);
    return folder_ + name;
  }

  // A file of frame n there, of the movie's size and whole to its last chunk.
  bool Has(int n) const override {
    if (!keep_) return false;
    std::ifstream in(Name(n), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    static constexpr char kEnd[] = "\0\0\0\0IEND\xae\x42\x60\x82";
    if (bytes.size() < 24 + sizeof kEnd - 1 || std::memcmp(bytes.data(), kSignature, 8) != 0 ||
        std::memcmp(bytes.data() + bytes.size() - (sizeof kEnd - 1), kEnd, sizeof kEnd - 1) != 0) {
      return false;
    }
    auto word = [&](std::size_t at) {
      return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) << 24 |
             static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 16 |
             static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 8 |
             static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3]));
    };
    return word(16) == static_cast<uint32_t>(settings_.Width) &&
           word(20) == static_cast<uint32_t>(settings_.Height);
  }

  bool Add(int n, const RgbFrame& frame, std::string& error) override {
    return WriteWholeFile(Name(n), EncodePng(RgbPicture(frame), settings_.Threads), error);
  }

  bool Finish(std::string&) override { return true; }

 private:
  std::string folder_;
  const MovieSettings& settings_;
  bool keep_;
};

// Frame n's file written by PngFolder, as a frame of settings' size.
bool ReadFrameFile(const std::string& path, const MovieSettings& settings, RgbFrame& frame,
                   std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) != 0) {
    image.format = PNG_FORMAT_RGB;
    frame.Width = static_cast<int>(image.width);
    frame.Height = static_cast<int>(image.height);
    frame.Pixels.resize(PNG_IMAGE_SIZE(image));
    if (frame.Width == settings.Width && frame.Height == settings.Height &&
        png_image_finish_read(&image, nullptr, frame.Pixels.data(), 0, nullptr) != 0) {
      return true;
    }
  }
  error = Escaped(path) + ": " +
          (image.warning_or_error != 0 ? image.message : "not a frame of this movie's size");
  png_image_free(&image);
  return false;
}

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

struct FormatInput {
  AVFormatContext* context = nullptr;
  ~FormatInput() { avformat_close_input(&context); }
};

// A video encoded as its frames come: H.264 (x264, CRF) in fragmented MP4,
// which plays up to its last whole fragment however the writing stopped, or
// VP9 (CRF) in WebM; yuv420p. Carrying on, the frames of the file there are
// copied into a new one as they are, and the encoding goes on from the next
// frame (a keyframe); the new file then replaces the old.
class Video : public FrameSink {
 public:
  Video(OutputKind kind, const MovieSettings& settings) : kind_(kind), settings_(settings) {}

  ~Video() override {
    avcodec_free_context(&codec_);
    if (format_ != nullptr) {
      if (format_->pb != nullptr) avio_closep(&format_->pb);
      avformat_free_context(format_);
    }
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    sws_freeContext(scale_);
    if (!temporary_.empty()) unlink(temporary_.c_str());
  }

  bool Open(std::string& error) {
    const char* name = kind_ == OutputKind::kMp4 ? "libx264" : "libvpx-vp9";
    const AVCodec* encoder = avcodec_find_encoder_by_name(name);
    if (encoder == nullptr) {
      error = std::string("this build's FFmpeg has no ") + name + " encoder";
      return false;
    }
    codec_ = avcodec_alloc_context3(encoder);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
    if (codec_ == nullptr || packet_ == nullptr || frame_ == nullptr) return OutOfMemory(error);
    codec_->width = settings_.Width;
    codec_->height = settings_.Height;
    codec_->time_base = {1, settings_.FramesPerSecond};
    codec_->framerate = {settings_.FramesPerSecond, 1};
    codec_->pix_fmt = AV_PIX_FMT_YUV420P;
    codec_->color_range = AVCOL_RANGE_MPEG;
    codec_->colorspace = AVCOL_SPC_SMPTE170M;
    codec_->color_primaries = AVCOL_PRI_SMPTE170M;
    codec_->color_trc = AVCOL_TRC_SMPTE170M;
    // A keyframe every two seconds: the fragments, and where a player can seek.
    codec_->gop_size = 2 * settings_.FramesPerSecond;
    codec_->thread_count = settings_.Threads;
    codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    std::string crf = std::to_string(settings_.Crf);
    if (kind_ == OutputKind::kMp4) {
      av_opt_set(codec_->priv_data, "preset", "medium", 0);
      av_opt_set(codec_->priv_data, "crf", crf.c_str(), 0);
    } else {
      codec_->bit_rate = 0;
      av_opt_set(codec_->priv_data, "crf", crf.c_str(), 0);
      av_opt_set(codec_->priv_data, "deadline", "good", 0);
      av_opt_set(codec_->priv_data, "cpu-used", "4", 0);
      av_opt_set(codec_->priv_data, "row-mt", "1", 0);
    }
    int status = avcodec_open2(codec_, encoder, nullptr);
    if (status < 0) return Failed(std::string(name) + ": " + AvError(status), error);

    frame_->format = codec_->pix_fmt;
    frame_->width = codec_->width;
    frame_->height = codec_->height;
    if (av_frame_get_buffer(frame_, 0) < 0) return OutOfMemory(error);
    scale_ =
        sws_getContext(settings_.Width, settings_.Height, AV_PIX_FMT_RGB24, settings_.Width,
                       settings_.Height, AV_PIX_FMT_YUV420P,
                       SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    if (scale_ == nullptr) return OutOfMemory(error);

    std::string target = settings_.Output;
    bool carry_on = settings_.Resume && access(settings_.Output.c_str(), F_OK) == 0;
    if (carry_on) {
      if (!OpenThere(error)) return false;
      temporary_ = settings_.Output + ".resuming";
      target = temporary_;
    }
    const char* muxer = kind_ == OutputKind::kMp4 ? "mp4" : "webm";
    status = avformat_alloc_output_context2(&format_, nullptr, muxer, target.c_str());
    if (status < 0 || format_ == nullptr) return Failed(AvError(status), error);
    stream_ = avformat_new_stream(format_, nullptr);
    if (stream_ == nullptr) return OutOfMemory(error);
    stream_->time_base = codec_->time_base;
    stream_->avg_frame_rate = codec_->framerate;
    avcodec_parameters_from_context(stream_->codecpar, codec_);
    status = avio_open(&format_->pb, target.c_str(), AVIO_FLAG_WRITE);
    if (status < 0) return Failed(Escaped(target) + ": " + AvError(status), error);
    AVDictionary* options = nullptr;
    if (kind_ == OutputKind::kMp4) {
      av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
    }
    status = avformat_write_header(format_, &options);
    av_dict_free(&options);
    if (status < 0) return Failed(Escaped(target) + ": " + AvError(status), error);
    return !carry_on || CopyFramesThere(error);
  }

  bool Has(int n) const override { return n < kept_; }

  bool Add(int n, const RgbFrame& frame, std::string& error) override {
    if (av_frame_make_writable(frame_) < 0) return OutOfMemory(error);
    const uint8_t* source[1] = {frame.Pixels.data()};
    int stride[1] = {frame.Width * 3};
    sws_scale(scale_, source, stride, 0, frame.Height, frame_->data, frame_->linesize);
    frame_->pts = n;
    // The first frame of a run that carries on is a keyframe, as every
    // encoder's first is.
    return Encode(frame_, error);
  }

  bool Finish(std::string& error) override {
    if (!Encode(nullptr, error)) return false;
    int status = av_write_trailer(format_);
    if (status < 0) return Failed(AvError(status), error);
    status = avio_closep(&format_->pb);
    if (status < 0) return Failed(Escaped(settings_.Output) + ": " + AvError(status), error);
    if (!temporary_.empty()) {
      if (rename(temporary_.c_str(), settings_.Output.c_str()) != 0) {
        return Failed(Escaped(settings_.Output) + ": " + std::strerror(errno), error);
      }
      temporary_.clear();
    }
    return true;
  }

 private:
  bool OutOfMemory(std::string& error) { return Failed("out of memory", error); }
  bool Failed(const std::string& why, std::string& error) {
    error = why;
    return false;
  }

  bool Encode(AVFrame* frame, std::string& error) {
    int status = avcodec_send_frame(codec_, frame);
    if (status < 0) return Failed("encoding: " + AvError(status), error);
    for (;;) {
      status = avcodec_receive_packet(codec_, packet_);
      if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return true;
      if (status < 0) return Failed("encoding: " + AvError(status), error);
      av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
      packet_->stream_index = stream_->index;
      status = av_interleaved_write_frame(format_, packet_);
      if (status < 0) return Failed(Escaped(settings_.Output) + ": " + AvError(status), error);
    }
  }

  // Opens the file there, a video of this movie's size, rate and encoding.
  bool OpenThere(std::string& error) {
    const std::string& there = settings_.Output;
    int status = avformat_open_input(&there_.context, there.c_str(), nullptr, nullptr);
    if (status < 0) return Failed(Escaped(there) + ": " + AvError(status), error);
    status = avformat_find_stream_info(there_.context, nullptr);
    there_stream_ = av_find_best_stream(there_.context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (status < 0 || there_stream_ < 0) {
      return Failed(Escaped(there) + ": holds no video to carry on from", error);
    }
    const AVStream* old = there_.context->streams[there_stream_];
    const AVCodecParameters* par = old->codecpar;
    if (par->codec_id != codec_->codec_id || par->width != settings_.Width ||
        par->height != settings_.Height || old->avg_frame_rate.num != settings_.FramesPerSecond ||
        old->avg_frame_rate.den != 1) {
      return Failed(Escaped(there) + ": not a movie of this size, frame rate and encoding (" +
                        std::to_string(par->width) + "x" + std::to_string(par->height) +
                        "): carry on with the same -s and --fps",
                    error);
    }
    return true;
  }

  // Copies the frames of the file there into the new one; kept_ counts them.
  // H.264 in MP4 holds its frames with their lengths, where the encoder gives
  // them with start codes, and the muxer turns the encoder's into the file's:
  // the frames kept are turned back first, so that the two runs' frames go
  // through the one road.
  bool CopyFramesThere(std::string& error) {
    const AVStream* old = there_.context->streams[there_stream_];
    AVBSFContext* filter = nullptr;
    struct FilterGuard {
      AVBSFContext*& filter;
      ~FilterGuard() { av_bsf_free(&filter); }
    } guard{filter};
    const AVBitStreamFilter* annexb = av_bsf_get_by_name("h264_mp4toannexb");
    if (kind_ == OutputKind::kMp4) {
      if (annexb == nullptr || av_bsf_alloc(annexb, &filter) < 0) return OutOfMemory(error);
      avcodec_parameters_copy(filter->par_in, old->codecpar);
      filter->time_base_in = old->time_base;
      if (av_bsf_init(filter) < 0) return Failed(Escaped(settings_.Output) + ": unreadable", error);
    }
    auto write = [&](AVPacket* packet) {
      av_packet_rescale_ts(packet, old->time_base, stream_->time_base);
      packet->stream_index = stream_->index;
      packet->pos = -1;
      ++kept_;
      return av_interleaved_write_frame(format_, packet);
    };
    while (av_read_frame(there_.context, packet_) >= 0) {
      bool ours =
          packet_->stream_index == there_stream_ && (packet_->flags & AV_PKT_FLAG_CORRUPT) == 0;
      int status = 0;
      if (ours && filter == nullptr) {
        status = write(packet_);
      } else if (ours) {
        status = av_bsf_send_packet(filter, packet_);
        while (status >= 0 && (status = av_bsf_receive_packet(filter, packet_)) >= 0) {
          status = write(packet_);
        }
        if (status == AVERROR(EAGAIN)) status = 0;
      }
      av_packet_unref(packet_);
      if (status < 0) return Failed(Escaped(temporary_) + ": " + AvError(status), error);
    }
    avformat_close_input(&there_.context);
    return true;
  }

  OutputKind kind_;
  const MovieSettings& settings_;
  AVCodecContext* codec_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVStream* stream_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scale_ = nullptr;
  FormatInput there_;      // the file carried on from
  int there_stream_ = -1;  // its video
  std::string temporary_;  // the new file while it copies the old one's frames
  int kept_ = 0;           // frames of the file there, copied
};

// --- Progress -----------------------------------------------------------------

class Progress {
 public:
  Progress(bool shown, int total) : shown_(shown), total_(total) {}
  void Tell(int done, int drawn) {
    if (!shown_) return;
    auto now = std::chrono::steady_clock::now();
    if (drawn == 1) start_ = now;
    double seconds = std::chrono::duration<double>(now - start_).count();
    std::string left = "";
    if (drawn > 1) {
      double each = seconds / (drawn - 1);
      left = ", " + Duration(each * (total_ - done)) + " left";
    }
    int percent = total_ > 0 ? done * 100 / total_ : 100;
    constexpr int kBar = 30;
    std::string bar(static_cast<std::size_t>(percent * kBar / 100), '#');
    bar.resize(kBar, '.');
    std::fprintf(stderr, "\r\x1b[Kcgajulia-render: [%s] frame %d of %d (%d%%)%s", bar.c_str(), done,
                 total_, percent, left.c_str());
    std::fflush(stderr);
  }
  void End() {
    if (shown_) std::fputc('\n', stderr);
  }

 private:
  static std::string Duration(double seconds) {
    long s = std::lround(seconds);
    char text[32];
    if (s >= 3600) {
      std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    } else {
      std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    }
    return text;
  }
  bool shown_;
  int total_;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace

int FrameCount(const MoviePath& path, int frames_per_second) {
  return static_cast<int>(std::lround(PathDuration(path) * frames_per_second));
}

double FrameTime(const MoviePath& path, int frames_per_second, int n) {
  return path.Keys.front().Time + static_cast<double>(n) / frames_per_second;
}

bool DrawWholeFrame(const MovieSettings& settings, int n, RgbFrame& frame, std::string& error) {
  PathFrame state = StateAt(settings.Path, FrameTime(settings.Path, settings.FramesPerSecond, n));
  PngPicture picture;
  RenderReport report;
  if (!RenderPicture(FrameOptions(settings, state), picture, report, error)) return false;
  ToRgb(picture, settings.Threads, frame);
  return true;
}

namespace {

// The keyframes within what can be drawn, and the kind of output named: kDone,
// or kBadRequest with the reason.
MovieOutcome CheckMovie(const MovieSettings& settings, OutputKind& kind, std::string& error) {
  // Each keyframe's view within what the arithmetic resolves at this size.
  for (const Keyframe& key : settings.Path.Keys) {
    RenderOptions options = FrameOptions(settings, {key.Filmed, key.State});
    const View& view = *options.PlaneView;
    int samples = settings.Width * settings.Supersample;
    bool plain_set = !options.Locus && options.Look.Mode == ColourMode::kPlain;
    double narrowest = NarrowestWidth(view.CentreRe, view.CentreIm, samples,
                                      plain_set ? Arithmetic::kExtended : Arithmetic::kDouble);
    if (!(view.Width >= narrowest)) {
      char least[32];
      std::snprintf(least, sizeof least, "%.3g", narrowest);
      error = Escaped(settings.PathFile) + ":" + std::to_string(key.Line) + ": a width of " +
              NumberText(view.Width) + " at " + std::to_string(samples) +
              " samples across is finer than the arithmetic resolves there; the narrowest is " +
              least;
      return MovieOutcome::kBadRequest;
    }
  }
  const std::string& output = settings.Output;
  if (EndsWith(output, ".mp4") || EndsWith(output, ".webm")) {
    if (settings.Width % 2 != 0 || settings.Height % 2 != 0) {
      error = "a video's width and height are even (its colours are kept a pixel in four): -s " +
              std::to_string(settings.Width) + "x" + std::to_string(settings.Height);
      return MovieOutcome::kBadRequest;
    }
    if (IsFolder(output)) {
      error = Escaped(output) + ": a folder; a video is a file";
      return MovieOutcome::kBadRequest;
    }
    kind = EndsWith(output, ".mp4") ? OutputKind::kMp4 : OutputKind::kWebm;
  } else if (output.ends_with('/') || IsFolder(output)) {
    kind = OutputKind::kPngFolder;
  } else {
    error = "-o " + Quoted(output) +
            ": give a video, FILE.mp4 (H.264) or FILE.webm (VP9), or a folder, DIR/, for "
            "numbered PNG files";
    return MovieOutcome::kBadRequest;
  }
  return MovieOutcome::kDone;
}

}  // namespace

std::string FramesFolder(const std::string& video) {
  return video + ".frames/";
}

MovieOutcome MovieJob(const MovieSettings& settings, SlicedJob& job, std::string& error) {
  OutputKind kind = OutputKind::kPngFolder;
  MovieOutcome checked = CheckMovie(settings, kind, error);
  if (checked != MovieOutcome::kDone) return checked;
  int total = FrameCount(settings.Path, settings.FramesPerSecond);
  UnitRange frames = settings.Frames.value_or(UnitRange{0, total - 1});
  if (frames.Last >= total) {
    error = "--frames " + std::to_string(frames.First) + "-" + std::to_string(frames.Last) +
            ": the movie's frames are 0 to " + std::to_string(total - 1);
    return MovieOutcome::kBadRequest;
  }
  // The job outlives the caller's settings.
  auto kept = std::make_shared<const MovieSettings>(settings);
  bool video = kind != OutputKind::kPngFolder;
  auto folder = std::make_shared<PngFolder>(video ? FramesFolder(settings.Output) : settings.Output,
                                            *kept, true);
  if (!folder->Open(error)) return MovieOutcome::kFailed;
  job = SlicedJob{};
  job.Units = frames.Last - frames.First + 1;
  job.Do = [kept, folder, first = frames.First](long unit, std::string& error) {
    int n = static_cast<int>(first + unit);
    if (folder->Has(n)) return true;
    RgbFrame frame;
    if (DrawWholeFrame(*kept, n, frame, error) && folder->Add(n, frame, error)) return true;
    error = "frame " + std::to_string(n) + ": " + error;
    return false;
  };
  if (video) {
    job.JoinNeedsUnits = true;
    job.Join = [kept, folder, kind, total](std::string& error) {
      MovieSettings fresh = *kept;
      fresh.Resume = false;
      av_log_set_level(AV_LOG_QUIET);
      Video out(kind, fresh);
      if (!out.Open(error)) return false;
      RgbFrame frame;
      for (int n = 0; n < total; ++n) {
        if (!ReadFrameFile(folder->Name(n), fresh, frame, error) || !out.Add(n, frame, error)) {
          return false;
        }
      }
      return out.Finish(error);
    };
  }
  return MovieOutcome::kDone;
}

MovieOutcome MakeMovie(const MovieSettings& settings, std::string& error, int& signal_number) {
  signal_number = 0;
  OutputKind kind = OutputKind::kPngFolder;
  MovieOutcome checked = CheckMovie(settings, kind, error);
  if (checked != MovieOutcome::kDone) return checked;

  // Every failure is told in the program's own message.
  av_log_set_level(AV_LOG_QUIET);
  const std::string& output = settings.Output;
  std::unique_ptr<FrameSink> sink;
  if (kind != OutputKind::kPngFolder) {
    auto video = std::make_unique<Video>(kind, settings);
    if (!video->Open(error)) return MovieOutcome::kFailed;
    sink = std::move(video);
  } else {
    auto folder = std::make_unique<PngFolder>(output, settings, settings.Resume);
    if (!folder->Open(error)) return MovieOutcome::kFailed;
    sink = std::move(folder);
  }

  StopOnSignals stops;
  int total = FrameCount(settings.Path, settings.FramesPerSecond);
  Progress progress(settings.Progress, total);
  RgbFrame frame;
  int drawn = 0;
  int next = 0;
  for (int n = 0; n < total; ++n) {
    if (stop_signal != 0) break;
    next = n + 1;
    if (sink->Has(n)) continue;
    if (!DrawWholeFrame(settings, n, frame, error) || !sink->Add(n, frame, error)) {
      progress.End();
      std::string kept;
      sink->Finish(kept);
      error = "frame " + std::to_string(n) + ": " + error;
      return MovieOutcome::kFailed;
    }
    progress.Tell(n + 1, ++drawn);
  }
  progress.End();
  if (!sink->Finish(error)) return MovieOutcome::kFailed;
  if (stop_signal != 0) {
    signal_number = stop_signal;
    error = "stopped after frame " + std::to_string(next) + " of " + std::to_string(total) + ": " +
            Escaped(output) + " holds them; carry on with --resume";
    return MovieOutcome::kInterrupted;
  }
  return MovieOutcome::kDone;
}
