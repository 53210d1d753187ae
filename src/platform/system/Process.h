#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/system/Result.h"

// Programs the editor starts beside itself (the Tools menu's commands). A program is started
// directly, never through a shell, so no text of a command line is ever read as shell syntax.
namespace sys {

// What to start.
struct ProcessStart {
  // The executable: a path (absolute, or relative to the editor's current folder). Not looked
  // up in PATH; see FindProgram.
  std::filesystem::path program;
  // The arguments after the program's own name, each passed as it stands.
  std::vector<std::string> arguments;
  // The working folder; empty keeps the editor's current folder.
  std::filesystem::path folder;
  // Variables set in the program's environment on top of the editor's own.
  std::vector<std::pair<std::string, std::string>> environment;
};

using ProcessId = int;

// Starts the program and returns at once, without waiting for it. Its standard input reads
// nothing (/dev/null), its standard output and error are the editor's, it inherits no other open
// file of the editor, and it starts with no signal blocked and the usual signal dispositions.
// It lives on its own: ending the editor does not end it. Fails with the reason (program missing
// or not executable, folder missing) when it could not be started. Every started process must
// be reaped with ReapProcess once it has ended.
Result<ProcessId> StartProcess(const ProcessStart& what);

// Whether the process has ended, without waiting: nothing while it runs; once it has ended its
// exit code (128 + the signal's number when a signal ended it), and the process is reaped. A
// process that is no longer the editor's child (reaped elsewhere) counts as ended with -1.
std::optional<int> ReapProcess(ProcessId id);

// The executable file that a program name without '/' names through the PATH variable, as a
// shell would find it. Fails when no folder of PATH holds an executable file of that name.
Result<std::filesystem::path> FindProgram(std::string_view name);

}  // namespace sys
