#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/ToolsMenu.h"
#include "platform/system/Process.h"
#include "platform/system/Result.h"

class EditorConfig;

// Running the Tools menu's commands. A command is never handed to a shell: its text is split
// into words first, each word's path variables are replaced afterwards, and the program is
// started directly, so a level path holding blanks or quotes stays one argument and no text of
// the settings or of a level's name can change what runs.

// The words of a command or argument text: split at blanks (space, tab) outside double quotes;
// the quotes themselves are dropped, and a backslash is an ordinary character (Windows paths
// keep theirs). `"a b"c` is the one word `a bc`; `""` is an empty word.
std::vector<std::string> SplitToolCommand(std::string_view text);

// The programs whose file name ends so (any case) are Windows programs, run through Wine.
bool IsWindowsProgram(std::string_view path);

// The Windows programs that are batch files (".bat", ".cmd", any case): Wine runs them through
// its command interpreter.
bool IsBatchFile(std::string_view path);

// How an item is started.
struct ToolLaunch {
  sys::ProcessStart process;
  bool throughWine = false;
  std::string commandLine;  // the program and its arguments, for the log
};

// Works out how `item` starts, with the path variables of `config`:
// - the words of the command, then those of the arguments (SplitToolCommand), each with its path
//   variables replaced (EditorConfig::ExpandToolVars); words that come out empty add nothing;
// - the first word is the program: '\' taken as '/', found without regard to case (relative to
//   the editor's folder), or, without any '/', through PATH; it is started by the absolute path
//   found, so a working folder does not change which file runs;
// - a Windows program (IsWindowsProgram) runs as "wine <program> <arguments>" with WINEPREFIX set
//   to the settings' Wine prefix, and its arguments get the path variables as Windows paths of
//   that prefix (sys::ToWindowsPath); native programs get the editor's own '/' paths;
// - the item's directory, with its variables replaced, is the working folder (found without
//   regard to case); without one the program runs in the editor's folder.
// Fails with the reason when there is no program, the program or folder cannot be found, Wine is
// missing, a variable a Windows program needs names a path that no drive of the prefix holds, or
// a batch file (IsBatchFile) or one of its arguments holds what the command interpreter would
// read as its own syntax (& | < > ^ %, a line break).
sys::Result<ToolLaunch> PrepareToolLaunch(const ToolItem& item, const EditorConfig& config);

// The Tools command of `item` on the engine's current scene, whose settings `config` are:
//   1. the scene's ConfirmSave with the item's save word (variables replaced); a save the user
//      asked for that did not happen starts nothing;
//   2. a command that names "$levelPath" or "$levelName" needs a level with a folder: without one
//      it is refused with a message;
//   3. the program is started (PrepareToolLaunch, sys::StartProcess) and left to run beside the
//      editor; a start that fails shows "Could not execute the specified command." followed by
//      the reason (caption "Morvanta Error") and logs the command and the reason.
// The reload word is kept with the started tool and asked about once it has ended
// (PollEndedTools), never after a failed start. Main thread only.
void RunToolCommand(const ToolItem& item, EditorConfig& config);

// Between the loop's passes: reaps every started tool that has ended, logs its exit code and,
// when the scene that started it is still the engine's current one, asks that scene's
// ConfirmReload with the tool's reload word; after a level replacement the reload is only
// logged. Never call it from inside level initialisation or a dialog. Main thread only.
void PollEndedTools();
