// The video thumbnailer against ffmpegthumbnailer (Debian's package, a peer tool) on
// the same files: each run is a process of its own for both tools, started
// alternately, so that both pay their start-up; ffmpegthumbnailer is asked for 256
// pixels (-s 256) into a PNG, ours for a 256 x 256 box into a bitmap.
//
//   video_thumbnail_bench VIDEO... [--repeats N]
//   video_thumbnail_bench --one VIDEO        (one thumbnail in this process; used by the above)
//
// Prints per video the median wall time and processor time (user + system) of each
// tool and the ratio ours / ffmpegthumbnailer, and the in-process time of our call.
#include <spawn.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/root.h"
#include "platform/video_thumbnailer.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// One thumbnail of `file`; the milliseconds of the call, or a negative value on failure.
double GrabOnce(const std::filesystem::path& file) {
  platform::SetRootDirectory(file.parent_path().string());
  CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  void* object = nullptr;
  if (CoCreateInstance(CLSID_GetThumbnail, nullptr, CLSCTX_INPROC_SERVER, IID_IGetThumbnail, &object) != S_OK) return -1;
  auto* thumbnailer = static_cast<IGetThumbnail*>(object);
  std::u16string path = u"\\";
  for (char c : file.filename().string()) path.push_back(static_cast<char16_t>(c));
  BSTR devicePath = SysAllocString(path.c_str());
  HBITMAP bitmap = nullptr;
  ULONG width = 256, height = 256;
  auto begin = Clock::now();
  HRESULT result = thumbnailer->get_Thumbnail(devicePath, &bitmap, &width, &height);
  double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
  if (bitmap) DeleteObject(bitmap);
  SysFreeString(devicePath);
  thumbnailer->Release();
  CoUninitialize();
  return SUCCEEDED(result) ? ms : -1;
}

struct ProcessTime {
  double wallMs;
  double cpuMs;
  bool ok;
};

ProcessTime Run(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  auto begin = Clock::now();
  pid_t child = 0;
  ProcessTime time{0, 0, false};
  if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0) return time;
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  time.wallMs = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
  time.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  time.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  posix_spawn_file_actions_destroy(&actions);
  return time;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--one") {
    double ms = GrabOnce(std::filesystem::absolute(argv[2]));
    std::printf("%f\n", ms);
    return ms < 0 ? 1 : 0;
  }
  int repeats = 9;
  std::vector<std::string> videos;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--repeats" && i + 1 < argc) {
      repeats = std::max(1, std::atoi(argv[++i]));
    } else {
      videos.push_back(std::filesystem::absolute(argv[i]).string());
    }
  }
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
  const std::string peer = "/usr/bin/ffmpegthumbnailer";
  const std::string output = std::filesystem::temp_directory_path() / "video_thumbnail_bench.png";
  std::printf("%-34s %10s %10s %9s | %10s %10s %9s | %10s\n", "video", "ours ms", "peer ms", "wall x", "ours cpu",
              "peer cpu", "cpu x", "call ms");
  for (const std::string& video : videos) {
    std::vector<double> oursWall, oursCpu, peerWall, peerCpu, call;
    bool ok = true;
    for (int i = 0; i < repeats && ok; ++i) {
      ProcessTime ours = Run({self, "--one", video});
      ProcessTime theirs = Run({peer, "-i", video, "-o", output, "-s", "256"});
      ok = ours.ok && theirs.ok;
      oursWall.push_back(ours.wallMs);
      oursCpu.push_back(ours.cpuMs);
      peerWall.push_back(theirs.wallMs);
      peerCpu.push_back(theirs.cpuMs);
      call.push_back(GrabOnce(video));
    }
    const std::string name = std::filesystem::path(video).filename().string();
    if (!ok) {
      std::printf("%-34s a tool failed on it\n", name.c_str());
      continue;
    }
    std::printf("%-34s %10.1f %10.1f %9.2f | %10.1f %10.1f %9.2f | %10.1f\n", name.c_str(), Median(oursWall),
                Median(peerWall), Median(oursWall) / Median(peerWall), Median(oursCpu), Median(peerCpu),
                Median(oursCpu) / Median(peerCpu), Median(call));
  }
  std::remove(output.c_str());
  return 0;
}
