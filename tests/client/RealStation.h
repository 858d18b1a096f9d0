#pragma once
// The real zubStation for zubPlayer's end-to-end tests: on a free loopback port, its databases
// in databaseFolder, streaming to the test Icecast; and the client settings that reach it.
#include <filesystem>
#include <memory>
#include <string>

#include "StationProcess.h"
#include "client/ConnectionSettings.h"
#include "protocol/Wire.h"
#include "tests/support/FreePort.h"
#include "tests/support/TestAudio.h"
#include "tests/support/TestIcecast.h"
#include "tools/DemoDatabase.h"

namespace zubtest {

// Two 4-second tagged songs, tone440.mp3 and tone880.mp3 ("Qorvindale - Tone 440" and 880), in
// folder/music and the database "demo" of them in folder/db; returns that database folder, or ""
// when a song could not be made.
inline std::string MakeTwoToneLibrary(const std::string& folder) {
  const std::string music = folder + "/music";
  std::filesystem::create_directories(music);
  std::filesystem::create_directories(folder + "/db");
  for (const int frequency : {440, 880}) {
    ToneSpec tone;
    tone.frequency = frequency;
    tone.seconds = 4;
    tone.artist = "Qorvindale";
    tone.title = "Tone " + std::to_string(frequency);
    if (!MakeToneMp3(music + "/tone" + std::to_string(frequency) + ".mp3", tone)) return "";
  }
  WriteDemoDatabase(folder + "/db/demo.zubdb", music);
  return folder + "/db";
}

struct RealStation {
  RealStation(const std::string& folder, const std::string& databaseFolder, const TestIcecast& icecast) {
    // A free port for the server, with Port + 1 free too for the client's push listener.
    if (const int pushes = FreeLoopbackPort(true)) config.port = pushes - 1;
    config.userPassword = "e2e user";
    config.icecastPassword = icecast.SourcePassword();
    config.icecastPort = icecast.Port();
    config.databaseFolder = databaseFolder;
    process = std::make_unique<StationProcess>(folder, config);
  }

  // Server, Port and Password of this station; the service is the caller's.
  CConnectionSettings Settings(const std::string& mountpoint, const std::string& database) const {
    CConnectionSettings settings;
    settings.Server = "127.0.0.1";
    settings.Port = config.port;
    settings.Password = config.userPassword;
    settings.Mountpoint = mountpoint;
    settings.Database = database;
    return settings;
  }

  StationConfig config;
  std::unique_ptr<StationProcess> process;
};

}  // namespace zubtest
