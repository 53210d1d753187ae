#pragma once

#include <string_view>

class EditorConfig;

// What the configuration needs from the user interface. The configuration links no window
// library, so the application gives it an implementation that shows real message boxes and
// dialogs; until it does, LoggingPrompt writes to the log what would have been shown.
class UserPrompt {
 public:
  virtual ~UserPrompt() = default;

  // A message box with an OK button and no owner window. `text` may hold line breaks.
  virtual void ShowMessage(std::string_view caption, std::string_view text) = 0;

  // The settings name no base folder ("!prompt"): lets the user set the folders of `config`.
  // The application shows the Directories dialog on `config`, whose OK stores the raw
  // folders, expands them (EditorConfig::ExpandPaths) and saves them (EditorConfig::SavePaths).
  virtual void AskForFolders(EditorConfig& config) = 0;
};

// Writes each message and request to the log, one line each, and changes nothing.
class LoggingPrompt : public UserPrompt {
 public:
  void ShowMessage(std::string_view caption, std::string_view text) override;
  void AskForFolders(EditorConfig& config) override;
};

// The process-wide LoggingPrompt, used where no prompt was given.
UserPrompt& GetLoggingPrompt();
