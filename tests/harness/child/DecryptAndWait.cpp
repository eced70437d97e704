// decrypt_and_wait SCENARIO_FILE
// Carries out the "decrypt" request for the scenario file as the harness
// does, prints "status N" with the answer's status, then waits to be killed:
// the stand-in for a harness that dies between "decrypt" and "encrypt".
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/prctl.h>
#include <unistd.h>

#include <wx/init.h>
#include <wx/log.h>

#include "common/MessageData.h"
#include "harness/actions/ActionDecrypt.h"

int main(int argc, char** argv) {
  // Never outlive the test that started us.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SCENARIO_FILE\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  wxInitializer initializer;
  if (!initializer.IsOk()) return 2;
  delete wxLog::SetActiveTarget(new wxLogStderr);

  MessageData request(REQUEST_DECRYPT);
  request.SetString("scenario", wxString::FromUTF8(text));
  ActionDecrypt action(nullptr, 0, false);
  action.ReadRequest(request);
  action.Start();
  std::printf("status %d\n", action.GetStatus());
  std::fflush(stdout);
  for (;;) pause();
}
