// The service object driven as the shell drives it: through its table of virtual
// functions by position, with the shell's real host services.
#include <gtest/gtest.h>

#include <cstring>

#include "DebLog/DebLogger.h"
#include "foundation/CountedAllocation.h"
#include "host/services/ShellServices.h"
#include "platform/bstr.h"
#include "service/VistorelService.h"
#include "service/binding/VistorelModule.h"
#include "support/logged_test.h"

namespace {

// The slots of the protocol's table, as this compiler lays out the class: the
// virtual destructor takes two (the complete and the deleting form).
enum Slot {
  // The values are positions in the table, not offsets in bytes. Position 3 belongs to the
  // complete destructor and is not named, so the numbering jumps from 2 to 4. Reordering the
  // virtual functions of the interface would make these calls land in the wrong function.
  kAddRef = 0,
  kRelease = 1,
  kQueryInterface = 2,
  kDeletingDestructor = 4,
  kInit = 5,
  kDeinit = 6,
  kReserved = 7,
  kGetServiceInfo = 8,
};

// Reads the table pointer from the start of the object and calls the entry with the object as an
// explicit first argument, where a member function expects its this pointer. The signature is
// built from the argument types as passed, and nothing checks it against the real function.
// Callers therefore spell the types out, as in DWORD{...} or the cast to IServiceHost*.
template <class R, class... A>
R CallSlot(void* object, Slot slot, A... args) {
  void** table = *static_cast<void***>(object);
  return reinterpret_cast<R (*)(void*, A...)>(table[slot])(object, args...);
}

// Release returns the count that is left, so taking and dropping one reference reads the count
// without changing it. The object must be alive, with at least one reference held. The tests
// compare differences between such readings rather than absolute counts.
ULONG RefCount(parvel::IHostUnknown* object) {
  object->AddRef();
  return object->Release();
}

class ServiceObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the baseline is taken, because the settings member outlives TearDown and its
    // memory would otherwise count as a leak.
    settings_.Set(u"EnableLandscape", u"true");
    // The test program's own allocations are counted too: from here on, only the
    // service object's and the host objects' should come and go.
    used_ = UsedSize.load();
    application_ = new parvel::ParvelApplication(&settings_);
    store_ = new parvel::ParvelStore(&settings_);
    host_ = new parvel::ShellServiceHost();
    host_->SetService(u"ParvelApplication", application_);
    host_->SetService(u"ParvelStore", store_);
  }

  void TearDown() override {
    // The fixture drops only its own references. A test must release its service object itself, or
    // both checks below fail.
    host_->Release();
    application_->Release();
    store_->Release();
    EXPECT_EQ(g_pVistorelService, nullptr);
    EXPECT_EQ(UsedSize.load(), used_) << "the service object's memory is all given back";
  }

  std::uint32_t used_ = 0;
  parvel::HostSettings settings_;
  parvel::ParvelApplication* application_ = nullptr;
  parvel::ParvelStore* store_ = nullptr;
  parvel::ShellServiceHost* host_ = nullptr;
};

TEST_F(ServiceObjectTest, TheFirstReleaseOfANewObjectDeletesIt) {
  parvel::IParvelService* service = createServiceInstance();
  ASSERT_NE(service, nullptr);
  EXPECT_EQ(static_cast<void*>(g_pVistorelService), static_cast<void*>(service));
  // Shows that the object comes from counted memory; without that, the comparison in TearDown
  // could not notice a leaked service.
  EXPECT_GT(UsedSize.load(), used_);
  EXPECT_EQ(CallSlot<ULONG>(service, kRelease), 0u);
  EXPECT_EQ(g_pVistorelService, nullptr);
  EXPECT_FALSE(GetParvelApplication());
  EXPECT_FALSE(GetParvelStore());
}

TEST_F(ServiceObjectTest, QueryInterfaceAnswersItsTwoCodesOnly) {
  parvel::IParvelService* service = createServiceInstance();
  void* out = nullptr;
  // A new object starts with one reference and a successful query adds another, which is why the
  // AddRef below returns 3.
  EXPECT_EQ(CallSlot<BOOL>(service, kQueryInterface, DWORD{0x76535049}, &out), 1);
  EXPECT_EQ(out, static_cast<void*>(service));
  EXPECT_EQ(CallSlot<ULONG>(service, kAddRef), 3u);
  EXPECT_EQ(CallSlot<ULONG>(service, kRelease), 2u);
  EXPECT_EQ(CallSlot<ULONG>(service, kRelease), 1u);
  // Holds a recognisable address, so the check after the refused query can tell an untouched
  // output from one that was set to null.
  void* untouched = &out;
  EXPECT_EQ(CallSlot<BOOL>(service, kQueryInterface, DWORD{0x50617650}, &untouched), 0);
  EXPECT_EQ(untouched, static_cast<void*>(&out));
  EXPECT_EQ(CallSlot<BOOL>(service, kQueryInterface, DWORD{0x46414249}, &out), 1);
  // The count is back at 1, so the refused query before took no reference and the second accepted
  // code took exactly one.
  EXPECT_EQ(CallSlot<ULONG>(service, kRelease), 1u);
  EXPECT_EQ(CallSlot<int>(service, kReserved, static_cast<void*>(&out)), 0);
  EXPECT_EQ(CallSlot<ULONG>(service, kRelease), 0u);
}

TEST_F(ServiceObjectTest, InitTakesTheHostServicesAndDeinitGivesThemBack) {
  // Readings from before the service exists. Init should add one reference to each of the three
  // objects, and Deinit should bring each back to these values.
  const ULONG applicationRefs = RefCount(application_);
  const ULONG storeRefs = RefCount(store_);
  const ULONG hostRefs = RefCount(host_);
  parvel::IParvelService* service = createServiceInstance();
  EXPECT_FALSE(GetParvelApplication());
  EXPECT_FALSE(GetParvelStore());

  EXPECT_EQ(CallSlot<BOOL>(service, kInit, static_cast<parvel::IServiceHost*>(host_)), 1);
  EXPECT_EQ(host_->FindModule(u"vistorel_svc"), &OpenScriptModule);
  EXPECT_EQ(RefCount(application_), applicationRefs + 1);
  EXPECT_EQ(RefCount(store_), storeRefs + 1);
  EXPECT_EQ(RefCount(host_), hostRefs + 1);
  {
    // The getter hands out a counted pointer, hence the second extra reference. It is dropped at
    // the end of the block, and the count falls back to one above the baseline.
    ServicePtr<parvel::IParvelApplication> application = GetParvelApplication();
    EXPECT_EQ(application.Get(), application_);
    EXPECT_EQ(RefCount(application_), applicationRefs + 2);
    EXPECT_EQ(GetParvelStore().Get(), store_);
  }
  EXPECT_EQ(RefCount(application_), applicationRefs + 1);

  CallSlot<void>(service, kDeinit);
  // Init registered the script module with the host, so Deinit has to withdraw it while it still
  // holds the host.
  EXPECT_EQ(host_->FindModule(u"vistorel_svc"), nullptr);
  EXPECT_FALSE(GetParvelApplication());
  EXPECT_FALSE(GetParvelStore());
  EXPECT_EQ(RefCount(application_), applicationRefs);
  EXPECT_EQ(RefCount(store_), storeRefs);
  EXPECT_EQ(RefCount(host_), hostRefs);
  EXPECT_EQ(CallSlot<ULONG>(service, kRelease), 0u);
}

TEST_F(ServiceObjectTest, AHostWithoutAStoreLeavesTheStoreNull) {
  auto* wrapper = new parvel::ServiceHostWrapper(host_);
  // The wrapper answers this name with null, while the application is still found through the real
  // host. Init succeeds all the same: a missing store is not an error.
  wrapper->Override(u"ParvelStore", nullptr);
  parvel::IParvelService* service = createServiceInstance();
  EXPECT_EQ(service->Init(wrapper), 1);
  EXPECT_EQ(GetParvelApplication().Get(), application_);
  EXPECT_FALSE(GetParvelStore());
  service->Deinit();
  service->Release();
  wrapper->Release();
}

// A host service that refuses every interface code.
class Refusing final : public parvel::IHostUnknown {
 public:
  // The counts are constant because the object lives on the test's stack and must not be deleted
  // by a Release.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  BOOL QueryInterface(DWORD, void**) override { return FALSE; }
};

TEST_F(ServiceObjectTest, ASecondInitReplacesTheHostAndKeepsWhatItsLookupsRefuse) {
  parvel::IParvelService* service = createServiceInstance();
  ASSERT_EQ(service->Init(host_), 1);
  Refusing refusing;
  auto* second = new parvel::ServiceHostWrapper(host_);
  // The two lookups fail in different ways: the application is found but refuses the interface
  // code, and the store is not found at all. In both cases the service keeps the pointer from the
  // first Init.
  second->Override(u"ParvelApplication", &refusing);
  second->Override(u"ParvelStore", nullptr);
  // Read after the wrapper is made, so a reference the wrapper may hold on the host is already
  // included, and the drop by one is the service's own.
  const ULONG hostRefs = RefCount(host_);
  EXPECT_EQ(service->Init(second), 1);
  EXPECT_EQ(RefCount(host_), hostRefs - 1) << "the first host was released";
  EXPECT_EQ(GetParvelApplication().Get(), application_);
  EXPECT_EQ(GetParvelStore().Get(), store_);
  service->Deinit();
  service->Release();
  second->Release();
}

TEST_F(ServiceObjectTest, InitWithoutAHostAndDeinitBeforeInitChangeNothing) {
  parvel::IParvelService* service = createServiceInstance();
  // Deinit has nothing to give back yet and must cope with that; the second Deinit at the end
  // meets the same state again.
  service->Deinit();
  EXPECT_EQ(service->Init(nullptr), 0);
  EXPECT_FALSE(GetParvelApplication());
  ASSERT_EQ(service->Init(host_), 1);
  // A null host is refused before anything is replaced: the store and the registered module of the
  // first Init are still in place.
  EXPECT_EQ(service->Init(nullptr), 0);
  EXPECT_EQ(GetParvelStore().Get(), store_);
  EXPECT_EQ(host_->FindModule(u"vistorel_svc"), &OpenScriptModule);
  service->Deinit();
  service->Deinit();
  EXPECT_EQ(service->Release(), 0u);
}

TEST_F(ServiceObjectTest, ReleasingTheLastReferenceWithoutDeinitReleasesTheHostServices) {
  const ULONG applicationRefs = RefCount(application_);
  const ULONG hostRefs = RefCount(host_);
  parvel::IParvelService* service = createServiceInstance();
  service->Init(host_);
  // No Deinit comes first, so deleting the object has to drop the references that Init took.
  EXPECT_EQ(service->Release(), 0u);
  EXPECT_EQ(RefCount(application_), applicationRefs);
  EXPECT_EQ(RefCount(host_), hostRefs);
}

TEST_F(ServiceObjectTest, DestroyingAnOlderObjectLeavesTheNewerOneTheProcessWideService) {
  parvel::IParvelService* first = createServiceInstance();
  parvel::IParvelService* second = createServiceInstance();
  second->Init(host_);
  EXPECT_EQ(static_cast<void*>(g_pVistorelService), static_cast<void*>(second));
  // This deletes the older object. Its destructor may clear the process-wide pointer only when
  // that points to itself; otherwise the store lookup below would find no service.
  first->Release();
  EXPECT_EQ(GetParvelStore().Get(), store_);
  second->Deinit();
  second->Release();
}

TEST_F(ServiceObjectTest, GetServiceInfoAssignsTheThreeNamesAndClearsTheFlagOnly) {
  parvel::IParvelService* service = createServiceInstance();
  parvel::ServiceInfo info;
  // Fills the structure with a pattern, so that bytes the call leaves alone can be recognised. The
  // three name pointers must then be given real values, because the call frees what they hold and
  // 0xAB bytes are no valid string.
  std::memset(&info, 0xAB, sizeof info);
  info.name = SysAllocString(u"Other");
  info.firstService = nullptr;
  info.secondService = nullptr;
  info.flag = 1;
  const std::size_t live = platform::testing::LiveBstrCount();
  EXPECT_EQ(CallSlot<BOOL>(service, kGetServiceInfo, &info), 1);
  // One string, the old name, goes and three new ones come: -1 + 3 = +2. The second call frees
  // three and allocates three, so the total stays there.
  EXPECT_EQ(platform::testing::LiveBstrCount(), live + 2) << "the old name was freed";
  EXPECT_EQ(std::u16string(info.name), u"VistorelService");
  EXPECT_EQ(SysStringLen(info.name), 15u);
  EXPECT_EQ(std::u16string(info.firstService), u"ParvelApplication");
  EXPECT_EQ(std::u16string(info.secondService), u"ParvelStore");
  EXPECT_EQ(info.flag, 0);
  for (BYTE byte : info.hostReserved) EXPECT_EQ(byte, 0xAB);
  for (BYTE byte : info.hostTail) EXPECT_EQ(byte, 0xAB);
  // Assigning again frees the held copies first.
  EXPECT_EQ(service->GetServiceInfo(&info), 1);
  EXPECT_EQ(platform::testing::LiveBstrCount(), live + 2);
  // The names belong to the caller; releasing the service does not free them.
  SysFreeString(info.name);
  SysFreeString(info.firstService);
  SysFreeString(info.secondService);
  service->Release();
}

// A member added, removed or resized ahead of the flag would move it and fail here.
TEST(ServiceInfoLayoutTest, TheFlagStandsAtOffset68) { EXPECT_EQ(offsetof(parvel::ServiceInfo, flag), 68u); }

class DllMainTest : public LoggedTest {};

TEST_F(DllMainTest, ProcessAttachRegistersThePhotoZoneAndOtherReasonsNothing) {
  // The other reasons come first, while the zone name is still empty. After the attach the name
  // would be set, and the check could no longer show that they register nothing.
  for (DWORD reason : {DWORD{DLL_PROCESS_DETACH}, DWORD{DLL_THREAD_ATTACH}, DWORD{DLL_THREAD_DETACH}}) {
    EXPECT_EQ(DllMain(nullptr, reason, nullptr), TRUE);
    EXPECT_EQ(g_pDebLogger->Zone(DEBLOG_ZONE_PHOTO)->Name[0], 0) << reason;
  }
  EXPECT_EQ(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr), TRUE);
  EXPECT_EQ(std::u16string(g_pDebLogger->Zone(DEBLOG_ZONE_PHOTO)->Name), u"Photo");
}

}  // namespace
