// The script methods and attributes of ZAVVistorel, in the class's table order, its
// constructor and destructor, and the class's module functions GetPlatform and
// IsPanelHVGA.
//
// Every method converts the facade (argument 1) first, then its further arguments in
// order; strings are copied into the facade's own strings before the call and string
// results into the script state after it.
#include <new>

#include "foundation/BString.h"
#include "foundation/CountedAllocation.h"
#include "host/dravik/Component.h"
#include "service/Vistorel.h"
#include "service/binding/ModuleFunctions.h"
#include "binding_runtime/ScriptValues.h"
#include "service/binding/VistorelModule.h"

namespace {

// Converts argument 1 to the facade. The wrappers use the result without a null test, so they rely
// on ReadSelf not handing them a null pointer. The type is looked up per call, as its slot is null
// before the module is opened.
ZAVVistorel* Self(lua_State* L) { return script::ReadSelf<ZAVVistorel>(L, VistorelType(kTypeZAVVistorel)); }

// Positions are those of the Lua stack: in a call such as facade:Init(n) the facade is at 1 and n
// at 2.
int ReadIndex(lua_State* L, int position) { return script::ReadInt(L, position); }

// Passes on the pointer without the length, so the copy ends at the first zero unit: a script
// string with a zero after its first letter arrives as that one letter. The copy also frees the
// caller from keeping the converted text on the stack.
BString ReadText(lua_State* L, int position) { return BString(script::ReadString(L, position).text); }

// Taking the string by value keeps its buffer alive until PushString has run. Here the length is
// passed along, unlike in ReadText, so the end of the text does not depend on a terminating zero.
void PushText(lua_State* L, BString text) {
  script::PushString(L, text.GetString(), static_cast<std::size_t>(text.GetLength()));
}

// One of the facade's images, which lives as long as the facade (argument 1).
int PushImage(lua_State* L, dravik::Image* image) {
  script::PushDependent(L, 1, image, VistorelType(kTypeImage));
  return 1;
}

// The returned 1 is the number of Lua results, which lets a wrapper end with a single return of
// this call.
int PushInt(lua_State* L, std::int32_t value) {
  script::PushInt(L, value);
  return 1;
}

int PushBool(lua_State* L, bool value) {
  script::PushBool(L, value);
  return 1;
}

int Init(lua_State* L) {
  // The facade is fetched in a statement of its own so that it is surely checked before argument
  // 2; within one call expression the order could depend on the language version.
  ZAVVistorel* facade = Self(L);
  return PushBool(L, facade->Init(ReadIndex(L, 2)));
}

int DeInit(lua_State* L) {
  Self(L)->DeInit();
  return 0;
}

int LaunchEngine(lua_State* L) { return PushBool(L, Self(L)->LaunchEngine()); }

int GetItemPropertyAsString(lua_State* L) {
  ZAVVistorel* facade = Self(L);
  // Reading the arguments in separate statements fixes their order. C++ does not specify in which
  // order the arguments of one call are evaluated, so with two bad values the script could
  // otherwise be told about the later one first.
  const int property = ReadIndex(L, 2);
  const int index = ReadIndex(L, 3);
  PushText(L, facade->GetItemPropertyAsString(property, index));
  return 1;
}

int GetItemPropertyAsInt(lua_State* L) {
  ZAVVistorel* facade = Self(L);
  const int property = ReadIndex(L, 2);
  const int index = ReadIndex(L, 3);
  return PushInt(L, static_cast<std::int32_t>(facade->GetItemPropertyAsInt(property, index)));
}

int GetRandom(lua_State* L) {
  ZAVVistorel* facade = Self(L);
  // The bounds go to the facade as given; a low bound above the high one is not caught or swapped
  // here.
  const int lo = ReadIndex(L, 2);
  const int hi = ReadIndex(L, 3);
  return PushInt(L, facade->GetRandom(lo, hi));
}

int GetImageCount(lua_State* L) { return PushInt(L, static_cast<std::int32_t>(Self(L)->GetImageCount())); }

int GetImageFilePath(lua_State* L) {
  ZAVVistorel* facade = Self(L);
  PushText(L, facade->GetImageFilePath(ReadIndex(L, 2)));
  return 1;
}

int GetImageFileType(lua_State* L) {
  ZAVVistorel* facade = Self(L);
  return PushInt(L, facade->GetImageFileType(ReadIndex(L, 2)));
}

// The script receives a number, not a boolean. Lua treats 0 as true, so a script has to compare
// the result with 0 instead of testing it directly.
int GetEnableSlideshow(lua_State* L) { return PushInt(L, static_cast<std::int32_t>(Self(L)->GetEnableSlideshow())); }

// Both strings are copied before the call starts. The script gets no result, so it cannot tell
// from this method whether a process was started.
int CreateProcess(lua_State* L) {
  ZAVVistorel* facade = Self(L);
  BString application = ReadText(L, 2);
  BString commandLine = ReadText(L, 3);
  facade->CreateProcess(application, commandLine);
  return 0;
}

// The cast keeps 32 bits and makes them signed, so a count above 2147483647 turns negative:
// 3000000000 reaches the script as -1294967296. TickCountDelta narrows its value in the same way.
int GetTickCount(lua_State* L) { return PushInt(L, static_cast<std::int32_t>(Self(L)->GetTickCount())); }

int GetVideoThumbnail(lua_State* L) {
  ZAVVistorel* facade = Self(L);
  BString path = ReadText(L, 2);
  return PushImage(L, facade->GetVideoThumbnail(path));
}

int EnableScaladoCodec(lua_State* L) { return PushInt(L, Self(L)->EnableScaladoCodec()); }

int StartTickCount(lua_State* L) {
  Self(L)->StartTickCount();
  return 0;
}

int TickCountDelta(lua_State* L) { return PushInt(L, static_cast<std::int32_t>(Self(L)->TickCountDelta())); }

int LoadImageFromFile(lua_State* L) {
  ZAVVistorel* facade = Self(L);
  BString path = ReadText(L, 2);
  return PushImage(L, facade->LoadImageFromFile(path));
}

int GetThumbnailImage(lua_State* L) {
  ZAVVistorel* facade = Self(L);
  return PushImage(L, facade->GetThumbnailImage(ReadIndex(L, 2)));
}

int GetActualWidth(lua_State* L) { return PushInt(L, static_cast<std::int32_t>(Self(L)->GetActualWidth())); }

int GetActualHeight(lua_State* L) { return PushInt(L, static_cast<std::int32_t>(Self(L)->GetActualHeight())); }

int IsItemPlayable(lua_State* L) {
  ZAVVistorel* facade = Self(L);
  return PushBool(L, facade->IsItemPlayable(ReadIndex(L, 2)));
}

int IsCameraEnabled(lua_State* L) { return PushBool(L, Self(L)->IsCameraEnabled()); }

int IsDBExists(lua_State* L) { return PushBool(L, Self(L)->IsDBExists()); }

int OnRadovNavComplete(lua_State* L) {
  Self(L)->OnRadovNavComplete();
  return 0;
}

int OnParvelActivate(lua_State* L) {
  Self(L)->OnParvelActivate();
  return 0;
}

int OnParvelDeactivate(lua_State* L) {
  Self(L)->OnParvelDeactivate();
  return 0;
}

int OnEnterPresentationMode(lua_State* L) {
  Self(L)->OnEnterPresentationMode();
  return 0;
}

int OnLeavePresentationMode(lua_State* L) {
  Self(L)->OnLeavePresentationMode();
  return 0;
}

int SetCurrent(lua_State* L) {
  ZAVVistorel* facade = Self(L);
  facade->SetCurrent(ReadIndex(L, 2));
  return 0;
}

int GetImage(lua_State* L) {
  ZAVVistorel* facade = Self(L);
  return PushImage(L, facade->GetImageForScript(ReadIndex(L, 2)));
}

// A number again, as with GetEnableSlideshow: 0 counts as true in a Lua condition. IsImageCorrupt
// follows the same rule, while IsItemPlayable and IsCameraEnabled return real booleans.
int IsImageBlank(lua_State* L) { return PushInt(L, static_cast<std::int32_t>(Self(L)->IsImageBlank())); }

int IsImageCorrupt(lua_State* L) {
  ZAVVistorel* facade = Self(L);
  return PushInt(L, static_cast<std::int32_t>(facade->IsImageCorrupt(ReadIndex(L, 2))));
}

int GetFullImage(lua_State* L) {
  ZAVVistorel* facade = Self(L);
  return PushImage(L, facade->GetFullImage(ReadIndex(L, 2)));
}

int GetCropWidth(lua_State* L) { return PushInt(L, Self(L)->GetCropWidth()); }

int GetCropHeight(lua_State* L) { return PushInt(L, Self(L)->GetCropHeight()); }

int GetRotateToAlbum(lua_State* L) { return PushInt(L, Self(L)->GetRotateToAlbum()); }

int GetDisplayWidthInAlbum(lua_State* L) { return PushInt(L, Self(L)->GetDisplayWidthInAlbum()); }

int GetDisplayHeightInAlbum(lua_State* L) { return PushInt(L, Self(L)->GetDisplayHeightInAlbum()); }

int RemoveItem(lua_State* L) {
  ZAVVistorel* facade = Self(L);
  facade->RemoveItem(ReadIndex(L, 2));
  return 0;
}

int SetDecodeThreadPriority(lua_State* L) {
  ZAVVistorel* facade = Self(L);
  facade->SetDecodeThreadPriority(ReadIndex(L, 2));
  return 0;
}

int GetForegroundWindowClassName(lua_State* L) {
  PushText(L, Self(L)->GetForegroundWindowClassName());
  return 1;
}

// Stack positions follow the script call: root at 2, key at 3, value name at 4, data at 5. The
// boolean result is what the facade reports for the write.
int SetRegDWORDValue(lua_State* L) {
  ZAVVistorel* facade = Self(L);
  const int root = ReadIndex(L, 2);
  BString subKey = ReadText(L, 3);
  BString valueName = ReadText(L, 4);
  const int data = ReadIndex(L, 5);
  return PushBool(L, facade->SetRegDWORDValue(root, subKey, valueName, data));
}

int TimeSlotMultiSampling(lua_State* L) {
  // The result is dropped on purpose: the sampling function is static and needs no facade, but
  // argument 1 is still converted first, as in the other methods.
  Self(L);
  // Only nil stands for no component: a missing argument is refused like a wrong one.
  if (lua_isnone(L, 2)) SwigRaiseInvalidArgument(L, 2);
  // For nil the pointer is null, and the call below is skipped without an error.
  auto* component = script::ReadObject<dravik::Component>(L, 2, VistorelType(kTypeComponent));
  if (component) ZAVVistorel::TimeSlotMultiSampling(component);
  return 0;
}

// One of the facade's events as the script sees it: its ILuaEvent, which lives as
// long as the facade (argument 1).
int PushEvent(lua_State* L, fennick::detail::ILuaEvent* event) {
  script::PushDependent(L, 1, event, VistorelType(kTypeILuaEvent));
  return 1;
}

int GetOnDBUpdate(lua_State* L) { return PushEvent(L, &Self(L)->DBUpdateEvent()); }

int GetOnFinishDecode(lua_State* L) { return PushEvent(L, &Self(L)->FinishDecodeEvent()); }

}  // namespace

// Maps script names to the wrappers above. The pair of nulls ends the table, so a new method needs
// its row before it.
SwigMethod g_ZAVVistorelMethods[] = {
    {u"Init", Init},
    {u"DeInit", DeInit},
    {u"LaunchEngine", LaunchEngine},
    {u"GetItemPropertyAsString", GetItemPropertyAsString},
    {u"GetItemPropertyAsInt", GetItemPropertyAsInt},
    {u"GetRandom", GetRandom},
    {u"GetImageCount", GetImageCount},
    {u"GetImageFilePath", GetImageFilePath},
    {u"GetImageFileType", GetImageFileType},
    {u"GetEnableSlideshow", GetEnableSlideshow},
    {u"CreateProcess", CreateProcess},
    {u"GetTickCount", GetTickCount},
    {u"GetVideoThumbnail", GetVideoThumbnail},
    {u"EnableScaladoCodec", EnableScaladoCodec},
    {u"StartTickCount", StartTickCount},
    {u"TickCountDelta", TickCountDelta},
    {u"LoadImageFromFile", LoadImageFromFile},
    {u"GetThumbnailImage", GetThumbnailImage},
    {u"GetActualWidth", GetActualWidth},
    {u"GetActualHeight", GetActualHeight},
    {u"IsItemPlayable", IsItemPlayable},
    {u"IsCameraEnabled", IsCameraEnabled},
    {u"IsDBExists", IsDBExists},
    {u"OnRadovNavComplete", OnRadovNavComplete},
    {u"OnParvelActivate", OnParvelActivate},
    {u"OnParvelDeactivate", OnParvelDeactivate},
    {u"OnEnterPresentationMode", OnEnterPresentationMode},
    {u"OnLeavePresentationMode", OnLeavePresentationMode},
    {u"SetCurrent", SetCurrent},
    {u"GetImage", GetImage},
    {u"IsImageBlank", IsImageBlank},
    {u"IsImageCorrupt", IsImageCorrupt},
    {u"GetFullImage", GetFullImage},
    {u"GetCropWidth", GetCropWidth},
    {u"GetCropHeight", GetCropHeight},
    {u"GetRotateToAlbum", GetRotateToAlbum},
    {u"GetDisplayWidthInAlbum", GetDisplayWidthInAlbum},
    {u"GetDisplayHeightInAlbum", GetDisplayHeightInAlbum},
    {u"RemoveItem", RemoveItem},
    {u"SetDecodeThreadPriority", SetDecodeThreadPriority},
    {u"GetForegroundWindowClassName", GetForegroundWindowClassName},
    {u"SetRegDWORDValue", SetRegDWORDValue},
    {u"TimeSlotMultiSampling", TimeSlotMultiSampling},
    {nullptr, nullptr},
};

// Both events can be read but not replaced: SwigImmutableSetter refuses an assignment with an
// error.
SwigAttribute g_ZAVVistorelAttributes[] = {
    {u"OnDBUpdate", GetOnDBUpdate, SwigImmutableSetter},
    {u"OnFinishDecode", GetOnFinishDecode, SwigImmutableSetter},
    {nullptr, nullptr, nullptr},
};

// Arguments are ignored; without memory for the facade the script gets nil.
int Script_new_ZAVVistorel(lua_State* L) {
  // The block comes from the counted allocator and the object is built inside it, which is why
  // Script_delete_ZAVVistorel destroys and frees in two steps.
  void* memory = CountedAlloc(sizeof(ZAVVistorel));
  if (!memory) {
    lua_pushnil(L);
    return 1;
  }
  ZAVVistorel* facade = nullptr;
  try {
    facade = new (memory) ZAVVistorel;
  } catch (const std::bad_alloc&) {
    // Placement new does not release the block when the constructor throws, so it has to be given
    // back here before nil is returned.
    CountedFree(memory);
    lua_pushnil(L);
    return 1;
  }
  // The true flag gives the facade to the script; its collection leads to
  // Script_delete_ZAVVistorel, named in the class record.
  script::PushObject(L, facade, VistorelType(kTypeZAVVistorel), true);
  return 1;
}

// Undoes Script_new_ZAVVistorel: the destructor runs first, then the block returns to CountedFree.
// A plain delete would hand it to a different allocator. The pointer must be the facade's own
// address, since a cast from void adjusts nothing; null is ignored.
void Script_delete_ZAVVistorel(void* object) {
  if (!object) return;
  static_cast<ZAVVistorel*>(object)->~ZAVVistorel();
  CountedFree(object);
}

// Reads nothing from the stack, so the script calls it as ZAVVistorel_GetPlatform() without an
// object.
int Script_ZAVVistorel_GetPlatform(lua_State* L) { return PushInt(L, ZAVVistorel::GetPlatform()); }

int Script_ZAVVistorel_IsPanelHVGA(lua_State* L) { return PushBool(L, ZAVVistorel::IsPanelHVGA()); }
