/*
 * Opens the help page directly for an ordinary process; as root, finds the page beside the
 * executable and starts it as the invoking user, with a message box when no such user exists or
 * the start fails.
 */
#include "admin/AdminHelp.h"

#include <unistd.h>

#include <exception>

#include <wx/stdpaths.h>

#include "admin/AdminMessages.h"
#include "gui/HelpPage.h"
#include "gui/TextConvert.h"
#include "platform/StartAsUser.h"

void OpenAdminHelp(wxWindow* parent) {
  if (::geteuid() != 0) {
    OpenHelpPage();
    return;
  }
  const std::string page = FindHelpPage(FromWx(wxStandardPaths::Get().GetExecutablePath()));
  if (!page.empty()) OpenHelpAsInvokingUser(parent, page);
}

void OpenHelpAsInvokingUser(wxWindow* parent, const std::string& page) {
  const std::optional<InvokingUser> user = FindInvokingUser();
  if (!user) {
    AdminMessage(parent, ToWx("zubAdmin runs as root and starts no browser as root.\n\nThe help is the file " + page));
    return;
  }
  std::string why = "the switch to the user failed";
  try {
    // A true return means the opener started; false keeps the generic reason, while an exception
    // replaces it with its own text.
    if (StartDetachedAsUser(*user, {"xdg-open", page})) return;
  } catch (const std::exception& e) {
    why = e.what();
  }
  AdminError(parent, ToWx("Can not open the help page " + page + " as the user " + user->name + " (" + why + ")."));
}
