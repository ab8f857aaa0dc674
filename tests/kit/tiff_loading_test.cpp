// libtiff is loaded into a process by the kit's first TIFF session, not by
// linking the kit.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "support/test_images.h"

namespace {

// What the probe printed: the shared objects mapped before and after its
// session, and the session's "RESULT WIDTH HEIGHT".
struct ProbeReport {
  std::set<std::string> before;
  std::set<std::string> after;
  std::string opened;
};

bool RunProbe(const std::string &tiffPath, ProbeReport *report) {
  FILE *output = popen((std::string(TIFF_LOADING_PROBE_PATH) + " '" + tiffPath + "'").c_str(), "r");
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
    if (label == "opened") report->opened = value;
  }
  return pclose(output) == 0;
}

bool HasObjectStartingWith(const std::set<std::string> &objects, const std::string &prefix) {
  for (const std::string &name : objects) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

TEST(TiffLoadingTest, AProgramMapsLibtiffOnlyOnceItOpensATiff) {
  const std::string path = ::testing::TempDir() + "tiff_loading_test_picture.tif";
  const test_images::Bytes tiff =
      test_images::EncodeTiff(test_images::Filled(30, 20,
                                                  [](std::uint32_t x, std::uint32_t) {
                                                    return test_images::Rgb{static_cast<std::uint8_t>(x), 0, 0};
                                                  }),
                              test_images::TiffOptions{});
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(tiff.data()), static_cast<std::streamsize>(tiff.size()));

  ProbeReport report;
  ASSERT_TRUE(RunProbe(path, &report));
  ASSERT_TRUE(HasObjectStartingWith(report.before, "libcaps.so")) << "the probe must link the kit";
  EXPECT_FALSE(HasObjectStartingWith(report.before, "libtiff.so")) << "libtiff is mapped before any TIFF";
  EXPECT_EQ(report.opened, "CERR_OK 30 20");
  EXPECT_TRUE(HasObjectStartingWith(report.after, "libtiff.so")) << "libtiff is not mapped after a TIFF session";
}

}  // namespace
