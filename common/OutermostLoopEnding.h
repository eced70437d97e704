#pragma once

#include <functional>
#include <memory>

#include <wx/longlong.h>

class OpenDialogs;
class wxTimer;

// The end of a program that a termination signal asked to end, wherever it
// waits: a box or a dialog may run a loop of its own below the main loop,
// and what its caller uses may be freed only once it has returned. The
// open dialogs are ended, innermost first, and the program is then ended
// from its outermost loop. When something still waits after a few seconds
// (an outside program that ignores the request to end), the program's work
// is put back from where it is, and the process ends without returning to
// what waits, which nothing may free under it. Main thread only; needs the
// application object.
class OutermostLoopEnding {
 public:
  // `finish` ends the program from its outermost loop (it frees what it
  // must and ends the main loop); `putBack` makes the program's work safe
  // for its next start and frees nothing. `dialogs` (not owned) must
  // outlive this.
  OutermostLoopEnding(OpenDialogs* dialogs, std::function<void()> finish, std::function<void()> putBack);
  ~OutermostLoopEnding();
  OutermostLoopEnding(const OutermostLoopEnding&) = delete;
  OutermostLoopEnding& operator=(const OutermostLoopEnding&) = delete;

  // Starts the ending, and takes its first step at once; a process that
  // must end from elsewhere than its outermost loop ends with `status`. A
  // second call changes nothing.
  void Start(int status);

 private:
  // True when nothing waits in a loop below the main loop.
  bool IsAtOutermostLoop() const;
  void Tick();

  OpenDialogs* dialogs_;
  std::function<void()> finish_;
  std::function<void()> putBack_;
  std::unique_ptr<wxTimer> timer_;
  wxLongLong since_ = 0;
  int status_ = 0;
  bool finished_ = false;
};
