/*
 * Reads the source whole into memory, then writes it through AtomicFile, so the target changes
 * only when Commit succeeds.
 */
#include "common/CopyWhole.h"

#include <fstream>
#include <iterator>
#include <string>

#include <wx/log.h>

#include "common/AtomicFile.h"

bool CopyFileWhole(const wxString& source, const wxString& target) {
  std::ifstream in(std::string(source.utf8_str()), std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  // Keeps wx from logging failures in this scope.
  wxLogNull quiet;
  AtomicFile copy(target);
  return copy.Create() && copy.Write(bytes.data(), bytes.size()) && copy.Commit();
}
