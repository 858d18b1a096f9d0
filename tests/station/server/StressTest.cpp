// Many clients at once against one server, with song ends, restarts and terminations racing each
// other. Run under ThreadSanitizer it must stay silent; in any build the server must stay whole.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>

#include "FakePlayer.h"
#include "ServerTestClient.h"
#include "protocol/Protocol.h"
#include "station/server/Jukebox.h"
#include "station/server/ProtocolServer.h"
#include "tools/DemoDatabase.h"
#include "tests/support/TestProcess.h"

namespace {

using namespace std::chrono_literals;

TEST(ServerStressTest, ClientsSongEndsRestartsAndTerminationsInterleave) {
  zubtest::TempFolder temp;
  const std::string music = temp.File("music");
  std::filesystem::create_directories(music);
  for (int i = 0; i < 20; ++i) std::ofstream(music + "/song" + std::to_string(i) + ".mp3") << "x";
  WriteDemoDatabase(temp.File("demo.zubdb"), music);

  PushListener pushes("pw", "");  // every service pushes here
  ServerOptions options;
  options.userPassword = "pw";
  options.databasePath = temp.Path() + "/";
  options.icecastPort = 1;  // the stand-in players connect nowhere
  options.port = pushes.ServerPort();
  ProtocolServer server(options);
  server.Context().makePlayer = FakePlayerFactory();
  server.Context().powerOffDelayMs = 0;
  std::atomic<int> powerOffs{0};
  server.Context().powerOff = [&] { ++powerOffs; };
  ASSERT_TRUE(server.Start());

  std::atomic<bool> stop{false};
  std::atomic<int> commands{0};
  auto clientLoop = [&](int seed) {
    std::mt19937 random(seed);
    while (!stop) {
      TestClient client(server.Port(), "alpha", "pw", "m" + std::to_string(random() % 3));
      try {
        switch (random() % 12) {
          case 0: {
            OpenRequest request;
            request.stream.StreamUrl = "http://127.0.0.1:1";
            client.OpenService(request);
            break;
          }
          case 1: client.Add({static_cast<int32_t>(random() % 25), 3, 4}); break;
          case 2: client.Delete({static_cast<int32_t>(random() % 4), 0}); break;
          case 3: client.Move({1}, {{0, 2}, {5, 7}}); break;
          case 4: client.GetPlaylist(); break;
          case 5: client.ApplyFilter(static_cast<int32_t>(random() % 3) - 1, "*"); break;
          case 6: client.SetInt(CMD_SET_AUTO_FILL, static_cast<int32_t>(AUTO_FILL_FLAG | (random() % 6))); break;
          case 7: client.SetInt(CMD_SET_PLAYER_STATUS, static_cast<int32_t>(random() % 3)); break;
          case 8: client.SetInt(CMD_SET_TIMER_MODE, static_cast<int32_t>(random() % 3)); break;
          case 9: if (random() % 4 == 0) client.Restart(); else client.SetInt(CMD_SET_SHUFFLE, 1); break;
          case 10: if (random() % 4 == 0) client.Terminate(0); else client.ListServices(); break;
          case 11: client.GetFileList(); break;
        }
        ++commands;
      } catch (const std::exception&) {
        // A service restarted under the command ends it without a reply: expected here.
      } catch (const CSockException&) {
      }
    }
  };
  // Song ends arrive on other threads, as from the streaming threads.
  auto songEnds = [&] {
    while (!stop) {
      // What a player's song end does; only a service with a player has songs to end.
      for (const ServiceMap::Ptr& service : server.Context().services.Snapshot())
        if (service->HasPlayer()) service->OnSongFinished();
      std::this_thread::sleep_for(1ms);
    }
  };

  std::vector<std::thread> threads;
  for (int i = 0; i < 12; ++i) threads.emplace_back(clientLoop, i);
  threads.emplace_back(songEnds);
  threads.emplace_back(songEnds);
  // Some hundreds of commands, however slow the machine (a sanitizer, a loaded CI).
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  while (commands < 600 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  stop = true;
  for (std::thread& t : threads) t.join();

  EXPECT_GE(commands.load(), 600);
  // Still whole: a fresh service opens and answers.
  TestClient client(server.Port(), "alpha", "pw", "fresh");
  OpenRequest request;
  request.stream.StreamUrl = "http://127.0.0.1:1";
  EXPECT_EQ(client.OpenService(request).files.size(), 20u);
  const auto started = std::chrono::steady_clock::now();
  server.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_EQ(server.Context().services.Size(), 0u);
}

}  // namespace
