#include "manager/EditedName.h"

#include "gui/TextConvert.h"
#include "manager/FileOperations.h"

std::string EditedName(const std::string& oldName, const wxString& edited) {
  const wxString shown = ToWx(oldName);
  if (edited == shown) return oldName;
  // The characters the edit left alone at the start and at the end.
  size_t head = 0;
  while (head < shown.length() && head < edited.length() && shown[head] == edited[head]) ++head;
  size_t tail = 0;
  while (tail < shown.length() - head && tail < edited.length() - head &&
         shown[shown.length() - 1 - tail] == edited[edited.length() - 1 - tail])
    ++tail;
  // A name that is not UTF-8 shows one character per byte.
  const bool perByte = FromWx(shown) != oldName;
  const size_t headBytes = perByte ? head : FromWx(shown.substr(0, head)).size();
  const size_t tailBytes = perByte ? tail : FromWx(shown.substr(shown.length() - tail)).size();
  const std::string kept = oldName.substr(0, headBytes) +
                           FromWx(edited.substr(head, edited.length() - head - tail)) +
                           oldName.substr(oldName.size() - tailBytes);
  return ToWx(kept) == edited ? kept : FromWx(edited);
}

std::string GroupRenamedName(const std::string& oldName, const wxString& pattern, const wxString& replacement) {
  const wxString edited = ToWx(MakeGroupName(FromWx(ToWx(oldName)), FromWx(pattern), FromWx(replacement)));
  return EditedName(oldName, edited);
}
