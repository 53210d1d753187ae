#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <grp.h>
#include <unistd.h>

// Runs a scope as an ordinary user ("nobody"), so that permission bits bind as they bind a user:
// tests run as root (as in CI) would otherwise be let through every one of them. Outside root it
// changes nothing. Files the scope should reach must be open to others (the test folders are).
// Every thread of the process takes the change; tests run one at a time in theirs.
class ScopedUnprivileged {
 public:
  static constexpr uid_t kNobody = 65534;

  ScopedUnprivileged() {
    if (::geteuid() != 0) return;
    groups_.resize(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    if (!groups_.empty()) ::getgroups(static_cast<int>(groups_.size()), groups_.data());
    group_ = ::getegid();
    EXPECT_EQ(::setgroups(0, nullptr), 0);
    EXPECT_EQ(::setegid(kNobody), 0);
    EXPECT_EQ(::seteuid(kNobody), 0);
    changed_ = true;
  }
  ~ScopedUnprivileged() {
    if (!changed_) return;
    EXPECT_EQ(::seteuid(0), 0);
    EXPECT_EQ(::setegid(group_), 0);
    EXPECT_EQ(::setgroups(groups_.size(), groups_.data()), 0);
  }
  ScopedUnprivileged(const ScopedUnprivileged&) = delete;
  ScopedUnprivileged& operator=(const ScopedUnprivileged&) = delete;

 private:
  bool changed_ = false;
  gid_t group_ = 0;
  std::vector<gid_t> groups_;
};
