/*
 * Checks the request, state, service-list and notification messages against byte layouts written
 * out by hand, then reads them back through a WireReader to show they round-trip. Most cases use a
 * connected Unix socket pair, so the sent bytes can be taken exactly. The service-state case uses
 * a TCP pair and a server thread, because SendServiceState is given a reader as well as a socket
 * and both ends must run at once. The limit cases send only a count and expect the receiver to
 * refuse it with FAILED. WireFixture shortens the wire time-out, so a receive that wrongly waits
 * fails within seconds.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <functional>
#include <thread>
#include <vector>

#include "protocol/Messages.h"
#include "protocol/Notifications.h"
#include "protocol/Protocol.h"
#include "protocol/Wire.h"
#include "tests/protocol/Loopback.h"

namespace {

// Little-endian int32 bytes, for writing expected layouts by hand.
std::string I(int32_t v) {
  // The value is cast to unsigned first so the shifts are well defined for negatives. For example,
  // -1 becomes 0xFFFFFFFF and gives four 0xFF bytes, least significant first.
  const uint32_t u = static_cast<uint32_t>(v);
  return std::string{static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                     static_cast<char>(u >> 24)};
}
// Length-prefixed text as the wire carries it: S("ab") is I(2) followed by 'a' and 'b', six bytes
// in all.
std::string S(const std::string& text) { return I(static_cast<int32_t>(text.size())) + text; }

// An AF_UNIX stream pair, so no port is needed. The Send functions write to a; Take and the
// Receive functions read from b.
struct Pair {
  Pair() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    a = Socket(fds[0]);
    b = Socket(fds[1]);
  }
  // Reads exactly n bytes from b, so n must match what was sent or the read goes on waiting for
  // more.
  std::string Take(size_t n) {
    std::string bytes(n, '\0');
    ReceiveAll(b, bytes.data(), n);
    return bytes;
  }
  Socket a, b;
};

class MessagesTest : public WireFixture {};

TEST_F(MessagesTest, RequestsArriveAsSentAndInTheDocumentedLayout) {
  Pair p;
  const FilterRequest filter{3, "*Song*"};
  SendFilterRequest(p.a.Fd(), filter);
  // 14 bytes: 4 for the int 3, 4 for the text's length and 6 text bytes.
  EXPECT_EQ(p.Take(14), I(3) + S("*Song*"));

  SendIntList(p.a.Fd(), {7, -1});
  // 12 bytes: the count 2, then each element as an int32.
  EXPECT_EQ(p.Take(12), I(2) + I(7) + I(-1));

  const MoveRequest move{{4, 0}, {{1, 70}, {-5, 71}}};
  SendMoveRequest(p.a.Fd(), move);
  // 32 bytes, eight ints: the first list's count and its two values, then the second list's count
  // and its two pairs laid out flat.
  EXPECT_EQ(p.Take(32), I(2) + I(4) + I(0) + I(2) + I(1) + I(70) + I(-5) + I(71));

  ServiceRequest open;
  open.database = "demo";
  open.autoFillThreshold = 12;
  open.timerMinutes = 30;
  open.stream.StreamUrl = "http://x:8000";
  open.stream.StreamSiPublic = false;
  SendServiceRequest(p.a.Fd(), open);
  // The database name travels as I(4) followed by "demo", the same bytes as S("demo"). The two
  // ints and the first stream text follow.
  const std::string head = I(4) + "demo" + I(12) + I(30) + S("http://x:8000");
  EXPECT_EQ(p.Take(head.size()), head);
  for (int i = 0; i < 9; ++i) ReceiveString(p.b);  // the other stream texts
  EXPECT_EQ(ReceiveInt(p.b), 0);                    // not public

  // Everything at once, read back through one reader: nothing is lost between messages.
  SendFilterRequest(p.a.Fd(), filter);
  SendMoveRequest(p.a.Fd(), move);
  SendServiceRequest(p.a.Fd(), open);
  SendIntList(p.a.Fd(), {});
  // A single reader serves all four messages. Drained is expected to be true afterwards, so no
  // bytes are left over between or after the messages.
  WireReader in(p.b.Fd());
  EXPECT_EQ(ReceiveFilterRequest(in), filter);
  // The receiver passes its own limit: 2 insertions here and 0 list items below. The sent count
  // must not exceed it.
  EXPECT_EQ(ReceiveMoveRequest(in, 2), move);
  EXPECT_EQ(ReceiveServiceRequest(in), open);
  EXPECT_EQ(ReceiveIntList(in, 0), std::vector<int32_t>{});
  EXPECT_TRUE(in.Drained());
}

// The cases are a negative count, a count one above the limit passed in, a move request's
// insertion count after an empty first list I(0), a negative file list, and a string length one
// past MAX_WIRE_STRING inside a one-item file list.
TEST_F(MessagesTest, CountsBeyondTheReceiversLimitEndTheConnection) {
  const struct {
    const char* what;
    std::string bytes;
    std::function<void(WireReader&)> receive;
  } cases[] = {
      {"negative list", I(-1), [](WireReader& in) { ReceiveIntList(in, 10); }},
      {"list over its limit", I(11), [](WireReader& in) { ReceiveIntList(in, 10); }},
      {"insertions over the limit", I(0) + I(11), [](WireReader& in) { ReceiveMoveRequest(in, 10); }},
      {"negative file list", I(INT32_MIN), [](WireReader& in) { ReceiveFileList(in); }},
      {"string over 64 KiB", I(1) + I(MAX_WIRE_STRING + 1), [](WireReader& in) { ReceiveFileList(in); }},
  };
  for (const auto& c : cases) {
    Pair p;
    // A fresh pair for each case, so the bytes of a refused case never reach the next one.
    SendAll(p.a, c.bytes.data(), c.bytes.size());
    WireReader in(p.b.Fd());
    // Refused at once: nothing else was sent, so a read of the items would time out instead.
    EXPECT_EQ(SockCode([&] { c.receive(in); }), CSockException::FAILED) << c.what;
  }
}

TEST_F(MessagesTest, ServiceStateTravelsInThreeAcknowledgedParts) {
  ServiceState state;
  state.files = {{"a.mp3", 0}, {"b.ogg", 5}};
  state.queue = {{"b.ogg", 5}};
  state.presets = {{"Best", "*"}, {"Rock", "R*"}};
  state.selectedPreset = 1;
  state.playerState = 2;
  state.autoFillWord = static_cast<int32_t>(AUTO_FILL_FLAG | 10);
  state.random = 1;
  state.timerMinutes = 45;
  state.minutesLeft = NO_TIMER_MINUTES;

  // All three parts are encoded before any socket exists, so their bytes can be checked directly.
  const ServiceStateParts parts = EncodeServiceState(state);
  EXPECT_EQ(parts.files.Bytes(), I(5) + I(2) + S("a.mp3") + I(0) + S("b.ogg") + I(5));
  EXPECT_EQ(parts.queue.Bytes(), I(1) + S("b.ogg") + I(5));
  // The rest part holds, in order: the preset count and the name/pattern pairs, selectedPreset,
  // playerState, the auto-fill word, random, a 0, timerMinutes and minutesLeft.
  EXPECT_EQ(parts.rest.Bytes(), I(2) + S("Best") + S("*") + S("Rock") + S("R*") + I(1) + I(2) +
                                    I(static_cast<int32_t>(AUTO_FILL_FLAG | 10)) + I(1) + I(0) + I(45) +
                                    I(NO_TIMER_MINUTES));

  LoopbackPair p = MakeLoopbackPair();
  // SendServiceState works through its own reader as well as writing, so it runs on a thread while
  // this thread receives. The thread is joined before the comparison.
  std::thread server([&] {
    WireReader in(p.far.Fd());
    SendServiceState(p.far.Fd(), in, parts);
  });
  WireReader in(p.near.Fd());
  const ServiceState received = ReceiveServiceState(p.near.Fd(), in);
  server.join();
  // The state built above never sets total. The received one carries 5, the int that leads the
  // files part.
  ServiceState expected = state;
  expected.total = 5;
  EXPECT_EQ(received, expected);
}

// The record list is built as a hand-written count followed by appended records. Only the first
// record's bytes are checked, at offset 4, just past that count.
TEST_F(MessagesTest, ServiceRecordsAndPushesRoundTrip) {
  const std::vector<ServiceRecord> records = {
      {"kitchen", 0, "alpha", "10.0.0.7 ", 3, 1, TIMER_STOP, 12},
      {"yard", 1, "", "10.0.0.8 ", 0, 0, TIMER_OFF, NO_TIMER_MINUTES},
  };
  WireBuffer list;
  list.AppendInt(2);
  for (const ServiceRecord& r : records) AppendServiceRecord(list, r);
  const std::string first =
      S("kitchen") + I(0) + S("alpha") + S("10.0.0.7 ") + I(3) + I(1) + I(TIMER_STOP) + I(12);
  EXPECT_EQ(list.Bytes().substr(4, first.size()), first);

  const std::vector<Notification> pushes = {
      {NOTIFY_ENTRIES_ADDED, {{"x.mp3", 4}, {"", 9}}, 0},
      {NOTIFY_HEAD_REMOVED, {}, 2},
      {NOTIFY_STOPPED, {}, 0},
      {NOTIFY_MINUTES_LEFT, {}, -3},
      {NOTIFY_AUTO_FILL_OFF, {}, 0},
      {77, {}, 0},  // unknown: the code alone
  };
  WireBuffer pushed;
  for (const Notification& n : pushes) AppendNotification(pushed, n);
  const std::string added = I(NOTIFY_ENTRIES_ADDED) + I(2) + S("x.mp3") + I(4) + S("") + I(9);
  // added.size() + 8 covers the first push plus the next one's code and its value 2. So
  // HEAD_REMOVED writes its int and not its empty entry list.
  EXPECT_EQ(pushed.Bytes().substr(0, added.size() + 8), added + I(NOTIFY_HEAD_REMOVED) + I(2));

  Pair p;
  list.Send(p.a.Fd());
  pushed.Send(p.a.Fd());
  WireReader in(p.b.Fd());
  EXPECT_EQ(ReceiveServiceList(in), records);
  // ReceiveNotification takes no count or kind from the caller. Each push's code, read first,
  // decides what is read after it.
  for (const Notification& n : pushes) EXPECT_EQ(ReceiveNotification(in), n) << n.code;
  EXPECT_TRUE(in.Drained());
}

}  // namespace
