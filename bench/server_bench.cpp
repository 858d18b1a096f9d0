// zubStation under load, measured against the real program over loopback. Each figure comes with
// a reference measured in the same run:
//   1. command round trip (connect, handshake, CMD_GET_PLAYLIST of a 100-entry queue, close):
//      p50 and p99, against a bare TCP connect + 4-byte exchange with a trivial echo thread;
//   2. 200 clients issuing commands in parallel for 30 s (ZUB_BENCH_SECONDS overrides): failed
//      commands, commands per second, and the server's descriptors and memory before, right after
//      and settled, against the single-client rate;
//   3. CMD_OPEN_SERVICE of a 100,000-file database (the whole exchange, the client reading each
//      reply in large reads), against the core's own load of that file.
// --small: 500 round trips, 20 clients (one per host) for 2 s (unless ZUB_BENCH_SECONDS says
// otherwise) and a 5,000-file database. It ends with 1 when a command failed.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "ServerTestClient.h"
#include "bench/BenchSize.h"
#include "StationProcess.h"
#include "core/mp3DataBase.h"
#include "protocol/Protocol.h"
#include "tools/DemoDatabase.h"
#include "tests/support/TestProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
const char* const kPassword = "bench secret";

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[static_cast<size_t>(p * (values.size() - 1))];
}

int DescriptorCount(pid_t pid) {
  int count = 0;
  if (DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
    while (dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
    closedir(dir);
  }
  return count;
}

long ResidentKiB(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

OpenRequest Request(const std::string& database) {
  OpenRequest request;
  request.database = database;
  request.stream.StreamUrl = "http://127.0.0.1:1";  // no Icecast needed for commands
  return request;
}

// The reference round trip: connect, send 4 bytes, read 4 bytes, close, to an echo thread.
std::vector<double> EchoRoundTrips(int count) {
  Socket listener;
  ListenTcp(0, &listener);
  ::listen(listener.Fd(), SOMAXCONN);
  const int port = LocalPort(listener.Fd());
  std::thread echo([&] {
    for (int i = 0; i < count; ++i) {
      Socket s = AcceptTcp(listener);
      SendInt(s, ReceiveInt(s));
    }
  });
  std::vector<double> times;
  for (int i = 0; i < count; ++i) {
    const auto start = Clock::now();
    Socket s;
    ConnectTcp("127.0.0.1", port, &s);
    SendInt(s, i);
    ReceiveInt(s);
    times.push_back(Ms(Clock::now() - start));
  }
  echo.join();
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  const bool small = bench::SmallRun(argc, argv);
  const int seconds = std::getenv("ZUB_BENCH_SECONDS") ? std::atoi(std::getenv("ZUB_BENCH_SECONDS")) : small ? 2 : 30;
  const int largeFiles = small ? 5000 : 100000;
  const int clientCount = small ? 20 : 200;
  zubtest::TempFolder temp;
  const std::string music = temp.File("music");
  const std::string databases = temp.File("db");
  std::filesystem::create_directories(music);
  std::filesystem::create_directories(databases);
  for (int i = 0; i < 100; ++i) std::ofstream(music + "/song" + std::to_string(100 + i) + ".mp3") << "x";
  WriteDemoDatabase(databases + "/small.zubdb", music);
  WriteLargeDatabase(databases + "/large.zubdb", largeFiles);

  PushListener pushes(kPassword, "");
  StationConfig config;
  config.userPassword = kPassword;
  config.databaseFolder = databases;
  config.port = pushes.ServerPort();
  config.icecastPort = 1;
  StationProcess station(temp.File("station"), config);
  const pid_t pid = station.Pid();

  // 1. Round trip of one command on a 100-entry queue.
  TestClient client(config.port, "bench", kPassword, "queue");
  client.OpenService(Request("small"));
  std::vector<int32_t> ids;
  for (int i = 0; i < 100; ++i) ids.push_back(i);
  client.Add(ids);
  const int rounds = small ? 500 : 5000;
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const auto start = Clock::now();
    client.GetPlaylist();
    times.push_back(Ms(Clock::now() - start));
  }
  const std::vector<double> echo = EchoRoundTrips(rounds);
  const double p50 = Percentile(times, 0.5), p99 = Percentile(times, 0.99);
  const double e50 = Percentile(echo, 0.5), e99 = Percentile(echo, 0.99);
  std::printf("round trip (CMD_GET_PLAYLIST, 100 entries, %d runs): p50 %.3f ms, p99 %.3f ms\n",
              rounds, p50, p99);
  std::printf("  reference (TCP connect + 4-byte echo):          p50 %.3f ms, p99 %.3f ms\n", e50, e99);
  std::printf("  ratio: p50 %.1fx, p99 %.1fx\n", p50 / e50, p99 / e99);
  const double singleRate = 1000.0 / (std::accumulate(times.begin(), times.end(), 0.0) / rounds);

  // 2. 200 clients in parallel: 20 hosts, each from an address of its own, with 10 clients on a
  //    service of their own. A second, shorter round shows whether descriptors or memory keep
  //    growing once every service exists.
  struct Load {
    long done = 0, failed = 0;
    double seconds = 0;
  };
  auto runLoad = [&](int duration) {
    std::atomic<bool> stop{false};
    std::atomic<long> done{0}, failed{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < clientCount; ++c) {
      clients.emplace_back([&, c] {
        TestClient me(config.port, "host" + std::to_string(c % 20), kPassword,
                      "service" + std::to_string(c % 20));
        me.source = "127.0.0." + std::to_string(2 + c % 20);
        long n = 0;
        while (!stop) {
          try {
            switch (n++ % 5) {
              case 0: me.OpenService(Request("small")); break;
              case 1: me.Add({static_cast<int32_t>(n % 100)}); break;
              case 2: me.GetPlaylist(); break;
              case 3: me.Delete({0}); break;
              case 4: me.SetInt(CMD_SET_SHUFFLE, static_cast<int32_t>(n % 2)); break;
            }
            ++done;
          } catch (...) {
            ++failed;
          }
        }
      });
    }
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(duration));
    stop = true;
    for (std::thread& t : clients) t.join();
    return Load{done.load(), failed.load(), std::chrono::duration<double>(Clock::now() - start).count()};
  };
  const int fdsBefore = DescriptorCount(pid);
  const long rssBefore = ResidentKiB(pid);
  const Load first = runLoad(seconds);
  const int fdsAfter = DescriptorCount(pid);
  const long rssAfter = ResidentKiB(pid);
  const Load second = runLoad(std::max(1, seconds / 3));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const int fdsSettled = DescriptorCount(pid);
  const long rssSettled = ResidentKiB(pid);
  const double rate = first.done / first.seconds;
  std::printf("%d parallel clients for %.0f s: %ld commands, %ld failed, %.0f commands/s "
              "(%.1fx the single-client rate of %.0f/s)\n",
              clientCount, first.seconds, first.done, first.failed, rate, rate / singleRate, singleRate);
  std::printf("  then %.0f s more: %ld commands, %ld failed\n", second.seconds, second.done,
              second.failed);
  std::printf("  server descriptors: before %d, after the first round %d, after the second %d; "
              "threads %d\n",
              fdsBefore, fdsAfter, fdsSettled, station.Threads());
  std::printf("  server memory (RSS): before %ld KiB, after the first round %ld KiB, after the "
              "second %ld KiB (%.2fx of the first round)\n",
              rssBefore, rssAfter, rssSettled, double(rssSettled) / rssAfter);

  // 3. Opening a service on a 100,000-file database.
  std::vector<double> opens;
  TestClient opener(config.port, "bench", kPassword, "large");
  size_t files = 0;
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    files = opener.OpenService(Request("large")).files.size();
    opens.push_back(Ms(Clock::now() - start));
    opener.Restart();
  }
  std::vector<double> loads;
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    mp3DataBase db(databases + "/large.zubdb");
    db.Load();
    loads.push_back(Ms(Clock::now() - start));
  }
  const double open = Percentile(opens, 0.5), load = Percentile(loads, 0.5);
  std::printf("CMD_OPEN_SERVICE, %d-file database (%zu files listed): median %.0f ms\n", largeFiles, files, open);
  std::printf("  reference (the core's Load of the same file): median %.0f ms; ratio %.1fx\n", load,
              open / load);
  return first.failed + second.failed == 0 && files == static_cast<size_t>(largeFiles) ? 0 : 1;
}
