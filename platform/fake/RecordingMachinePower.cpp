// The recording stand-ins are header-only; this unit gives the fake library a
// translation unit of its own so that the target exists for every test.
#include "platform/fake/RecordingMachinePower.h"
#include "platform/fake/RecordingWindowActivator.h"
