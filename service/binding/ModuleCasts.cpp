/*
 * Turns an untyped object pointer into one to its base class.
 */
#include "service/binding/ModuleCasts.h"

#include "host/dravik/IListItem.h"

void* SwigCastIdentity(void* pointer) { return pointer; }

void* SwigCastIListItemToNode(void* pointer) {
  return static_cast<dravik::Node*>(static_cast<dravik::IListItem*>(pointer));
}
