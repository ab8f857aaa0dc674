// The script binding's run time: the records that describe bound types and classes,
// the module list and class metatables that every binding module of a Lua state
// shares through the state's registry, the object userdata and the conversions
// between script values and native pointers.
//
// The records are shared field for field with the host's own binding modules in the
// same state, so their field order stays fixed. Pointers and integers keep their
// natural widths on this machine (pointers of 64 bits); text in the records is UTF-16.
//
// This unit is a leaf: it includes nothing of the service, takes no memory of its
// own (userdata and tables come from Lua) and is compiled into each library that
// carries a binding module, hidden there.
#pragma once

#include <cstddef>
#include <cstdint>

#include <lua.hpp>

struct SwigClass;
struct SwigCastInfo;

using SwigChar = char16_t;
using SwigConverter = void* (*)(void*);
using SwigDynamicCast = struct SwigTypeInfo* (*)(void**);

struct SwigTypeInfo {
  const SwigChar* mangledName;
  const SwigChar* readableName;  // null when the type has none
  SwigDynamicCast dynamicCast;   // unused by this run time
  SwigCastInfo* casts;           // first accepted source type
  SwigClass* classRecord;        // what scripts see for objects of the type, or null
  std::int32_t ownData;
};

struct SwigCastInfo {
  SwigTypeInfo* type;       // the accepted source type
  SwigConverter converter;  // null: the pointer passes unchanged
  SwigCastInfo* next;
  SwigCastInfo* previous;
};

struct SwigModuleInfo {
  SwigTypeInfo** types;  // ended by null once the module is initialised
  std::size_t count;
  SwigModuleInfo* next;  // the state's circular module list; null until first initialised
  SwigTypeInfo** initialTypes;
  SwigCastInfo** initialCasts;  // per type, ended by a record with a null type
  void* clientData;
};

struct SwigMethod {
  const SwigChar* name;  // null ends an array
  lua_CFunction function;
};

struct SwigAttribute {
  const SwigChar* name;  // null ends an array
  lua_CFunction getter;
  lua_CFunction setter;  // SwigImmutableSetter for a read-only attribute
};

struct SwigClass {
  const SwigChar* name;
  SwigTypeInfo** type;  // the module's types-array entry of the class's pointer type
  lua_CFunction constructor;
  void (*destructor)(void*);
  SwigMethod* methods;
  SwigAttribute* attributes;
  SwigClass** bases;            // ended by null; filled when the module is opened
  const SwigChar** baseNames;   // readable type names, ended by null
  SwigTypeInfo** typeHolder;    // receives the class's type at the first open
};

enum SwigConstantKind : std::int32_t {
  kSwigConstantEnd = 0,
  kSwigConstantInteger = 1,
  kSwigConstantFloat = 2,
  kSwigConstantString = 3,
  kSwigConstantPointer = 4,
  kSwigConstantBytes = 5,
  kSwigConstantCharacter = 6,
};

struct SwigConstant {
  std::int32_t kind;
  const SwigChar* name;
  std::int32_t integerValue;
  double floatValue;
  const void* pointerValue;
  SwigTypeInfo** type;
};

// The userdata that stands for a native object.
struct SwigUserdata {
  SwigTypeInfo* type;
  std::int32_t own;  // nonzero: collection destroys the object
  void* pointer;     // null once dead: destroyed, or its owner destroyed (SwigDependents.h)
  std::int32_t hasReference;
  std::int32_t reference;  // registry reference, meaningful with hasReference
  void (*freeFunction)(void*);
  void* freeArgument;
};

// The userdata of a byte-block constant: type, own 0, then the bytes.
struct SwigByteBlock {
  SwigTypeInfo* type;
  std::int32_t own;
  unsigned char bytes[1];
};

// Registry key of the state's module list (a light userdata) and of the class
// metatable table.
inline constexpr const char* kSwigModuleListKey = "swig_runtime_data_type_pointer3";
inline constexpr const char* kSwigMetatablesKey = "SWIG";

// Module list.
SwigModuleInfo* SwigGetModule(lua_State* L);
void SwigSetModule(lua_State* L, SwigModuleInfo* module);
SwigTypeInfo* SwigMangledTypeQuery(SwigModuleInfo* start, SwigModuleInfo* end, const SwigChar* name);
SwigTypeInfo* SwigTypeQuery(SwigModuleInfo* start, SwigModuleInfo* end, const SwigChar* name);
void SwigPropagateClientData(SwigTypeInfo* type, SwigClass* classRecord);
// Links `module` into the state's list and, the first time in the process, merges
// its types with those of the modules already listed.
void SwigInitializeModule(lua_State* L, SwigModuleInfo* module, bool* typesMerged);
// The opener's steps after the merge, for the table on top of the stack (the global
// table): propagation at the first open, the three utility functions, the
// functions, constructors, base resolution, type holders and constants.
void SwigInstallModule(lua_State* L, SwigModuleInfo* module, bool* propagated, const SwigMethod* functions,
                       const SwigConstant* constants);

// Class metatables.
void SwigGetClassMetatable(lua_State* L, const SwigClass* classRecord);
void SwigCreateClassMetatable(lua_State* L, const SwigClass* classRecord);
void SwigGetClassTable(lua_State* L, const char* name);
void SwigCreateClassTables(lua_State* L, const SwigClass* classRecord);
void SwigAddClassDetails(lua_State* L, const SwigClass* classRecord);
void SwigAddAttribute(lua_State* L, const SwigChar* name, lua_CFunction getter, lua_CFunction setter);
void SwigAddVariable(lua_State* L, const SwigChar* name, lua_CFunction getter, lua_CFunction setter);

// Metamethods and utility functions.
int SwigIndex(lua_State* L);
int SwigNewIndex(lua_State* L);
int SwigGc(lua_State* L);
int SwigEquals(lua_State* L);
int SwigTypeName(lua_State* L);
int SwigDisown(lua_State* L);
int SwigImmutableSetter(lua_State* L);

// Objects.
// The object record of the value at `index`, or null when it is no userdata of that
// size. A dead object keeps its record with the pointer cleared.
SwigUserdata* SwigObjectAt(lua_State* L, int index);
void SwigNewPointerObj(lua_State* L, void* pointer, SwigTypeInfo* type, int own);
// 0 with the pointer stored through `out`, -1 when the value does not convert.
int SwigConvertPtr(lua_State* L, int index, void** out, SwigTypeInfo* type);

void SwigInstallConstants(lua_State* L, const SwigConstant* constants);

// The signed 16.16 number of a single-precision float, computed on its bits.
std::int32_t FloatToFixed(float x);

// Pushes UTF-16 text as a UTF-8 Lua string (a null text pushes the empty string).
void SwigPushWide(lua_State* L, const SwigChar* text);
void SwigPushWide(lua_State* L, const SwigChar* text, std::size_t length);

// The script error "Invalid argument %d".
[[noreturn]] void SwigRaiseInvalidArgument(lua_State* L, int position);
