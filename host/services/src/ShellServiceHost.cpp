/*
 * Keeps two tables by name: services, each held by a reference, and openers of Lua modules. The
 * searcher installed in package.loaders ties the second table to Lua: require calls it with a
 * module name, FindModule looks the name up, and the opener found goes back to require, which runs
 * it. The lookup happens at each search, so modules registered after the installation are found
 * too.
 */
#include <map>
#include <string>

#include "host/services/ShellServices.h"
#include "platform/wide.h"

namespace parvel {

struct ShellServiceHost::Tables {
  std::map<std::u16string, IHostUnknown*, std::less<>> services;
  std::map<std::u16string, lua_CFunction, std::less<>> modules;
};

ShellServiceHost::ShellServiceHost() : m_Tables(new Tables) {}

ShellServiceHost::~ShellServiceHost() {
  for (auto& entry : m_Tables->services) entry.second->Release();
  delete m_Tables;
}

void ShellServiceHost::SetService(std::u16string_view name, IHostUnknown* service) {
  // Comes before the old service's Release, in case both are the same object.
  if (service) service->AddRef();
  const auto found = m_Tables->services.find(name);
  if (found != m_Tables->services.end()) {
    found->second->Release();
    m_Tables->services.erase(found);
  }
  // A null service only removes the name, so the table never holds a null and the destructor can
  // release without a check.
  if (service) m_Tables->services.emplace(std::u16string(name), service);
}

IHostUnknown* ShellServiceHost::GetService(LPCWSTR name) {
  if (!name) return nullptr;
  const auto found = m_Tables->services.find(std::u16string_view(name));
  // The pointer is lent: the table's reference keeps the service alive, and none is added for the
  // caller.
  return found == m_Tables->services.end() ? nullptr : found->second;
}

BOOL ShellServiceHost::RegisterLuaModule(LPCWSTR name, lua_CFunction opener) {
  if (!name || !opener) return FALSE;
  m_Tables->modules[std::u16string(name)] = opener;
  return TRUE;
}

BOOL ShellServiceHost::UnregisterLuaModule(LPCWSTR name) {
  if (!name) return FALSE;
  return m_Tables->modules.erase(std::u16string(name)) ? TRUE : FALSE;
}

lua_CFunction ShellServiceHost::FindModule(std::u16string_view name) const {
  const auto found = m_Tables->modules.find(name);
  return found == m_Tables->modules.end() ? nullptr : found->second;
}

namespace {

// package.loaders entry: the registered opener of the module name, or a note why not.
int SearchRegisteredModules(lua_State* L) {
  auto* host = static_cast<ShellServiceHost*>(lua_touserdata(L, lua_upvalueindex(1)));
  std::size_t length = 0;
  const char* name = luaL_checklstring(L, 1, &length);
  if (lua_CFunction opener = host->FindModule(platform::Utf8ToUtf16(std::string_view(name, length)))) {
    lua_pushcfunction(L, opener);
    return 1;
  }
  // A string result tells require to go on; it joins these notes into its error when no searcher
  // succeeds.
  lua_pushfstring(L, "\n\tno module '%s' registered with the shell", name);
  return 1;
}

}  // namespace

void ShellServiceHost::InstallModuleSearcher(lua_State* L) {
  lua_getglobal(L, "package");
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return;
  }
  lua_getfield(L, -1, "loaders");
  if (lua_istable(L, -1)) {
    // First, so that a registered module is not shadowed by a file of that name.
    const int count = static_cast<int>(lua_objlen(L, -1));
    // Runs from the top down so that no entry is overwritten before it has moved: with 4 loaders,
    // 4 goes to 5, then 3 to 4, until slot 1 is free.
    for (int i = count; i >= 1; --i) {
      lua_rawgeti(L, -1, i);
      lua_rawseti(L, -2, i + 1);
    }
    // A bare pointer, which keeps nothing alive: this host must outlast the state's last require.
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, SearchRegisteredModules, 1);
    lua_rawseti(L, -2, 1);
  }
  lua_pop(L, 2);
}

}  // namespace parvel
