/*
 * Creates links without throwing and deletes one when its last reference is released.
 */
#include "service/FacadeLink.h"

#include <new>

FacadeLink* FacadeLink::Create(ZAVVistorel* facade) { return new (std::nothrow) FacadeLink(facade); }

void intrusive_ptr_release(FacadeLink* link) {
  if (link->m_Refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete link;
}
