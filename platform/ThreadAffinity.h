#pragma once

#include <vector>

namespace platform {

// The processors the calling thread may run on, by number. An outside
// library may narrow them while it works; the caller keeps the set and puts
// it back afterwards. Only the calling thread is read or changed.
class ThreadAffinity {
 public:
  // False, with `processors` empty, when the set cannot be read.
  static bool Get(std::vector<int>& processors);
  // False when the set cannot be applied (empty, or none of them exists).
  static bool Set(const std::vector<int>& processors);
};

}  // namespace platform
