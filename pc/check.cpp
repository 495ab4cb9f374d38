#include "pc/check.h"

#include <cstdio>
#include <cstdlib>

namespace pc {

void check_failed(const char* what) {
  std::fprintf(stderr, "the stand-in PC stopped: %s\n", what);
  std::abort();
}

}  // namespace pc
