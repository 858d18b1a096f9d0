/*
 * Fills a template by scanning for pairs of '@' and replacing each known key found between a pair
 * with its value.
 */
#include "platform/ServiceTemplates.h"

std::string FillTemplate(const std::string& text, const std::map<std::string, std::string>& values) {
  std::string out;
  size_t pos = 0;
  for (;;) {
    const size_t open = text.find('@', pos);
    const size_t close = open == std::string::npos ? std::string::npos : text.find('@', open + 1);
    if (close == std::string::npos) break;
    const auto value = values.find(text.substr(open + 1, close - open - 1));
    if (value == values.end()) {  // not a key: the first '@' is text
      out.append(text, pos, open + 1 - pos);
      // Scanning resumes just after that '@', so in "a@b@NAME@" the unknown "b" is kept and the
      // second '@' opens "@NAME@".
      pos = open + 1;
      continue;
    }
    out.append(text, pos, open - pos);
    out += value->second;
    pos = close + 1;
  }
  out.append(text, pos, std::string::npos);
  return out;
}
