#include "platform/system/Process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/system/Path.h"

extern char** environ;

namespace sys {

namespace {

// Undoes a spawn attribute or file-action set on every way out.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

Result<ProcessId> StartProcess(const ProcessStart& what) {
  if (what.program.empty()) return Fail("no program was named");
  std::error_code ec;
  if (!what.folder.empty() && !fs::is_directory(what.folder, ec)) {
    return Fail("the folder " + Quoted(what.folder.string()) + " does not exist");
  }

  // The environment: the editor's own, with the variables asked for set over it.
  std::map<std::string, std::string> variables;
  for (char** entry = environ; entry && *entry; ++entry) {
    const std::string_view text(*entry);
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    variables[std::string(text.substr(0, equals))] = std::string(text.substr(equals + 1));
  }
  for (const auto& [name, value] : what.environment) variables[name] = value;
  std::vector<std::string> environment;
  environment.reserve(variables.size());
  for (const auto& [name, value] : variables) environment.push_back(name + "=" + value);

  std::string program = what.program.string();
  std::vector<std::string> arguments;
  arguments.reserve(what.arguments.size() + 1);
  arguments.push_back(program);
  arguments.insert(arguments.end(), what.arguments.begin(), what.arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  SpawnSetup setup;
  // Input from nowhere, so a tool that reads it ends instead of waiting; output to the editor's
  // own streams, which nobody has to drain.
  int failed =
      posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // None of the editor's files (the log, the display connection) reach the tool.
  if (!failed) failed = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  if (!failed && !what.folder.empty()) {
    failed = posix_spawn_file_actions_addchdir_np(&setup.actions, what.folder.c_str());
  }
  // A fresh signal state: nothing blocked, and the signals a program expects to end it do.
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signal : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD}) {
    sigaddset(&defaults, signal);
  }
  if (!failed) failed = posix_spawnattr_setsigmask(&setup.attributes, &none);
  if (!failed) failed = posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  if (!failed) {
    failed =
        posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  if (failed) return Fail("cannot prepare the start: " + Reason(failed));

  pid_t pid = -1;
  failed = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(),
                       envp.data());
  if (failed) return Fail("cannot start " + Quoted(program) + ": " + Reason(failed));
  return static_cast<ProcessId>(pid);
}

std::optional<int> ReapProcess(ProcessId id) {
  int status = 0;
  pid_t ended = 0;
  do {
    ended = waitpid(static_cast<pid_t>(id), &status, WNOHANG);
  } while (ended < 0 && errno == EINTR);
  if (ended == 0) return std::nullopt;
  if (ended < 0) return -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return std::nullopt;
}

Result<fs::path> FindProgram(std::string_view name) {
  if (name.empty() || name.find('/') != std::string_view::npos) {
    return Fail(Quoted(name) + " is not a program name");
  }
  const char* path = std::getenv("PATH");
  const std::string folders = path ? path : "";
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    // An empty entry of PATH is the current folder, as the shell reads it.
    const fs::path folder = end > start ? fs::path(folders.substr(start, end - start)) : ".";
    const fs::path candidate = folder / std::string(name);
    struct stat info {};
    if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return Fail("no program " + Quoted(name) + " in PATH");
}

}  // namespace sys
