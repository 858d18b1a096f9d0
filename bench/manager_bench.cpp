// zubManager under a real (virtual) X display:
//   xvfb-run -a build/bench/manager_bench [--small]
// Each figure is printed with the time of a reference measured in the same run:
//   - the file list on a database of 100,000 files, against sorting the same names once with
//     std::sort, the least work any sorted fill has to do;
//   - the Unassigned dialog deleting half of 100,000 tags and returning the rest, against
//     building the dialog with its 100,000 rows;
//   - the window with 256 main categories (appearing, switching pages), against the same with
//     two main categories.
// --small: 5,000 files, 16 main categories, two rounds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include "bench/BenchSize.h"
#include "bench/BenchWindows.h"
#include "core/mp3DataBase.h"
#include "manager/MainFrame.h"
#include "manager/ManagerIds.h"
#include "manager/Unassigned.h"
#include "platform/Settings.h"

namespace {

using bench::Median;
using bench::StartWindows;

// Boxes are answered at once: questions with Yes, notes with OK.
class AnswerAll : public wxModalDialogHook {
protected:
  // Answers each modal dialog without showing it. `&&` binds tighter than `?:`, so only a
  // wxMessageDialog whose style has wxYES_NO gets wxID_YES. Any other message box, and any dialog
  // that is not a message box (the cast gives null), gets wxID_OK.
  int Enter(wxDialog* dialog) override {
    auto* box = dynamic_cast<wxMessageDialog*>(dialog);
    return box && (box->GetMessageDialogStyle() & wxYES_NO) ? wxID_YES : wxID_OK;
  }
  void Exit(wxDialog*) override {}
};

// Wall time on the steady clock, which a change of the system clock does not disturb. It covers
// everything inside work, including the painting that Idle forces.
double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Six artists in mixed case, one of them non-ASCII, and a song number scrambled by 7919 modulo
// 100003, so successive n are not in sorted order. Examples: n=1 gives "abba - Song 7919 (take
// 1).mp3" and n=4 gives "björk - Song 31676 (take 4).ogg". n*7919 stays below 2^32 for n under
// 100,000.
std::string Name(unsigned n) {
  static const char* const artists[] = {"Doors", "abba", "Zappa", "Miles Davis", "björk", "Queen"};
  char text[96];
  std::snprintf(text, sizeof text, "%s - Song %u (take %u).%s", artists[n % 6], n * 7919u % 100003u,
                n % 13, n % 4 == 0 ? "ogg" : "mp3");
  return text;
}

// A tag with its file, appended unsorted (the caller sorts the tags once).
Cmp3Tag* AddTaggedFile(mp3DataBase& db, const std::string* directory, const std::string& name, uint8_t rating,
                       uint32_t size) {
  // Links tag and file both ways, and stores in the file the index that files->Add returns.
  auto* tag = new Cmp3Tag(name, rating, 0, 0);
  db.tags->Append(tag);
  auto* file = new Cmp3File(directory, size);
  file->index = db.files->Add(file);
  file->tag = tag;
  tag->file = file;
  return tag;
}

// Ratings run from 0 to 6. Every n divisible by 3 gets 0, the rest get 1+n%6; n=4 gives 5. Every
// fifth file has no category, and the others get sub category n%8 of the one Genre category. Each
// file is listed as 4 MiB.
std::string BuildDatabase(const std::string& folder, int files) {
  const std::string path = folder + "/bench.zubdb";
  mp3DataBase db(path);
  auto* genre = new Cmp3MainCategory("Genre", 0);
  for (int i = 0; i < 8; ++i) genre->subCategories.Add(new Cmp3SubCategory("g", i));
  db.mainCategories.Add(genre);
  db.searchPaths->Insert(new std::string(folder));
  const std::string* directory = db.AddDirectory(folder + "/music");
  for (unsigned n = 0; n < static_cast<unsigned>(files); ++n) {
    Cmp3Tag* tag = AddTaggedFile(db, directory, Name(n), static_cast<uint8_t>(n % 3 == 0 ? 0 : 1 + n % 6), 4u << 20);
    if (n % 5 != 0) tag->categories.SetSubMask(0, 1u << (n % 8));
  }
  // Sorted once after all appends, rather than kept sorted on every insert.
  db.tags->Sort();
  db.currentFilter->rating = 4;
  db.Save();
  return path;
}

// Pending events and UI updates run first, then the file list paints at once. A timed step
// therefore includes the list showing its new rows, not just the data change.
void Idle(MainFrame* frame) {
  wxTheApp->ProcessPendingEvents();
  frame->UpdateWindowUI(wxUPDATE_UI_RECURSE);
  frame->FindWindow(ID_FILE_LIST)->Update();  // paint the visible rows
}

// Dispatched synchronously through the frame's handler, as a menu click is, so the work has
// finished when Seconds reads the clock.
void Command(MainFrame* frame, int id) {
  wxCommandEvent event(wxEVT_MENU, id);
  frame->GetEventHandler()->ProcessEvent(event);
}

// A database with main categories of 32 sub categories each and a few tagged files.
std::string BuildCategoryDatabase(const std::string& folder, int mains) {
  // The category count is part of the file name, so the two-category and many-category databases
  // can sit side by side in the folder.
  const std::string path = folder + "/categories" + std::to_string(mains) + ".zubdb";
  mp3DataBase db(path);
  for (int m = 0; m < mains; ++m) {
    auto* main = new Cmp3MainCategory(("Main " + std::to_string(m)).c_str(), m);
    for (int s = 0; s < 32; ++s) main->subCategories.Add(new Cmp3SubCategory(("sub " + std::to_string(s)).c_str(), s));
    db.mainCategories.Add(main);
  }
  const std::string* directory = db.AddDirectory(folder + "/music");
  for (unsigned n = 0; n < 100; ++n) {
    Cmp3Tag* tag = AddTaggedFile(db, directory, Name(n), 1, 1u << 20);
    // File n gets sub category n%32 of main category n%mains. With two mains, n=37 lands in main
    // 1, sub 5.
    tag->categories.SetSubMask(static_cast<uint8_t>(n % mains), 1u << (n % 32));
  }
  db.tags->Sort();
  db.Save();
  return path;
}

// Both times cover the whole interval that Seconds measures.
struct WindowTimes {
  double appear;      // LoadSettings, show and the first refresh
  double pageSwitch;  // median of switching to another page and refreshing
};

// The setting is written and flushed in its own scope, before the frame exists, so LoadSettings
// opens this database.
WindowTimes TimeWindow(const std::string& database, int pages) {
  {
    Settings settings("zubManager");
    settings.Write("Database", database);
    settings.Flush();
  }
  WindowTimes times{};
  MainFrame* frame = nullptr;
  times.appear = Seconds([&] {
    frame = new MainFrame(nullptr, wxID_ANY, "zubManager", wxDefaultPosition, wxSize(1200, 900));
    frame->LoadSettings();
    frame->Show();
    Idle(frame);
  });
  auto* notebook = static_cast<wxNotebook*>(frame->FindWindow(ID_CATEGORY_NOTEBOOK));
  std::vector<double> switches;
  for (int round = 0; round < 9; ++round) {
    // (round*37+1)%pages changes the page each round. For two pages it gives 1,0,1,0,… For 256
    // pages it gives 1,38,75,112,149,186,223,4,41.
    const int page = pages > 1 ? (round * 37 + 1) % pages : 0;
    switches.push_back(Seconds([&] {
      notebook->SetSelection(static_cast<size_t>(page));
      Idle(frame);
    }));
  }
  // The median of nine switches keeps one slow repaint from setting the figure.
  times.pageSwitch = Median(switches);
  // Destroy only schedules deletion of a top-level window. ProcessIdle carries it out before the
  // next window is built.
  frame->Destroy();
  wxTheApp->ProcessIdle();
  return times;
}

// The Unassigned dialog: building it with every row, then deleting every other tag, then Done.
void BenchUnassigned(const std::string& folder, int count) {
  auto* frame = new MainFrame(nullptr, wxID_ANY, "zubManager");
  frame->database = std::make_unique<mp3DataBase>(folder + "/unassigned.zubdb");
  for (int n = 0; n < count; ++n) frame->database->unassignedTags.Append(new Cmp3Tag(Name(static_cast<unsigned>(n)), 1, 0, 0));
  // SortUnique may drop duplicate names, so total is read after it, not taken from count.
  frame->database->unassignedTags.SortUnique();
  const int total = frame->database->unassignedTags.GetCount();
  Unassigned* dialog = nullptr;
  const double build = Seconds([&] {
    dialog = new Unassigned(frame, wxID_ANY, "Unassigned Tags", wxDefaultPosition, wxSize(780, 580));
    dialog->Show();
    dialog->Update();
  });
  auto* list = static_cast<wxListCtrl*>(dialog->FindWindow(ID_UNASSIGNED_LIST));
  // Selects rows 0, 2, 4, …, so the delete removes every other tag.
  for (long row = 0; row < list->GetItemCount(); row += 2) list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  const double remove = Seconds([&] {
    wxCommandEvent click(wxEVT_BUTTON, ID_UNASSIGNED_DELETE);
    dialog->GetEventHandler()->ProcessEvent(click);
    dialog->Update();
  });
  // Read between the delete and Done, so it counts the tags the delete left.
  const int left = frame->database->unassignedTags.GetCount();
  const double done = Seconds([&] {
    wxCommandEvent click(wxEVT_BUTTON, ID_UNASSIGNED_DONE);
    dialog->GetEventHandler()->ProcessEvent(click);
  });
  std::printf("Unassigned dialog, %d tags (%d left after the delete, %d returned)\n", total, left,
              frame->database->tags->GetCount());
  std::printf("%-44s %8.1f ms\n", "reference: building the dialog with its rows", build * 1e3);
  std::printf("%-44s %8.1f ms   %6.2f x reference\n", "delete every other tag", remove * 1e3, remove / build);
  std::printf("%-44s %8.1f ms   %6.2f x reference\n", "Done: the rest back into the tags", done * 1e3, done / build);
  // The dialog is destroyed before the frame that owns its database.
  dialog->Destroy();
  frame->Destroy();
  wxTheApp->ProcessIdle();
}

}  // namespace

// Exit code 1 means the temporary folder could not be made, 2 that the display could not be
// started.
int main(int argc, char** argv) {
  const bool small = bench::SmallRun(argc, argv);
  const int kFiles = small ? 5000 : 100000;
  const int kRounds = small ? 2 : 5;
  const int kMains = small ? 16 : 256;
  char pattern[] = "/tmp/zub-manager-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string folder = pattern;
  // Config, machine config and runtime directories all point into the temporary folder before any
  // window starts. The Settings written below therefore land there and are removed at the end.
  setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
  setenv("ZUB_MACHINE_CONFIG_DIR", (folder + "/machine").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);

  if (!StartWindows(argc, argv)) return 2;
  AnswerAll answers;
  // Registered before any window exists, so no message box can stop the run waiting for input.
  answers.Register();

  const std::string path = BuildDatabase(folder, kFiles);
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
  // The names are built outside the timing. Each round sorts a fresh copy, because std::sort works
  // in place and would otherwise sort an already sorted list.
  for (unsigned n = 0; n < static_cast<unsigned>(kFiles); ++n) names.push_back(Name(n));
  std::vector<double> reference, fill, toFilter, toFile, narrow, widen;
  auto* text = static_cast<wxTextCtrl*>(frame->FindWindow(ID_NAME_WILDCARD));
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::string> copy = names;
    reference.push_back(Seconds([&] { std::sort(copy.begin(), copy.end()); }));
    // Switching to file sort first, untimed, makes the timed alphabetical command change the order
    // and refill the list every round.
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
    // Each SetValue raises a text event. Idle processes it, so the time covers refiltering and
    // repainting the list.
    narrow.push_back(Seconds([&] {
      text->SetValue("*doors*7*");
      Idle(frame);
    }));
    widen.push_back(Seconds([&] {
      text->SetValue("*");
      Idle(frame);
    }));
  }
  // Read after the last round, when the wildcard is back to "*".
  const long rows = static_cast<wxListCtrl*>(frame->FindWindow(ID_FILE_LIST))->GetItemCount();

  const double ref = Median(reference);
  // Each figure is printed with its ratio to the std::sort median, and flagged against one second.
  auto report = [ref](const char* what, double seconds) {
    std::printf("%-44s %8.1f ms   %6.2f x reference   (%s 1 s)\n", what, seconds * 1e3,
                seconds / ref, seconds < 1.0 ? "under" : "OVER");
  };
  std::printf("database of %d files, %ld rows listed at the end; median of %d rounds\n", kFiles,
              rows, kRounds);
  char sortLabel[64];
  std::snprintf(sortLabel, sizeof sortLabel, "reference: std::sort of the %d names", kFiles);
  std::printf("%-44s %8.1f ms\n", sortLabel, ref * 1e3);
  report("fill file view, sorted alphabetically", Median(fill));
  report("switch to the filter view", Median(toFilter));
  report("switch back to the file view", Median(toFile));
  report("change the wildcard to *doors*7*", Median(narrow));
  report("change the wildcard back to *", Median(widen));

  frame->modified = false;
  frame->Destroy();
  wxTheApp->ProcessIdle();

  std::printf("\n");
  BenchUnassigned(folder, kFiles);

  // The two-category window is timed first as the reference for the same steps with kMains
  // categories.
  const WindowTimes one = TimeWindow(BuildCategoryDatabase(folder, 2), 2);
  const WindowTimes many = TimeWindow(BuildCategoryDatabase(folder, kMains), kMains);
  std::printf("\nwindow with %d main categories of 32 sub categories (reference: with two)\n", kMains);
  std::printf("%-44s %8.1f ms   %6.2f x reference (%.1f ms)\n", "open and show the window", many.appear * 1e3,
              many.appear / one.appear, one.appear * 1e3);
  std::printf("%-44s %8.1f ms   %6.2f x reference (%.1f ms)\n", "switch the category page", many.pageSwitch * 1e3,
              many.pageSwitch / one.pageSwitch, one.pageSwitch * 1e3);
  answers.Unregister();
  // The temporary folder, with its databases and settings, is removed only after wx has shut down.
  wxEntryCleanup();
  std::filesystem::remove_all(folder);
  return 0;
}
