#include "core/WildcardPattern.h"

#include <cstring>

#include "util/Ascii.h"

namespace {

inline bool LiteralAt(const char* name, const WildcardToken& token) {
  const unsigned char* n = reinterpret_cast<const unsigned char*>(name);
  const unsigned char* t = reinterpret_cast<const unsigned char*>(token.folded.data());
  for (int i = 0; i < token.length; ++i)
    if (ToLowerAscii(n[i]) != t[i]) return false;
  return true;
}

// The first position p >= from with p + m <= len where the literal matches, or len + 1.
std::size_t FindLiteral(const char* name, std::size_t from, std::size_t len,
                        const WildcardToken& literal) {
  const std::size_t m = static_cast<std::size_t>(literal.length);
  const unsigned char first = static_cast<unsigned char>(literal.folded[0]);
  const int other = ToUpperAscii(first) != first ? ToUpperAscii(first) : -1;
  if (from + m > len) return len + 1;
  // the candidates for the first byte in either letter case, each found by memchr
  const char* end = name + (len - m + 1);
  auto next = [end](const char* at, int c) -> const char* {
    if (c < 0 || at >= end) return nullptr;
    return static_cast<const char*>(std::memchr(at, c, static_cast<std::size_t>(end - at)));
  };
  const char* a = next(name + from, first);
  const char* b = next(name + from, other);
  while (a || b) {
    const char* hit = !a ? b : (!b ? a : (a < b ? a : b));
    if (LiteralAt(hit, literal)) return static_cast<std::size_t>(hit - name);
    if (hit == a)
      a = next(a + 1, first);
    else
      b = next(b + 1, other);
  }
  return len + 1;
}

}  // namespace

WildcardToken::WildcardToken(EWildcardTokenKind kind, const char* text, int length)
    : kind(kind), text(text ? std::string(text, static_cast<std::size_t>(length)) : std::string()),
      length(length), folded(this->text) {
  for (char& c : folded) c = ToLowerAscii(c);
}

WildcardPattern::WildcardPattern(const char* pattern) {
  if (!pattern) return;
  const char* p = pattern;
  while (*p) {
    if (*p == '*') {
      while (*p == '*' || *p == '?') ++p;
      tokens.emplace_back(WILDCARD_STAR, nullptr, 0);
    } else if (*p == '?') {
      const char* start = p;
      while (*p == '?') ++p;
      if (*p == '*') {
        // "?" before a star behave as part of that star
        while (*p == '*' || *p == '?') ++p;
        tokens.emplace_back(WILDCARD_STAR, nullptr, 0);
      } else {
        tokens.emplace_back(WILDCARD_ANY, nullptr, static_cast<int>(p - start));
      }
    } else {
      const char* start = p;
      while (*p && *p != '*' && *p != '?') ++p;
      tokens.emplace_back(WILDCARD_LITERAL, start, static_cast<int>(p - start));
    }
  }
}

bool WildcardPattern::Match(const char* name) const {
  if (!name) return Match("", 0);
  return Match(name, std::strlen(name));
}

bool WildcardPattern::Match(const char* name, std::size_t len) const {
  const std::size_t count = tokens.size();
  std::size_t pos = 0, resume = 0, i = 0;
  std::size_t lastStar = count;  // none yet
  for (;;) {
    while (i < count) {
      const WildcardToken& token = tokens[i];
      const std::size_t n = static_cast<std::size_t>(token.length);
      if (token.kind == WILDCARD_LITERAL) {
        if (len - pos < n || !LiteralAt(name + pos, token)) return false;
        pos += n;
        ++i;
      } else if (token.kind == WILDCARD_ANY) {
        if (len - pos < n) return false;
        pos += n;
        ++i;
      } else {
        lastStar = i;
        if (i + 1 == count) return true;
        // a star is always followed by a literal: find its first occurrence from pos on
        const WildcardToken& literal = tokens[i + 1];
        const std::size_t m = static_cast<std::size_t>(literal.length);
        if (len - pos < m) return false;
        if (i + 2 == count) {
          // the last literal: the retries end only where it ends the name
          return LiteralAt(name + len - m, literal);
        }
        const std::size_t p = FindLiteral(name, pos, len, literal);
        if (p > len) return false;
        resume = p + 1;
        pos = p + m;
        i += 2;
      }
    }
    if (pos == len) return true;
    if (lastStar == count) return false;
    // characters left over after a star: look for a later occurrence of the star's literal
    pos = resume;
    i = lastStar;
  }
}
