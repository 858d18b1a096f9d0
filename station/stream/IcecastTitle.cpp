/*
 * Builds the Icecast metadata update request and sends it over a nonblocking exchange. Connecting,
 * sending and reading the status line all share one deadline and the same cancel check.
 */
#include "station/stream/IcecastTitle.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "protocol/Wire.h"
#include "station/stream/Icecast.h"
#include "util/HttpEncoding.h"

std::string IcecastTitleRequest(const IcecastTitleTarget& to, const std::string& title) {
  // The mount and title are percent-encoded into the query. The credentials are "source:password"
  // in Base64, as Basic authorisation requires.
  return "GET /admin/metadata?mode=updinfo&charset=UTF-8&mount=" + PercentEncode(to.mount) + "&" +
         ICECAST_TITLE_KEY + "=" + PercentEncode(title) + " HTTP/1.0\r\nHost: " + to.host + ":" +
         std::to_string(to.port) + "\r\nUser-Agent: zubStation\r\nAuthorization: Basic " +
         EncodeBase64(std::string(ICECAST_SOURCE_USER) + ":" + to.password) + "\r\n\r\n";
}

TitleOutcome SendIcecastTitle(const IcecastTitleTarget& to, const std::string& title,
                              std::chrono::milliseconds timeout,
                              const std::function<bool()>& cancelled) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + timeout;
  // Why a wait ended without what it waited for.
  auto ended = [&] {
    // Cancellation is checked first, so a caller cancelled after the deadline gets Cancelled. A
    // wait that ended for another reason before the deadline counts as Failed.
    return cancelled()                      ? TitleOutcome::Cancelled
           : Clock::now() >= deadline       ? TitleOutcome::NoAnswer
                                            : TitleOutcome::Failed;
  };
  Socket socket;
  if (!ConnectTcp(to.host, to.port, &socket, [&] { return cancelled() || Clock::now() >= deadline; }))
    return ended();
  const std::string request = IcecastTitleRequest(to, title);
  for (size_t sent = 0; sent < request.size();) {
    if (!WaitReady(socket.Fd(), POLLOUT, deadline, cancelled)) return ended();
    const ssize_t n = ::send(socket.Fd(), request.data() + sent, request.size() - sent,
                             MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) sent += static_cast<size_t>(n);
    else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
      return TitleOutcome::Failed;
  }
  // The status line says it: "HTTP/1.0 200 OK".
  std::string answer;
  // Only the status line is needed, so reading stops at the first CRLF, at 1024 bytes, or when the
  // peer closes.
  while (answer.find("\r\n") == std::string::npos && answer.size() < 1024) {
    if (!WaitReady(socket.Fd(), POLLIN, deadline, cancelled)) return ended();
    char buffer[512];
    const ssize_t n = ::recv(socket.Fd(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0) break;
    if (n > 0) answer.append(buffer, static_cast<size_t>(n));
    else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return TitleOutcome::Failed;
  }
  if (answer.compare(0, 5, "HTTP/") != 0) return TitleOutcome::Failed;
  const size_t status = answer.find(' ');
  // For "HTTP/1.0 200 OK" the first space is at 8 and "200 " follows it. Any other code is
  // Refused. With no space at all, npos + 1 wraps to 0 and "HTTP" never matches, so the result is
  // also Refused.
  return answer.compare(status + 1, 4, "200 ") == 0 ? TitleOutcome::Accepted : TitleOutcome::Refused;
}
