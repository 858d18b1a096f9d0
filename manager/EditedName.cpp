#include "manager/EditedName.h"

#include <vector>

#include "gui/TextConvert.h"
#include "manager/FileOperations.h"

std::string EditedName(const std::string& oldName, const wxString& edited) {
  const wxString shown = ToWx(oldName);
  if (edited == shown) return oldName;
  // Where each letter of the shown name starts in the old bytes: a stray byte is one letter, and
  // so is a UTF-8 character of two to four bytes.
  std::vector<size_t> starts;
  for (size_t at = 0; at < oldName.size(); at += ShownLetter(oldName, at).length) starts.push_back(at);
  starts.push_back(oldName.size());
  // The letters the edit left alone at the start and at the end.
  size_t head = 0;
  while (head < shown.length() && head < edited.length() && shown[head] == edited[head]) ++head;
  size_t tail = 0;
  while (tail < shown.length() - head && tail < edited.length() - head &&
         shown[shown.length() - 1 - tail] == edited[edited.length() - 1 - tail])
    ++tail;
  // Only the changed middle is new. Where the new bytes meet stray old ones they may form another
  // letter (a lead byte and a continuation byte brought together): the letters at the seams are
  // then written as shown too, one more on each side, until the name shows as the user wrote it.
  for (;;) {
    const std::string kept = oldName.substr(0, starts[head]) +
                             FromWx(edited.substr(head, edited.length() - head - tail)) +
                             oldName.substr(starts[shown.length() - tail]);
    if (ToWx(kept) == edited || (head == 0 && tail == 0)) return kept;
    if (head > 0) --head;
    if (tail > 0) --tail;
  }
}

std::string GroupRenamedName(const std::string& oldName, const wxString& pattern, const wxString& replacement) {
  const wxString edited = ToWx(MakeGroupName(FromWx(ToWx(oldName)), FromWx(pattern), FromWx(replacement)));
  return EditedName(oldName, edited);
}
