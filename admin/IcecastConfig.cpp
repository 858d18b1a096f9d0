#include "admin/IcecastConfig.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <libxml/parser.h>

#include "platform/SafeSave.h"
#include "platform/UniqueFd.h"

const IcecastField ICECAST_FIELDS[5] = {
    {"admin-user", &CIcecastSettings::adminUser},
    {"admin-password", &CIcecastSettings::adminPassword},
    {"source-password", &CIcecastSettings::sourcePassword},
    {"relay-user", &CIcecastSettings::relayUser},
    {"relay-password", &CIcecastSettings::relayPassword},
};

namespace {

const char* const RIGHTS_HINT = "\n\nMaybe you have no Administrator rights?";

std::string OpenError(const std::string& path) {
  return "Can not open icecast config file at location: " + path + RIGHTS_HINT;
}

// Numeric character references and the five predefined entities; anything else stays as it is.
bool DecodeEntity(const std::string& name, std::string* out) {
  static const std::pair<const char*, char> named[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& [n, c] : named)
    if (name == n) {
      *out += c;
      return true;
    }
  if (name.size() < 2 || name[0] != '#') return false;
  const bool hex = name[1] == 'x';
  const std::string digits = name.substr(hex ? 2 : 1);
  if (digits.empty() || digits.size() > 8 ||
      digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
    return false;
  const unsigned long code = std::stoul(digits, nullptr, hex ? 16 : 10);
  if (code == 0 || code > 0x10FFFF) return false;
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (code >> 18));
    *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return true;
}

}  // namespace

std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      // Line ends and tabs as references, so the element stays on its one line.
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      case '\t': out += "&#9;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string XmlUnescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t semicolon = text[i] == '&' ? text.find(';', i + 1) : std::string::npos;
    if (semicolon != std::string::npos && DecodeEntity(text.substr(i + 1, semicolon - i - 1), &out)) {
      i = semicolon;
    } else {
      out += text[i];
    }
  }
  return out;
}

bool IsWellFormedXml(const std::string& text, std::string* why) {
  xmlParserCtxtPtr context = xmlNewParserCtxt();
  if (!context) {
    if (why) *why = "out of memory";
    return false;
  }
  // No network, no entity expansion from outside: the text is only checked.
  const xmlDocPtr doc = xmlCtxtReadMemory(context, text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  const bool ok = doc != nullptr && context->wellFormed;
  if (!ok && why) {
    const xmlError* error = xmlCtxtGetLastError(context);
    *why = error && error->message ? error->message : "not well-formed";
    while (!why->empty() && why->back() == '\n') why->pop_back();
    if (error) *why = "line " + std::to_string(error->line) + ": " + *why;
  }
  if (doc) xmlFreeDoc(doc);
  xmlFreeParserCtxt(context);
  return ok;
}

IcecastXml IcecastXml::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw IcecastConfigError(OpenError(path));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw IcecastConfigError(OpenError(path));
  return IcecastXml(path, bytes.str());
}

std::vector<std::pair<size_t, size_t>> IcecastXml::Find(const std::string& element) const {
  const std::string open = "<" + element + ">";
  const std::string close = "</" + element + ">";
  std::vector<std::pair<size_t, size_t>> found;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t comment = text.find("<!--", pos);
    const size_t tag = text.find(open, pos);
    if (tag == std::string::npos) break;
    if (comment < tag) {
      const size_t end = text.find("-->", comment + 4);
      if (end == std::string::npos) break;  // the rest is a comment
      pos = end + 3;
      continue;
    }
    const size_t begin = tag + open.size();
    const size_t lineEnd = std::min(text.find('\n', begin), text.size());
    const size_t end = text.find(close, begin);
    if (end != std::string::npos && end < lineEnd) {
      found.emplace_back(begin, end);
      pos = end + close.size();
    } else {
      pos = begin;
    }
  }
  return found;
}

std::string IcecastXml::Get(const std::string& element) const {
  const auto found = Find(element);
  if (found.empty()) return "";
  return XmlUnescape(text.substr(found[0].first, found[0].second - found[0].first));
}

bool IcecastXml::Set(const std::string& element, const std::string& value) {
  const auto found = Find(element);
  const std::string escaped = XmlEscape(value);
  // From the back, so the earlier positions stay valid.
  for (auto it = found.rbegin(); it != found.rend(); ++it) text.replace(it->first, it->second - it->first, escaped);
  return !found.empty();
}

void IcecastXml::Save() const {
  std::string why;
  if (!IsWellFormedXml(text, &why))
    throw IcecastConfigError("The changed icecast config file at location: " + path +
                             "\nwould not be well-formed XML (" + why + "); it was left as it was.");
  SafeSave save(path);
  if (!save.IsOpen()) throw IcecastConfigError(OpenError(path));
  if (!WriteAll(save.Fd(), text.data(), text.size()) || !save.Commit())
    throw IcecastConfigError("Can not write icecast config file at location: " + path + " (" +
                             std::strerror(errno) + "); it was left as it was.");
}

std::string ReadIcecastValue(const std::string& path, const std::string& element) {
  return IcecastXml::Load(path).Get(element);
}

void WriteIcecastValue(const std::string& element, const std::string& path, const std::string& value) {
  IcecastXml xml = IcecastXml::Load(path);
  if (xml.Set(element, value)) xml.Save();
}

void ReadIcecastSettings(const IcecastXml& xml, CIcecastSettings* settings) {
  for (const IcecastField& f : ICECAST_FIELDS) settings->*f.field = xml.Get(f.element);
}

void SetIcecastSettings(IcecastXml& xml, const CIcecastSettings& settings, bool setupMode) {
  for (const IcecastField& f : ICECAST_FIELDS) xml.Set(f.element, settings.*f.field);
  if (setupMode) {
    xml.Set("clients", "16");
    xml.Set("sources", "4");
    xml.Set("loglevel", "2");
  }
}
