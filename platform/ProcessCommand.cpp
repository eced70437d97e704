/*
 * Splits a command line into arguments by wxWidgets' Unix rules and puts them into a new command
 * whose working folder and environment stay empty.
 */
#include "platform/ProcessCommand.h"

#include <wx/cmdline.h>

namespace platform {

ProcessCommand ProcessCommand::FromCommandLine(const wxString& commandLine) {
  ProcessCommand command;
  for (const wxString& argument : wxCmdLineParser::ConvertStringToArgs(commandLine, wxCMD_LINE_SPLIT_UNIX))
    command.arguments.push_back(argument);
  return command;
}

}  // namespace platform
