// The host's own script binding: the engine's types and the framework's event
// interface, in a binding module that shares the state's type records and class
// metatables with every other module (the service's among them).
#pragma once

#include <lua.hpp>

namespace dravik {
class Image;
}

namespace parvel {

// Opens the host's binding module in the state: the engine classes' constructors and
// the type records the service's objects are matched with. Returns nothing.
int OpenHostModule(lua_State* L);

// The engine image that the value at `index` holds; null for any other value (nil,
// another type, a missing argument).
dravik::Image* ToHostImage(lua_State* L, int index);

}  // namespace parvel
