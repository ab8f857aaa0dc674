/*
 * Appends at the tail, so a walk from the head meets handles in registration order; clearing frees
 * the nodes but closes no notification.
 */
#include "service/NotifyHandleList.h"

#include "foundation/CountedAllocation.h"

NotifyHandleList::~NotifyHandleList() { Clear(); }

bool NotifyHandleList::PushBack(HREGNOTIFY handle) {
  auto* node = static_cast<Node*>(CountedAlloc(sizeof(Node)));
  if (!node) return false;
  node->next = nullptr;
  node->handle = handle;
  if (tail)
    tail->next = node;
  else
    head = node;
  tail = node;
  ++count;
  return true;
}

void NotifyHandleList::Clear() {
  for (Node* node = head; node;) {
    // Read before the node is freed.
    Node* next = node->next;
    CountedFree(node);
    node = next;
  }
  count = 0;
  head = nullptr;
  tail = nullptr;
  cursor = nullptr;
}
