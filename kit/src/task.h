// Kit tasks: work done a bounded piece at a time through CapsTaskStep.
#pragma once

#include "caps/caps_types.h"

struct CapsTask {
  virtual ~CapsTask() = default;

  // One piece of work; once the task has ended, the same outcome again.
  CapsResult Step() {
    if (outcome_) return outcome_;
    CapsResult result = DoStep();
    if (result != CERR_OK) outcome_ = result;
    return result;
  }

 protected:
  // CERR_OK while work remains, CRES_TASK_COMPLETE when done, or a failure.
  virtual CapsResult DoStep() = 0;

 private:
  CapsResult outcome_ = nullptr;
};

namespace caps {

// Runs the task to its end and frees it (task null: nothing). With a holder, hands
// the task over instead.
CapsResult RunOrHandOver(CapsTask* task, CapsTask** holder);

}  // namespace caps
