#pragma once

#include <cstdint>
#include <functional>

#include "app/Ui.h"
#include "platform/system/Clock.h"
#include "platform/system/FaultGuard.h"
#include "render/Engine.h"

// How long an inactive pass sleeps after drawing, so that an editor in the background stays
// drawn without keeping a processor busy.
inline constexpr std::uint32_t kInactiveSleepMs = 555;

// The scene's part of the application's loop: one pass whenever no events wait. While the editor
// is active a pass reads input, updates with the milliseconds since the previous pass and draws;
// while it is inactive it only draws, then sleeps. There is no frame cap.
class IdlePass {
 public:
  // Drives the engine's current scene, timed by `clock`; `active` is the application's active
  // flag, read at every pass. All three outlive the pass.
  IdlePass(Engine& engine, sys::Clock& clock, const int& active)
      : engine_(engine), clock_(clock), active_(active) {}

  // The loop starts: time is counted from now.
  void Start() { t0_ = clock_.NowMs(); }

  // One pass, unguarded (RunGuardedIdlePass adds the guard):
  // - active: ReadInput; dt = now - t0 (wrapping), t0 = now, and dt = 0 when the editor became
  //   inactive meanwhile; Update(dt); Render, unless the update replaced the level, which the
  //   engine's count of scene changes tells. With no scene nothing is called and t0 stays.
  // - inactive: t0 = now; with a scene, Render, then sleep kInactiveSleepMs. So the first active
  //   pass after the editor comes back gets the time since that pass began, sleep included.
  void Run();

 private:
  Engine& engine_;
  sys::Clock& clock_;
  const int& active_;
  std::uint32_t t0_ = 0;
};

// The box that follows a fault escaping a pass.
Message FatalErrorMessage();

// Runs one pass in the guarded region. An exception or processor fault escaping the scene's calls
// ends the program: see HandleFatalFault. Returns only when the pass ended normally.
void RunGuardedIdlePass(IdlePass& pass, const std::function<void()>& recoverySave);

// The end of the program after a fault: logs what happened, asks FatalErrorMessage; on Yes runs
// `recoverySave` (the current scene saving itself as a recovery level); then exits with code 1
// either way. From the first step on, a second fault or an exception from the save ends the
// process at once with code 1.
[[noreturn]] void HandleFatalFault(const sys::Fault& fault,
                                   const std::function<void()>& recoverySave);
