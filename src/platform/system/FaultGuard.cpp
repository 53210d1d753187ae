#include "platform/system/FaultGuard.h"

#include <csetjmp>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <vector>

#include <unistd.h>

namespace sys {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// The innermost guarded region's jump target, or null outside every region.
sigjmp_buf* volatile activeJump = nullptr;
volatile sig_atomic_t caughtSignal = 0;
volatile sig_atomic_t exitCodeOnFault = -1;

struct sigaction previousActions[NSIG];
bool installed = false;

const char* Describe(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "processor fault: invalid memory access (SIGSEGV)";
    case SIGBUS:
      return "processor fault: bus error (SIGBUS)";
    case SIGFPE:
      return "processor fault: arithmetic error, such as an integer division by zero (SIGFPE)";
    case SIGILL:
      return "processor fault: illegal instruction (SIGILL)";
  }
  return "processor fault";
}

void OnFault(int signal, siginfo_t*, void*) {
  if (exitCodeOnFault >= 0) _exit(exitCodeOnFault);
  if (activeJump != nullptr) {
    caughtSignal = signal;
    siglongjmp(*activeJump, 1);
  }
  // Not ours: give the fault back to whoever had it before. Returning re-runs the faulting
  // instruction, which now meets that action; a signal that was sent rather than raised by an
  // instruction is sent again.
  sigaction(signal, &previousActions[signal], nullptr);
  raise(signal);
}

void Install() {
  if (installed) return;
  installed = true;

  // A stack overflow leaves no room on the normal stack for the handler.
  static std::vector<char> alternateStack(std::size_t(1) << 18);
  stack_t stack{};
  stack.ss_sp = alternateStack.data();
  stack.ss_size = alternateStack.size();
  stack.ss_flags = 0;
  sigaltstack(&stack, nullptr);

  struct sigaction action {};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) sigaction(signal, &action, &previousActions[signal]);
}

}  // namespace

std::optional<Fault> RunGuarded(const std::function<void()>& body) {
  Install();
  sigjmp_buf jump;
  sigjmp_buf* const outer = activeJump;
  // The saved signal mask is restored by the jump, so the fault's signal is not left blocked.
  if (sigsetjmp(jump, 1) != 0) {
    activeJump = outer;
    Fault fault;
    fault.kind = Fault::Kind::Signal;
    fault.signal = caughtSignal;
    fault.what = Describe(fault.signal);
    return fault;
  }
  activeJump = &jump;
  try {
    body();
  } catch (const std::exception& error) {
    activeJump = outer;
    return Fault{Fault::Kind::Exception, 0, std::string("exception: ") + error.what()};
  } catch (...) {
    activeJump = outer;
    return Fault{Fault::Kind::Exception, 0, "exception of an unknown type"};
  }
  activeJump = outer;
  return std::nullopt;
}

void ExitOnAnyFault(int exitCode) {
  Install();
  exitCodeOnFault = exitCode;
}

}  // namespace sys
