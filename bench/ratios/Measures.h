// One measure per function, each run in a fresh process by vantora_ratios.
// Each prints its figures on one line of standard output and returns the
// process's exit status.
#pragma once

int MeasureScripts(int argc, char** argv);     // scripts N: seconds per /bin/true script
int MeasureServed(int argc, char** argv);      // served N SERVER LIBRARY: the same through the server
int MeasureProgram(int argc, char** argv);     // program N SAMPLE PROGRAM_DIR: the same through the program
int MeasureRecords(int argc, char** argv);     // records N: library, harness and anchor seconds
int MeasureScore(int argc, char** argv);       // score N: Logger::GenerateScore over N records
int MeasureMessage(int argc, char** argv);     // message BYTES TOTAL: bytes per second
int WriteResultsFile(int argc, char** argv);   // results BYTES PATH
int MeasureToString(int argc, char** argv);    // tostring PATH: CPU seconds of ToString
int MeasureController(int argc, char** argv);  // controller ITERATIONS [tcp]: a whole run
int MakeStartupFolder(int argc, char** argv);  // startup-folder ROOT RUNS SAMPLE PROGRAM_DIR
int MeasureStartup(int argc, char** argv);     // startup ROOT: seconds to the main window
