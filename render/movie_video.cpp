#include "render/movie_video.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "render/option_readers.h"

namespace {

std::string AvError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

bool Failed(const std::string& why, std::string& error) {
  error = why;
  return false;
}

bool OutOfMemory(std::string& error) {
  return Failed("out of memory", error);
}

struct Encoding {
  const char* Encoder;
  const char* Muxer;
  AVPixelFormat Pixels;
};

Encoding EncodingOf(OutputKind kind) {
  switch (kind) {
    case OutputKind::kMp4:
      return {"libx264", "mp4", AV_PIX_FMT_YUV420P};
    case OutputKind::kWebm:
      return {"libvpx-vp9", "webm", AV_PIX_FMT_YUV420P};
    case OutputKind::kPng:
      return {"apng", "apng", AV_PIX_FMT_RGB24};
    case OutputKind::kWebp:
    case OutputKind::kPngFolder:
      break;
  }
  // libwebp takes its colours as words, blue in the lowest byte (RGB32).
  return {"libwebp_anim", "webp", AV_PIX_FMT_RGB32};
}

}  // namespace

void QuietFfmpeg() {
  av_log_set_level(AV_LOG_QUIET);
}

std::unique_ptr<FrameSink> OpenFfmpegVideo(OutputKind kind, const MovieSettings& settings,
                                           std::string& error) {
  QuietFfmpeg();
  auto video = std::make_unique<Video>(kind, settings);
  if (!video->Open(error)) return nullptr;
  return video;
}

Video::~Video() {
  avcodec_free_context(&codec_);
  if (format_ != nullptr) {
    if (format_->pb != nullptr) avio_closep(&format_->pb);
    avformat_free_context(format_);
  }
  avformat_close_input(&there_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  sws_freeContext(scale_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

bool Video::Open(std::string& error) {
  Encoding encoding = EncodingOf(kind_);
  const char* name = encoding.Encoder;
  const AVCodec* encoder = avcodec_find_encoder_by_name(name);
  const AVOutputFormat* muxer = av_guess_format(encoding.Muxer, nullptr, nullptr);
  if (encoder == nullptr || muxer == nullptr) {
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
  codec_->pix_fmt = encoding.Pixels;
  if (encoding.Pixels == AV_PIX_FMT_YUV420P) {
    codec_->color_range = AVCOL_RANGE_MPEG;
    codec_->colorspace = AVCOL_SPC_SMPTE170M;
    codec_->color_primaries = AVCOL_PRI_SMPTE170M;
    codec_->color_trc = AVCOL_TRC_SMPTE170M;
  }
  // A keyframe every two seconds: the fragments, and where a player can seek.
  codec_->gop_size = 2 * settings_.FramesPerSecond;
  codec_->thread_count = settings_.Threads;
  if ((muxer->flags & AVFMT_GLOBALHEADER) != 0) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  std::string crf = std::to_string(settings_.Crf);
  switch (kind_) {
    case OutputKind::kMp4:
      av_opt_set(codec_->priv_data, "preset", "medium", 0);
      av_opt_set(codec_->priv_data, "crf", crf.c_str(), 0);
      break;
    case OutputKind::kWebm:
      codec_->bit_rate = 0;
      av_opt_set(codec_->priv_data, "crf", crf.c_str(), 0);
      av_opt_set(codec_->priv_data, "deadline", "good", 0);
      av_opt_set(codec_->priv_data, "cpu-used", "4", 0);
      av_opt_set(codec_->priv_data, "row-mt", "1", 0);
      break;
    case OutputKind::kWebp:
      // The constant quality read as WebP's: 100 less it, lossless at 0.
      av_opt_set_int(codec_->priv_data, "lossless", settings_.Crf == 0 ? 1 : 0, 0);
      av_opt_set_double(codec_->priv_data, "quality", 100.0 - settings_.Crf, 0);
      break;
    case OutputKind::kPng:
    case OutputKind::kPngFolder:
      break;
  }
  int status = avcodec_open2(codec_, encoder, nullptr);
  if (status < 0) return Failed(std::string(name) + ": " + AvError(status), error);

  frame_->format = codec_->pix_fmt;
  frame_->width = codec_->width;
  frame_->height = codec_->height;
  if (av_frame_get_buffer(frame_, 0) < 0) return OutOfMemory(error);
  scale_ = sws_getContext(settings_.Width, settings_.Height, AV_PIX_FMT_RGB24, settings_.Width,
                          settings_.Height, encoding.Pixels,
                          SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
  if (scale_ == nullptr) return OutOfMemory(error);

  std::string target = settings_.Output;
  bool carry_on = settings_.Resume && access(settings_.Output.c_str(), F_OK) == 0;
  if (carry_on) {
    if (!OpenThere(error)) return false;
    temporary_ = settings_.Output + ".resuming";
    target = temporary_;
  } else if (!IsVideo(kind_)) {
    // An animation is whole or not there: its frames' index ends it.
    temporary_ = settings_.Output + ".writing";
    target = temporary_;
  }
  status = avformat_alloc_output_context2(&format_, muxer, nullptr, target.c_str());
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
  // A short loop plays on and on.
  if (kind_ == OutputKind::kPng) av_dict_set(&options, "plays", "0", 0);
  if (kind_ == OutputKind::kWebp) av_dict_set(&options, "loop", "0", 0);
  status = avformat_write_header(format_, &options);
  av_dict_free(&options);
  if (status < 0) return Failed(Escaped(target) + ": " + AvError(status), error);
  return !carry_on || CopyFramesThere(error);
}

bool Video::Add(int n, const RgbFrame& frame, std::string& error) {
  if (av_frame_make_writable(frame_) < 0) return OutOfMemory(error);
  const uint8_t* source[1] = {frame.Pixels.data()};
  int stride[1] = {frame.Width * 3};
  sws_scale(scale_, source, stride, 0, frame.Height, frame_->data, frame_->linesize);
  frame_->pts = n;
  // The first frame of a run that carries on is a keyframe, as every
  // encoder's first is.
  return Encode(frame_, error);
}

bool Video::Finish(std::string& error) {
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

bool Video::Encode(AVFrame* frame, std::string& error) {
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
bool Video::OpenThere(std::string& error) {
  const std::string& there = settings_.Output;
  int status = avformat_open_input(&there_, there.c_str(), nullptr, nullptr);
  if (status < 0) return Failed(Escaped(there) + ": " + AvError(status), error);
  status = avformat_find_stream_info(there_, nullptr);
  there_stream_ = av_find_best_stream(there_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (status < 0 || there_stream_ < 0) {
    return Failed(Escaped(there) + ": holds no video to carry on from", error);
  }
  const AVStream* old = there_->streams[there_stream_];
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
bool Video::CopyFramesThere(std::string& error) {
  const AVStream* old = there_->streams[there_stream_];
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
  while (av_read_frame(there_, packet_) >= 0) {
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
  avformat_close_input(&there_);
  return true;
}
