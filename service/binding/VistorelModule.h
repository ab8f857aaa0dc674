// The service's script module "vistorel_svc": its types, classes, functions and
// constants, and the opener the host calls in each state that opens the module.
#pragma once

#include <cstddef>

#include "binding_runtime/SwigRuntime.h"

// Indices of the module's types array, in mangled-name order.
enum VistorelTypeIndex : std::size_t {
  kTypeAlbumPathLayout,
  kTypeZAVVistorel,
  kTypeComponent,
  kTypeILayout,
  kTypeIListItem,
  kTypeIListLayout,
  kTypeISequentialListLayout,
  kTypeImage,
  kTypeNode,
  kTypePathLayout,
  kTypeTileLayout,
  kTypeILuaEvent,
  kTypeOutParamBool,
  kVistorelTypeCount,
};

// The type record a state's objects of that type carry (shared with the other
// modules of the state once the module has been opened).
SwigTypeInfo* VistorelType(VistorelTypeIndex index);

// The module opener registered as "vistorel_svc". Installs the module into the
// global table and returns its last argument as its one result (nothing when it was
// called without one).
int OpenScriptModule(lua_State* L);

// The module's record, for tests that inspect the shared module list.
SwigModuleInfo* VistorelModuleInfo();
