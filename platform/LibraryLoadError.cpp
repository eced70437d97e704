/*
 * Reads and clears the calling thread's pending dlerror message and converts it from UTF-8;
 * returns empty when there is none.
 */
#include "platform/LibraryLoadError.h"

#include <dlfcn.h>

namespace platform {

wxString TakeLibraryLoadError() {
  const char* reason = dlerror();
  return reason == nullptr ? wxString() : wxString::FromUTF8(reason);
}

}  // namespace platform
