/*
 * Builds the messages that refuse a category tree the category text could not carry: ids out of
 * range, names with a line break or a trailing blank, lines over the length limit, and too many
 * entries. CategoryTreeProblem returns the first problem it meets, and CheckCategoryTree turns it
 * into an exception. The reader calls the single-entry checks as each line is added.
 */
#include "core/CategoryText.h"

#include "core/Exception.h"
#include "core/mp3DataBase.h"
#include "util/Utf8.h"

namespace {

constexpr size_t kMaxLine = 4095;

// A name as a message shows it: long names cut, so the box stays readable, and cut between
// characters, so the message stays UTF-8.
std::string Shown(const std::string& name) {
  // Names of up to 40 bytes are shown whole; longer ones are cut and end in "...".
  if (name.size() <= 40) return "\"" + name + "\"";
  return "\"" + std::string(Utf8Prefix(name, 40)) + "...\"";
}

std::string Kind(bool isMain) { return isMain ? "main category " : "sub category "; }

}  // namespace

std::string CategoryNameProblem(const std::string& name, int id, bool isMain) {
  // The written line: ".+<id> <name>" or "+<id> <name>".
  const size_t length = (isMain ? 3 : 2) + std::to_string(id).size() + name.size();
  // The explicit length of 3 keeps the NUL in the set of characters searched; the literal alone
  // would stop at it.
  if (name.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
    return "The name of the " + Kind(isMain) + Shown(name) + " holds a line break.";
  if (!name.empty() && name.back() == ' ')
    return "The name of the " + Kind(isMain) + Shown(name) +
           " ends with a blank, which a category file cannot keep.";
  // Example: sub id 5 with a 4093-byte name gives 2 + 1 + 4093 = 4096, over 4095, so it is
  // refused.
  if (length > kMaxLine)
    return "The name of the " + Kind(isMain) + Shown(name) + " is too long: a category line " +
           "holds at most " + std::to_string(kMaxLine) + " characters.";
  return std::string();
}

std::string MainCategoryProblem(const Cmp3MainCategory& main) {
  // The id is checked before the name, so a bad id is reported even when the name also has a
  // problem.
  if (main.id < 0 || main.id >= MAX_MAIN_CATEGORIES)
    return "The main category " + Shown(main.name) + " has the id " + std::to_string(main.id) +
           "; main category ids run from 0 to 255.";
  return CategoryNameProblem(main.name, main.id, true);
}

std::string SubCategoryProblem(const Cmp3SubCategory& sub) {
  if (sub.id < 0 || sub.id >= MAX_SUB_CATEGORIES)
    return "The sub category " + Shown(sub.name) + " has the id " + std::to_string(sub.id) +
           "; sub category ids run from 0 to 31.";
  return CategoryNameProblem(sub.name, sub.id, false);
}

std::string TooManyMains(int count) {
  return "There are " + std::to_string(count) + " main categories; at most " +
         std::to_string(MAX_MAIN_CATEGORIES) + " are allowed.";
}

std::string TooManySubs(const Cmp3MainCategory& main) {
  return "The main category " + Shown(main.name) + " has " +
         std::to_string(main.subCategories.GetCount()) + " sub categories; at most " +
         std::to_string(MAX_SUB_CATEGORIES) + " are allowed.";
}

std::string CategoryTreeProblem(const PtrArray<Cmp3MainCategory>& mains) {
  // The main count is checked before any entry, and each main's sub count before its subs, so an
  // oversized list is reported first.
  if (mains.GetCount() > MAX_MAIN_CATEGORIES) return TooManyMains(mains.GetCount());
  for (int m = 0; m < mains.GetCount(); ++m) {
    const Cmp3MainCategory& main = *mains.GetAt(m);
    std::string problem = MainCategoryProblem(main);
    if (!problem.empty()) return problem;
    if (main.subCategories.GetCount() > MAX_SUB_CATEGORIES) return TooManySubs(main);
    for (int s = 0; s < main.subCategories.GetCount(); ++s) {
      problem = SubCategoryProblem(*main.subCategories.GetAt(s));
      if (!problem.empty()) return problem;
    }
  }
  return std::string();
}

void CheckCategoryTree(const PtrArray<Cmp3MainCategory>& mains) {
  const std::string problem = CategoryTreeProblem(mains);
  if (!problem.empty()) throw Exception(ERR_CATEGORY_STRUCTURE, problem);
}
