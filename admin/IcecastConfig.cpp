/*
 * Reads and rewrites single-line elements of Icecast's XML config as plain text, so every byte
 * outside the replaced element texts stays as written. IcecastXml holds the path, the whole file
 * and any non-UTF-8 encoding its declaration names. Find locates element texts by string search
 * while skipping comments, TextAt decodes and unescapes them, and Set escapes and splices new
 * values in. libxml2 parses a copy of the text to cross-check what Icecast will read (Holds,
 * IcecastReads, Listen) and to refuse saving anything not well-formed. MergeIcecastSettings
 * applies only the fields the user changed, against the file as it is now.
 */
#include "admin/IcecastConfig.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "admin/RootRights.h"
#include "platform/SafeSave.h"
#include "platform/UniqueFd.h"
#include "protocol/StreamSettings.h"
#include "util/Utf8.h"

// ReadIcecastSettings, SetIcecastSettings and MergeIcecastSettings all walk this array in order;
// its size must match the extern declaration.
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
  // The named entities are checked first; only names that start with '#' go on to numeric parsing.
  static const std::pair<const char*, char> named[] = {
      {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& [n, c] : named)
    if (name == n) {
      *out += c;
      return true;
    }
  // Anything that is neither a known name nor '#' followed by at least one character is no entity,
  // so XmlUnescape copies the '&' literally.
  if (name.size() < 2 || name[0] != '#') return false;
  const bool hex = name[1] == 'x';
  const std::string digits = name.substr(hex ? 2 : 1);
  // The limit of 8 digits keeps stoul in range before the Unicode check; for example "#x41" gives
  // 65, 'A', while "#0" passes here and is refused below.
  if (digits.empty() || digits.size() > 8 ||
      digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") != std::string::npos)
    return false;
  const unsigned long code = std::stoul(digits, nullptr, hex ? 16 : 10);
  // Zero and values beyond the last Unicode code point are refused.
  if (code == 0 || code > 0x10FFFF) return false;
  // UTF-8 encoding by range: 233 (0xE9) is below 0x800, so it becomes 0xC0|3 = 0xC3 and then
  // 0x80|0x29 = 0xA9.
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

// A deleter for unique_ptr, so each parsed tree is freed with xmlFreeDoc on every return path.
struct FreeDocument {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using XmlDocument = std::unique_ptr<xmlDoc, FreeDocument>;

// The tree an XML parser, Icecast's among them, makes of the text; null when it is not
// well-formed.
XmlDocument ParseXml(const std::string& text) {
  // NONET forbids network fetches, and NOERROR and NOWARNING suppress libxml2's error reports;
  // failure shows only as a null result.
  return XmlDocument(xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

bool IsElement(const xmlNode* node, const std::string& name) {
  return node->type == XML_ELEMENT_NODE && xmlStrEqual(node->name, BAD_CAST name.c_str());
}

std::string Content(const xmlNode* node) {
  // xmlNodeGetContent concatenates the text of all descendants into a copy the caller must free;
  // null becomes "".
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

// Every element of that name at or below node and its later siblings, in document order.
void CollectElements(const xmlNode* node, const std::string& name, std::vector<const xmlNode*>* found) {
  // Only element nodes are matched or descended into, so text and comment nodes are skipped along
  // with their contents.
  for (; node; node = node->next) {
    if (node->type != XML_ELEMENT_NODE) continue;
    if (IsElement(node, name)) found->push_back(node);
    CollectElements(node->children, name, found);
  }
}

struct FreeBuffer {
  void operator()(xmlBuffer* buffer) const { xmlBufferFree(buffer); }
};
struct CloseEncoding {
  void operator()(xmlCharEncodingHandler* handler) const { xmlCharEncCloseFunc(handler); }
};

// The bytes, in the named encoding, as UTF-8, converted by libxml2 as it converts the whole file
// for Icecast; nullopt when they are no text in that encoding.
std::optional<std::string> DecodeToUtf8(const std::string& bytes, const std::string& encoding) {
  // The handler and both buffers are released by their deleters on every exit.
  const std::unique_ptr<xmlCharEncodingHandler, CloseEncoding> handler(xmlFindCharEncodingHandler(encoding.c_str()));
  const std::unique_ptr<xmlBuffer, FreeBuffer> in(xmlBufferCreate()), out(xmlBufferCreate());
  // An unknown encoding or a failed allocation yields nullopt, and TextAt then keeps the raw
  // bytes.
  if (!handler || !in || !out ||
      xmlBufferAdd(in.get(), reinterpret_cast<const xmlChar*>(bytes.data()), static_cast<int>(bytes.size())) != 0)
    return std::nullopt;
  // Each call converts what fits into the room it makes.
  while (xmlBufferLength(in.get()) > 0) {
    const int left = xmlBufferLength(in.get());
    // A negative result, or a call that consumes no input, ends in nullopt; without the second
    // test the loop would spin forever on input it cannot convert.
    if (xmlCharEncInFunc(handler.get(), out.get(), in.get()) < 0 || xmlBufferLength(in.get()) == left)
      return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(xmlBufferContent(out.get())), xmlBufferLength(out.get()));
}

// The encoding the XML declaration names when it is not UTF-8, else "" (without a declaration,
// or when the text is no XML, it is read as UTF-8).
std::string OtherEncodingThanUtf8(const std::string& text) {
  const XmlDocument doc = ParseXml(text);
  // The whole file is parsed only to learn its declared encoding. A file that is not well-formed
  // gives no document and is treated as UTF-8. A name that libxml2 maps to UTF-8 counts as UTF-8
  // too.
  if (!doc || !doc->encoding ||
      xmlParseCharEncoding(reinterpret_cast<const char*>(doc->encoding)) == XML_CHAR_ENCODING_UTF8)
    return "";
  return reinterpret_cast<const char*>(doc->encoding);
}

std::string TrimBlanks(const std::string& text) {
  // Only space, tab, CR and LF count as blanks: " 8000\n" becomes "8000", and all-blank text
  // becomes "".
  const size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return "";
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// An address that stands for every one of the machine's: Icecast listens on loopback too.
bool IsWildcardAddress(const std::string& address) {
  in_addr v4;
  in6_addr v6;
  if (::inet_pton(AF_INET, address.c_str(), &v4) == 1) return v4.s_addr == htonl(INADDR_ANY);
  return ::inet_pton(AF_INET6, address.c_str(), &v6) == 1 && IN6_IS_ADDR_UNSPECIFIED(&v6);
}

}  // namespace

// Escapes &, < and > and turns line ends and tabs into references; quotes stay as they are. With
// asciiOnly each valid UTF-8 sequence becomes a decimal reference: "é" (U+00E9) becomes "&#233;".
std::string XmlEscape(const std::string& text, bool asciiOnly) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (asciiOnly && static_cast<unsigned char>(c) >= 0x80) {
      // A byte that starts no character stays: what libxml2 then reads is checked before saving.
      if (const Utf8Char character = DecodeUtf8(text, i); character.length > 0) {
        out += "&#" + std::to_string(static_cast<unsigned long>(character.code)) + ";";
        // Skips the rest of the multibyte sequence; the loop's ++i then steps past its last byte.
        i += character.length - 1;
        continue;
      }
    }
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

// Finds each '&' and the next ';' after it, then decodes what lies between. An unknown name, or a
// '&' with no later ';', is copied unchanged: "a&b" stays "a&b", and "&lt;x" becomes "<x".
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
  // Uses its own parser context, unlike ParseXml, so the last error and its line can be read back
  // afterwards.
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
    // The line prefix is added only when an error record exists; without one the reason stays "not
    // well-formed".
    if (error) *why = "line " + std::to_string(error->line) + ": " + *why;
  }
  if (doc) xmlFreeDoc(doc);
  xmlFreeParserCtxt(context);
  return ok;
}

IcecastXml IcecastXml::Load(const std::string& path) {
  // Binary mode keeps every byte, line ends included, so Save writes back the same file apart from
  // the changed values.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw IcecastConfigError(OpenError(path));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // A read error after a successful open throws the same open error.
  if (in.bad()) throw IcecastConfigError(OpenError(path));
  return IcecastXml(path, bytes.str());
}

IcecastXml::IcecastXml(std::string path, std::string text)
    : path(std::move(path)), text(std::move(text)), otherEncoding(OtherEncodingThanUtf8(this->text)) {}

// Matches `<element>` only in its exact form, without attributes or spaces, and only when the
// closing tag follows on the same line; a comment that starts before the next tag is skipped whole
// first. `<port>8000</port>` gives the range of "8000", while `<port>` followed by a newline and
// then `8000</port>` gives nothing.
std::vector<std::pair<size_t, size_t>> IcecastXml::Find(const std::string& element) const {
  const std::string open = "<" + element + ">";
  const std::string close = "</" + element + ">";
  std::vector<std::pair<size_t, size_t>> found;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t comment = text.find("<!--", pos);
    const size_t tag = text.find(open, pos);
    if (tag == std::string::npos) break;
    // A comment starting before the tag may contain it, so the search resumes after the comment; a
    // tag after the comment is found again on the next pass.
    if (comment < tag) {
      const size_t end = text.find("-->", comment + 4);
      if (end == std::string::npos) break;  // the rest is a comment
      pos = end + 3;
      continue;
    }
    const size_t begin = tag + open.size();
    // With no newline, find returns npos, which is clamped to the text's size so the last line
    // counts too.
    const size_t lineEnd = std::min(text.find('\n', begin), text.size());
    const size_t end = text.find(close, begin);
    if (end != std::string::npos && end < lineEnd) {
      found.emplace_back(begin, end);
      pos = end + close.size();
    } else {
      // An opening tag without its closing tag on the same line is passed over, and the search
      // continues right after it.
      pos = begin;
    }
  }
  return found;
}

std::string IcecastXml::TextAt(const std::pair<size_t, size_t>& at) const {
  // at.second is never below at.first, since Find searches for the end only from begin onward.
  const std::string raw = text.substr(at.first, at.second - at.first);
  // As libxml2 gives it, in UTF-8: the file's own bytes may be in another encoding.
  if (otherEncoding.empty()) return XmlUnescape(raw);
  // When the conversion fails, the raw bytes are unescaped as they are.
  return XmlUnescape(DecodeToUtf8(raw, otherEncoding).value_or(raw));
}

std::string IcecastXml::Get(const std::string& element) const {
  const auto found = Find(element);
  if (found.empty()) return "";
  return TextAt(found.back());
}

bool IcecastXml::Set(const std::string& element, const std::string& value) {
  const auto found = Find(element);
  // In a file declared in another encoding, non-ASCII characters become references, so the spliced
  // bytes are all ASCII whatever that encoding is.
  const std::string escaped = XmlEscape(value, !otherEncoding.empty());
  // From the back, so the earlier positions stay valid.
  for (auto it = found.rbegin(); it != found.rend(); ++it) text.replace(it->first, it->second - it->first, escaped);
  return !found.empty();
}

// Cross-checks the string search against libxml2: the parsed tree must hold as many elements of
// that name at any depth, and each one's content must equal what TextAt reads at the matching
// position. Both skip an element inside a comment. One with attributes or split over lines appears
// only in the tree, so the counts differ and the result is false; with CDATA the contents differ.
bool IcecastXml::Holds(const std::string& element) const {
  const auto found = Find(element);
  if (found.empty()) return false;
  const XmlDocument doc = ParseXml(text);
  if (!doc) return false;
  std::vector<const xmlNode*> parsed;
  CollectElements(xmlDocGetRootElement(doc.get()), element, &parsed);
  if (parsed.size() != found.size()) return false;
  for (size_t i = 0; i < found.size(); ++i)
    if (Content(parsed[i]) != TextAt(found[i]))
      return false;
  return true;
}

// Walks only the root's direct children and the children of each root-level <authentication>, in
// document order, so the last value assigned wins; an element under the root and again inside
// <authentication> gives the later one.
std::optional<std::string> IcecastXml::IcecastReads(const std::string& element) const {
  const XmlDocument doc = ParseXml(text);
  const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!root) return std::nullopt;
  std::optional<std::string> value;
  for (const xmlNode* child = root->children; child; child = child->next) {
    if (IsElement(child, element)) value = Content(child);
    if (!IsElement(child, "authentication")) continue;
    for (const xmlNode* setting = child->children; setting; setting = setting->next)
      if (IsElement(setting, element)) value = Content(setting);
  }
  return value;
}

// why must not be null: it is written on every failure. Only the first <listen-socket> among the
// root's children counts, and within it the last <port> and <bind-address>. After trimming, the
// port must be all digits in range: " 8000 " gives 8000, while "8000x", "+8000" and "0" fail.
std::optional<IcecastListen> IcecastXml::Listen(std::string* why) const {
  const XmlDocument doc = ParseXml(text);
  const xmlNode* root = doc ? xmlDocGetRootElement(doc.get()) : nullptr;
  if (!root) {
    *why = "it is no well-formed XML";
    return std::nullopt;
  }
  const xmlNode* socket = root->children;
  while (socket && !IsElement(socket, "listen-socket")) socket = socket->next;
  if (!socket) {
    *why = "it has no <listen-socket>";
    return std::nullopt;
  }
  // Icecast takes the last of each within the socket.
  std::string portText, address;
  for (const xmlNode* child = socket->children; child; child = child->next) {
    if (IsElement(child, "port")) portText = TrimBlanks(Content(child));
    if (IsElement(child, "bind-address")) address = TrimBlanks(Content(child));
  }
  int port = 0;
  const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  if (portText.empty() || error != std::errc() || end != portText.data() + portText.size() || port < 1 ||
      port > 65535) {
    *why = "its first <listen-socket> names no <port> from 1 to 65535";
    return std::nullopt;
  }
  // A missing or wildcard bind address keeps DEFAULT_ICECAST_ADDRESS; any other must be a literal
  // IPv4 address, so an IPv6 address or a host name is refused.
  IcecastListen listen{DEFAULT_ICECAST_ADDRESS, port};
  if (!address.empty() && !IsWildcardAddress(address)) {
    in_addr v4;
    if (::inet_pton(AF_INET, address.c_str(), &v4) != 1) {
      *why = "its first <listen-socket> binds to " + address + ", and zubStation reaches Icecast only at an IPv4 address";
      return std::nullopt;
    }
    listen.address = address;
  }
  return listen;
}

// Checks well-formedness before touching the file, then writes the whole text through SafeSave and
// commits it. Every failure throws with the path. A failure to open that NeedsRootRights
// recognises gets the rights hint in place of the system message.
void IcecastXml::Save() const {
  std::string why;
  if (!IsWellFormedXml(text, &why))
    throw IcecastConfigError("The changed icecast config file at location: " + path +
                             "\nwould not be well-formed XML (" + why + "); it was left as it was.");
  SafeSave save(path);
  if (!save.IsOpen()) {
    // errno is saved at once because the calls that build the message strings may change it.
    const int error = errno;
    if (NeedsRootRights(error, ::geteuid())) throw IcecastConfigError(OpenError(path));
    throw IcecastConfigError("Can not open icecast config file at location: " + path + " (" + std::strerror(error) +
                             "); it was left as it was.");
  }
  if (!WriteAll(save.Fd(), text.data(), text.size()) || !save.Commit())
    throw IcecastConfigError("Can not write icecast config file at location: " + path + " (" +
                             std::strerror(errno) + "); it was left as it was.");
}

// Loads the file anew on every call and throws as Load does when it cannot be read.
std::string ReadIcecastValue(const std::string& path, const std::string& element) {
  return IcecastXml::Load(path).Get(element);
}

void WriteIcecastValue(const std::string& element, const std::string& path, const std::string& value) {
  IcecastXml xml = IcecastXml::Load(path);
  // Save runs only when the element exists, so a missing element leaves the file untouched and
  // nothing is reported.
  if (xml.Set(element, value)) xml.Save();
}

void ReadIcecastSettings(const IcecastXml& xml, CIcecastSettings* settings) {
  // A missing element sets its field to "", overriding defaults such as "Admin".
  for (const IcecastField& f : ICECAST_FIELDS) settings->*f.field = xml.Get(f.element);
}

void SetIcecastSettings(IcecastXml& xml, const CIcecastSettings& settings, bool firstSetup) {
  // Set's result is ignored here, so elements missing from the file are skipped without notice.
  for (const IcecastField& f : ICECAST_FIELDS) xml.Set(f.element, settings.*f.field);
  if (firstSetup) SetFirstSetupLimits(xml);
}

// As with every Set, only elements the file already has are changed.
void SetFirstSetupLimits(IcecastXml& xml) {
  xml.Set("clients", "16");
  xml.Set("sources", "4");
  xml.Set("loglevel", "2");
}

// Works on a copy and assigns it back only after all five fields pass, so a conflict leaves xml
// untouched. For each field: a value the user left alone keeps the file's value, and a file that
// already holds the wanted value needs nothing. A file still equal to what the dialog showed takes
// the user's value; any other file value is a conflict. Shown "a" and wanted "b": a file now
// holding "c" throws, one holding "b" is skipped.
std::vector<std::string> MergeIcecastSettings(IcecastXml& xml, const CIcecastSettings& before,
                                              const CIcecastSettings& mine) {
  IcecastXml merged = xml;
  std::vector<std::string> notWritten;
  for (const IcecastField& f : ICECAST_FIELDS) {
    const std::string& shown = before.*f.field;
    const std::string& wanted = mine.*f.field;
    if (wanted == shown) continue;  // what the file holds now stays
    const std::string now = merged.Get(f.element);
    if (now == wanted) continue;
    if (now != shown)
      throw IcecastConfigError("The icecast config file at location: " + xml.Path() +
                               "\nwas changed while the dialog was open: its " + f.element +
                               " is no longer the one the dialog showed, and you changed it too.");
    // Set would miss an element Icecast reads, or find none: the value is not written.
    if (!merged.Holds(f.element)) {
      notWritten.push_back(f.element);
      continue;
    }
    merged.Set(f.element, wanted);
  }
  xml = std::move(merged);
  return notWritten;
}
