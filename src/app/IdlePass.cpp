#include "app/IdlePass.h"

#include <cstdlib>

#include "platform/system/Log.h"

void IdlePass::Run() {
  // One scene for the whole pass, even if the update replaces the level.
  Scene* scene = engine_.GetScene();
  const std::uint64_t changes = engine_.SceneChanges();
  if (active_ != 0) {
    if (!scene) return;
    scene->ReadInput();
    const std::uint32_t now = clock_.NowMs();
    std::uint32_t dt = sys::ElapsedMs(now, t0_);
    t0_ = now;
    if (active_ == 0) dt = 0;
    scene->Update(dt);
    // A level replaced by the update has been freed; the next pass drives the new one.
    if (engine_.SceneChanges() != changes) return;
    scene->Render();
    return;
  }
  t0_ = clock_.NowMs();
  if (!scene) return;
  scene->Render();
  clock_.SleepMs(kInactiveSleepMs);
}

Message FatalErrorMessage() {
  Message message;
  message.caption = "FATAL ERROR";
  message.text =
      "GENERAL PROTECTION FAULT\n\nMorvanta caused an illegal operation and will\nnow terminate. "
      "Morvanta can attempt to recover\nall level information into a recovery level.\n\nDo you "
      "want Morvanta to attempt a recovery?";
  message.buttons = MessageButtons::YesNo;
  message.icon = MessageIcon::Error;
  return message;
}

void RunGuardedIdlePass(IdlePass& pass, const std::function<void()>& recoverySave) {
  if (auto fault = sys::RunGuarded([&] { pass.Run(); })) HandleFatalFault(*fault, recoverySave);
}

void HandleFatalFault(const sys::Fault& fault, const std::function<void()>& recoverySave) {
  sys::ExitOnAnyFault(1);
  GetLog().Line("FATAL ERROR: ", fault.what);
  if (GetUi().ShowMessage(FatalErrorMessage()) == MessageAnswer::Yes && recoverySave) {
    try {
      recoverySave();
    } catch (...) {
      std::_Exit(1);
    }
  }
  std::exit(1);
}
