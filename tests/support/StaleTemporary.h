#pragma once

#include <gtest/gtest.h>

#include <string>

#include <sys/wait.h>
#include <unistd.h>

// The name that a write of `target` cut short leaves beside it: the writers' temporary file
// name, with the id of a process that has ended (as an editor killed during a save has).
inline std::string StaleTemporaryName(const std::string& target) {
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  EXPECT_GT(ended, 0);
  EXPECT_EQ(waitpid(ended, nullptr, 0), ended);
  return "." + target + "." + std::to_string(ended) + "-0.tmp";
}
