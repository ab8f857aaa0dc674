// Short videos made for the tests with libavformat and libavcodec's MPEG-4 encoder.
// Header-only: a test program that includes it links PkgConfig::FFMPEG.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct TestRgb {
  std::uint8_t red, green, blue;
};

// The colour of pixel (x, y) of frame `index`.
using TestVideoPainter = std::function<TestRgb(int index, int x, int y)>;

// Writes `frameCount` frames of width × height at `fps` frames a second to `path`, in
// the container its extension names (".mp4", ".avi", ".3gp"), every frame a key frame
// at a fine quantiser so that colours survive; missing folders are created. False
// when any FFmpeg step fails.
// Every `gopSize`-th frame is a keyframe (1: every frame).
inline bool WriteTestVideo(const std::string& path, int width, int height, int frameCount, int fps,
                           const TestVideoPainter& paint, int gopSize = 1) {
  std::error_code folderError;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), folderError);
  AVFormatContext* output = nullptr;
  if (avformat_alloc_output_context2(&output, nullptr, nullptr, path.c_str()) < 0) return false;
  const AVCodec* encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
  AVStream* stream = encoder ? avformat_new_stream(output, nullptr) : nullptr;
  AVCodecContext* codec = stream ? avcodec_alloc_context3(encoder) : nullptr;
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  SwsContext* converter = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUV420P,
                                         SWS_BICUBIC, nullptr, nullptr, nullptr);
  bool ok = codec && frame && packet && converter;
  if (ok) {
    codec->width = width;
    codec->height = height;
    codec->pix_fmt = AV_PIX_FMT_YUV420P;
    codec->time_base = AVRational{1, fps};
    codec->framerate = AVRational{fps, 1};
    codec->gop_size = gopSize;
    av_opt_set_int(codec, "sc_threshold", 1000000000, 0);  // keyframes only where the group says
    codec->max_b_frames = 0;
    codec->flags |= AV_CODEC_FLAG_QSCALE;
    codec->global_quality = FF_QP2LAMBDA * 2;
    if (output->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ok = avcodec_open2(codec, encoder, nullptr) >= 0 &&
         avcodec_parameters_from_context(stream->codecpar, codec) >= 0;
  }
  if (ok) {
    stream->time_base = codec->time_base;
    ok = avio_open(&output->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(output, nullptr) >= 0;
  }
  if (ok) {
    frame->format = AV_PIX_FMT_YUV420P;
    frame->width = width;
    frame->height = height;
    ok = av_frame_get_buffer(frame, 0) >= 0;
  }

  auto drain = [&]() {
    while (avcodec_receive_packet(codec, packet) >= 0) {
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      if (av_interleaved_write_frame(output, packet) < 0) ok = false;
    }
  };
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  for (int index = 0; ok && index < frameCount; ++index) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const TestRgb colour = paint(index, x, y);
        std::uint8_t* pixel = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
        pixel[0] = colour.red;
        pixel[1] = colour.green;
        pixel[2] = colour.blue;
      }
    }
    const std::uint8_t* planes[1] = {rgb.data()};
    const int strides[1] = {width * 3};
    ok = av_frame_make_writable(frame) >= 0 &&
         sws_scale(converter, planes, strides, 0, height, frame->data, frame->linesize) == height;
    frame->pts = index;
    if (ok) ok = avcodec_send_frame(codec, frame) >= 0;
    if (ok) drain();
  }
  if (ok) {
    avcodec_send_frame(codec, nullptr);
    drain();
    ok = ok && av_write_trailer(output) >= 0;
  }

  sws_freeContext(converter);
  av_packet_free(&packet);
  av_frame_free(&frame);
  avcodec_free_context(&codec);
  if (output->pb) avio_closep(&output->pb);
  avformat_free_context(output);
  return ok;
}

// A video whose every pixel has one colour.
inline bool WriteSolidTestVideo(const std::string& path, int width, int height, int frameCount, TestRgb colour) {
  return WriteTestVideo(path, width, height, frameCount, 10, [colour](int, int, int) { return colour; });
}
