/*
 * Feeds the animated GIF probe a table of byte streams built in memory, then repeats the basic
 * outcomes through files on a temporary device root. The streams are valid GIFs or cut and altered
 * copies of them. The probe is expected to say yes only once it has walked through a complete
 * second image, so damage met before that point gives no.
 */
#include "engine/AnimatedGif.h"

#include <gtest/gtest.h>

#include <string>

#include "gif_bytes.h"
#include "support/temp_root.h"

namespace {

struct GifCase {
  const char* name;
  // A string serves as a byte buffer here: it may hold zero bytes, and its size, not a terminator,
  // gives the length.
  std::string bytes;
  bool animated;
};

// A graphic control block declares 4 bytes of data. Passing 5 for one of the images shows that the
// probe checks the block before either image, not just the first.
std::string TwoImagesWithGraphicControl(int firstSize, int secondSize) {
  GifImage first;
  first.graphicControl = true;
  first.graphicControlSize = firstSize;
  GifImage second = first;
  second.graphicControlSize = secondSize;
  return BuildGif(GifFile{"GIF89a", true, {first, second}, true});
}

std::vector<GifCase> Cases() {
  const std::string animated = AnimatedGif();
  std::string badSignature = animated;
  // Index 5 is the last character of the six-byte signature, so everything after it stays valid
  // and only the signature can cause the refusal.
  badSignature[5] = 'b';
  GifImage applicationThenImage;
  applicationThenImage.applicationBlock = true;
  GifImage localTable;
  localTable.localColourTable = true;
  // A damaged graphic control, then an application block: the image after them has no
  // graphic control left to check.
  GifImage controlThenApplication;
  controlThenApplication.graphicControl = true;
  controlThenApplication.graphicControlSize = 5;
  controlThenApplication.applicationBlock = true;
  const std::string threeImages = BuildGif(GifFile{"GIF89a", true, {GifImage{}, GifImage{}, GifImage{}}, true});
  // The first flag drops the global colour table and the last one the trailer; a second complete
  // image is enough without an end mark.
  const std::string noTrailer = BuildGif(GifFile{"GIF89a", false, {GifImage{}, GifImage{}}, false});

  // The signature and screen descriptor take 6 + 7 = 13 bytes. Thus 12 bytes are one short of a
  // header, and substr(13) removes the header so that blocks can be appended to another stream.
  return {
      {"GIF87a with one image", StillGif(), false},
      {"GIF87a with two images", animated, true},
      {"GIF89a with three images", threeImages, true},
      {"graphic control of size 4 before both images", TwoImagesWithGraphicControl(4, 4), true},
      {"graphic control of size 5 before the first image", TwoImagesWithGraphicControl(5, 4), false},
      {"graphic control of size 5 before the second image", TwoImagesWithGraphicControl(4, 5), false},
      {"no global colour table", BuildGif(GifFile{"GIF89a", false, {GifImage{}, GifImage{}}, true}), true},
      {"local colour tables", BuildGif(GifFile{"GIF89a", true, {localTable, localTable}, true}), true},
      {"application extensions", BuildGif(GifFile{"GIF89a", true, {applicationThenImage, applicationThenImage}, true}),
       true},
      {"an application block makes the probe forget the graphic control",
       BuildGif(GifFile{"GIF89a", true, {controlThenApplication, GifImage{}}, true}), true},
      {"two images and no trailer", noTrailer, true},
      {"12 bytes", animated.substr(0, 12), false},
      {"signature ending in b", badSignature, false},
      {"not a GIF", std::string("\x89PNG\r\n\x1A\n") + std::string(40, '\0'), false},
      {"second image's data runs past the end", animated.substr(0, animated.size() - 3), false},
      {"second image's descriptor cut", animated.substr(0, animated.size() - 9), false},
      {"global colour table runs past the end", animated.substr(0, 20), false},
      {"trailer before the second image", StillGif() + AnimatedGif().substr(13), false},
      {"unknown block between the images", StillGif().substr(0, StillGif().size() - 1) + "\x01" + animated.substr(25),
       false},
  };
}

}  // namespace

TEST(AnimatedGifProbe, WalksTheBlocks) {
  for (const GifCase& c : Cases()) {
    EXPECT_EQ(IsAnimatedGifData(reinterpret_cast<const BYTE*>(c.bytes.data()), c.bytes.size()), c.animated) << c.name;
  }
}

class AnimatedGifFileTest : public TempRootTest {};

TEST_F(AnimatedGifFileTest, ReadsTheFileWhole) {
  WriteDeviceFile(u"\\Pictures\\moving.gif", AnimatedGif());
  WriteDeviceFile(u"\\Pictures\\still.gif", StillGif());
  // An empty file and a missing one both give false, so a caller cannot tell them from a still
  // picture.
  WriteDeviceFile(u"\\Pictures\\empty.gif", "");
  EXPECT_TRUE(IsAnimatedGif(u"\\Pictures\\moving.gif"));
  // The same file is reached with different letter case in both folder and name.
  EXPECT_TRUE(IsAnimatedGif(u"\\pictures\\MOVING.GIF"));
  EXPECT_FALSE(IsAnimatedGif(u"\\Pictures\\still.gif"));
  EXPECT_FALSE(IsAnimatedGif(u"\\Pictures\\empty.gif"));
  EXPECT_FALSE(IsAnimatedGif(u"\\Pictures\\missing.gif"));
}
