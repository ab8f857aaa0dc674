// What small crafted files cost: each is rendered to a 256 x 256 texture through a kit
// task, and handed under a ".mp4" name to the video thumbnailer, each in a process of
// its own. Prints, per file, the wall time, the longest kit step, the peak of kit hook
// memory and the process's peak resident size.
//
//   crafted_files_bench [WORK_DIR]      (default: a new folder below /tmp)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "caps/caps.h"
#include "platform/com.h"
#include "platform/root.h"
#include "platform/video_thumbnailer.h"
#include "support/crafted_images.h"

namespace {

using Clock = std::chrono::steady_clock;
using crafted_images::Bytes;

// Bytes held through the kit's hooks now, and the highest that sum has been. Both count the sizes
// asked for, without the header of CountedAllocate. RenderWithKit runs only in a forked child, so
// the parent's counters stay at zero and each file starts afresh.
std::atomic<std::int64_t> g_live{0};
std::atomic<std::int64_t> g_peak{0};

// Puts a 16-byte header before the block it hands out and keeps the size there, because
// CountedFree is given only a pointer. A failed malloc returns null and counts nothing.
void* CountedAllocate(std::uint32_t size) {
  auto* block = static_cast<std::uint64_t*>(std::malloc(size + 16));
  if (!block) return nullptr;
  block[0] = size;
  std::int64_t now = g_live += size;
  std::int64_t peak = g_peak.load();
  // A failed exchange reloads `peak`, so the loop ends once this thread has stored its value or
  // another has stored one at least as high. With 100 bytes live and a peak of 120, a block of 50
  // makes `now` 150 and the peak 150.
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return block + 2;
}

void CountedFree(void* block) {
  if (!block) return;
  // Steps back over the two header words to the address malloc returned, the only one that free
  // accepts.
  auto* header = static_cast<std::uint64_t*>(block) - 2;
  g_live -= static_cast<std::int64_t>(header[0]);
  std::free(header);
}

// `name` is both the file name in the work folder and the label in the table; `format` goes
// unchanged to CapsSessionCreateFromBuffer.
struct Crafted {
  const char* name;
  int format;
  Bytes bytes;
};

// `result` is not owned: it points to a literal, a kit result or one of InChild's static slots.
// The video run leaves `longestStepMs` and `hookPeak` at zero.
struct Outcome {
  double seconds;
  double longestStepMs;
  std::int64_t hookPeak;
  const char* result;
};

// Renders in this process; what it reports goes through the pipe.
Outcome RenderWithKit(const Crafted& file) {
  // The hooks go in before the first session is made, so that the blocks CountedFree gets back
  // carry the header it looks for.
  CapsSetMemoryHooks(CountedAllocate, CountedFree);
  Outcome outcome{0, 0, 0, "?"};
  auto begin = Clock::now();
  CapsBuffer source{static_cast<std::uint32_t>(file.bytes.size()), const_cast<std::uint8_t*>(file.bytes.data())};
  CapsSession* session = nullptr;
  CapsResult result = CapsSessionCreateFromBuffer(&source, file.format, &session);
  if (result == CERR_OK) {
    // 256 rows of 512 bytes: an RGB565 pixel takes two bytes, so 256 pixels fill a row exactly.
    std::vector<std::uint8_t> pixels(256 * 512);
    CapsBuffer targetBuffer{static_cast<std::uint32_t>(pixels.size()), pixels.data()};
    CapsRawImage target{&targetBuffer, 256, 256, 512, CAPS_COLOUR_RGB565};
    CapsTask* task = nullptr;
    result = CapsSessionRenderToRawImage(session, &target, 1, &task);
    if (result == CERR_OK) {
      while (true) {
        auto stepBegin = Clock::now();
        result = CapsTaskStep(task);
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - stepBegin).count();
        outcome.longestStepMs = std::max(outcome.longestStepMs, ms);
        // Any result but CERR_OK ends the loop, the one that marks a finished task included. That
        // last result is what the table shows.
        if (result != CERR_OK) break;
      }
      // Destroying the task is timed like a step, so a long clean-up shows in the longest step
      // too. The task goes before the session it came from.
      auto stepBegin = Clock::now();
      CapsTaskDestroy(task);
      double ms = std::chrono::duration<double, std::milli>(Clock::now() - stepBegin).count();
      outcome.longestStepMs = std::max(outcome.longestStepMs, ms);
    }
    CapsSessionDestroy(session);
  }
  outcome.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  outcome.hookPeak = g_peak.load();
  outcome.result = result;
  return outcome;
}

Outcome ThumbnailAsVideo(const std::string& root, const std::string& name) {
  platform::SetRootDirectory(root);
  Outcome outcome{0, 0, 0, "?"};
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  void* object = nullptr;
  if (CoCreateInstance(CLSID_GetThumbnail, nullptr, CLSCTX_INPROC_SERVER, IID_IGetThumbnail, &object) != S_OK) {
    outcome.result = "no thumbnailer";
    return outcome;
  }
  auto* thumbnailer = static_cast<IGetThumbnail*>(object);
  // The file lies directly in the root folder, so its device path is a backslash and the name.
  // Widening char by char is enough because the names made in main are ASCII.
  std::u16string path = u"\\";
  for (char c : name) path.push_back(static_cast<char16_t>(c));
  BSTR devicePath = SysAllocString(path.c_str());
  HBITMAP bitmap = nullptr;
  ULONG width = 256, height = 256;
  // Only the thumbnail call is timed; setting up COM and creating the object stay outside.
  auto begin = Clock::now();
  HRESULT hr = thumbnailer->get_Thumbnail(devicePath, &bitmap, &width, &height);
  outcome.seconds = std::chrono::duration<double>(Clock::now() - begin).count();
  outcome.result = SUCCEEDED(hr) ? "thumbnail" : "refused";
  if (bitmap) DeleteObject(bitmap);
  SysFreeString(devicePath);
  thumbnailer->Release();
  CoUninitialize();
  return outcome;
}

// Runs `work` in a child; its outcome and the child's peak resident size in MiB.
template <class Work>
Outcome InChild(Work work, double* residentMiB) {
  int channel[2];
  if (pipe(channel) != 0) std::exit(1);
  // Empties the buffer before the fork, so that the child does not inherit a copy of table text
  // still waiting to be written.
  std::fflush(stdout);
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    Outcome outcome = work();
    char line[256];
    int length = std::snprintf(line, sizeof line, "%f %f %lld %s", outcome.seconds, outcome.longestStepMs,
                               static_cast<long long>(outcome.hookPeak), outcome.result);
    if (write(channel[1], line, static_cast<std::size_t>(length)) < 0) _exit(2);
    // Leaves without running the exit handlers and static destructors copied from the parent.
    _exit(0);
  }
  // While the parent held its own write end open, the read loop would never see the end of the
  // data, even after the child had died.
  close(channel[1]);
  // Zero-filled, and the loop leaves the last byte alone, so sscanf always finds a terminated
  // string.
  char line[256] = {};
  std::size_t got = 0;
  ssize_t n;
  while ((n = read(channel[0], line + got, sizeof line - 1 - got)) > 0) got += static_cast<std::size_t>(n);
  close(channel[0]);
  int status = 0;
  rusage usage{};
  // Gives the usage of this one child, not a maximum over all children so far. Linux reports
  // ru_maxrss in KiB, hence the division by 1024.
  wait4(child, &status, 0, &usage);
  *residentMiB = usage.ru_maxrss / 1024.0;
  // The result text must outlive this call. Sixteen slots are used in turn, so a text holds
  // through the next 15 calls; main needs two at a time.
  static char results[16][64];
  static int next = 0;
  // Stands when the child dies before it writes its line: sscanf then finds no four fields.
  Outcome outcome{0, 0, 0, "crashed"};
  long long peak = 0;
  char* result = results[next++ % 16];
  if (std::sscanf(line, "%lf %lf %lld %63s", &outcome.seconds, &outcome.longestStepMs, &peak, result) == 4) {
    outcome.hookPeak = peak;
    outcome.result = result;
  }
  return outcome;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = argc > 1 ? argv[1] : "";
  if (dir.empty()) {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char folder[] = "/tmp/crafted_files_XXXXXX";
    if (!mkdtemp(folder)) return 1;
    dir = folder;
  }
  std::printf("making the crafted files in %s\n", dir.c_str());
  std::vector<Crafted> files;
  files.push_back({"progressive-500-scans-11000.jpg", 1, crafted_images::FlatJpeg(11000, 500)});
  files.push_back({"baseline-cut-11000.jpg", 1, crafted_images::FlatJpeg(11000, 1, 300 * 1024)});
  files.push_back({"interlaced-8000.png", 2, crafted_images::FlatPng(8000, true)});
  files.push_back({"plain-8000.png", 2, crafted_images::FlatPng(8000, false)});
  // The costliest PNGs that a small file may still inflate (about CAPS_PNG_INFLATE_FLOOR).
  files.push_back({"palette-alpha-11584x11585.png", 2, crafted_images::FlatPaethPng(11584, 11585, PNG_COLOR_TYPE_PALETTE, 8)});
  // With the palette file above, these come to nearly the same raw size, just under 128 MiB
  // (134,217,728 bytes): 11584 x 11585 x 1 is 134,200,640, 8190 x 8190 x 2 is 134,152,200 and 5792
  // x 5792 x 4 is 134,189,056.
  files.push_back({"grey16-transparent-8190.png", 2, crafted_images::FlatPaethPng(8190, 8190, PNG_COLOR_TYPE_GRAY, 16)});
  files.push_back({"greyalpha8-8190.png", 2, crafted_images::FlatPaethPng(8190, 8190, PNG_COLOR_TYPE_GRAY_ALPHA, 8)});
  files.push_back({"rgba8-5792.png", 2, crafted_images::FlatPaethPng(5792, 5792, PNG_COLOR_TYPE_RGB_ALPHA, 8)});
  files.push_back({"interlaced-11000.gif", 3, crafted_images::FlatInterlacedGif(11000)});
  files.push_back({"empty-11585.bmp", 4, crafted_images::BmpWithoutData(11585)});

  std::printf("%-34s %9s | %9s %10s %10s %9s %-28s | %9s %9s %-9s\n", "file", "bytes", "kit s", "step ms",
              "hook MiB", "rss MiB", "kit result", "video s", "rss MiB", "video");
  for (const Crafted& file : files) {
    // The temporary stream closes at the end of the statement, so the data is on its way out of
    // this process before a child starts.
    std::ofstream(dir + "/" + file.name, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
    std::string video = std::string(file.name) + ".mp4";
    std::ofstream(dir + "/" + video, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
    double kitResident = 0, videoResident = 0;
    // The fork gives each child its own copy of memory, so the hooks set here and the root set in
    // the next run never reach the parent or each other.
    Outcome kit = InChild([&] { return RenderWithKit(file); }, &kitResident);
    Outcome thumb = InChild([&] { return ThumbnailAsVideo(dir, video); }, &videoResident);
    std::printf("%-34s %9zu | %9.3f %10.2f %10.1f %9.1f %-28s | %9.3f %9.1f %-9s\n", file.name, file.bytes.size(),
                kit.seconds, kit.longestStepMs, kit.hookPeak / 1048576.0, kitResident, kit.result, thumb.seconds,
                videoResident, thumb.result);
  }
  return 0;
}
