#pragma once
// A whole-name pattern with "*" (any run of characters) and "?" (any one character), matched
// without regard to ASCII letter case. Compiled once; Match allocates nothing.
#include <cstddef>
#include <string>
#include <vector>

enum EWildcardTokenKind {
  WILDCARD_STAR = 0,     // any run of characters, the empty run too
  WILDCARD_ANY = 1,      // exactly length characters
  WILDCARD_LITERAL = 2,  // the text, ASCII letters in any case
};

class WildcardToken {
public:
  // Copies length bytes of text; a null text stays empty.
  WildcardToken(EWildcardTokenKind kind, const char* text, int length);

  EWildcardTokenKind kind;
  std::string text;    // the literal as written
  int length;
  std::string folded;  // the literal with ASCII letters in lower case, for matching
};

class WildcardPattern {
public:
  explicit WildcardPattern(const char* pattern);
  explicit WildcardPattern(const std::string& pattern) : WildcardPattern(pattern.c_str()) {}

  // Whether the whole name matches. A null name counts as empty.
  bool Match(const char* name) const;
  bool Match(const char* name, std::size_t length) const;
  bool Match(const std::string& name) const { return Match(name.data(), name.size()); }

  const std::vector<WildcardToken>& GetTokens() const { return tokens; }

private:
  std::vector<WildcardToken> tokens;
};
