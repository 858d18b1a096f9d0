/*
 * Writes and reads the JSON exchanged with mpv. JsonQuote builds the string literals of outgoing
 * commands, and ParseJson passes one received line to a recursive-descent Parser that fills a
 * JsonValue tree; Get, Text and Integer then read an object's members by name.
 */
#include "manager/MpvJson.h"

#include <cstdlib>

std::string JsonQuote(std::string_view bytes) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() + 2);
  out += '"';
  for (const char c : bytes) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      out += "\\u00";
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

const JsonValue* JsonValue::Get(std::string_view name) const {
  if (kind != Object) return nullptr;
  // Members are searched in order, so with a repeated key the first one wins.
  for (const auto& [key, value] : members)
    if (key == name) return &value;
  return nullptr;
}

std::string JsonValue::Text(std::string_view name) const {
  const JsonValue* v = Get(name);
  return v && v->kind == String ? v->text : std::string();
}

long long JsonValue::Integer(std::string_view name, long long fallback) const {
  const JsonValue* v = Get(name);
  // The double is truncated toward zero: 2.9 reads as 2.
  return v && v->kind == Number ? static_cast<long long>(v->number) : fallback;
}

namespace {

// Walks s with a single index i that every method moves past what it consumed; a method that
// returns false leaves i where it stopped, and the whole parse then fails.
class Parser {
public:
  explicit Parser(std::string_view text) : s(text) {}

  bool Whole(JsonValue& out) {
    if (!Value(out, 0)) return false;
    Space();
    // Trailing whitespace is allowed; anything else after the value makes the text invalid.
    return i == s.size();
  }

private:
  void Space() {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  }
  bool Literal(std::string_view word) {
    // substr clamps at the end of s, so a word that runs past the end simply fails to match.
    if (s.substr(i, word.size()) != word) return false;
    i += word.size();
    return true;
  }
  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  bool Hex4(unsigned& code) {
    // Four characters must remain; with fewer it fails before reading any.
    if (i + 4 > s.size()) return false;
    code = 0;
    for (int k = 0; k < 4; ++k) {
      const int d = HexDigit(s[i++]);
      if (d < 0) return false;
      code = code * 16 + static_cast<unsigned>(d);
    }
    return true;
  }
  static void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  bool String(std::string& out) {
    if (i >= s.size() || s[i] != '"') return false;
    ++i;
    while (i < s.size()) {
      const char c = s[i++];
      if (c == '"') return true;
      // Raw control bytes inside a string are rejected; bytes from 0x80 up are copied unchanged.
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (i >= s.size()) return false;
      const char e = s[i++];
      switch (e) {
        case '"': case '\\': case '/': out += e; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned code;
          if (!Hex4(code)) return false;
          if (code >= 0xD800 && code < 0xDC00) {
            unsigned low;
            if (!Literal("\\u") || !Hex4(low) || low < 0xDC00 || low >= 0xE000) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code < 0xE000) {
            return false;
          }
          AppendUtf8(out, code);
          break;
        }
        default: return false;
      }
    }
    return false;
  }
  bool Number(double& out) {
    const size_t start = i;
    if (i < s.size() && s[i] == '-') ++i;
    const size_t digits = i;
    // Collects a loose run of number characters and lets strtod decide; the number is valid only
    // if strtod consumes the whole run, so "1-2" fails at the second '-'.
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.' || s[i] == 'e' ||
                            s[i] == 'E' || s[i] == '+' || s[i] == '-'))
      ++i;
    if (i == digits) return false;
    const std::string copy(s.substr(start, i - start));
    char* end = nullptr;
    out = std::strtod(copy.c_str(), &end);
    return end == copy.c_str() + copy.size();
  }
  bool Value(JsonValue& out, int depth) {
    // Each nested container adds one to depth, so a value 65 levels in fails instead of recursing
    // further.
    if (depth > 64) return false;
    Space();
    if (i >= s.size()) return false;
    const char c = s[i];
    if (c == '{') {
      out.kind = JsonValue::Object;
      ++i;
      Space();
      // An empty object is accepted right after its brace; otherwise every member must be followed
      // by a comma or the closing brace, so a trailing comma fails.
      if (i < s.size() && s[i] == '}') return ++i, true;
      for (;;) {
        Space();
        std::string key;
        if (!String(key)) return false;
        Space();
        if (i >= s.size() || s[i++] != ':') return false;
        JsonValue member;
        if (!Value(member, depth + 1)) return false;
        // Keys are kept as they arrive, duplicates included.
        out.members.emplace_back(std::move(key), std::move(member));
        Space();
        if (i >= s.size()) return false;
        if (s[i] == '}') return ++i, true;
        if (s[i++] != ',') return false;
      }
    }
    if (c == '[') {
      out.kind = JsonValue::Array;
      ++i;
      Space();
      if (i < s.size() && s[i] == ']') return ++i, true;
      for (;;) {
        JsonValue item;
        if (!Value(item, depth + 1)) return false;
        out.items.push_back(std::move(item));
        Space();
        if (i >= s.size()) return false;
        if (s[i] == ']') return ++i, true;
        if (s[i++] != ',') return false;
      }
    }
    if (c == '"') {
      out.kind = JsonValue::String;
      return String(out.text);
    }
    if (Literal("true")) {
      out.kind = JsonValue::Bool;
      out.boolean = true;
      return true;
    }
    if (Literal("false")) {
      out.kind = JsonValue::Bool;
      return true;
    }
    if (Literal("null")) {
      out.kind = JsonValue::Null;
      return true;
    }
    // Anything that does not start a container, string or literal is tried as a number, which also
    // rejects stray text such as tru.
    out.kind = JsonValue::Number;
    return Number(out.number);
  }

  std::string_view s;
  size_t i = 0;
};

}  // namespace

bool ParseJson(std::string_view text, JsonValue& out) {
  // out is reset first, so a failed parse keeps nothing from an earlier value, though it may hold
  // part of this text's tree.
  out = JsonValue();
  return Parser(text).Whole(out);
}
