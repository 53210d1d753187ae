#include "app/Ui.h"

#include <cstdio>

namespace {

class StandardErrorUi final : public Ui {
 public:
  MessageAnswer ShowMessage(const Message& message) override {
    std::fprintf(stderr, "%s: %s\n", message.caption.c_str(), message.text.c_str());
    return CautiousAnswer(message.buttons);
  }
};

Ui* installed = nullptr;

}  // namespace

Ui& GetUi() {
  static StandardErrorUi fallback;
  return installed ? *installed : fallback;
}

Ui* SetUi(Ui* ui) {
  Ui* previous = installed;
  installed = ui;
  return previous;
}

bool IsUiInstalled() { return installed != nullptr; }

MessageAnswer CautiousAnswer(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::OkCancel:
    case MessageButtons::YesNoCancel:
      return MessageAnswer::Cancel;
    case MessageButtons::YesNo:
      return MessageAnswer::No;
    case MessageButtons::Ok:
      break;
  }
  return MessageAnswer::Ok;
}

MessageAnswer ScriptedUi::ShowMessage(const Message& message) {
  if (onShow) onShow(message);
  shown.push_back(message);
  if (answers_.empty()) return CautiousAnswer(message.buttons);
  MessageAnswer answer = answers_.front();
  answers_.pop_front();
  return answer;
}
