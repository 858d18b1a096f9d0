/*
 * Checks WildcardPattern, which compiles a pattern into literal, any and star tokens and matches
 * names with ASCII letters folded. A table fixes chosen results, token lists show how runs of
 * stars and question marks collapse, and a seeded random run compares Match with a reference walk
 * over the same tokens.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/WildcardPattern.h"

TEST(WildcardPattern, Matches) {
  struct Case { const char* pattern; const char* name; bool match; };
  // A question mark beside a star adds nothing, so ?* and *? both match the empty name.
  const Case cases[] = {
      {"*", "", true},
      {"*", "anything.mp3", true},
      {"", "", true},
      {"", "a", false},
      {"*.mp3", "song.MP3", true},
      {"*.mp3", "song.mp3.mp3", true},  // found only after a retry
      {"*.mp3", "song.mp3x", false},
      {"*.mp3", ".mp3", true},
      {"*.mp3", "mp3", false},
      {"Beat*", "beatles - help.ogg", true},
      {"Beat*", "BEAT", true},
      {"Beat*", "the beatles", false},
      {"??", "ab", true},
      {"??", "a", false},
      {"??", "abc", false},
      {"*?", "", true},
      {"?*", "", true},
      {"a?*", "a", true},
      {"*a?c", "axaxc", false},  // no retry after a failing token
      {"*a?c", "xabc", true},
      {"*a*b", "xaxb", true},
      {"*a*b", "xab", true},
      {"*ab", "abxab", true},
      {"*ab", "abxabx", false},
      {"a*c", "abc", true},
      {"a*c", "ab", false},
      {"a?c", "aXc", true},
      {"song", "SONG", true},
      {"song", "songs", false},
      {"\xc3\xa9t\xc3\xa9*", "\xc3\xa9t\xc3\xa9 1.mp3", true},
      {"\xc3\xa9*", "\xc3\x89.mp3", false},  // bytes outside ASCII are not folded
      {"*[1]*", "track [1].ogg", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WildcardPattern(c.pattern).Match(c.name), c.match) << c.pattern << " / " << c.name;
}

TEST(WildcardPattern, CompilesRunsIntoTokens) {
  struct Case { const char* pattern; std::vector<std::pair<int, int>> tokens; };  // kind, length
  // A run holding a star becomes one star of length 0 and drops its question marks; question marks
  // alone become one any token whose length is their count.
  const Case cases[] = {
      {"*", {{WILDCARD_STAR, 0}}},
      {"**?*", {{WILDCARD_STAR, 0}}},
      {"??*a", {{WILDCARD_STAR, 0}, {WILDCARD_LITERAL, 1}}},
      {"ab???cd*", {{WILDCARD_LITERAL, 2}, {WILDCARD_ANY, 3}, {WILDCARD_LITERAL, 2}, {WILDCARD_STAR, 0}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    WildcardPattern p(c.pattern);
    std::vector<std::pair<int, int>> got;
    for (const auto& t : p.GetTokens()) got.emplace_back(t.kind, t.length);
    EXPECT_EQ(got, c.tokens) << c.pattern;
  }
  // Literal text keeps its case; folding happens only when matching.
  EXPECT_EQ(WildcardPattern("ab?Cd").GetTokens()[2].text, "Cd");
}

TEST(WildcardPattern, NullAndLengthForms) {
  EXPECT_TRUE(WildcardPattern(static_cast<const char*>(nullptr)).Match(""));
  EXPECT_TRUE(WildcardPattern("*").Match(static_cast<const char*>(nullptr)));
  EXPECT_FALSE(WildcardPattern("a").Match(static_cast<const char*>(nullptr)));
  // a name with a zero byte inside is matched over its whole length
  EXPECT_FALSE(WildcardPattern("a").Match(std::string("a\0b", 3)));
  // The ? covers the zero byte, so the std::string's whole length is used.
  EXPECT_TRUE(WildcardPattern("a?b").Match(std::string("a\0b", 3)));
}

namespace {
// The matching rules spelled out directly (a forward walk with one retry point at the last
// star), without the shortcuts of the real matcher, over ASCII-folded copies.
bool ReferenceMatch(const std::string& pattern, const std::string& name) {
  auto lower = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
  };
  const std::string n = lower(name);
  const WildcardPattern compiled(pattern);
  const auto& tokens = compiled.GetTokens();
  // A lastStar of SIZE_MAX means no star was seen, so a failed end has nothing to retry; resume is
  // where the next search after that star begins.
  size_t pos = 0, resume = 0, i = 0, lastStar = SIZE_MAX;
  for (;;) {
    while (i < tokens.size()) {
      const auto& t = tokens[i];
      if (t.kind == WILDCARD_LITERAL) {
        // A differing literal fails at once with no retry, which is why *a?c rejects axaxc.
        if (n.compare(pos, t.text.size(), lower(t.text)) != 0 || pos + t.text.size() > n.size()) return false;
        pos += t.text.size();
        ++i;
      } else if (t.kind == WILDCARD_ANY) {
        pos += t.length;
        if (pos > n.size()) return false;
        ++i;
      } else {
        lastStar = i;
        if (i + 1 == tokens.size()) return true;
        // The token after a non-final star is read as a literal, relying on the compiled runs
        // shown above.
        const std::string lit = lower(tokens[i + 1].text);
        const size_t p = n.find(lit, pos);
        if (p == std::string::npos) return false;
        // The leftmost occurrence is taken, and resume one past it lets a retry find the next: for
        // *.mp3 on song.mp3.mp3 the first find ends at 8 of 12, the retry ends at 12.
        resume = p + 1;
        pos = p + lit.size();
        i += 2;
      }
    }
    // Only the last star is retried; resume grows with each retry, so the loop ends.
    if (pos == n.size()) return true;
    if (lastStar == SIZE_MAX) return false;
    pos = resume;
    i = lastStar;
  }
}
}  // namespace

TEST(WildcardPattern, AgreesWithTheRulesOnRandomInput) {
  unsigned seed = 12345;
  auto next = [&seed](unsigned n) {
    // A fixed seed draws the same 20000 pairs on every run; next(n) gives a value from 0 to n-1.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  // next(5) never picks the closing zero; the dot in names appears in no pattern, so only ? or *
  // can cover it.
  const char patternChars[] = "aAb*?";
  const char nameChars[] = "aAbB.";
  for (int round = 0; round < 20000; ++round) {
    std::string pattern, name;
    for (unsigned k = next(7); k > 0; --k) pattern += patternChars[next(5)];
    for (unsigned k = next(9); k > 0; --k) name += nameChars[next(5)];
    ASSERT_EQ(WildcardPattern(pattern).Match(name), ReferenceMatch(pattern, name))
        << '"' << pattern << "\" / \"" << name << '"';
  }
}
