#pragma once
// The title Icecast shows for a mount (its "song" metadata), set by the admin request libshout's
// metadata update makes, on a connection of its own, but within a bound: libshout waits for the
// answer without end, and an Icecast that takes the connection and answers nothing (stopped,
// say) would hold the streaming thread, and whoever waits for it, for ever.
#include <chrono>
#include <functional>
#include <string>

struct IcecastTitleTarget {
  std::string host;
  int port = 0;
  std::string mount;     // "/name"
  std::string password;  // the source password; the request is the source's
};

enum class TitleOutcome { Accepted, Refused, Failed, NoAnswer, Cancelled };

// The request, whole: GET /admin/metadata with mode=updinfo, charset=UTF-8, the mount and the
// song, authorised as the source.
std::string IcecastTitleRequest(const IcecastTitleTarget& to, const std::string& title);

// Sends a UTF-8 title. Refused: Icecast answered other than 200; Failed: no connection, or it
// closed without an answer; NoAnswer: nothing within timeout; Cancelled: cancelled() turned true
// (asked every 100 ms).
TitleOutcome SendIcecastTitle(const IcecastTitleTarget& to, const std::string& title,
                              std::chrono::milliseconds timeout,
                              const std::function<bool()>& cancelled);
