#include "video_frame_grabber.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/com_classes.h"
#include "platform/handles.h"

namespace platform {
namespace {

// A damaged or endless stream must not keep the caller decoding for ever.
constexpr int kMaxPacketsPerAttempt = 2000;

struct FormatCloser {
  void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct CodecCloser {
  void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct FrameFreer {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerFreer {
  void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFreer>;

// The decoded frames of one video stream.
class FrameDecoder {
 public:
  FrameDecoder(AVFormatContext* format, AVCodecContext* codec, int stream)
      : m_format(format), m_codec(codec), m_stream(stream) {}

  // The first frame whose time is at least `target` (any frame when the target or the
  // frame's time is unknown); the last frame decoded when the stream ends first.
  FramePtr DecodeFrom(std::int64_t target) {
    FramePtr latest(av_frame_alloc());
    FramePtr scratch(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    if (!latest || !scratch || !packet) return nullptr;

    bool haveFrame = false;
    bool draining = false;
    int packets = 0;
    while (true) {
      if (!draining) {
        if (av_read_frame(m_format, packet.get()) < 0 || ++packets > kMaxPacketsPerAttempt) {
          draining = true;
          avcodec_send_packet(m_codec, nullptr);
        } else if (packet->stream_index == m_stream) {
          avcodec_send_packet(m_codec, packet.get());  // a damaged packet is passed over
        }
        av_packet_unref(packet.get());
      }
      while (avcodec_receive_frame(m_codec, scratch.get()) >= 0) {
        av_frame_unref(latest.get());
        av_frame_move_ref(latest.get(), scratch.get());
        haveFrame = true;
        const std::int64_t time = latest->best_effort_timestamp;
        if (target == AV_NOPTS_VALUE || time == AV_NOPTS_VALUE || time >= target) return latest;
      }
      if (draining) break;
    }
    return haveFrame ? std::move(latest) : nullptr;
  }

  // Back to the start of the stream, for a second attempt after a seek led nowhere.
  void Rewind(std::int64_t start) {
    av_seek_frame(m_format, m_stream, start, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(m_codec);
  }

 private:
  AVFormatContext* m_format;
  AVCodecContext* m_codec;
  int m_stream;
};

FramePtr DecodeRepresentativeFrame(AVFormatContext* format, AVCodecContext* codec, int streamIndex) {
  const AVStream* stream = format->streams[streamIndex];
  const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  std::int64_t target = AV_NOPTS_VALUE;
  bool seeked = false;
  if (format->duration > 0) {
    target = start + av_rescale_q(format->duration / 10, AV_TIME_BASE_Q, stream->time_base);
    seeked = target > start && av_seek_frame(format, streamIndex, target, AVSEEK_FLAG_BACKWARD) >= 0;
  }
  FrameDecoder decoder(format, codec, streamIndex);
  FramePtr frame = decoder.DecodeFrom(target);
  if (!frame && seeked) {
    decoder.Rewind(start);
    frame = decoder.DecodeFrom(AV_NOPTS_VALUE);
  }
  return frame;
}

// The thumbnail's size: the frame's display size scaled down to fit the box.
void FitInBox(const AVFrame& frame, AVRational sampleAspect, ULONG boxWidth, ULONG boxHeight, LONG* width,
              LONG* height) {
  double displayWidth = frame.width;
  if (sampleAspect.num > 0 && sampleAspect.den > 0) displayWidth *= av_q2d(sampleAspect);
  const double displayHeight = frame.height;
  const double limitWidth = std::min(boxWidth ? boxWidth : kMaxThumbnailSide, kMaxThumbnailSide);
  const double limitHeight = std::min(boxHeight ? boxHeight : kMaxThumbnailSide, kMaxThumbnailSide);
  const double scale = std::min({1.0, limitWidth / displayWidth, limitHeight / displayHeight});
  *width = std::clamp(static_cast<LONG>(std::lround(displayWidth * scale)), LONG{1}, LONG{kMaxThumbnailSide});
  *height = std::clamp(static_cast<LONG>(std::lround(displayHeight * scale)), LONG{1}, LONG{kMaxThumbnailSide});
}

// Scales the frame into a new bitmap of width × height.
GrabResult ScaleIntoBitmap(const AVFrame& frame, LONG width, LONG height, WORD bitsPerPixel,
                           VideoThumbnail* thumbnail) {
  const AVPixelFormat targetFormat = bitsPerPixel == 16 ? AV_PIX_FMT_RGB565LE : AV_PIX_FMT_BGR24;
  ScalerPtr scaler(sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), width, height,
                                  targetFormat, SWS_BICUBIC, nullptr, nullptr, nullptr));
  if (!scaler) return {E_FAIL, u"the frame's pixel format cannot be converted"};

  // The scaler writes into an aligned frame; the rows are then copied into the bitmap.
  FramePtr scaled(av_frame_alloc());
  if (!scaled) return {E_OUTOFMEMORY, u"no memory for the scaled frame"};
  scaled->format = targetFormat;
  scaled->width = width;
  scaled->height = height;
  if (av_frame_get_buffer(scaled.get(), 0) < 0) return {E_OUTOFMEMORY, u"no memory for the scaled frame"};
  if (sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, scaled->data, scaled->linesize) != height) {
    return {E_FAIL, u"the frame cannot be scaled"};
  }

  void* bits = nullptr;
  HBITMAP bitmap = CreateDeviceIndependentBitmap(width, height, bitsPerPixel, &bits);
  if (!bitmap) return {E_OUTOFMEMORY, u"no memory for the bitmap"};
  BITMAP description;
  GetObjectW(bitmap, sizeof description, &description);
  const std::size_t rowBytes = std::size_t{static_cast<ULONG>(width)} * (bitsPerPixel / 8);
  for (LONG row = 0; row < height; ++row) {
    std::memcpy(static_cast<BYTE*>(bits) + std::size_t(row) * description.bmWidthBytes,
                scaled->data[0] + std::size_t(row) * scaled->linesize[0], rowBytes);
  }
  *thumbnail = VideoThumbnail{bitmap, width, height};
  return {S_OK, u"done"};
}

}  // namespace

GrabResult GrabVideoThumbnail(const std::string& linuxPath, ULONG boxWidth, ULONG boxHeight, WORD bitsPerPixel,
                              VideoThumbnail* thumbnail) {
  // FFmpeg would print on stderr, for every file that holds no video, what the failure
  // result already tells; only its fatal messages are left.
  [[maybe_unused]] static const bool librariesQuiet = (av_log_set_level(AV_LOG_FATAL), true);

  // FFmpeg's own errors do not tell a missing file from a foreign one.
  if (access(linuxPath.c_str(), R_OK) != 0) {
    return {HRESULT_FROM_WIN32(Win32ErrorFromErrno(errno)), u"the file cannot be read"};
  }

  AVFormatContext* openedFormat = nullptr;
  if (avformat_open_input(&openedFormat, linuxPath.c_str(), nullptr, nullptr) < 0) {
    return {E_FAIL, u"not a media file of a known format"};
  }
  FormatPtr format(openedFormat);
  if (avformat_find_stream_info(format.get(), nullptr) < 0) return {E_FAIL, u"the streams cannot be read"};

  const AVCodec* decoderCodec = nullptr;
  const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoderCodec, 0);
  if (stream < 0 || !decoderCodec) return {E_FAIL, u"no video stream that can be decoded"};

  CodecPtr codec(avcodec_alloc_context3(decoderCodec));
  if (!codec) return {E_OUTOFMEMORY, u"no memory for the decoder"};
  if (avcodec_parameters_to_context(codec.get(), format->streams[stream]->codecpar) < 0) {
    return {E_FAIL, u"the video decoder cannot be set up"};
  }
  codec->thread_count = 1;  // one frame is wanted: frame threads would only delay it
  if (avcodec_open2(codec.get(), decoderCodec, nullptr) < 0) return {E_FAIL, u"the video decoder cannot be opened"};

  FramePtr frame = DecodeRepresentativeFrame(format.get(), codec.get(), stream);
  if (!frame || frame->width <= 0 || frame->height <= 0) return {E_FAIL, u"no video frame decodes"};

  LONG width = 0;
  LONG height = 0;
  FitInBox(*frame, av_guess_sample_aspect_ratio(format.get(), format->streams[stream], frame.get()), boxWidth,
           boxHeight, &width, &height);
  return ScaleIntoBitmap(*frame, width, height, bitsPerPixel, thumbnail);
}

}  // namespace platform
