// Checks of the PC's own invariants that stay in every build, NDEBUG or not
// (RelWithDebInfo defines it): where one fails, going on would reach past a
// buffer, so the process stops there with a message naming the check, as a
// failed assert does.
#pragma once

namespace pc {

[[noreturn]] void check_failed(const char* what);

inline void check(bool holds, const char* what) {
  if (!holds) [[unlikely]]
    check_failed(what);
}

}  // namespace pc
