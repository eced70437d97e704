#pragma once

// The process-wide set of platform implementations.
//
// Every interface of the platform layer has one slot. The programs install the
// real Linux implementations at start; each test installs stand-ins through a
// ScopedPlatform guard, which puts the previous one back when it goes away.
// A slot that nothing was installed into holds null: callers treat that as a
// failed operation, so forgetting a stand-in in a test never reaches the
// machine. Slots are read and written on the main thread only.

namespace platform {

template <class Interface>
Interface*& Slot() {
  static Interface* current = nullptr;
  return current;
}

// The installed implementation, or null when none is.
template <class Interface>
Interface* Get() {
  return Slot<Interface>();
}

template <class Interface>
void Install(Interface* implementation) {
  Slot<Interface>() = implementation;
}

// Installs an implementation for the guard's lifetime; the caller keeps
// ownership and must keep it alive as long as the guard.
template <class Interface>
class ScopedPlatform {
 public:
  explicit ScopedPlatform(Interface& implementation) : previous_(Slot<Interface>()) {
    Slot<Interface>() = &implementation;
  }
  ~ScopedPlatform() { Slot<Interface>() = previous_; }
  ScopedPlatform(const ScopedPlatform&) = delete;
  ScopedPlatform& operator=(const ScopedPlatform&) = delete;

 private:
  Interface* previous_;
};

}  // namespace platform
