#include "platform/WorkloadGroups.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/LimitedFileRead.h"

namespace platform {
namespace {

std::string& RecordFile() {
  static std::string file;
  return file;
}

// The tag and groups of the record this process began, as it recorded
// them: what it ends of its own does not depend on the file staying intact.
struct OwnRecord {
  std::string tag;
  std::set<long> groups;
};

OwnRecord& Own() {
  static OwnRecord record;
  return record;
}

// The record opened for appending, kept from one script to the next until
// Begin starts another; -1 while none is open.
int& RecordDescriptor() {
  static int descriptor = -1;
  return descriptor;
}

// A process's environment may take a few megabytes; more, or the record
// file grown past it, reads as nothing, so nothing is ended on its account.
constexpr uintmax_t kMaxReadBytes = 8u * 1024u * 1024u;

std::string ReadWhole(const std::string& path) {
  std::string content;
  if (ReadFileLimited(path, kMaxReadBytes, content) != LimitedReadResult::kRead) content.clear();
  return content;
}

// The process group of `pid` from /proc/<pid>/stat, or -1.
long GroupOf(long pid) {
  const std::string stat = ReadWhole("/proc/" + std::to_string(pid) + "/stat");
  // The command name in parentheses may hold anything; the fields follow
  // its last closing parenthesis: state, parent, group.
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 1));
  std::string state;
  long parent = 0;
  long group = -1;
  fields >> state >> parent >> group;
  if (state == "Z") return -1;  // already ended
  return fields ? group : -1;
}

bool HasEntry(const std::string& environment, const std::string& wanted) {
  size_t start = 0;
  while (start < environment.size()) {
    size_t end = environment.find('\0', start);
    if (end == std::string::npos) end = environment.size();
    if (environment.compare(start, end - start, wanted) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Whether `pid` is a leftover of the run tagged `tag`: it carries the tag,
// and it is in a recorded group or was started as a workload script (or
// descends from one).
bool IsLeftover(long pid, const std::string& tag, const std::set<long>& groups) {
  const std::string environment = ReadWhole("/proc/" + std::to_string(pid) + "/environ");
  if (!HasEntry(environment, std::string(WorkloadGroups::kTagVariable) + "=" + tag)) return false;
  if (HasEntry(environment, std::string(WorkloadGroups::kScriptVariable) + "=1")) return GroupOf(pid) != -1;
  return groups.count(GroupOf(pid)) != 0;
}

std::string NewTag() {
  std::random_device random;
  char text[64];
  std::snprintf(text, sizeof text, "%08x%08x%08x-%ld", random(), random(), random(), static_cast<long>(getpid()));
  return text;
}

bool IsOwnProcess(long pid) { return pid <= 1 || pid == static_cast<long>(getpid()); }

// Calls `visit` with the pid of every process listed in /proc but ours and
// the first.
template <typename Visit>
void ForEachProcess(Visit visit) {
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return;
  while (const dirent* entry = readdir(processes)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || IsOwnProcess(pid)) continue;
    visit(pid);
  }
  closedir(processes);
}

// Ends every leftover of the run tagged `tag` with SIGKILL; how many.
int EndTagged(const std::string& tag, const std::set<long>& groups) {
  if (tag.empty()) return 0;
  std::set<long> ended;
  // A leftover may start another process meanwhile: look again until a
  // pass finds none.
  for (int pass = 0; pass < 10; ++pass) {
    int found = 0;
    ForEachProcess([&](long pid) {
      if (!IsLeftover(pid, tag, groups)) return;
      if (kill(static_cast<pid_t>(pid), SIGKILL) == 0) {
        ++found;
        ended.insert(pid);
      }
    });
    if (found == 0) break;
  }
  return static_cast<int>(ended.size());
}

// The live processes of group `pgid` that carry `tag` (any, for no tag).
std::vector<long> MembersOf(long pgid, const std::string& tag) {
  std::vector<long> members;
  const std::string wanted = std::string(WorkloadGroups::kTagVariable) + "=" + tag;
  ForEachProcess([&](long pid) {
    if (GroupOf(pid) != pgid) return;
    if (!tag.empty() && !HasEntry(ReadWhole("/proc/" + std::to_string(pid) + "/environ"), wanted)) return;
    members.push_back(pid);
  });
  return members;
}

// Waits until no member of `pgid` is left, at most `limit`; what is left.
std::vector<long> AwaitGroupEnd(long pgid, const std::string& tag, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::vector<long> left = MembersOf(pgid, tag);
  while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    left = MembersOf(pgid, tag);
  }
  return left;
}

}  // namespace

int WorkloadGroups::EndLeftovers(const wxString& file) {
  const std::string path(file.utf8_str());
  std::istringstream lines(ReadWhole(path));
  std::string tag;
  std::set<long> groups;
  std::string word;
  while (lines >> word) {
    if (word == "tag") {
      lines >> tag;
    } else {
      char* end = nullptr;
      const long group = std::strtol(word.c_str(), &end, 10);
      if (end != nullptr && *end == '\0' && group > 1) groups.insert(group);
    }
  }
  return EndTagged(tag, groups);
}

int WorkloadGroups::EndOwn() { return EndTagged(Own().tag, Own().groups); }

int WorkloadGroups::EndGroup(long pgid, std::chrono::milliseconds grace) {
  if (IsOwnProcess(pgid) || pgid == static_cast<long>(getpgrp())) return 0;
  const std::string& tag = Own().tag;
  std::vector<long> left = MembersOf(pgid, tag);
  if (left.empty()) return 0;
  for (const long pid : left) kill(static_cast<pid_t>(pid), SIGTERM);
  left = AwaitGroupEnd(pgid, tag, grace);
  for (const long pid : left) kill(static_cast<pid_t>(pid), SIGKILL);
  // A killed process takes a moment to go: once it has, the group is over.
  if (!left.empty()) AwaitGroupEnd(pgid, tag, std::chrono::seconds(1));
  return static_cast<int>(left.size());
}

void WorkloadGroups::Begin(const wxString& file) {
  const std::string tag = NewTag();
  setenv(kTagVariable, tag.c_str(), 1);
  Own().tag = tag;
  Own().groups.clear();
  if (RecordDescriptor() >= 0) close(RecordDescriptor());
  RecordDescriptor() = -1;
  RecordFile() = std::string(file.utf8_str());
  const std::string line = "tag " + tag + "\n";
  // Written afresh and renamed into place: whatever was at the name, a
  // symbolic link to another file included, is replaced, never written
  // through.
  AtomicFile record(file, AtomicFile::Access::OwnerOnly);
  if (!record.Create() || !record.Write(line.data(), line.size()) || !record.Commit()) RecordFile().clear();
}

void WorkloadGroups::Record(long pgid) {
  if (Own().tag.empty() || pgid <= 1) return;
  Own().groups.insert(pgid);
  if (RecordFile().empty()) return;
  // The record stays open from one script to the next: each line still
  // reaches the file in its own write at once, so a kill at any moment
  // leaves every started group recorded.
  int& descriptor = RecordDescriptor();
  if (descriptor < 0) {
    // A link put in place of the record since Begin is not followed.
    descriptor = open(RecordFile().c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return;
  }
  const std::string line = std::to_string(pgid) + "\n";
  // Written in one call, so a line is whole or missing.
  if (write(descriptor, line.data(), line.size()) < 0) {
    // Nothing more to do: the record only helps the next start.
  }
}

}  // namespace platform
