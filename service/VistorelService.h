// VistorelService: the service module's object as the host shell drives it. The
// shell calls its operations by position; their order is the protocol's.
#pragma once

#include <atomic>

#include "host/ServiceHost.h"
#include "service/ServicePtr.h"

class VistorelService final : public parvel::IParvelService {
 public:
  static constexpr DWORD kInterfaceCode = parvel::FourCC('I', 'B', 'A', 'F');
  static constexpr DWORD kServiceInterfaceCode = parvel::FourCC('I', 'P', 'S', 'v');

  VistorelService() = default;
  VistorelService(const VistorelService&) = delete;
  VistorelService& operator=(const VistorelService&) = delete;

  ULONG AddRef() override;
  ULONG Release() override;
  BOOL QueryInterface(DWORD code, void** out) override;
  ~VistorelService() override;
  // Keeps `host`, registers the script module "vistorel_svc" and takes the host
  // services "ParvelApplication" and "ParvelStore". A null host changes nothing and
  // gives 0.
  BOOL Init(parvel::IServiceHost* host) override;
  // Unregisters the module and releases the host services and the host. Without a
  // host (before any Init) there is nothing to unregister.
  void Deinit() override;
  int Reserved(void* ignored) override;
  BOOL GetServiceInfo(parvel::ServiceInfo* info) override;

  ServicePtr<parvel::IParvelApplication> Application() const { return m_Application; }
  ServicePtr<parvel::IParvelStore> Store() const { return m_Store; }

 private:
  std::atomic<LONG> m_RefCount{0};
  ServicePtr<parvel::IParvelApplication> m_Application;
  ServicePtr<parvel::IParvelStore> m_Store;
  ServicePtr<parvel::IServiceHost> m_Host;
};

// The process-wide service object; it holds no reference.
extern VistorelService* g_pVistorelService;

// The host services of the process-wide object, each with a reference of its own;
// null without an object or before Init and after Deinit.
ServicePtr<parvel::IParvelApplication> GetParvelApplication();
ServicePtr<parvel::IParvelStore> GetParvelStore();

// The library's one export: the service object as its "IBAF" interface, with one
// reference; null when no memory was left.
extern "C" parvel::IParvelService* createServiceInstance();

// The library's entry hook, for every reason: 1 (process attach) registers log
// zone 73 "Photo". Always TRUE.
BOOL DllMain(void* module, DWORD reason, void* reserved);

enum : DWORD {
  DLL_PROCESS_DETACH = 0,
  DLL_PROCESS_ATTACH = 1,
  DLL_THREAD_ATTACH = 2,
  DLL_THREAD_DETACH = 3,
};
