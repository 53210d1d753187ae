#pragma once

#include <functional>

#include "app/Ui.h"

class QWidget;

// The editor's questions as Qt message boxes. Messages owned by the frame are modal to the
// window that `frame` returns (when it returns one); the others stand alone.
class QtUi final : public Ui {
 public:
  explicit QtUi(std::function<QWidget*()> frame) : frame_(std::move(frame)) {}
  MessageAnswer ShowMessage(const Message& message) override;

 private:
  std::function<QWidget*()> frame_;
};
