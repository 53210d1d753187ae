#include "config/UserPrompt.h"

#include <string>

#include "config/EditorConfig.h"
#include "platform/system/Log.h"

void LoggingPrompt::ShowMessage(std::string_view caption, std::string_view text) {
  // The log holds one line per event, so the message's line breaks become blanks.
  std::string flat(text);
  for (char& c : flat) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  GetLog().Line("Message box (", caption, ") : ", flat);
}

void LoggingPrompt::AskForFolders(EditorConfig& config) {
  GetLog().Line("The folders are not set (editor.path.base is !prompt in ", config.SettingsPath(),
                "): set them in File > Directories.");
}

UserPrompt& GetLoggingPrompt() {
  static LoggingPrompt prompt;
  return prompt;
}
