#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

// The editor's questions to the user, behind one seam: the main frame installs the real message
// boxes, tests install scripted answers. Scene logic asks through GetUi() and never opens a
// window itself. Main thread only.

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageIcon { None, Information, Question, Warning, Error };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct Message {
  std::string caption;
  std::string text;  // '\n' breaks lines
  MessageButtons buttons = MessageButtons::Ok;
  MessageIcon icon = MessageIcon::None;
  // Modal to the main frame; otherwise a box of its own with no owner.
  bool ownedByFrame = false;
};

class Ui {
 public:
  virtual ~Ui() = default;
  // Shows the message and waits for the answer.
  virtual MessageAnswer ShowMessage(const Message& message) = 0;
};

// The installed UI. With none installed, messages go to the standard error stream and get the
// answer that changes least (Cancel where offered, else No, else Ok).
Ui& GetUi();
// Installs `ui` (null: none) and returns the one it replaced. The caller keeps it alive.
Ui* SetUi(Ui* ui);
// Whether a UI is installed (rather than the standard error stream's stand-in).
bool IsUiInstalled();

// The answer that changes least for these buttons.
MessageAnswer CautiousAnswer(MessageButtons buttons);

// Answers from a script, for tests: each message takes the next scripted answer, or the cautious
// one when the script has run out. Every message shown is kept, and `onShow` (when set) sees it
// first, so a test in a child process can note it where the parent reads it.
class ScriptedUi : public Ui {
 public:
  void Answer(MessageAnswer answer) { answers_.push_back(answer); }
  MessageAnswer ShowMessage(const Message& message) override;

  std::vector<Message> shown;
  std::function<void(const Message&)> onShow;

 private:
  std::deque<MessageAnswer> answers_;
};

// Installs a UI for the lifetime of a scope.
class ScopedUi {
 public:
  explicit ScopedUi(Ui& ui) : previous_(SetUi(&ui)) {}
  ~ScopedUi() { SetUi(previous_); }
  ScopedUi(const ScopedUi&) = delete;
  ScopedUi& operator=(const ScopedUi&) = delete;

 private:
  Ui* previous_;
};
