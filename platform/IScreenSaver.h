#pragma once

namespace platform {

// The screen saver's time-out of the current desktop session, in seconds
// (0: the screen saver is off). Called on the main thread.
class IScreenSaver {
 public:
  // The longest time-out a session can hold: the display server keeps it
  // in 16 signed bits.
  static constexpr int kMaxTimeout = 32767;

  IScreenSaver() = default;
  virtual ~IScreenSaver() = default;
  IScreenSaver(const IScreenSaver&) = delete;
  IScreenSaver& operator=(const IScreenSaver&) = delete;

  // False when the session cannot be asked; `seconds` is then untouched.
  virtual bool GetTimeout(int& seconds) = 0;
  // For this session only, not saved for the next one. False, with nothing
  // changed, for a value outside 0..kMaxTimeout or when the session cannot
  // be reached.
  virtual bool SetTimeout(int seconds) = 0;
};

}  // namespace platform
