// zubAdmin's windows and flows under Xvfb: the dialogs are answered through the harness, the
// settings and icecast.xml are real files in temporary folders, and the services are init
// scripts in a temporary root run by the real service layer.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <wx/textctrl.h>
#include <wx/utils.h>

#include "admin/AdminHelp.h"
#include "admin/AdminIds.h"
#include "admin/CDlgIcecast.h"
#include "admin/CDlgzubStation.h"
#include "admin/IcecastConfig.h"
#include "admin/MyApp.h"
#include "admin/MyFrame.h"
#include "platform/ServiceControl.h"
#include "platform/Settings.h"
#include "station/server/IcecastUrl.h"
#include "tests/guitest/GuiTest.h"
#include "tests/support/FileRights.h"

namespace zubtest {
namespace {

namespace fs = std::filesystem;

// A service as its init script behaves: start, stop and LSB status codes, each call logged.
std::string ServiceScript(const std::string& root, const std::string& name) {
  const std::string state = root + "/run/" + name + ".running";
  return "#!/bin/sh\n"
         "echo \"" + name + " $1\" >> '" + root + "/calls'\n"
         "case \"$1\" in\n"
         "  start) mkdir -p '" + root + "/run' && touch '" + state + "';;\n"
         "  stop) rm -f '" + state + "';;\n"
         "  status) [ -e '" + state + "' ] && exit 0 || exit 3;;\n"
         "esac\n"
         "exit 0\n";
}

// Fills the fields of a settings dialog by id as a user would, then presses OK: the answer is
// OK only when the dialog accepts its fields. meanwhile runs while the dialog is open.
template <class Dialog>
ExpectDialog<Dialog> Fill(std::map<int, std::string> fields, std::function<void()> meanwhile = nullptr) {
  return ExpectDialog<Dialog>([fields, meanwhile](Dialog* d) {
    if (meanwhile) meanwhile();
    EXPECT_TRUE(d->TransferDataToWindow());
    for (const auto& [id, text] : fields) {
      auto* field = dynamic_cast<wxTextCtrl*>(d->FindWindow(id));
      EXPECT_NE(field, nullptr) << id;
      if (field) field->SetValue(wxString::FromUTF8(text));
    }
    return d->TransferDataFromWindow() ? wxID_OK : wxID_CANCEL;
  });
}

template <class Dialog>
ExpectDialog<Dialog> Cancel() {
  return ExpectDialog<Dialog>([](Dialog*) { return wxID_CANCEL; });
}

const std::map<int, std::string> ICECAST_FIELDS_TYPED = {
    {ID_ADMIN_NAME, "boss"}, {ID_ADMIN_PASSWORD, "adm&1"}, {ID_SOURCE_PASSWORD, "src<2>"}, {ID_RELAY_PASSWORD, "rel3"}};
const std::map<int, std::string> SERVER_FIELDS_TYPED = {
    {ID_ADMIN_PASSWORD, "stationadmin"}, {ID_CLIENT_PASSWORD, "clientpw"}, {ID_DATABASE_PATH, "/srv/music"},
    {ID_PORT, "9000"}};

class AdminGuiTest : public ::testing::Test {
protected:
  void SetUp() override {
    setupMode = uninstallMode = configAccepted = false;
    MyFrame::resultPauseMs = 0;
    original = ReadFile("/etc/icecast2/icecast.xml");
    ASSERT_FALSE(original.empty()) << "Debian's icecast.xml (package icecast2)";
    ASSERT_TRUE(WriteFile(IcecastXmlPath(), original, 0640));
    for (const char* name : {"icecast2", "zubStation"})
      ASSERT_TRUE(WriteFile(root.File(std::string("etc/init.d/") + name), ServiceScript(root.Path(), name), 0755));
  }
  void TearDown() override {
    if (frame && !frame->Ended()) frame->Destroy();
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();  // deletes the closed windows
    setupMode = uninstallMode = configAccepted = false;
  }

  std::string IcecastXmlPath() { return root.File("etc/icecast2/icecast.xml"); }
  // An edit of icecast.xml as its owner makes it, in an editor.
  void EditIcecastXml(const std::string& from, const std::string& to) {
    std::string text = ReadFile(IcecastXmlPath());
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    ASSERT_TRUE(WriteFile(IcecastXmlPath(), text.replace(at, from.size(), to), 0640));
  }
  std::string PlayerFile() { return config.File("user/Quillomere/zubPlayer.conf"); }
  std::string Calls() { return ReadFile(root.File("calls")); }
  bool Running(const std::string& name) { return fs::exists(root.File("run/" + name + ".running")); }
  std::string MachineValue(const std::string& name) {
    return Settings("zubStation").ReadFrom(Settings::MACHINE, name).value_or("<none>");
  }
  void NewFrame() {
    frame = new MyFrame("zubAdmin", wxSize(800, 600));
  }

  TempFolder root;
  ScopedEnv systemRoot{"ZUB_SYSTEM_ROOT", root.Path()};
  TempFolder config;
  ScopedEnv userConfig{"XDG_CONFIG_HOME", config.File("user")};
  ScopedEnv machineConfig{"ZUB_MACHINE_CONFIG_DIR", config.File("machine")};
  const ScrambleKey key = DefaultScrambleTable();
  std::string original;
  MyFrame* frame = nullptr;
};

TEST_F(AdminGuiTest, SetupCancelledInTheIcecastDialogSaysSoAndAsksNoMore) {
  setupMode = true;
  wxTEST_DIALOG(NewFrame(), ExpectMessage("You will now be guided to configure the servers.", wxOK, "zubAdmin"),
                Cancel<CDlgIcecast>(), ExpectMessage("The configuration has been cancelled.", wxOK, "zubAdmin"));
  EXPECT_FALSE(frame->Ended()) << "the window stays for normal use";
  EXPECT_EQ(ReadFile(IcecastXmlPath()), original);
  EXPECT_EQ(MachineValue("IcecastPassword"), "<none>");
  EXPECT_EQ(Calls(), "");
}

// Debian installs icecast2 disabled at boot: only stop links. Icecast listens on another port
// than its default: zubStation and zubPlayer are both pointed there.
TEST_F(AdminGuiTest, SetupCompletedWritesEverythingRestartsBothServicesAndEnds) {
  EditIcecastXml("<port>8000</port>", "<port>8100</port>");
  for (const char* level : {"2", "3", "4", "5"}) {
    fs::create_directories(root.File(std::string("etc/rc") + level + ".d"));
    fs::create_symlink("../init.d/icecast2", root.File(std::string("etc/rc") + level + ".d/K01icecast2"));
  }
  setupMode = true;
  wxTEST_DIALOG(NewFrame(), ExpectMessage("You will now be guided", wxOK),
                Fill<CDlgIcecast>(ICECAST_FIELDS_TYPED),
                ExpectMessage("IcecastAddress=127.0.0.1, IcecastPort=8100.\n\nzubPlayer's settings (" + PlayerFile() +
                                  ") now hold the Stream URL http://127.0.0.1:8100, where zubStation reaches "
                                  "Icecast.\n\nThe Icecast service (icecast2) now starts at boot.",
                              wxOK, "zubAdmin"),
                ExpectMessage("In the next step you will configure zubStation,", wxOK),
                Fill<CDlgzubStation>(SERVER_FIELDS_TYPED),
                ExpectMessage("the Stream URL http://127.0.0.1:8100, where zubStation reaches Icecast", wxOK,
                              "zubAdmin"),
                ExpectMessage("The configuration of the servers is complete.", wxOK));
  EXPECT_TRUE(frame->Ended()) << "the program ends by itself";

  const IcecastXml xml = IcecastXml::Load(IcecastXmlPath());
  EXPECT_EQ(xml.Get("admin-user"), "boss");
  EXPECT_EQ(xml.Get("source-password"), "src<2>");
  EXPECT_EQ(xml.Get("clients"), "16");
  EXPECT_EQ(xml.Get("sources"), "4");
  EXPECT_EQ(xml.Get("loglevel"), "2");
  EXPECT_EQ(MachineValue("IcecastPassword"), ScrambleToHex("src<2>", key));
  EXPECT_EQ(MachineValue("UserPassword"), ScrambleToHex("clientpw", key));
  EXPECT_EQ(MachineValue("AdminPassword"), ScrambleToHex("stationadmin", key));
  EXPECT_EQ(MachineValue("DatabasePath"), "/srv/music");
  EXPECT_EQ(MachineValue("Port"), "9000");
  EXPECT_EQ(MachineValue("IcecastPort"), "8100");
  Settings player("zubPlayer");
  EXPECT_EQ(player.ReadFrom(Settings::USER, "Port"), "9000");
  EXPECT_EQ(player.ReadFrom(Settings::USER, "Password"), ScrambleToHex("clientpw", key));
  // zubStation's own check of the stream zubPlayer will ask for.
  std::string url = player.ReadFrom(Settings::USER, "StreamUrl").value_or("<none>") + "/stream";
  std::string reason;
  EXPECT_TRUE(PinStreamUrlToIcecast(&url, MachineValue("IcecastAddress"), 8100, &reason)) << url << ": " << reason;

  // Icecast first: each stopped, then started and found running.
  EXPECT_EQ(Calls(),
            "icecast2 stop\nicecast2 status\nicecast2 start\nicecast2 status\n"
            "zubStation stop\nzubStation status\nzubStation start\nzubStation status\n");
  EXPECT_TRUE(Running("icecast2"));
  EXPECT_TRUE(Running("zubStation"));
  EXPECT_TRUE(ServiceControl("Icecast").IsEnabled());
}

TEST_F(AdminGuiTest, AFailedServerWriteIsReportedAndTheSetupDoesNotGoOn) {
  setupMode = true;
  // After the Icecast step the machine file is in the way: a folder of the same name.
  const std::string machineFile = Settings("zubStation").FilePath(Settings::MACHINE);
  const std::string why = "Can not read the settings file " + machineFile + ": " + std::strerror(EISDIR);
  auto blockMachineFile = ExpectDialog<wxMessageDialog>([&](wxMessageDialog* box) {
    EXPECT_NE(box->GetMessage().find("In the next step"), wxString::npos);
    fs::remove(machineFile);
    fs::create_directories(machineFile);
    return wxID_OK;
  });
  wxTEST_DIALOG(NewFrame(), ExpectMessage("You will now be guided", wxOK), Fill<CDlgIcecast>(ICECAST_FIELDS_TYPED),
                ExpectMessage("now starts at boot", wxOK), blockMachineFile, Fill<CDlgzubStation>(SERVER_FIELDS_TYPED),
                ExpectMessage(why, wxOK, "Error"),
                ExpectMessage("The configuration is not complete.\n\nIcecast's settings were written, and "
                              "zubStation's Icecast password with them; zubStation's passwords, database path and "
                              "port were not:\n" + why,
                              wxOK, "zubAdmin"));
  EXPECT_FALSE(frame->Ended());
  EXPECT_EQ(Calls(), "") << "no service was restarted";
  EXPECT_EQ(Settings("zubPlayer").ReadFrom(Settings::USER, "Password"), std::nullopt)
      << "the client is not pointed at a server that was not set up";
}

// Icecast's file is written, then zubStation's settings cannot be (a folder takes their file's
// place while the dialog is open; a full disk does the same). That is no cancel: the boxes say
// that icecast.xml was written, zubStation's settings were not and why, and that the two disagree
// on the source password until the set-up is run again.
TEST_F(AdminGuiTest, SetupSaysIcecastWasWrittenAndZubStationNotWhenZubStationsSettingsFail) {
  setupMode = true;
  const std::string machineFile = Settings("zubStation").FilePath(Settings::MACHINE);
  const std::string why = "Can not read the settings file " + machineFile + ": " + std::strerror(EISDIR);
  auto lastBox = ExpectDialog<wxMessageDialog>([&](wxMessageDialog* box) {
    const std::string text = box->GetMessage().utf8_string();
    EXPECT_EQ(box->GetCaption(), "zubAdmin");
    EXPECT_EQ(text.find("The configuration is not complete.\n\nIcecast's settings were written to " +
                        IcecastXmlPath() + ", with the new source password; zubStation's settings were not:\n" +
                        why),
              0u)
        << text;
    EXPECT_NE(text.find("Until the set-up is run again, zubStation and Icecast disagree on the source password"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("cancelled"), std::string::npos) << text;
    return wxID_OK;
  });
  wxTEST_DIALOG(NewFrame(), ExpectMessage("You will now be guided", wxOK),
                Fill<CDlgIcecast>(ICECAST_FIELDS_TYPED, [&] { fs::create_directories(machineFile + "/kept"); }),
                ExpectMessage(why + ". It was not written, so that none of its values are lost.\n\nThe icecast "
                                    "config file at location: " + IcecastXmlPath() +
                                  " was written; zubStation's settings were left as they were. zubStation and "
                                  "Icecast now disagree on the source password",
                              wxOK, "Error"),
                lastBox);
  EXPECT_FALSE(frame->Ended()) << "the window stays for normal use";
  EXPECT_EQ(IcecastXml::Load(IcecastXmlPath()).Get("source-password"), "src<2>");
  EXPECT_TRUE(fs::is_directory(machineFile + "/kept"));
  EXPECT_EQ(Calls(), "") << "no service was restarted";
}

// zubPlayer's settings file cannot be read (zubPlayer once run through sudo left it root's): the
// Icecast step writes icecast.xml and zubStation's settings, says that zubPlayer's were not written
// and why, and leaves that file whole.
TEST_F(AdminGuiTest, ConfiguringIcecastLeavesZubPlayersSettingsThatCanNotBeReadWhole) {
  ScopedEnv noSudo{"SUDO_UID", ""};
  ScopedEnv noPkexec{"PKEXEC_UID", ""};
  const std::string held = "Server=jukebox\nPort=9000\nPassword=414243\nDatabase=music\nTimer=30\n";
  ASSERT_TRUE(WriteFile(PlayerFile(), held, 0));
  NewFrame();
  auto done = ExpectDialog<wxMessageDialog>([&](wxMessageDialog* box) {
    const std::string text = box->GetMessage().utf8_string();
    EXPECT_NE(text.find("now hold Icecast's source password"), std::string::npos) << text;
    EXPECT_EQ(text.find("zubPlayer"), std::string::npos) << text;
    return wxID_OK;
  });
  {
    const OwnFileRightsOnly user;  // root would read it all the same
    wxTEST_DIALOG(SendMenu(frame, ID_CONFIGURE_ICECAST), Fill<CDlgIcecast>(ICECAST_FIELDS_TYPED), done,
                  ExpectMessage("zubPlayer's Stream URL could not be set to http://127.0.0.1:8000: Can not read the "
                                "settings file " + PlayerFile() + ": " + std::strerror(EACCES),
                                wxOK, "Error"));
  }
  EXPECT_TRUE(configAccepted);
  EXPECT_EQ(MachineValue("IcecastPassword"), ScrambleToHex("src<2>", key));
  ASSERT_EQ(chmod(PlayerFile().c_str(), 0600), 0);
  EXPECT_EQ(ReadFile(PlayerFile()), held);
}

// zubStation's settings are written and zubPlayer's cannot be: the boxes say which, and the
// set-up goes on to restart the services, so that zubStation takes what was written.
TEST_F(AdminGuiTest, SetupSaysWhatWasWrittenWhenOnlyZubPlayersSettingsFailAndGoesOn) {
  setupMode = true;
  // After the Icecast step zubPlayer's settings folder is in the way: a file of the same name.
  const std::string playerFolder = fs::path(PlayerFile()).parent_path();
  auto blockPlayerFolder = ExpectDialog<wxMessageDialog>([&](wxMessageDialog* box) {
    EXPECT_NE(box->GetMessage().find("In the next step"), wxString::npos);
    fs::remove_all(playerFolder);
    EXPECT_TRUE(WriteFile(playerFolder, "a file in the folder's place"));
    return wxID_OK;
  });
  const std::string machineFile = Settings("zubStation").FilePath(Settings::MACHINE);
  wxTEST_DIALOG(NewFrame(), ExpectMessage("You will now be guided", wxOK), Fill<CDlgIcecast>(ICECAST_FIELDS_TYPED),
                ExpectMessage("now starts at boot", wxOK), blockPlayerFolder, Fill<CDlgzubStation>(SERVER_FIELDS_TYPED),
                ExpectMessage("zubStation's settings (" + machineFile + ") now hold its passwords", wxOK, "zubAdmin"),
                ExpectMessage("zubStation's settings were written to " + machineFile +
                                  "; zubPlayer's could not be: Can not write the settings file " + PlayerFile(),
                              wxOK, "Error"),
                ExpectMessage("The configuration of the servers is complete.", wxOK));
  EXPECT_TRUE(frame->Ended());
  EXPECT_EQ(MachineValue("Port"), "9000");
  EXPECT_EQ(MachineValue("UserPassword"), ScrambleToHex("clientpw", key));
  EXPECT_EQ(Calls(),
            "icecast2 stop\nicecast2 status\nicecast2 start\nicecast2 status\n"
            "zubStation stop\nzubStation status\nzubStation start\nzubStation status\n");
}

TEST_F(AdminGuiTest, UninstallStopsBothServicesWithoutAWaitBoxAndEnds) {
  ASSERT_TRUE(ServiceControl("Icecast").Start());
  ASSERT_TRUE(ServiceControl("zubStation").Start());
  uninstallMode = true;
  wxTEST_DIALOG(NewFrame(), ExpectMessage("Please uninstall Icecast manually afterwards.", wxOK, "zubAdmin"));
  EXPECT_TRUE(frame->Ended());
  EXPECT_FALSE(Running("icecast2"));
  EXPECT_FALSE(Running("zubStation"));
  // Already stopped: still the box, and the end.
  frame = nullptr;
  wxTheApp->ProcessIdle();  // deletes the closed windows
  wxTEST_DIALOG(NewFrame(), ExpectMessage("Please uninstall Icecast manually afterwards.", wxOK));
  EXPECT_TRUE(frame->Ended());
}

TEST_F(AdminGuiTest, RestartReportsAMissingServiceAndGoesOnWithTheNext) {
  fs::remove(root.File("etc/init.d/icecast2"));
  NewFrame();
  SendMenu(frame, ID_RESTART_SERVICES);
  EXPECT_EQ(Calls(), "zubStation stop\nzubStation status\nzubStation start\nzubStation status\n");
  EXPECT_TRUE(Running("zubStation"));
  EXPECT_TRUE(frame->IsEnabled()) << "enabled again afterwards";
}

TEST_F(AdminGuiTest, TheIcecastDialogShowsTheFileAndAMissingFileIsReported) {
  NewFrame();
  wxTEST_DIALOG(SendMenu(frame, ID_CONFIGURE_ICECAST), ExpectDialog<CDlgIcecast>([](CDlgIcecast* d) {
                  d->TransferDataToWindow();
                  EXPECT_EQ(dynamic_cast<wxTextCtrl*>(d->FindWindow(ID_ADMIN_NAME))->GetValue(), "admin");
                  EXPECT_EQ(dynamic_cast<wxTextCtrl*>(d->FindWindow(ID_SOURCE_PASSWORD))->GetValue(), "hackme");
                  EXPECT_TRUE(d->FindWindow(ID_SOURCE_PASSWORD)->HasFlag(wxTE_PASSWORD));
                  return wxID_CANCEL;
                }));
  EXPECT_FALSE(configAccepted);

  configAccepted = true;
  fs::remove(IcecastXmlPath());
  wxTEST_DIALOG(SendMenu(frame, ID_CONFIGURE_ICECAST),
                ExpectMessage("Can not open icecast config file at location: " + IcecastXmlPath() +
                                  "\n\nMaybe you have no Administrator rights?",
                              wxOK, "Error"));
  EXPECT_TRUE(configAccepted) << "a failure leaves the flag as it was";
}

// zubStation gets the source password only once Icecast's file holds it: a rewrite that fails
// leaves both as they were.
TEST_F(AdminGuiTest, AFailedIcecastWriteStoresNoSourcePassword) {
  NewFrame();
  configAccepted = false;
  std::map<int, std::string> fields = ICECAST_FIELDS_TYPED;
  fields[ID_SOURCE_PASSWORD] = "src\x01";  // pasted; no XML file can hold it
  wxTEST_DIALOG(SendMenu(frame, ID_CONFIGURE_ICECAST), Fill<CDlgIcecast>(fields),
                ExpectMessage("would not be well-formed XML", wxOK, "Error"));
  EXPECT_EQ(ReadFile(IcecastXmlPath()), original);
  EXPECT_EQ(MachineValue("IcecastPassword"), "<none>");
  EXPECT_FALSE(configAccepted);
}

TEST_F(AdminGuiTest, CancelWritesNothingAndClearsTheFlag) {
  NewFrame();
  configAccepted = true;
  wxTEST_DIALOG(SendMenu(frame, ID_CONFIGURE_SERVER), Cancel<CDlgzubStation>());
  EXPECT_FALSE(configAccepted);
  EXPECT_FALSE(fs::exists(Settings("zubStation").FilePath(Settings::MACHINE)));
}

struct FieldCase {
  const char* name;
  std::map<int, std::string> fields;
  const char* refusal;  // nullptr: accepted
};

class ServerDialogCases : public AdminGuiTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(ServerDialogCases, RefusesEmptyFieldsAndUnusablePorts) {
  CServerSettings settings{"a", "b", "/c", 9898};
  CDlgzubStation dialog(nullptr, &settings, "zubStation Settings");
  dialog.TransferDataToWindow();
  for (const auto& [id, text] : GetParam().fields)
    dynamic_cast<wxTextCtrl*>(dialog.FindWindow(id))->SetValue(wxString::FromUTF8(text));
  if (GetParam().refusal) {
    bool accepted = true;
    wxTEST_DIALOG(accepted = dialog.TransferDataFromWindow(), ExpectMessage(GetParam().refusal, wxOK, "zubAdmin"));
    EXPECT_FALSE(accepted);
  } else {
    EXPECT_TRUE(dialog.TransferDataFromWindow());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerDialogCases,
    ::testing::Values(FieldCase{"Complete", {{ID_PORT, "9000"}}, nullptr},
                      FieldCase{"PortWithTrailingText", {{ID_PORT, "9000x"}}, nullptr},
                      FieldCase{"EmptyPassword", {{ID_CLIENT_PASSWORD, ""}}, "Please fill out all fields."},
                      FieldCase{"EmptyPath", {{ID_DATABASE_PATH, ""}}, "Please fill out all fields."},
                      FieldCase{"PortZero", {{ID_PORT, "x"}}, "Please enter a port from 1 to 65534."},
                      FieldCase{"PortTooHigh", {{ID_PORT, "65535"}}, "Please enter a port from 1 to 65534."},
                      FieldCase{"PortNegative", {{ID_PORT, "-1"}}, "Please enter a port from 1 to 65534."}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

TEST_F(AdminGuiTest, TheIcecastDialogRefusesAnEmptyField) {
  CIcecastSettings settings;  // no admin password yet
  settings.sourcePassword = settings.relayPassword = "x";
  CDlgIcecast dialog(nullptr, &settings, "Icecast Settings");
  dialog.TransferDataToWindow();
  bool accepted = true;
  wxTEST_DIALOG(accepted = dialog.TransferDataFromWindow(), ExpectMessage("Please fill out all fields.", wxOK));
  EXPECT_FALSE(accepted);
}

// Not root: both settings steps say so before asking anything, and nothing changes.
TEST_F(AdminGuiTest, WithoutRootTheSettingsStepsSaySoAndChangeNothing) {
  const std::string machine = fs::path(Settings("zubStation").FilePath(Settings::MACHINE)).parent_path();
  fs::create_directories(machine);
  ASSERT_EQ(chmod(machine.c_str(), 0555), 0);
  ASSERT_EQ(chmod(root.File("etc/icecast2").c_str(), 0555), 0);
  NewFrame();
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(seteuid(65534), 0);  // as a user without rights, within this test only
  }
  configAccepted = true;
  wxTEST_DIALOG(SendMenu(frame, ID_CONFIGURE_SERVER),
                ExpectMessage("Changing the server settings needs root rights", wxOK, "Error"));
  EXPECT_FALSE(configAccepted);
  wxTEST_DIALOG(SendMenu(frame, ID_CONFIGURE_ICECAST),
                ExpectMessage("Changing the Icecast settings needs root rights", wxOK, "Error"));
  if (root) {
    ASSERT_EQ(seteuid(0), 0);
  }
  EXPECT_EQ(ReadFile(IcecastXmlPath()), original);
  EXPECT_FALSE(fs::exists(machine + "/zubStation.conf"));
}

// The dialog saves into icecast.xml as it is when OK is pressed: what its owner changed there
// while the dialog was open stays, and only what the user changed goes in.
TEST_F(AdminGuiTest, EditsMadeToIcecastXmlWhileTheDialogIsOpenStay) {
  NewFrame();
  auto editMeanwhile = [&] {
    EditIcecastXml("<clients>100</clients>", "<clients>55</clients>");
    EditIcecastXml("<admin-user>admin</admin-user>", "<admin-user>owner</admin-user>");
  };
  wxTEST_DIALOG(SendMenu(frame, ID_CONFIGURE_ICECAST),
                Fill<CDlgIcecast>({{ID_SOURCE_PASSWORD, "mine"}}, editMeanwhile),
                ExpectMessage("now hold Icecast's source password", wxOK, "zubAdmin"));
  const IcecastXml xml = IcecastXml::Load(IcecastXmlPath());
  EXPECT_EQ(xml.Get("clients"), "55");
  EXPECT_EQ(xml.Get("admin-user"), "owner");
  EXPECT_EQ(xml.Get("source-password"), "mine");
  EXPECT_EQ(MachineValue("IcecastPassword"), ScrambleToHex("mine", key));
  EXPECT_TRUE(configAccepted);
}

TEST_F(AdminGuiTest, AValueChangedInIcecastXmlAndInTheDialogIsRefused) {
  NewFrame();
  wxTEST_DIALOG(SendMenu(frame, ID_CONFIGURE_ICECAST),
                Fill<CDlgIcecast>({{ID_SOURCE_PASSWORD, "mine"}},
                                  [&] {
                                    EditIcecastXml("<source-password>hackme</source-password>",
                                                   "<source-password>theirs</source-password>");
                                  }),
                ExpectMessage("was changed while the dialog was open: its source-password", wxOK, "Error"));
  EXPECT_EQ(IcecastXml::Load(IcecastXmlPath()).Get("source-password"), "theirs");
  EXPECT_EQ(MachineValue("IcecastPassword"), "<none>");
  EXPECT_FALSE(configAccepted);
}

struct UnreachableCase {
  const char* name;
  const char* sourcePassword;  // in place of Debian's line
};

class UnreachableSourcePassword : public AdminGuiTest, public ::testing::WithParamInterface<UnreachableCase> {};

// zubStation must not get a source password that Icecast does not have.
TEST_P(UnreachableSourcePassword, IsSaidBeforeTheDialogAndNothingChanges) {
  EditIcecastXml("<source-password>hackme</source-password>", GetParam().sourcePassword);
  const std::string edited = ReadFile(IcecastXmlPath());
  NewFrame();
  configAccepted = true;
  wxTEST_DIALOG(SendMenu(frame, ID_CONFIGURE_ICECAST),
                ExpectMessage("holds no source password that zubAdmin can change", wxOK, "Error"));
  EXPECT_EQ(ReadFile(IcecastXmlPath()), edited);
  EXPECT_EQ(MachineValue("IcecastPassword"), "<none>");
  EXPECT_TRUE(configAccepted) << "a failure leaves the flag as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreachableSourcePassword,
    ::testing::Values(UnreachableCase{"CommentedOut", "<!-- <source-password>hackme</source-password> -->"},
                      UnreachableCase{"SplitOverLines", "<source-password>\n            hackme\n        </source-password>"},
                      UnreachableCase{"WithAttributes", "<source-password type=\"plain\">hackme</source-password>"}),
    [](const ::testing::TestParamInfo<UnreachableCase>& info) { return std::string(info.param.name); });

// Icecast on another port and address: zubStation and zubPlayer are told, and the user sees what
// was written.
TEST_F(AdminGuiTest, ConfiguringIcecastTellsZubStationWhereIcecastListens) {
  EditIcecastXml("<port>8000</port>", "<port>8100</port>");
  EditIcecastXml("<!-- <bind-address>127.0.0.1</bind-address> -->", "<bind-address>127.0.0.2</bind-address>");
  NewFrame();
  wxTEST_DIALOG(SendMenu(frame, ID_CONFIGURE_ICECAST), Fill<CDlgIcecast>({}),
                ExpectMessage("IcecastAddress=127.0.0.2, IcecastPort=8100.\n\nzubPlayer's settings (" + PlayerFile() +
                                  ") now hold the Stream URL http://127.0.0.2:8100",
                              wxOK, "zubAdmin"));
  EXPECT_EQ(MachineValue("IcecastAddress"), "127.0.0.2");
  EXPECT_EQ(MachineValue("IcecastPort"), "8100");
  EXPECT_EQ(MachineValue("IcecastPassword"), ScrambleToHex("hackme", key));
  // zubStation's own check of the stream zubPlayer will ask for.
  std::string url = Settings("zubPlayer").ReadFrom(Settings::USER, "StreamUrl").value_or("<none>") + "/stream";
  std::string reason;
  EXPECT_TRUE(PinStreamUrlToIcecast(&url, "127.0.0.2", 8100, &reason)) << url << ": " << reason;
}

// A value typed for an element icecast.xml lacks is said not to be written.
TEST_F(AdminGuiTest, ATypedValueIcecastXmlHasNoElementForIsNamed) {
  EditIcecastXml("<admin-password>hackme</admin-password>", "<!-- <admin-password>hackme</admin-password> -->");
  NewFrame();
  wxTEST_DIALOG(SendMenu(frame, ID_CONFIGURE_ICECAST), Fill<CDlgIcecast>(ICECAST_FIELDS_TYPED),
                ExpectMessage("now hold Icecast's source password", wxOK, "zubAdmin"),
                ExpectMessage("Not written: what you typed for <admin-password>.", wxOK, "Error"));
  EXPECT_EQ(ReadFile(IcecastXmlPath()).find("adm&amp;1"), std::string::npos);
  EXPECT_EQ(IcecastXml::Load(IcecastXmlPath()).Get("admin-user"), "boss");
  EXPECT_TRUE(configAccepted);
}

// Icecast's limits and log level are the first set-up's; a later set-up keeps what the owner
// tuned since.
TEST_F(AdminGuiTest, OnlyTheFirstSetupSetsIcecastsLimits) {
  setupMode = true;
  const auto setupUpToTheServerStep = [&] {
    wxTEST_DIALOG(NewFrame(), ExpectMessage("You will now be guided", wxOK), Fill<CDlgIcecast>({}),
                  ExpectMessage("IcecastPort=8000", wxOK, "zubAdmin"), ExpectMessage("In the next step", wxOK),
                  Cancel<CDlgzubStation>(), ExpectMessage("The configuration has been cancelled.", wxOK));
  };
  setupUpToTheServerStep();
  EXPECT_EQ(IcecastXml::Load(IcecastXmlPath()).Get("clients"), "16");
  EditIcecastXml("<clients>16</clients>", "<clients>40</clients>");
  EditIcecastXml("<loglevel>2</loglevel>", "<loglevel>4</loglevel>");
  frame->Destroy();
  wxTheApp->ProcessIdle();

  setupUpToTheServerStep();
  const IcecastXml xml = IcecastXml::Load(IcecastXmlPath());
  EXPECT_EQ(xml.Get("clients"), "40");
  EXPECT_EQ(xml.Get("sources"), "4");
  EXPECT_EQ(xml.Get("loglevel"), "4");
}

// While it lives, the test acts as a user without root's rights.
class WithoutRootRights {
public:
  explicit WithoutRootRights(std::initializer_list<std::string> rootOnlyFolders) : root(geteuid() == 0) {
    for (const std::string& folder : rootOnlyFolders) EXPECT_EQ(chmod(folder.c_str(), 0555), 0) << folder;
    if (root) {
      EXPECT_EQ(seteuid(65534), 0);
    }
  }
  ~WithoutRootRights() {
    if (root) {
      EXPECT_EQ(seteuid(0), 0);
    }
  }

private:
  bool root;
};

// Not root: restarting or stopping the services says so, and no service is touched.
TEST_F(AdminGuiTest, WithoutRootRestartAndUninstallSaySoAndTouchNoService) {
  ASSERT_TRUE(ServiceControl("Icecast").Start());
  ASSERT_TRUE(ServiceControl("zubStation").Start());
  const std::string calls = Calls();
  NewFrame();
  {
    WithoutRootRights user({root.File("etc/init.d")});
    wxTEST_DIALOG(SendMenu(frame, ID_RESTART_SERVICES),
                  ExpectMessage("Restarting the services needs root rights.\n\nStart zubAdmin as root", wxOK, "Error"));
    EXPECT_TRUE(frame->IsEnabled());
    frame->Destroy();
    uninstallMode = true;
    wxTEST_DIALOG(NewFrame(), ExpectMessage("Stopping the services needs root rights.", wxOK, "Error"));
    EXPECT_TRUE(frame->Ended());
  }
  EXPECT_EQ(Calls(), calls);
  EXPECT_TRUE(Running("icecast2"));
  EXPECT_TRUE(Running("zubStation"));
}

// Waits for a file that another process writes (renamed into place whole).
bool WaitForFile(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// zubAdmin runs as root: Help opens the README as the user who started it through sudo, with
// an environment of theirs; for root alone a box names the file. No browser runs as root.
TEST_F(AdminGuiTest, HelpNeverStartsABrowserAsRoot) {
  if (geteuid() != 0) GTEST_SKIP() << "zubAdmin's help as root needs root";
  TempFolder desk;
  ASSERT_EQ(chmod(desk.Path().c_str(), 0755), 0);
  fs::create_directories(desk.File("out"));
  ASSERT_EQ(chmod(desk.File("out").c_str(), 0777), 0);
  // The desktop's opener: says as whom, with what, it was asked to open which file.
  ASSERT_TRUE(WriteFile(desk.File("bin/xdg-open"),
                        "#!/bin/sh\n"
                        "{ id -u; echo \"$HOME\"; echo \"$DISPLAY\"; env | grep -c '^SUDO_'; echo \"$1\"; } > '" +
                            desk.File("out/.opened") + "'\nmv '" + desk.File("out/.opened") + "' '" +
                            desk.File("out/opened") + "'\n",
                        0755));
  ASSERT_EQ(chmod(desk.File("bin").c_str(), 0755), 0);
  const std::string page = desk.File("README.md");
  ASSERT_TRUE(WriteFile(page, "# zubAdmin\n", 0644));
  ScopedEnv path{"PATH", desk.File("bin") + ":" + std::getenv("PATH")};
  ScopedEnv noPkexec{"PKEXEC_UID", ""};
  NewFrame();
  {
    ScopedEnv noSudo{"SUDO_UID", ""};
    wxTEST_DIALOG(OpenHelpAsInvokingUser(frame, page),
                  ExpectMessage("starts no browser as root.\n\nThe help is the file " + page, wxOK, "zubAdmin"));
    EXPECT_FALSE(fs::exists(desk.File("out/opened")));
  }
  ScopedEnv sudo{"SUDO_UID", "65534"};
  ScopedEnv sudoCommand{"SUDO_COMMAND", "/usr/bin/zubAdmin"};
  OpenHelpAsInvokingUser(frame, page);
  ASSERT_TRUE(WaitForFile(desk.File("out/opened")));
  std::istringstream lines(ReadFile(desk.File("out/opened")));
  std::vector<std::string> seen;
  for (std::string line; std::getline(lines, line);) seen.push_back(line);
  EXPECT_EQ(seen, (std::vector<std::string>{"65534", "/nonexistent", std::getenv("DISPLAY"), "0", page}));
}

TEST(AdminCommandLineTest, OnlyTheExactFirstArgumentCounts) {
  const struct {
    std::vector<wxString> args;
    bool setup, uninstall;
  } cases[] = {
      {{"zubAdmin"}, false, false},
      {{"zubAdmin", "-setup"}, true, false},
      {{"zubAdmin", "-uninstall"}, false, true},
      {{"zubAdmin", "-SETUP"}, false, false},
      {{"zubAdmin", "x", "-setup"}, false, false},
      {{"zubAdmin", "-setup", "-uninstall"}, true, false},
  };
  for (const auto& c : cases) {
    setupMode = uninstallMode = false;
    ParseAdminCommandLine(static_cast<int>(c.args.size()), c.args.data());
    EXPECT_EQ(setupMode, c.setup) << c.args.back();
    EXPECT_EQ(uninstallMode, c.uninstall) << c.args.back();
  }
  setupMode = uninstallMode = false;
}

// Another application object replaces the running one as wx's instance; put it back.
TEST(AdminAppTest, ASecondInstanceOfTheSameUserOnlyReportsTheError) {
  wxAppConsole* const running = wxApp::GetInstance();
  ForeignInstance other("zubAdmin");
  {
    MyApp app;
    EXPECT_FALSE(app.OnInit());
    EXPECT_EQ(wxTheApp->GetTopWindow(), nullptr);
    app.OnExit();
  }
  wxApp::SetInstance(running);
}

}  // namespace
}  // namespace zubtest
