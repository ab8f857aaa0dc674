// The video thumbnailer's server library and FFmpeg's libraries are loaded into a
// process by the class's first creation, not by linking libplatform.so.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "support/mapped_objects.h"

namespace {

using test_support::HasObjectStartingWith;

TEST(ComServerLoadingTest, AProgramMapsFFmpegOnlyOnceItCreatesTheThumbnailer) {
  test_support::ProbeLines lines;
  ASSERT_TRUE(test_support::RunProbe(COM_SERVER_PROBE_PATH, &lines));
  ASSERT_TRUE(lines["before"].count("libplatform.so")) << "the probe must link libplatform.so";
  EXPECT_EQ(lines["created"], std::set<std::string>{"00000000"});
  for (const char* prefix :
       {"libvideothumbnailer.so", "libavcodec.so", "libavformat.so", "libavutil.so", "libswscale.so"}) {
    EXPECT_FALSE(HasObjectStartingWith(lines["before"], prefix)) << prefix << " is mapped before any creation";
    EXPECT_TRUE(HasObjectStartingWith(lines["after"], prefix)) << prefix << " is not mapped after the creation";
  }
  // Nor does the program start what FFmpeg's codec libraries bring along, such as
  // libhwy (libjxl's) and its timer set-up.
  EXPECT_FALSE(HasObjectStartingWith(lines["before"], "libhwy.so"));
}

}  // namespace
