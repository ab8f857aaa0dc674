// What the facade hands to scripts lives inside the facade: pictures and events kept
// by a script after their facade is gone refuse every use with a script error, as
// does the facade itself once destroyed through its own metatable.
#include <cmath>
#include <string>

#include "script_fixture.h"

namespace {

using namespace facade_fixture;

constexpr const char16_t* kDestructorLine = u"Parvel::Services::Vistorel::ZAVVistorel::~ZAVVistorel";

TEST_F(FacadeScriptTest, PicturesKeptPastTheirFacadeRefuseUse) {
  WritePhoto(0);
  const std::string photo = "'\\\\My Documents\\\\My Pictures\\\\photo00.jpg'";
  const std::string calls[] = {
      "GetImage(0)",
      "GetThumbnailImage(0)",
      "GetFullImage(0)",
      "LoadImageFromFile(" + photo + ")",
      "GetVideoThumbnail('\\\\My Documents\\\\none.3gp')",
  };
  std::size_t destroyed = 0;
  for (const std::string& call : calls) {
    SCOPED_TRACE(call);
    ASSERT_EQ(Run("f = ZAVVistorel()\n"
                  "img = f:" + call + "\n"
                  "live = img:GetWidth()\n"
                  "f = nil collectgarbage()\n"),
              "");
    EXPECT_EQ(Count(kDestructorLine), ++destroyed);
    EXPECT_FALSE(std::isnan(Number("live")));
    EXPECT_EQ(Run("img:GetWidth()"), "Invalid argument 1");
    EXPECT_EQ(Run("img:GetHeight()"), "Invalid argument 1");
  }
}

TEST_F(FacadeScriptTest, EventsKeptPastTheirFacadeRefuseUse) {
  for (const char* name : {"OnDBUpdate", "OnFinishDecode"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Run(std::string("f = ZAVVistorel()\n"
                              "e = f.") +
                  name +
                  "\n"
                  "e:Connect(function() end)\n"
                  "live = e:GetConnectionCount()\n"
                  "f = nil collectgarbage()\n"),
              "");
    EXPECT_EQ(Number("live"), 1.0);
    EXPECT_EQ(Run("e:Connect(function() end)"), "Invalid argument 1");
    EXPECT_EQ(Run("e:Disconnect(print)"), "Invalid argument 1");
    EXPECT_EQ(Run("e:GetConnectionCount()"), "Invalid argument 1");
    EXPECT_EQ(Run("e:IsCalling()"), "Invalid argument 1");
  }
}

TEST_F(FacadeScriptTest, AFacadeDestroyedThroughItsMetatableStaysDead) {
  ASSERT_EQ(Run("f = ZAVVistorel()\n"
                "img = f:GetImage(0)\n"
                "e = f.OnDBUpdate\n"
                "getmetatable(f).__gc(f)\n"),
            "");
  EXPECT_EQ(Count(kDestructorLine), 1u);
  EXPECT_EQ(Run("f:GetImageCount()"), "Invalid argument 1");
  EXPECT_EQ(Run("f:GetImage(0)"), "Invalid argument 1");
  EXPECT_EQ(Run("x = f.OnFinishDecode"), "Invalid argument 1");
  EXPECT_EQ(Run("img:GetWidth()"), "Invalid argument 1");
  EXPECT_EQ(Run("e:IsCalling()"), "Invalid argument 1");
  // A second end, by hand or by the collector, destroys nothing again.
  EXPECT_EQ(Run("getmetatable(f).__gc(f)"), "");
  EXPECT_EQ(Run("f, img, e = nil, nil, nil collectgarbage()"), "");
  EXPECT_EQ(Count(kDestructorLine), 1u);
}

}  // namespace
