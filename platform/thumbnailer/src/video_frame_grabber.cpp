#include "video_frame_grabber.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/com_classes.h"
#include "platform/handles.h"

namespace platform {
namespace {

// A damaged or endless stream must not keep the caller decoding for ever.
constexpr int kMaxPacketsPerAttempt = 2000;

// The largest frame decoded: 4K video. A larger one is refused before it is decoded,
// so that a frame's decoding stays within a bounded time and memory.
constexpr std::int64_t kMaxFramePixels = std::int64_t{4096} * 2304;

// The demuxers of video containers and streams. FFmpeg tells formats by content, so
// without this list a still image (a JPEG, a PNG, a GIF) under a video's name would be
// opened and decoded whole as a one-frame video.
constexpr const char* kVideoDemuxers =
    "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,asf,mpeg,mpegts,mpegvideo,m4v,h264,hevc,h263,flv,ogg,rm,dv,mxf,nut";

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

bool TooLarge(std::int64_t width, std::int64_t height) {
  return width > 0 && height > 0 && width * height > kMaxFramePixels;
}

// Decoder options that refuse a frame above kMaxFramePixels before decoding it.
AVDictionary* FrameLimitOptions() {
  AVDictionary* options = nullptr;
  av_dict_set_int(&options, "max_pixels", kMaxFramePixels, 0);
  return options;
}

// The decoded frames of one video stream.
class FrameDecoder {
 public:
  FrameDecoder(AVFormatContext* format, AVCodecContext* codec, int stream)
      : m_format(format), m_codec(codec), m_stream(stream) {}

  // The keyframe that a seek to `target` lands on (at or after it, or with `backward`
  // at or before it), decoded alone: the keyframe's packet, then the end of input.
  FramePtr DecodeKeyframe(std::int64_t target, bool backward) {
    if (av_seek_frame(m_format, m_stream, target, backward ? AVSEEK_FLAG_BACKWARD : 0) < 0) return nullptr;
    avcodec_flush_buffers(m_codec);
    FramePtr frame(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    if (!frame || !packet) return nullptr;
    bool sent = false;
    for (int packets = 0; !sent && packets < kMaxPacketsPerAttempt; ++packets) {
      if (av_read_frame(m_format, packet.get()) < 0) break;
      if (packet->stream_index == m_stream && (packet->flags & AV_PKT_FLAG_KEY)) {
        sent = avcodec_send_packet(m_codec, packet.get()) >= 0;
      }
      av_packet_unref(packet.get());
    }
    if (!sent) return nullptr;
    avcodec_send_packet(m_codec, nullptr);
    const bool decoded = avcodec_receive_frame(m_codec, frame.get()) >= 0;
    avcodec_flush_buffers(m_codec);
    return decoded ? std::move(frame) : nullptr;
  }

  // The first frame that decodes from the start of the stream.
  FramePtr DecodeFirst(std::int64_t start) {
    av_seek_frame(m_format, m_stream, start, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(m_codec);
    FramePtr frame(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    if (!frame || !packet) return nullptr;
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
      if (avcodec_receive_frame(m_codec, frame.get()) >= 0) return frame;
      if (draining) return nullptr;
    }
  }

 private:
  AVFormatContext* m_format;
  AVCodecContext* m_codec;
  int m_stream;
};

// The first keyframe at or after a tenth of the duration, else the last one before
// it, else (duration unknown, or no keyframe decodes there) the first frame.
FramePtr DecodeRepresentativeFrame(AVFormatContext* format, AVCodecContext* codec, int streamIndex) {
  const AVStream* stream = format->streams[streamIndex];
  const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  FrameDecoder decoder(format, codec, streamIndex);
  if (format->duration > 0) {
    const std::int64_t target = start + av_rescale_q(format->duration / 10, AV_TIME_BASE_Q, stream->time_base);
    if (target > start) {
      if (FramePtr frame = decoder.DecodeKeyframe(target, false)) return frame;
      if (FramePtr frame = decoder.DecodeKeyframe(target, true)) return frame;
    }
  }
  return decoder.DecodeFirst(start);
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

  AVFormatContext* openedFormat = avformat_alloc_context();
  if (!openedFormat) return {E_OUTOFMEMORY, u"no memory for the demuxer"};
  openedFormat->format_whitelist = av_strdup(kVideoDemuxers);
  if (avformat_open_input(&openedFormat, linuxPath.c_str(), nullptr, nullptr) < 0) {
    return {E_FAIL, u"not a video file of a known format"};
  }
  FormatPtr format(openedFormat);
  // The stream analysis decodes a frame of each stream too: the same limit applies.
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    const AVCodecParameters* parameters = format->streams[i]->codecpar;
    if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && TooLarge(parameters->width, parameters->height)) {
      return {E_FAIL, u"the video's frames are larger than the thumbnailer decodes"};
    }
  }
  std::vector<AVDictionary*> streamOptions(format->nb_streams, nullptr);
  for (AVDictionary*& options : streamOptions) options = FrameLimitOptions();
  const int analysed = avformat_find_stream_info(format.get(), streamOptions.data());
  for (AVDictionary*& options : streamOptions) av_dict_free(&options);
  if (analysed < 0) return {E_FAIL, u"the streams cannot be read"};

  const AVCodec* decoderCodec = nullptr;
  const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoderCodec, 0);
  if (stream < 0 || !decoderCodec) return {E_FAIL, u"no video stream that can be decoded"};
  const AVStream* videoStream = format->streams[stream];
  if (videoStream->disposition & AV_DISPOSITION_ATTACHED_PIC) return {E_FAIL, u"no video stream, only a still picture"};
  if (TooLarge(videoStream->codecpar->width, videoStream->codecpar->height)) {
    return {E_FAIL, u"the video's frames are larger than the thumbnailer decodes"};
  }

  CodecPtr codec(avcodec_alloc_context3(decoderCodec));
  if (!codec) return {E_OUTOFMEMORY, u"no memory for the decoder"};
  if (avcodec_parameters_to_context(codec.get(), videoStream->codecpar) < 0) {
    return {E_FAIL, u"the video decoder cannot be set up"};
  }
  codec->thread_count = 1;  // one frame is wanted: frame threads would only delay it
  AVDictionary* options = FrameLimitOptions();
  const int opened = avcodec_open2(codec.get(), decoderCodec, &options);
  av_dict_free(&options);
  if (opened < 0) return {E_FAIL, u"the video decoder cannot be opened"};

  FramePtr frame = DecodeRepresentativeFrame(format.get(), codec.get(), stream);
  if (!frame || frame->width <= 0 || frame->height <= 0) return {E_FAIL, u"no video frame decodes"};
  if (TooLarge(frame->width, frame->height)) return {E_FAIL, u"the video's frames are larger than the thumbnailer decodes"};

  LONG width = 0;
  LONG height = 0;
  FitInBox(*frame, av_guess_sample_aspect_ratio(format.get(), format->streams[stream], frame.get()), boxWidth,
           boxHeight, &width, &height);
  return ScaleIntoBitmap(*frame, width, height, bitsPerPixel, thumbnail);
}

}  // namespace platform
