#pragma once
// "--small" runs every part of a benchmark once on small sizes: CI runs each benchmark so, to see
// it finish; its figures then mean little.
#include <cstring>

namespace bench {

inline bool SmallRun(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--small") == 0) return true;
  return false;
}

}  // namespace bench
