#include "binding_runtime/SwigRuntime.h"

#include "binding_runtime/SwigDependents.h"

#include <cstring>
#include <initializer_list>

namespace {

// A module list shared through the records of several states can be left in a shape
// that no longer returns to where a walk began; no walk goes round more modules
// than this.
constexpr int kMaxModuleWalk = 256;

int CompareWide(const SwigChar* a, const SwigChar* b) {
  while (*a && *a == *b) {
    ++a;
    ++b;
  }
  return static_cast<int>(*a) - static_cast<int>(*b);
}

// One alternative of a readable name against the queried name; blanks before a
// compared position are skipped in both, and both must end together.
bool ReadableNamesMatch(const SwigChar* a, const SwigChar* aEnd, const SwigChar* b, const SwigChar* bEnd) {
  for (;;) {
    if (a == aEnd || b == bEnd) return a == aEnd && b == bEnd;
    while (a != aEnd && *a == u' ') ++a;
    while (b != bEnd && *b == u' ') ++b;
    if (a == aEnd || b == bEnd) return a == aEnd && b == bEnd;
    if (*a != *b) return false;
    ++a;
    ++b;
  }
}

bool ReadableNameMatches(const SwigChar* readable, const SwigChar* name) {
  const SwigChar* nameEnd = name;
  while (*nameEnd) ++nameEnd;
  const SwigChar* begin = readable;
  for (;;) {
    const SwigChar* end = begin;
    while (*end && *end != u'|') ++end;
    if (ReadableNamesMatch(begin, end, name, nameEnd)) return true;
    if (!*end) return false;
    begin = end + 1;
  }
}

// The cast of `type`'s list whose source type has `mangledName`, moved to the front.
SwigCastInfo* FindCastByName(const SwigChar* mangledName, SwigTypeInfo* type);

void MoveToFront(SwigCastInfo* cast, SwigTypeInfo* type) {
  if (cast == type->casts) return;
  if (cast->previous) cast->previous->next = cast->next;
  if (cast->next) cast->next->previous = cast->previous;
  cast->next = type->casts;
  cast->previous = nullptr;
  if (type->casts) type->casts->previous = cast;
  type->casts = cast;
}

SwigCastInfo* FindCastByName(const SwigChar* mangledName, SwigTypeInfo* type) {
  for (SwigCastInfo* cast = type->casts; cast; cast = cast->next) {
    if (CompareWide(cast->type->mangledName, mangledName) == 0) {
      MoveToFront(cast, type);
      return cast;
    }
  }
  return nullptr;
}

SwigCastInfo* FindCastByType(SwigTypeInfo* source, SwigTypeInfo* type) {
  for (SwigCastInfo* cast = type->casts; cast; cast = cast->next) {
    if (cast->type == source) {
      MoveToFront(cast, type);
      return cast;
    }
  }
  return nullptr;
}

void InsertCast(SwigCastInfo* cast, SwigTypeInfo* type) {
  cast->previous = nullptr;
  cast->next = type->casts;
  if (type->casts) type->casts->previous = cast;
  type->casts = cast;
}

// A full userdata large enough to hold the object record's fields up to `size`.
void* ObjectRecord(lua_State* L, int index, std::size_t size) {
  if (lua_type(L, index) != LUA_TUSERDATA) return nullptr;
  if (lua_objlen(L, index) < size) return nullptr;
  return lua_touserdata(L, index);
}

constexpr std::size_t kHeaderSize = offsetof(SwigUserdata, pointer);

// True when the value's metatable, if any, is a class metatable of the run time: a
// userdata of another library, with a metatable of its own, is not read as an object.
bool HasBindingMetatableOrNone(lua_State* L, int index) {
  if (!lua_getmetatable(L, index)) return true;
  lua_pushstring(L, ".type");
  lua_rawget(L, -2);
  const bool bound = lua_isstring(L, -1) != 0;
  lua_pop(L, 2);
  return bound;
}

// The type and own fields, shared by objects and byte blocks, of a userdata that may
// be one of the run time's: the utilities and the metamethods, which a script may
// call with anything, read and write no other library's userdata through it.
SwigUserdata* HeaderAt(lua_State* L, int index) {
  auto* header = static_cast<SwigUserdata*>(ObjectRecord(L, index, kHeaderSize));
  return header && HasBindingMetatableOrNone(L, index) ? header : nullptr;
}

void RawSetFunction(lua_State* L, const SwigChar* name, lua_CFunction function) {
  SwigPushWide(L, name);
  lua_pushcfunction(L, function);
  lua_rawset(L, -3);
}

void PushScriptInteger(lua_State* L, std::int32_t value) {
  const auto fixed = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) << 16);
  lua_pushnumber(L, fixed / 65536.0);
}

}  // namespace

SwigUserdata* SwigObjectAt(lua_State* L, int index) {
  return static_cast<SwigUserdata*>(ObjectRecord(L, index, sizeof(SwigUserdata)));
}

SwigModuleInfo* SwigGetModule(lua_State* L) {
  lua_pushstring(L, kSwigModuleListKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  SwigModuleInfo* module = nullptr;
  if (lua_type(L, -1) == LUA_TLIGHTUSERDATA) module = static_cast<SwigModuleInfo*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  return module;
}

void SwigSetModule(lua_State* L, SwigModuleInfo* module) {
  lua_pushstring(L, kSwigModuleListKey);
  lua_pushlightuserdata(L, module);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

SwigTypeInfo* SwigMangledTypeQuery(SwigModuleInfo* start, SwigModuleInfo* end, const SwigChar* name) {
  SwigModuleInfo* module = start;
  int walked = 0;
  do {
    if (module->count) {
      std::size_t low = 0, high = module->count - 1;
      do {
        const std::size_t middle = (low + high) >> 1;
        const SwigChar* middleName = module->types[middle] ? module->types[middle]->mangledName : nullptr;
        if (!middleName) break;
        const int order = CompareWide(name, middleName);
        if (order == 0) return module->types[middle];
        if (order < 0) {
          if (middle == 0) break;
          high = middle - 1;
        } else {
          low = middle + 1;
        }
      } while (low <= high);
    }
    module = module->next;
  } while (module && module != end && ++walked < kMaxModuleWalk);
  return nullptr;
}

SwigTypeInfo* SwigTypeQuery(SwigModuleInfo* start, SwigModuleInfo* end, const SwigChar* name) {
  if (SwigTypeInfo* type = SwigMangledTypeQuery(start, end, name)) return type;
  SwigModuleInfo* module = start;
  int walked = 0;
  do {
    for (std::size_t i = 0; i < module->count; ++i) {
      SwigTypeInfo* type = module->types[i];
      if (type && type->readableName && ReadableNameMatches(type->readableName, name)) return type;
    }
    module = module->next;
  } while (module && module != end && ++walked < kMaxModuleWalk);
  return nullptr;
}

void SwigPropagateClientData(SwigTypeInfo* type, SwigClass* classRecord) {
  type->classRecord = classRecord;
  for (SwigCastInfo* cast = type->casts; cast; cast = cast->next) {
    if (!cast->converter && cast->type && !cast->type->classRecord) SwigPropagateClientData(cast->type, classRecord);
  }
}

void SwigInitializeModule(lua_State* L, SwigModuleInfo* module, bool* typesMerged) {
  if (!module->next) module->next = module;

  SwigModuleInfo* head = SwigGetModule(L);
  if (!head) {
    SwigSetModule(L, module);
  } else {
    SwigModuleInfo* iter = head;
    int walked = 0;
    do {
      if (iter == module) return;
      iter = iter->next;
    } while (iter && iter != head && ++walked < kMaxModuleWalk);
    module->next = head->next;
    head->next = module;
  }

  if (*typesMerged) return;

  const bool alone = module->next == module;
  for (std::size_t i = 0; i < module->count; ++i) {
    SwigTypeInfo* initial = module->initialTypes[i];
    SwigTypeInfo* type = alone ? nullptr : SwigMangledTypeQuery(module->next, module, initial->mangledName);
    if (type) {
      if (initial->classRecord) type->classRecord = initial->classRecord;
    } else {
      type = initial;
    }
    for (SwigCastInfo* cast = module->initialCasts[i]; cast->type; ++cast) {
      SwigTypeInfo* found = alone ? nullptr : SwigMangledTypeQuery(module->next, module, cast->type->mangledName);
      if (found) {
        // The cast names the record this state's objects of that type carry.
        if (type != initial && FindCastByName(found->mangledName, type)) continue;
        cast->type = found;
      }
      InsertCast(cast, type);
    }
    module->types[i] = type;
  }
  module->types[module->count] = nullptr;
  *typesMerged = true;
}

void SwigInstallModule(lua_State* L, SwigModuleInfo* module, bool* propagated, const SwigMethod* functions,
                       const SwigConstant* constants) {
  if (!*propagated) {
    *propagated = true;
    for (std::size_t i = 0; i < module->count; ++i) {
      SwigTypeInfo* type = module->types[i];
      if (type->classRecord) SwigPropagateClientData(type, type->classRecord);
    }
  }

  RawSetFunction(L, u"swig_type", SwigTypeName);
  RawSetFunction(L, u"swig_equals", SwigEquals);
  RawSetFunction(L, u"swig_disown", SwigDisown);

  for (const SwigMethod* function = functions; function && function->name; ++function) {
    // A function whose wrapper this build does not carry is left out.
    if (function->function) RawSetFunction(L, function->name, function->function);
  }

  for (std::size_t i = 0; i < module->count; ++i) {
    SwigClass* classRecord = module->types[i]->classRecord;
    if (!classRecord) continue;
    if (classRecord->constructor) RawSetFunction(L, classRecord->name, classRecord->constructor);
    for (std::size_t b = 0; classRecord->baseNames && classRecord->baseNames[b]; ++b) {
      if (classRecord->bases[b]) continue;
      SwigModuleInfo* head = SwigGetModule(L);
      if (!head) continue;
      if (SwigTypeInfo* base = SwigTypeQuery(head, head, classRecord->baseNames[b]))
        classRecord->bases[b] = base->classRecord;
    }
    if (classRecord->typeHolder && !*classRecord->typeHolder) *classRecord->typeHolder = *classRecord->type;
  }

  SwigInstallConstants(L, constants);
}

void SwigCreateClassMetatable(lua_State* L, const SwigClass* classRecord) {
  lua_newtable(L);
  lua_pushstring(L, ".type");
  SwigPushWide(L, classRecord->name);
  lua_rawset(L, -3);
  const struct {
    const char* name;
    lua_CFunction function;
  } metamethods[] = {{"__index", SwigIndex}, {"__newindex", SwigNewIndex}, {"__gc", SwigGc}, {"__eq", SwigEquals}};
  for (const auto& entry : metamethods) {
    lua_pushstring(L, entry.name);
    lua_pushcfunction(L, entry.function);
    lua_rawset(L, -3);
  }
}

void SwigGetClassMetatable(lua_State* L, const SwigClass* classRecord) {
  lua_pushstring(L, kSwigMetatablesKey);
  lua_rawget(L, LUA_REGISTRYINDEX);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_pushstring(L, kSwigMetatablesKey);
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushstring(L, kSwigMetatablesKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
  }
  SwigPushWide(L, classRecord->name);
  lua_rawget(L, -2);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    SwigCreateClassMetatable(L, classRecord);
    SwigPushWide(L, classRecord->name);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  lua_remove(L, -2);
}

void SwigAddAttribute(lua_State* L, const SwigChar* name, lua_CFunction getter, lua_CFunction setter) {
  lua_pushstring(L, ".get");
  lua_rawget(L, -2);
  lua_pushstring(L, ".set");
  lua_rawget(L, -3);
  SwigPushWide(L, name);
  lua_pushcfunction(L, getter);
  lua_rawset(L, -4);
  if (setter) {
    SwigPushWide(L, name);
    lua_pushcfunction(L, setter);
    lua_rawset(L, -3);
  }
  lua_pop(L, 2);
}

void SwigAddVariable(lua_State* L, const SwigChar* name, lua_CFunction getter, lua_CFunction setter) {
  if (!lua_getmetatable(L, -1)) return;
  SwigAddAttribute(L, name, getter, setter);
  lua_pop(L, 1);
}

void SwigAddClassDetails(lua_State* L, const SwigClass* classRecord) {
  for (std::size_t b = 0; classRecord->bases && classRecord->bases[b]; ++b) SwigAddClassDetails(L, classRecord->bases[b]);
  for (const SwigAttribute* attribute = classRecord->attributes; attribute && attribute->name; ++attribute)
    SwigAddAttribute(L, attribute->name, attribute->getter, attribute->setter);
  lua_pushstring(L, ".fn");
  lua_rawget(L, -2);
  for (const SwigMethod* method = classRecord->methods; method && method->name; ++method)
    RawSetFunction(L, method->name, method->function);
  lua_pop(L, 1);
  for (const SwigMethod* method = classRecord->methods; method && method->name; ++method) {
    if (method->name[0] == u'_' && method->name[1] == u'_') RawSetFunction(L, method->name, method->function);
  }
}

void SwigCreateClassTables(lua_State* L, const SwigClass* classRecord) {
  for (const char* name : {".get", ".set", ".fn"}) {
    lua_pushstring(L, name);
    lua_newtable(L);
    lua_rawset(L, -3);
  }
  SwigAddClassDetails(L, classRecord);
}

void SwigGetClassTable(lua_State* L, const char* name) {
  lua_pushstring(L, name);
  lua_rawget(L, -2);
  if (lua_istable(L, -1)) return;
  SwigUserdata* object = HeaderAt(L, 1);
  if (!object || !object->type || !object->type->classRecord) return;
  lua_pop(L, 1);
  SwigCreateClassTables(L, object->type->classRecord);
  lua_pushstring(L, name);
  lua_rawget(L, -2);
}

int SwigIndex(lua_State* L) {
  if (!HeaderAt(L, 1) || !lua_getmetatable(L, 1)) return 0;
  SwigGetClassTable(L, ".get");
  if (lua_istable(L, -1)) {
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (lua_iscfunction(L, -1)) {
      lua_pushvalue(L, 1);
      lua_call(L, 1, 1);
      return 1;
    }
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  SwigGetClassTable(L, ".fn");
  if (lua_istable(L, -1)) {
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (lua_iscfunction(L, -1)) return 1;
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  lua_pushstring(L, "__getitem");
  lua_rawget(L, -2);
  if (lua_iscfunction(L, -1)) {
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_call(L, 2, 1);
    return 1;
  }
  return 0;
}

int SwigNewIndex(lua_State* L) {
  if (HeaderAt(L, 1) && lua_getmetatable(L, 1)) {
    SwigGetClassTable(L, ".set");
    if (lua_istable(L, -1)) {
      lua_pushvalue(L, 2);
      lua_rawget(L, -2);
      if (lua_iscfunction(L, -1)) {
        if (lua_tocfunction(L, -1) == SwigImmutableSetter) {
          lua_pushvalue(L, 2);
          const char* key = lua_tostring(L, -1);
          lua_pushfstring(L, "Attempt to set immutable variable: %s", key ? key : "?");
          lua_error(L);
        }
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 3);
        lua_call(L, 2, 0);
        return 0;
      }
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    lua_pushstring(L, "__setitem");
    lua_rawget(L, -2);
    if (lua_iscfunction(L, -1)) {
      lua_pushvalue(L, 1);
      lua_pushvalue(L, 2);
      lua_pushvalue(L, 3);
      lua_call(L, 3, 0);
      return 0;
    }
  }
  lua_pushnil(L);
  return lua_error(L);
}

int SwigGc(lua_State* L) {
  SwigUserdata* header = HeaderAt(L, 1);
  if (!header || !header->own) return 0;
  SwigUserdata* object = SwigObjectAt(L, 1);
  if (!object) return 0;
  object->own = 0;
  // The object and what lives inside it are dead from here on, before any memory goes.
  void* pointer = object->pointer;
  object->pointer = nullptr;
  SwigReleaseDependents(L, pointer);
  if (object->hasReference) luaL_unref(L, LUA_REGISTRYINDEX, object->reference);
  if (object->freeFunction) {
    object->freeFunction(object->freeArgument);
    return 0;
  }
  if (object->type && object->type->classRecord && object->type->classRecord->destructor)
    object->type->classRecord->destructor(pointer);
  return 0;
}

int SwigEquals(lua_State* L) {
  SwigUserdata* a = SwigObjectAt(L, 1);
  SwigUserdata* b = SwigObjectAt(L, 2);
  if (!a || !b) return 0;
  lua_pushboolean(L, a->pointer == b->pointer);
  return 1;
}

int SwigTypeName(lua_State* L) {
  const int kind = lua_type(L, 1);
  if (kind == LUA_TUSERDATA || kind == LUA_TLIGHTUSERDATA) {
    SwigUserdata* object = kind == LUA_TUSERDATA ? HeaderAt(L, 1) : nullptr;
    if (object && object->type && object->type->readableName)
      SwigPushWide(L, object->type->readableName);
    else
      lua_pushstring(L, "userdata (unknown type)");
    return 1;
  }
  lua_pushstring(L, lua_typename(L, kind));
  return 1;
}

int SwigDisown(lua_State* L) {
  if (SwigUserdata* object = HeaderAt(L, 1)) object->own = 0;
  return 0;
}

int SwigImmutableSetter(lua_State* L) {
  lua_pop(L, 1);
  lua_pushstring(L, "This variable is immutable");
  return lua_error(L);
}

void SwigNewPointerObj(lua_State* L, void* pointer, SwigTypeInfo* type, int own) {
  if (!pointer) {
    lua_pushnil(L);
    return;
  }
  auto* object = static_cast<SwigUserdata*>(lua_newuserdata(L, sizeof(SwigUserdata)));
  *object = SwigUserdata{type, own, pointer, 0, 0, nullptr, nullptr};
  if (type && type->classRecord) {
    SwigGetClassMetatable(L, type->classRecord);
    if (lua_istable(L, -1))
      lua_setmetatable(L, -2);
    else
      lua_pop(L, 1);
  }
}

int SwigConvertPtr(lua_State* L, int index, void** out, SwigTypeInfo* type) {
  if (lua_type(L, index) == LUA_TNIL) {
    *out = nullptr;
    return 0;
  }
  SwigUserdata* object = SwigObjectAt(L, index);
  // A dead object (its owner destroyed, or itself) converts to nothing.
  if (!object || !object->pointer) return -1;
  if (!type) {
    *out = object->pointer;
    return 0;
  }
  SwigCastInfo* cast = object->type ? FindCastByType(object->type, type) : nullptr;
  if (!cast) return -1;
  *out = cast->converter ? cast->converter(object->pointer) : object->pointer;
  return 0;
}

void SwigInstallConstants(lua_State* L, const SwigConstant* constants) {
  for (const SwigConstant* constant = constants; constant && constant->kind != kSwigConstantEnd; ++constant) {
    switch (constant->kind) {
      case kSwigConstantInteger:
        SwigPushWide(L, constant->name);
        PushScriptInteger(L, constant->integerValue);
        break;
      case kSwigConstantFloat:
        SwigPushWide(L, constant->name);
        lua_pushnumber(L, FloatToFixed(static_cast<float>(constant->floatValue)) / 65536.0);
        break;
      case kSwigConstantString:
        SwigPushWide(L, constant->name);
        SwigPushWide(L, static_cast<const SwigChar*>(constant->pointerValue));
        break;
      case kSwigConstantPointer:
        SwigPushWide(L, constant->name);
        SwigNewPointerObj(L, const_cast<void*>(constant->pointerValue), constant->type ? *constant->type : nullptr, 0);
        break;
      case kSwigConstantBytes: {
        SwigPushWide(L, constant->name);
        const std::size_t size = constant->integerValue > 0 ? static_cast<std::size_t>(constant->integerValue) : 0;
        auto* block = static_cast<SwigByteBlock*>(lua_newuserdata(L, offsetof(SwigByteBlock, bytes) + size));
        SwigTypeInfo* type = constant->type ? *constant->type : nullptr;
        block->type = type;
        block->own = 0;
        if (size && constant->pointerValue) std::memcpy(block->bytes, constant->pointerValue, size);
        if (type && type->classRecord) {
          SwigGetClassMetatable(L, type->classRecord);
          lua_setmetatable(L, -2);
        }
        break;
      }
      case kSwigConstantCharacter: {
        SwigPushWide(L, constant->name);
        const SwigChar unit = static_cast<SwigChar>(constant->integerValue & 0xFFFF);
        SwigPushWide(L, &unit, 1);
        break;
      }
      default:
        continue;
    }
    lua_rawset(L, -3);
  }
}

std::int32_t FloatToFixed(float x) {
  std::uint32_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  const std::uint32_t exponent = (bits >> 23) & 0xFF;
  const std::uint32_t mantissa = (bits & 0x7FFFFF) | 0x800000;
  const int shift = static_cast<std::int8_t>(static_cast<std::uint8_t>(exponent - 134));
  std::uint32_t result;
  if (shift > 0)
    result = shift >= 32 ? 0 : mantissa << shift;
  else if (shift >= -23)
    result = mantissa >> -shift;
  else
    result = 1;
  if (bits & 0x80000000u) result = 0u - result;
  return static_cast<std::int32_t>(result);
}

void SwigRaiseInvalidArgument(lua_State* L, int position) {
  lua_pushfstring(L, "Invalid argument %d", position);
  lua_error(L);
  __builtin_unreachable();
}
