#include "station/stream/StreamUrl.h"

#include <cctype>

#include "core/Player.h"

bool ParseStreamUrl(const std::string& url, StreamUrlParts* parts,
                    PlayerNotificationAdapter* adapter) {
  static const std::string scheme = "http://";
  size_t colon = std::string::npos;
  size_t slash = std::string::npos;
  if (url.compare(0, scheme.size(), scheme) == 0) {
    colon = url.find(':', scheme.size());
    if (colon != std::string::npos) slash = url.find('/', colon + 1);
  }
  if (slash == std::string::npos) {
    if (adapter) adapter->OnError("Invalid URL, must be of the form http://server:port/mountpoint");
    return false;
  }
  parts->host = url.substr(scheme.size(), colon - scheme.size());
  parts->mount = url.substr(slash);

  // Leading blanks, an optional sign, then digits; anything else ends the number. A value
  // outside the TCP port range counts as no port at all.
  std::string text = url.substr(colon + 1, slash - colon - 1);
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > 65535) break;
  }
  // Example: "99999" stops the loop at 99999 and becomes 0; " 80x" reads as 80; "-5" becomes 0.
  if (negative || value < 1 || value > 65535) value = 0;
  parts->port = static_cast<int>(value);
  return true;
}
