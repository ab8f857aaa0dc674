// libtiff is loaded into a process by the kit's first TIFF session, not by linking
// the kit.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/mapped_objects.h"
#include "support/test_images.h"

namespace {

using test_support::HasObjectStartingWith;

// The probe is a process of its own, so libraries mapped by this test program cannot influence the
// answer.
TEST(TiffLoadingTest, AProgramMapsLibtiffOnlyOnceItOpensATiff) {
  const std::string path = ::testing::TempDir() + "tiff_loading_test_picture.tif";
  const test_images::Image picture = test_images::Filled(
      30, 20, [](std::uint32_t x, std::uint32_t) { return test_images::Rgb{static_cast<std::uint8_t>(x), 0, 0}; });
  const test_images::Bytes tiff = test_images::EncodeTiff(picture, test_images::TiffOptions{});
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // probe opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(tiff.data()), static_cast<std::streamsize>(tiff.size()));

  test_support::ProbeLines lines;
  ASSERT_TRUE(test_support::RunProbe(std::string(TIFF_LOADING_PROBE_PATH) + " '" + path + "'", &lines));
  // Shows that the list of mapped objects was really filled; with an empty one, the check that
  // libtiff is absent would pass for nothing.
  ASSERT_TRUE(HasObjectStartingWith(lines["before"], "libcaps.so")) << "the probe must link the kit";
  EXPECT_FALSE(HasObjectStartingWith(lines["before"], "libtiff.so")) << "libtiff is mapped before any TIFF";
  EXPECT_EQ(lines["opened"], std::set<std::string>{"CERR_OK 30 20"});
  EXPECT_TRUE(HasObjectStartingWith(lines["after"], "libtiff.so")) << "libtiff is not mapped after a TIFF session";
}

}  // namespace
