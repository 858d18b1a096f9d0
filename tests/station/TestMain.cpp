// The station tests, and (with ZUB_TEST_RUN_STATION set) a zubStation whose listener hooks
// only leave a trace in the log, so the shell can be run as a real process.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "station/Log.h"
#include "station/Service.h"

int main(int argc, char** argv) {
  if (std::getenv("ZUB_TEST_RUN_STATION")) {
    ::signal(SIGPIPE, SIG_IGN);
    StationHooks hooks;
    hooks.startListener = [] { LogMessage("listener started"); };
    hooks.stopListener = [] { LogMessage("listener stopped"); };
    const int code = StationMain(argc, argv, hooks);
    std::fflush(nullptr);
    std::quick_exit(code);
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
