#pragma once
// What the benchmarks of the window programs share: a wx application without a main loop (the
// bench drives it), and the median of a run's samples.
#include <algorithm>
#include <cstdio>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>

namespace bench {

class BenchApp : public wxApp {
public:
  bool OnInit() override { return true; }
};

// Starts wx on the display; false (and says so) without one.
inline bool StartWindows(int& argc, char** argv) {
  wxApp::SetInstance(new BenchApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return false;
  }
  wxTheApp->CallOnInit();
  return true;
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace bench
