// The video thumbnailer's server library and FFmpeg's libraries are loaded into a
// process by the class's first creation, not by linking libplatform.so.
#include <cstdio>
#include <set>
#include <string>

#include <gtest/gtest.h>

namespace {

// What the probe program printed: the shared objects mapped before and after it
// created the thumbnailer, and the creation's result.
struct ProbeReport {
  std::set<std::string> before;
  std::set<std::string> after;
  std::string created;
};

bool RunProbe(ProbeReport* report) {
  FILE* output = popen(COM_SERVER_PROBE_PATH, "r");
  if (!output) return false;
  char line[512];
  while (std::fgets(line, sizeof line, output)) {
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const std::size_t space = text.find(' ');
    if (space == std::string::npos) continue;
    const std::string label = text.substr(0, space);
    const std::string value = text.substr(space + 1);
    if (label == "before") report->before.insert(value);
    if (label == "after") report->after.insert(value);
    if (label == "created") report->created = value;
  }
  return pclose(output) == 0;
}

bool HasObjectStartingWith(const std::set<std::string>& objects, const std::string& prefix) {
  for (const std::string& name : objects) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

TEST(ComServerLoadingTest, AProgramMapsFFmpegOnlyOnceItCreatesTheThumbnailer) {
  ProbeReport report;
  ASSERT_TRUE(RunProbe(&report));
  ASSERT_TRUE(report.before.count("libplatform.so")) << "the probe must link libplatform.so";
  EXPECT_EQ(report.created, "00000000");
  for (const char* prefix :
       {"libvideothumbnailer.so", "libavcodec.so", "libavformat.so", "libavutil.so", "libswscale.so"}) {
    EXPECT_FALSE(HasObjectStartingWith(report.before, prefix)) << prefix << " is mapped before any creation";
    EXPECT_TRUE(HasObjectStartingWith(report.after, prefix)) << prefix << " is not mapped after the creation";
  }
  // Nor does the program start what FFmpeg's codec libraries bring along, such as
  // libhwy (libjxl's) and its timer set-up.
  EXPECT_FALSE(HasObjectStartingWith(report.before, "libhwy.so"));
}

}  // namespace
