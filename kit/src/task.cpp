// CapsTaskStep and CapsTaskDestroy, and the at-once form of every task.
#include "task.h"

#include "caps/caps_session.h"
#include "kit_memory.h"

namespace caps {

CapsResult RunOrHandOver(CapsTask* task, CapsTask** holder) {
  if (holder) {
    *holder = task;
    return CERR_OK;
  }
  CapsResult result = CERR_OK;
  while (result == CERR_OK) result = task->Step();
  KitDelete(task);
  return result == CRES_TASK_COMPLETE ? CERR_OK : result;
}

}  // namespace caps

CapsResult CapsTaskStep(CapsTask* task) {
  if (!task) return CERR_ILLEGAL_ARGUMENT;
  return task->Step();
}

CapsResult CapsTaskDestroy(CapsTask* task) {
  caps::KitDelete(task);
  return CERR_OK;
}
