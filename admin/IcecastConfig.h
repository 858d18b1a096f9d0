#pragma once
// The elements of icecast.xml that zubAdmin reads and rewrites. Each stands on one line as
// opening tag, text, closing tag; an occurrence inside an XML comment is no occurrence. Text is
// read in the file's declared encoding and unescaped, as UTF-8, and escaped when written (in a
// file that declares an encoding other than UTF-8, every character beyond ASCII as a character
// reference, which that encoding cannot misread); the rest of every line stays as it was. Of
// repeated elements Icecast takes the last.
// The file is replaced whole, through a temporary file that takes its owner, group and mode, and
// only when the result is well-formed XML.
#include <optional>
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

// Where Icecast listens, as zubStation connects to it: the first <listen-socket>'s <port>, and
// its <bind-address> (an IPv4 address), or DEFAULT_ICECAST_ADDRESS when none is given or it is a
// wildcard.
struct IcecastListen {
  std::string address;
  int port = 0;
};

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

  // The last active element's text in UTF-8 (a later one overrides an earlier in Icecast), ""
  // when there is none.
  std::string Get(const std::string& element) const;
  // Gives every active element the value; false when the file has none (nothing changes).
  bool Set(const std::string& element, const std::string& value);
  // Whether Get reads and Set changes what Icecast reads: the element is active, and every
  // occurrence an XML parser sees stands on one line in the form Set rewrites, with the text
  // Get gives (not split over lines, without attributes, no CDATA).
  bool Holds(const std::string& element) const;
  // What Icecast takes for one of its <authentication> settings, read with libxml2 as Icecast
  // reads it (in the declared encoding, as UTF-8): the last such element that is a child of the
  // root or of an <authentication> of the root; nullopt when there is none or the text is no
  // XML.
  std::optional<std::string> IcecastReads(const std::string& element) const;
  // Where the file tells Icecast to listen; nullopt, and *why for the user, when it does not say
  // so in a way zubStation can follow.
  std::optional<IcecastListen> Listen(std::string* why) const;
  // Replaces the file with the text; throws IcecastConfigError when the text is no well-formed
  // XML or the file cannot be replaced (it is then as it was).
  void Save() const;

  const std::string& Text() const { return text; }
  const std::string& Path() const { return path; }

private:
  IcecastXml(std::string path, std::string text);
  // [begin, end) of the text of each active element on one line.
  std::vector<std::pair<size_t, size_t>> Find(const std::string& element) const;
  // The text found there, unescaped, in UTF-8.
  std::string TextAt(const std::pair<size_t, size_t>& at) const;

  std::string path;
  std::string text;
  // The encoding the XML declaration names when it is not UTF-8, else "".
  std::string otherEncoding;
};

std::string ReadIcecastValue(const std::string& path, const std::string& element);
void WriteIcecastValue(const std::string& element, const std::string& path, const std::string& value);

// All five elements into settings.
void ReadIcecastSettings(const IcecastXml& xml, CIcecastSettings* settings);
// All five elements (an element the file lacks is not added), and on a first set-up the limits
// of SetFirstSetupLimits.
void SetIcecastSettings(IcecastXml& xml, const CIcecastSettings& settings, bool firstSetup);
// clients 16, sources 4, loglevel 2.
void SetFirstSetupLimits(IcecastXml& xml);
// What the user changed in the dialog (the fields in which mine differs from before, the values
// it was opened with), applied to xml, the file as it is now: the file's own changes meanwhile
// stay. Returns the elements of changed fields that the file does not hold (see Holds), whose
// values were not written. Throws IcecastConfigError, leaving xml as it was, when the file
// changed a field meanwhile that the user changed too, to another value.
std::vector<std::string> MergeIcecastSettings(IcecastXml& xml, const CIcecastSettings& before,
                                              const CIcecastSettings& mine);

// Whether the text is well-formed XML; *why gets the parser's message when not.
bool IsWellFormedXml(const std::string& text, std::string* why = nullptr);
// asciiOnly: every character beyond ASCII (text is UTF-8) as a character reference.
std::string XmlEscape(const std::string& text, bool asciiOnly = false);
std::string XmlUnescape(const std::string& text);
