// The Services dialog's two commands against the real zubStation program: its list of services
// and the termination of one by its row.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/ClientCommands.h"
#include "client/CommandConnection.h"
#include "client/ServiceRows.h"
#include "protocol/Protocol.h"
#include "tests/client/RealStation.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestIcecast.h"
#include "tools/DemoDatabase.h"

namespace {

std::vector<std::string> Names(const std::vector<ServiceRecord>& services) {
  std::vector<std::string> names;
  for (const ServiceRecord& s : services) names.push_back(s.name);
  return names;
}

TEST(ServicesEndToEndTest, ListsTheServicesInNameOrderAndTerminatesOneByItsRow) {
  zubtest::TestIcecast icecast("services source secret");
  ASSERT_TRUE(icecast.Start()) << icecast.ErrorLog();
  zubtest::TempFolder temp;
  std::filesystem::create_directories(temp.Path() + "/music");
  std::filesystem::create_directories(temp.Path() + "/db");
  const zubtest::RealStation station(temp.Path() + "/station", temp.Path() + "/db", icecast);
  CConnectionSettings settings = station.Settings("", "demo");
  EXPECT_TRUE(ListServices(settings).empty());

  // Three services opened on a database without songs.
  WriteDemoDatabase(temp.Path() + "/db/demo.zubdb", temp.Path() + "/music");
  CStreamSettings stream;
  stream.StreamUrl = icecast.Url();
  for (const char* name : {"kitchen", "attic", "garden"}) {
    settings.Mountpoint = name;
    OpenService(settings, stream, -1, {[](auto&) {}, [](auto&) {}, [](auto&) {}});
    ExchangeCommand(settings, CMD_RELEASE_SERVICE, false);
  }
  std::vector<ServiceRecord> services = ListServices(settings);
  ASSERT_EQ(Names(services), (std::vector<std::string>{"attic", "garden", "kitchen"}));
  const auto cells = ServiceRowTexts(services[0]);
  EXPECT_EQ(cells[1], "running");
  EXPECT_EQ(cells[2], "<none>");  // released
  EXPECT_EQ(cells[4], "0");
  EXPECT_EQ(cells[6], "off");
  EXPECT_EQ(cells[7], "n/a");

  // Row 1 of the last list; a row beyond the last terminates nothing and is answered all the same.
  ExchangeCommandValue(settings, CMD_TERMINATE_SERVICE, 1, true);
  EXPECT_EQ(Names(ListServices(settings)), (std::vector<std::string>{"attic", "kitchen"}));
  ExchangeCommandValue(settings, CMD_TERMINATE_SERVICE, 5, true);
  EXPECT_EQ(Names(ListServices(settings)), (std::vector<std::string>{"attic", "kitchen"}));

  // Only the password guards the two commands.
  settings.Password = "wrong";
  try {
    ListServices(settings);
    ADD_FAILURE() << "listed with a wrong password";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), TEXT_WRONG_PASSWORD);
  }
}

}  // namespace
