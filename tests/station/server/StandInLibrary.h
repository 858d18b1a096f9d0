#pragma once
// A library for tests whose songs need not play: files song0.mp3 .. that hold no audio, in
// folder/music, and the demo database "demo" of them in folder/db.
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/DemoDatabase.h"

namespace zubtest {

// Returns the database folder (folder/db).
inline std::string MakeStandInLibrary(const std::string& folder, int songs) {
  const std::string music = folder + "/music", databases = folder + "/db";
  std::filesystem::create_directories(music);
  std::filesystem::create_directories(databases);
  for (int i = 0; i < songs; ++i) std::ofstream(music + "/song" + std::to_string(i) + ".mp3") << "not really audio";
  WriteDemoDatabase(databases + "/demo.zubdb", music);
  return databases;
}

}  // namespace zubtest
