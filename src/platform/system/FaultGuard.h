#pragma once

#include <functional>
#include <optional>
#include <string>

namespace sys {

// What ended a guarded region early.
struct Fault {
  enum class Kind { Exception, Signal };
  Kind kind = Kind::Exception;
  int signal = 0;    // SIGSEGV, SIGBUS, SIGFPE or SIGILL for Kind::Signal
  std::string what;  // one line for the log: the exception's text or the kind of fault
};

// Runs `body` on the calling thread and reports whether it ran to its end. A C++ exception that
// escapes it, and a processor fault raised inside it (invalid memory access, bus error, integer
// division by zero, illegal instruction, also a stack overflow: the handler runs on an alternate
// stack), end it early and come back here as a Fault.
//
// A fault unwinds nothing: destructors of the frames between here and the fault do not run and
// whatever they held stays as it was. Callers treat a Fault as the end of the program (show what
// must be shown, save what can be saved, exit). Faults outside a guarded region get the action
// they had before the guard was first used (the system's default, or a sanitizer's report).
//
// The signal handlers are installed at the first call. Regions may nest; the innermost one
// catches. Main thread only.
std::optional<Fault> RunGuarded(const std::function<void()>& body);

// From now on, a processor fault anywhere ends the process at once with `exitCode`: no handler,
// no destructors, no flushing beyond what was flushed already. For the last steps after a fault,
// where a second fault must not open a second recovery.
void ExitOnAnyFault(int exitCode);

}  // namespace sys
