// A singly linked list of registry notification handles; nodes come from the
// counted heap and belong to the list. Changed only on the UI thread.
#pragma once

#include "platform/registry.h"
#include "platform/types.h"

class NotifyHandleList {
 public:
  struct Node {
    Node* next;
    HREGNOTIFY handle;
  };

  NotifyHandleList() = default;
  virtual ~NotifyHandleList();
  NotifyHandleList(const NotifyHandleList&) = delete;
  NotifyHandleList& operator=(const NotifyHandleList&) = delete;

  // Appends the handle; false, with nothing added, when no node can be allocated.
  bool PushBack(HREGNOTIFY handle);
  // Frees every node from the head on.
  void Clear();

  DWORD count = 0;
  Node* head = nullptr;
  Node* tail = nullptr;
  // The next node of a walk in progress.
  Node* cursor = nullptr;
};
