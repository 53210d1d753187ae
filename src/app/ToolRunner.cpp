#include "app/ToolRunner.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

#include "app/EditorScene.h"
#include "app/Ui.h"
#include "config/EditorConfig.h"
#include "platform/system/Ascii.h"
#include "platform/system/Log.h"
#include "platform/system/Path.h"
#include "platform/system/Registry.h"
#include "render/Engine.h"

namespace {

namespace fs = std::filesystem;

constexpr char kFailedCaption[] = "Morvanta Error";
constexpr char kFailedText[] = "Could not execute the specified command.";
constexpr char kNoFolderText[] =
    "This command works on the level's folder, and the level has none yet.\n\n"
    "Save the level first.";

// A started tool, until it has ended and its reload was offered.
struct RunningTool {
  sys::ProcessId id = 0;
  std::string commandLine;
  std::string reload;  // the reload word, variables replaced
  const Scene* scene = nullptr;
  std::uint64_t sceneChanges = 0;
};

std::vector<RunningTool>& RunningTools() {
  static std::vector<RunningTool> tools;
  return tools;
}

bool NamesLevelFolder(const ToolItem& item) {
  for (const std::string* text : {&item.command, &item.arguments, &item.directory}) {
    if (text->find("$levelPath") != std::string::npos ||
        text->find("$levelName") != std::string::npos) {
      return true;
    }
  }
  return false;
}

// The word as it is shown in the log: in double quotes when it holds a blank or is empty.
std::string LogWord(const std::string& word) {
  if (!word.empty() && word.find_first_of(" \t\"") == std::string::npos) return word;
  return sys::Quoted(word);
}

// The settings with the path variables that a Windows program sees: each folder as the Windows
// path under which the prefix reaches it. A folder that no drive holds keeps its Linux form; a
// word that uses it fails (see UnreachableVariable).
struct WindowsVariables {
  EditorConfig values;
  std::vector<std::pair<std::string, std::string>> unreachable;  // variable, reason
};

WindowsVariables WindowsFormOf(const EditorConfig& config, const fs::path& prefix) {
  WindowsVariables windows{config, {}};
  struct Variable {
    const char* name;
    std::string EditorConfig::*field;
  };
  const Variable variables[] = {
      {"$levelPath", &EditorConfig::levelPath},   {"$basePath", &EditorConfig::basePath},
      {"$editorPath", &EditorConfig::editorPath}, {"$gamePath", &EditorConfig::gamePath},
      {"$toolPath", &EditorConfig::toolPath},
  };
  for (const Variable& variable : variables) {
    const std::string& linux = config.*variable.field;
    sys::Result<std::string> mapped = linux.empty()
                                          ? sys::Result<std::string>(sys::Fail("it is not set"))
                                          : sys::ToWindowsPath(prefix, linux);
    if (mapped) {
      windows.values.*variable.field = *mapped;
    } else {
      windows.unreachable.emplace_back(variable.name, mapped.reason());
    }
  }
  return windows;
}

// The first variable of `word` that a Windows program cannot be given, with the reason.
std::optional<std::string> UnreachableVariable(const std::string& word,
                                               const WindowsVariables& windows) {
  for (const auto& [name, reason] : windows.unreachable) {
    if (word.find(name) != std::string::npos) {
      return name + " cannot be given to a Windows program: " + reason;
    }
  }
  return std::nullopt;
}

void ShowFailure(const std::string& text) {
  Message message;
  message.caption = kFailedCaption;
  message.text = text;
  GetUi().ShowMessage(message);
}

// The failed start's message with its reason, which begins a sentence of its own.
std::string FailureText(std::string reason) {
  if (!reason.empty() && reason[0] >= 'a' && reason[0] <= 'z') reason[0] -= 'a' - 'A';
  return std::string(kFailedText) + "\n\n" + reason;
}

// What the command interpreter that runs a batch file acts on in its command line rather than
// passing on: & | < > ^ join, redirect and escape commands, a line break ends one, and % names
// a variable whose text (or a part of it, with %NAME:~1,1%) is put in before the line is read,
// so it could bring any of the others in.
constexpr std::string_view kBatchSyntax = "&|<>^%\r\n";

// Why `word` (the batch file's own path, or one of its arguments) cannot be handed to a batch
// file; nothing when it can.
std::optional<std::string> BatchRefusal(const std::string& word, bool isProgram) {
  const std::size_t at = word.find_first_of(kBatchSyntax);
  if (at == std::string::npos) return std::nullopt;
  const std::string what =
      word[at] == '\r' || word[at] == '\n' ? "a line break" : sys::Quoted(word.substr(at, 1));
  return (isProgram ? "the batch file's path " : "the argument ") + sys::Quoted(word) + " holds " +
         what +
         ", which the command interpreter that runs batch files would read as part of a "
         "command; a batch file and its arguments cannot hold & | < > ^ % or a line break";
}

}  // namespace

std::vector<std::string> SplitToolCommand(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (const char c : text) {
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(std::move(word));
  return words;
}

bool IsBatchFile(std::string_view path) {
  if (path.size() < 4) return false;
  const std::string_view extension = path.substr(path.size() - 4);
  return sys::EqualsNoCase(extension, ".bat") || sys::EqualsNoCase(extension, ".cmd");
}

bool IsWindowsProgram(std::string_view path) {
  if (path.size() < 4) return false;
  const std::string_view extension = path.substr(path.size() - 4);
  for (const char* windows : {".exe", ".com", ".bat", ".cmd"}) {
    if (sys::EqualsNoCase(extension, windows)) return true;
  }
  return false;
}

sys::Result<ToolLaunch> PrepareToolLaunch(const ToolItem& item, const EditorConfig& config) {
  std::vector<std::string> words = SplitToolCommand(item.command);
  const std::size_t commandWords = words.size();
  for (std::string& word : SplitToolCommand(item.arguments)) words.push_back(std::move(word));

  // The program is the command's first word; the command's other words are arguments.
  const std::string programText =
      commandWords > 0 ? sys::ToSlashes(config.ExpandToolVars(words[0])) : std::string();
  if (programText.empty()) return sys::Fail("the command names no program");
  const std::size_t first = 1;

  fs::path program;
  if (programText.find('/') == std::string::npos) {
    auto found = sys::FindProgram(programText);
    if (!found) return sys::Fail(found.reason());
    program = *found;
  } else {
    auto found = sys::ResolveExisting(programText);
    std::error_code ec;
    if (!found || !fs::is_regular_file(*found, ec)) {
      return sys::Fail("there is no program " + sys::Quoted(programText));
    }
    program = *found;
  }
  // Started as the file found here, from the editor's folder: the start moves into the item's
  // working folder first, where a relative name would name another file or none.
  std::error_code absoluteError;
  program = fs::absolute(program, absoluteError);
  if (absoluteError) {
    return sys::Fail("cannot tell where " + sys::Quoted(programText) +
                     " is: " + absoluteError.message());
  }

  ToolLaunch launch;
  launch.throughWine = IsWindowsProgram(program.string());
  std::optional<WindowsVariables> windows;
  if (launch.throughWine) {
    auto wine = sys::FindProgram("wine");
    if (!wine)
      return sys::Fail("Wine is needed to run " + sys::Quoted(program.string()) + ": " +
                       wine.reason());
    const fs::path prefix =
        config.winePrefix.empty() ? sys::DefaultWinePrefix() : config.winePrefix;
    windows = WindowsFormOf(config, prefix);
    launch.process.program = *wine;
    launch.process.arguments.push_back(program.string());
    launch.process.environment.emplace_back("WINEPREFIX", prefix.string());
  } else {
    launch.process.program = program;
  }

  for (std::size_t i = first; i < words.size(); ++i) {
    std::string argument;
    if (windows) {
      if (auto unreachable = UnreachableVariable(words[i], *windows)) {
        return sys::Fail(*unreachable);
      }
      argument = windows->values.ExpandToolVars(words[i]);
    } else {
      argument = config.ExpandToolVars(words[i]);
    }
    if (!argument.empty()) launch.process.arguments.push_back(std::move(argument));
  }

  // Wine runs a batch file through its command interpreter, which reads the command line as
  // commands of its own: no word may carry the interpreter's syntax in with it (a level named
  // "a&b" would otherwise start "b").
  if (IsBatchFile(program.string())) {
    if (auto refused = BatchRefusal(program.string(), true)) return sys::Fail(*refused);
    for (std::size_t i = 1; i < launch.process.arguments.size(); ++i) {
      if (auto refused = BatchRefusal(launch.process.arguments[i], false)) {
        return sys::Fail(*refused);
      }
    }
  }

  if (!item.directory.empty()) {
    const std::string folderText = sys::ToSlashes(config.ExpandToolVars(item.directory));
    auto folder = sys::ResolveExisting(folderText);
    std::error_code ec;
    if (!folder || !fs::is_directory(*folder, ec)) {
      return sys::Fail("there is no folder " + sys::Quoted(folderText));
    }
    launch.process.folder = *folder;
  }

  launch.commandLine = LogWord(launch.process.program.string());
  for (const std::string& argument : launch.process.arguments) {
    launch.commandLine += ' ' + LogWord(argument);
  }
  return launch;
}

void RunToolCommand(const ToolItem& item, EditorConfig& config) {
  Engine* engine = GetEngine();
  auto* scene = engine ? static_cast<EditorScene*>(engine->GetScene()) : nullptr;
  if (scene == nullptr) return;

  if (!scene->ConfirmSave(config.ExpandToolVars(item.save))) {
    GetLog().Line("Tool not started, the level was not saved : ", item.command);
    return;
  }
  // The save may have given the level its folder (Save As); the command reads it only now.
  if (NamesLevelFolder(item) && !scene->isNamed) {
    GetLog().Line("Tool not started, the level has no folder : ", item.command);
    ShowFailure(kNoFolderText);
    return;
  }

  sys::Result<ToolLaunch> launch = PrepareToolLaunch(item, config);
  sys::Result<sys::ProcessId> started =
      launch ? sys::StartProcess(launch->process) : sys::Result<sys::ProcessId>(launch.error());
  if (!started) {
    const std::string commandLine =
        launch ? launch->commandLine
               : config.ExpandToolVars(item.command) + " " + config.ExpandToolVars(item.arguments);
    GetLog().Line(kFailedText, " : ", commandLine, " : ", started.reason());
    ShowFailure(FailureText(started.reason()));
    return;
  }
  GetLog().Line("Tool started : ", launch->commandLine);
  RunningTools().push_back({*started, launch->commandLine, config.ExpandToolVars(item.reload),
                            scene, engine->SceneChanges()});
}

void PollEndedTools() {
  std::vector<RunningTool> ended;
  std::vector<RunningTool>& running = RunningTools();
  for (auto it = running.begin(); it != running.end();) {
    if (std::optional<int> code = sys::ReapProcess(it->id)) {
      GetLog().Line("Tool ended : ", it->commandLine, " : exit code ", *code);
      ended.push_back(std::move(*it));
      it = running.erase(it);
    } else {
      ++it;
    }
  }
  // Asked only once the list is settled: the question runs a dialog of its own.
  for (const RunningTool& tool : ended) {
    Engine* engine = GetEngine();
    const bool sameScene =
        engine && engine->GetScene() == tool.scene && engine->SceneChanges() == tool.sceneChanges;
    if (!sameScene) {
      GetLog().Line("Tool ended after the level was replaced, no reload : ", tool.reload);
      continue;
    }
    static_cast<EditorScene*>(engine->GetScene())->ConfirmReload(tool.reload);
  }
}
