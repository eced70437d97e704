#pragma once

#include <memory>

#include "harness/Action.h"

class ThreadRunner;

// An action whose work runs on a worker thread that the action owns. The
// thread is joined before the action completes and before it is destroyed,
// so the work never runs on a deleted action.
//
// A concrete class whose DoWork uses members of its own must call
// JoinWorker() in its destructor: by the time this class's destructor joins,
// those members are gone.
class ActionThread : public Action {
 public:
  ActionThread(wxEvtHandler* owner, int completionEventId);
  ~ActionThread() override;

  // Starts DoWork on a worker thread. When no thread can be started the
  // action completes at once with ERROR_HARNESS_UNKNOWN.
  void Start() override;
  // Releases input blocking, then waits until the work has returned. The
  // completion still arrives through the worker's end event.
  void Halt() override;

 protected:
  void JoinWorker();

 private:
  friend class ThreadRunner;

  // The worker's end, on the main thread.
  void OnThreadDone(wxCommandEvent& event);

  std::unique_ptr<ThreadRunner> runner_;
};
