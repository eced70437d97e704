/*
 * Runs an action's work synchronously on the main thread, then completes it.
 */
#include "harness/ActionNormal.h"

void ActionNormal::Start() {
  DoWork();
  Done();
}

void ActionNormal::Halt() { BlockInput(false); }
