// zubManager's file list on a database of 100,000 files, under a real (virtual) X display:
//   xvfb-run -a build/bench/manager_bench
// Each figure is printed with the time of a reference measured in the same run: sorting the
// same 100,000 names once with std::sort, the least work any sorted fill has to do.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>

#include "core/mp3DataBase.h"
#include "manager/MainFrame.h"
#include "manager/ManagerIds.h"
#include "platform/Settings.h"

namespace {

constexpr int kFiles = 100000;
constexpr int kRounds = 5;

class BenchApp : public wxApp {
public:
  bool OnInit() override { return true; }
};

// Boxes (the read-only note, nothing else is expected) are answered at once.
class AnswerAll : public wxModalDialogHook {
protected:
  int Enter(wxDialog*) override { return wxID_OK; }
  void Exit(wxDialog*) override {}
};

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string Name(unsigned n) {
  static const char* const artists[] = {"Doors", "abba", "Zappa", "Miles Davis", "björk", "Queen"};
  char text[96];
  std::snprintf(text, sizeof text, "%s - Song %u (take %u).%s", artists[n % 6], n * 7919u % 100003u,
                n % 13, n % 4 == 0 ? "ogg" : "mp3");
  return text;
}

std::string BuildDatabase(const std::string& folder) {
  const std::string path = folder + "/bench.zubdb";
  mp3DataBase db(path);
  auto* genre = new Cmp3MainCategory("Genre", 0);
  for (int i = 0; i < 8; ++i) genre->subCategories.Add(new Cmp3SubCategory("g", i));
  db.mainCategories.Add(genre);
  db.searchPaths->Insert(new std::string(folder));
  const std::string* directory = db.AddDirectory(folder + "/music");
  for (unsigned n = 0; n < kFiles; ++n) {
    auto* tag = new Cmp3Tag(Name(n), static_cast<uint8_t>(n % 3 == 0 ? 0 : 1 + n % 6), 0, 0);
    if (n % 5 != 0) tag->categories.SetSubMask(0, 1u << (n % 8));
    db.tags->Append(tag);
    auto* file = new Cmp3File(directory, 4u << 20);
    file->index = db.files->Add(file);
    file->tag = tag;
    tag->file = file;
  }
  db.tags->Sort();
  db.currentFilter->rating = 4;
  db.Save();
  return path;
}

void Idle(MainFrame* frame) {
  wxTheApp->ProcessPendingEvents();
  frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  frame->FindWindow(ID_FILE_LIST)->Update();  // paint the visible rows
}

void Command(MainFrame* frame, int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  frame->GetEventHandler()->ProcessEvent(event);
}

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/zub-manager-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string folder = pattern;
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  setenv("ZUB_MACHINE_CONFIG_DIR", (folder + "/machine").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);

  wxApp::SetInstance(new BenchApp);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 2;
  }
  wxTheApp->CallOnInit();
  AnswerAll answers;
  answers.Register();

  const std::string path = BuildDatabase(folder);
  {
    Settings settings("zubManager");
    settings.Write("Database", path);
    settings.Write("FileViewSort", 0L);
    settings.Flush();
  }
  auto* frame = new MainFrame(nullptr, wxID_ANY, "zubManager", wxDefaultPosition, wxSize(1200, 900));
  frame->Show();
  frame->LoadSettings();
  Idle(frame);

  std::vector<std::string> names;
  for (unsigned n = 0; n < kFiles; ++n) names.push_back(Name(n));
  std::vector<double> reference, fill, toFilter, toFile, narrow, widen;
  auto* text = static_cast<wxTextCtrl*>(frame->FindWindow(ID_NAME_WILDCARD));
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::string> copy = names;
    reference.push_back(Seconds([&] { std::sort(copy.begin(), copy.end()); }));
    Command(frame, ID_MENU_SORT_FILES);
    Idle(frame);
    fill.push_back(Seconds([&] {
      Command(frame, ID_MENU_SORT_ALPHABETIC);
      Idle(frame);
    }));
    toFilter.push_back(Seconds([&] {
      Command(frame, ID_MENU_FILTER_VIEW);
      Idle(frame);
    }));
    toFile.push_back(Seconds([&] {
      Command(frame, ID_MENU_FILE_VIEW);
      Idle(frame);
    }));
    narrow.push_back(Seconds([&] {
      text->SetValue("*doors*7*");
      Idle(frame);
    }));
    widen.push_back(Seconds([&] {
      text->SetValue("*");
      Idle(frame);
    }));
  }
  const long rows = static_cast<wxListCtrl*>(frame->FindWindow(ID_FILE_LIST))->GetItemCount();

  const double ref = Median(reference);
  auto report = [ref](const char* what, double seconds) {
    std::printf("%-44s %8.1f ms   %6.2f x reference   (%s 1 s)\n", what, seconds * 1e3,
                seconds / ref, seconds < 1.0 ? "under" : "OVER");
  };
  std::printf("database of %d files, %ld rows listed at the end; median of %d rounds\n", kFiles,
              rows, kRounds);
  std::printf("%-44s %8.1f ms\n", "reference: std::sort of the 100,000 names", ref * 1e3);
  report("fill file view, sorted alphabetically", Median(fill));
  report("switch to the filter view", Median(toFilter));
  report("switch back to the file view", Median(toFile));
  report("change the wildcard to *doors*7*", Median(narrow));
  report("change the wildcard back to *", Median(widen));

  frame->modified = false;
  frame->Destroy();
  wxTheApp->ProcessIdle();
  answers.Unregister();
  wxEntryCleanup();
  std::filesystem::remove_all(folder);
  return 0;
}
