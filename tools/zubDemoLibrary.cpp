// Writes the demo database for the songs below a folder: zubDemoLibrary <database> <folder>
#include <cstdio>

#include "core/Exception.h"
#include "tools/DemoDatabase.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <database.zubdb> <music folder>\n", argv[0]);
    return 2;
  }
  try {
    WriteDemoDatabase(argv[1], argv[2]);
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s\n", e.GetText().c_str());
    return 1;
  }
  return 0;
}
