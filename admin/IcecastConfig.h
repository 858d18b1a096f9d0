#pragma once
// The elements of icecast.xml that zubAdmin reads and rewrites. Each stands on one line as
// opening tag, text, closing tag; an occurrence inside an XML comment is no occurrence. Text is
// unescaped when read and escaped when written; the rest of every line stays as it was. The
// file is replaced whole, through a temporary file that takes its owner, group and mode, and
// only when the result is well-formed XML.
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct CIcecastSettings {
  std::string adminUser = "Admin";
  std::string adminPassword;
  std::string sourcePassword;
  std::string relayUser = "Relay";
  std::string relayPassword;
};

// The elements of CIcecastSettings in reading and writing order, with their fields.
struct IcecastField {
  const char* element;
  std::string CIcecastSettings::*field;
};
extern const IcecastField ICECAST_FIELDS[5];

// Failures carry the text shown to the user.
class IcecastConfigError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class IcecastXml {
public:
  // Reads the file; throws IcecastConfigError "Can not open icecast config file at location: "
  // path and the rights hint.
  static IcecastXml Load(const std::string& path);

  // The first active element's text, "" when there is none.
  std::string Get(const std::string& element) const;
  // Gives every active element the value; false when the file has none (nothing changes).
  bool Set(const std::string& element, const std::string& value);
  // Replaces the file with the text; throws IcecastConfigError when the text is no well-formed
  // XML or the file cannot be replaced (it is then as it was).
  void Save() const;

  const std::string& Text() const { return text; }
  const std::string& Path() const { return path; }

private:
  IcecastXml(std::string path, std::string text) : path(std::move(path)), text(std::move(text)) {}
  // [begin, end) of the text of each active element on one line.
  std::vector<std::pair<size_t, size_t>> Find(const std::string& element) const;

  std::string path;
  std::string text;
};

std::string ReadIcecastValue(const std::string& path, const std::string& element);
void WriteIcecastValue(const std::string& element, const std::string& path, const std::string& value);

// All five elements into settings.
void ReadIcecastSettings(const IcecastXml& xml, CIcecastSettings* settings);
// All five elements (an element the file lacks is not added), and in set-up mode the limits
// clients 16, sources 4 and loglevel 2.
void SetIcecastSettings(IcecastXml& xml, const CIcecastSettings& settings, bool setupMode);

// Whether the text is well-formed XML; *why gets the parser's message when not.
bool IsWellFormedXml(const std::string& text, std::string* why = nullptr);
std::string XmlEscape(const std::string& text);
std::string XmlUnescape(const std::string& text);
