// The shell's host interface and services over its settings, and the forwarding
// forms that refuse.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "binding/script_state.h"
#include "host/services/ShellServices.h"
#include "support/temp_root.h"

namespace {

using parvel::HostSettings;

// Reads one setting of kind 1. The capacity is a local copy whose address goes to the store, so
// the caller's number stays unchanged. It must not exceed the 256 elements of the buffer, which
// starts zeroed so that a failed read returns an empty string.
std::u16string Setting(parvel::IParvelStore* store, const char16_t* name, BOOL* read, DWORD capacity = 256) {
  WCHAR buffer[256] = {};
  *read = store->GetStringSetting(1, name, buffer, &capacity);
  return buffer;
}

class HostServicesTest : public TempRootTest {};

TEST_F(HostServicesTest, TheStoreReadsTheSettingsFileAndTheEnvironmentOverridesIt) {
  const std::string path = RootPath() + "/shell.conf";
  // Spaces around names and values are dropped, and the comment, the blank line and the line
  // without an equals sign do not make the load fail. The temporary stream closes at the end of
  // this statement, so the file is complete before it is loaded.
  std::ofstream(path) << "# settings\n EnableLandscape = true \nVGAParvel=false\nbroken line\n\n";
  HostSettings settings;
  ASSERT_TRUE(settings.LoadFile(path));
  // The store works on the settings object by pointer, so it is released before settings goes out
  // of scope.
  auto* store = new parvel::ParvelStore(&settings);
  BOOL read = FALSE;
  EXPECT_EQ(Setting(store, u"EnableLandscape", &read), u"true");
  EXPECT_TRUE(read);
  EXPECT_EQ(Setting(store, u"VGAParvel", &read), u"false");
  // The variable is set after the store was created and still wins, so the environment is
  // consulted at each read. It belongs to the whole process and is removed again for the tests
  // that follow.
  setenv("PARVEL_SETTING_VGAParvel", "true", 1);
  EXPECT_EQ(Setting(store, u"VGAParvel", &read), u"true");
  unsetenv("PARVEL_SETTING_VGAParvel");
  Setting(store, u"Missing", &read);
  EXPECT_FALSE(read);
  store->Release();
  EXPECT_FALSE(settings.LoadFile(RootPath() + "/absent.conf"));
}

TEST_F(HostServicesTest, TheStoreRefusesOtherKindsAndValuesThatDoNotFit) {
  HostSettings settings;
  settings.Set(u"Name", u"12345");
  auto* store = new parvel::ParvelStore(&settings);
  BOOL read = TRUE;
  // The capacity includes the terminator: "12345" needs 6 places, so 5 fails and gives nothing,
  // not a shortened value.
  EXPECT_EQ(Setting(store, u"Name", &read, 5), u"");
  EXPECT_FALSE(read);
  EXPECT_EQ(Setting(store, u"Name", &read, 6), u"12345");
  EXPECT_TRUE(read);
  WCHAR buffer[8] = {};
  DWORD capacity = 8;
  // The name exists and the buffer is large enough, so the kind 2 is the only ground for refusing.
  EXPECT_FALSE(store->GetStringSetting(2, u"Name", buffer, &capacity));
  store->Release();
}

TEST_F(HostServicesTest, TheApplicationsOrientationComesFromASetting) {
  HostSettings settings;
  auto* application = new parvel::ParvelApplication(&settings);
  EXPECT_EQ(application->GetOrientation(), 0);
  // The application already exists when the setting changes, so the orientation is looked up at
  // each call and not kept from construction.
  settings.Set(u"Orientation", u"landscape");
  EXPECT_EQ(application->GetOrientation(), 1);
  void* out = nullptr;
  EXPECT_TRUE(application->QueryInterface(parvel::IParvelApplication::kInterfaceCode, &out));
  EXPECT_EQ(out, static_cast<parvel::IParvelApplication*>(application));
  EXPECT_FALSE(application->QueryInterface(parvel::IParvelStore::kInterfaceCode, &out));
  // Two releases match two references: one from creation and one taken by the successful
  // QueryInterface. The failed query adds none.
  application->Release();
  application->Release();
}

TEST_F(HostServicesTest, WrappersForwardEverythingButWhatTheyRefuse) {
  HostSettings settings;
  settings.Set(u"EnableLandscape", u"true");
  settings.Set(u"VGAParvel", u"true");
  auto* store = new parvel::ParvelStore(&settings);
  auto* refusing = new parvel::ParvelStoreWrapper(store);
  refusing->Refuse(u"VGAParvel");
  BOOL read = FALSE;
  EXPECT_EQ(Setting(refusing, u"EnableLandscape", &read), u"true");
  Setting(refusing, u"VGAParvel", &read);
  EXPECT_FALSE(read);

  auto* host = new parvel::ShellServiceHost();
  host->SetService(u"ParvelStore", store);
  auto* wrapper = new parvel::ServiceHostWrapper(host);
  EXPECT_EQ(wrapper->GetService(u"ParvelStore"), store);
  wrapper->Override(u"ParvelStore", refusing);
  EXPECT_EQ(wrapper->GetService(u"ParvelStore"), refusing);
  // Overriding with null hides the service. It does not bring back the wrapped host's own store.
  wrapper->Override(u"ParvelStore", nullptr);
  EXPECT_EQ(wrapper->GetService(u"ParvelStore"), nullptr);
  EXPECT_EQ(wrapper->GetService(u"ParvelApplication"), nullptr);
  // Wrappers are released before the objects they forward to.
  wrapper->Release();
  host->Release();
  refusing->Release();
  store->Release();
}

int g_Opened = 0;
// Setting the global pops the boolean, so the one returned value is whatever the caller left on
// top of the stack. The test expects require to yield the module name.
int OpenTest(lua_State* L) {
  ++g_Opened;
  lua_pushboolean(L, 1);
  lua_setglobal(L, "test_module_open");
  return 1;
}

TEST_F(HostServicesTest, RequireFindsTheRegisteredModulesUntilTheyAreUnregistered) {
  auto* host = new parvel::ShellServiceHost();
  EXPECT_TRUE(host->RegisterLuaModule(u"test_module", OpenTest));
  {
    // The script state ends with this block, before the host whose searcher it uses is released.
    ScriptState state;
    host->InstallModuleSearcher(state.L);
    EXPECT_EQ(state.Run("assert(require('test_module') == 'test_module')\n"
                        "assert(test_module_open)\n"
                        "require 'test_module'"),
              "");
    // The second require is answered from Lua's table of loaded modules, so the open function has
    // run only once.
    EXPECT_EQ(g_Opened, 1);
    EXPECT_TRUE(host->UnregisterLuaModule(u"test_module"));
    EXPECT_NE(state.Run("require 'other_module'").find("no module 'other_module' registered"), std::string::npos);
  }
  EXPECT_FALSE(host->UnregisterLuaModule(u"test_module"));
  host->Release();
}

}  // namespace
