// The application: one instance per user, the window placed as stored.
#include "manager/MyApp.h"

#include "tests/manager/ManagerGuiFixture.h"

namespace zubtest {
namespace {

class TestApp : public MyApp {
public:
  TestFrame* created = nullptr;

protected:
  MainFrame* CreateMainFrame() override { return created = new TestFrame; }
};

// Another application object replaces the running one as wx's instance; put the test's back.
class AppGuiTest : public ManagerGuiTest {
protected:
  void TearDown() override {
    wxApp::SetInstance(running);
    ManagerGuiTest::TearDown();
  }
  wxAppConsole* const running = wxApp::GetInstance();
};

TEST_F(AppGuiTest, ASecondInstanceOfTheSameUserEndsAtOnce) {
  EXPECT_NE(InstanceLockFolder(), "");  // the runtime folder of the test
  ForeignInstance other("zubManager");
  TestApp app;
  EXPECT_FALSE(app.OnInit());
  EXPECT_EQ(app.created, nullptr);
  app.OnExit();
}

TEST_F(AppGuiTest, StartPlacesTheWindowAsStored) {
  {
    Settings settings("zubManager");
    settings.Write("Maximized", 0L);
    settings.Write("Width", 640L);
    settings.Write("Height", 480L);
    settings.Flush();
  }
  TestApp app;
  bool started = false;
  wxTEST_DIALOG(started = app.OnInit(), ExpectMessage("No database in use.", wxOK, "Note"));
  ASSERT_TRUE(started);
  ASSERT_NE(app.created, nullptr);
  frame = app.created;
  EXPECT_TRUE(frame->IsShown());
  EXPECT_FALSE(frame->IsMaximized());
  EXPECT_EQ(frame->GetClientSize(), wxSize(640, 480));
  app.OnExit();
}

}  // namespace
}  // namespace zubtest
