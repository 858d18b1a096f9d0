/*
 * Exercises the wire layer over loopback TCP sockets: integer and string encoding, refusal of bad
 * string lengths, time-outs, a closed or reset peer, and the results of connect, listen and
 * accept, including a cancelled connect. Receive and send failures arrive as CSockException codes
 * read through SockCode: 10060 after the wire time-out, 0 when the peer closed in the middle of a
 * value, and -1 for a bad count, a reset or a failed accept. ConnectTcp and ListenTcp instead
 * report failure by returning false. WireFixture sets a 5 s time-out for each test and restores 30
 * s afterwards; the time-out tests shorten it further.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "protocol/Wire.h"
#include "tests/protocol/Loopback.h"

namespace {

// Reads exactly n raw bytes, so an encoding can be compared without decoding it.
std::vector<unsigned char> ReceiveBytes(const Socket& s, size_t n) {
  std::vector<unsigned char> bytes(n);
  ReceiveAll(s, bytes.data(), n);
  return bytes;
}

class WireTest : public WireFixture {};

TEST_F(WireTest, IntegersGoOutLittleEndian) {
  LoopbackPair p = MakeLoopbackPair();
  const struct {
    int32_t value;
    std::vector<unsigned char> bytes;
  } cases[] = {
      {1, {0x01, 0x00, 0x00, 0x00}},
      {0x12345678, {0x78, 0x56, 0x34, 0x12}},
      {-2, {0xFE, 0xFF, 0xFF, 0xFF}},
      {INT32_MIN, {0x00, 0x00, 0x00, 0x80}},
  };
  // Each value travels both ways: its encoded bytes are compared, then the same bytes sent back
  // must decode to the value. INT32_MIN shows the sign bit lands in the last byte.
  for (const auto& c : cases) {
    SendInt(p.near, c.value);
    EXPECT_EQ(ReceiveBytes(p.far, 4), c.bytes) << c.value;
    SendAll(p.far, c.bytes.data(), 4);
    EXPECT_EQ(ReceiveInt(p.near), c.value);
  }
}

TEST_F(WireTest, StringsCarryTheirCountAndEveryByte) {
  LoopbackPair p = MakeLoopbackPair();
  // An empty text is the count 0 and nothing after it: the next int follows at once.
  SendString(p.near, "");
  SendInt(p.near, 7);
  EXPECT_EQ(ReceiveBytes(p.far, 8), (std::vector<unsigned char>{0, 0, 0, 0, 7, 0, 0, 0}));

  // Zero bytes inside (as in a proof) travel whole.
  const std::string withZeros("a\0b\0\0", 5);
  SendString(p.near, withZeros);
  // 9 bytes: the count 5, then all five bytes, zeros included.
  EXPECT_EQ(ReceiveBytes(p.far, 9), (std::vector<unsigned char>{5, 0, 0, 0, 'a', 0, 'b', 0, 0}));

  // The 65536-byte text may not fit in the socket buffers at once, so the send runs on its own
  // thread while this thread receives. The set also includes multi-byte text and the empty string.
  for (const std::string& text : {std::string(), withZeros, std::string("\xC3\xA4 x"), std::string(65536, 'z')}) {
    std::thread sender([&] { SendString(p.near, text); });
    EXPECT_EQ(ReceiveString(p.far), text);
    sender.join();
  }
}

TEST_F(WireTest, BadCountsEndTheConnectionBeforeAnyAllocation) {
  // Lengths below 0 or above MAX_WIRE_STRING. INT32_MAX would need a buffer of about 2 GiB if it
  // were allocated.
  for (int32_t count : {-1, INT32_MIN, MAX_WIRE_STRING + 1, INT32_MAX}) {
    LoopbackPair p = MakeLoopbackPair();
    SendInt(p.near, count);
    EXPECT_EQ(SockCode([&] { ReceiveString(p.far); }), -1) << count;
  }
}

TEST_F(WireTest, SilentPeerTimesOutWith10060) {
  // Shortened after the fixture's SetUp; TearDown restores the 30 s value.
  SetWireTimeout(std::chrono::milliseconds(300));
  LoopbackPair p = MakeLoopbackPair();
  SendAll(p.near, "ab", 2);  // half an int, then nothing
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SockCode([&] { ReceiveInt(p.far); }), 10060);
  const auto waited = std::chrono::steady_clock::now() - start;
  // The 250 ms lower bound leaves slack under the 300 ms time-out. The 5 s upper bound shows it
  // did not wait for the fixture's longer default.
  EXPECT_GE(waited, std::chrono::milliseconds(250));
  EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST_F(WireTest, FullPeerTimesOutWith10060) {
  SetWireTimeout(std::chrono::milliseconds(300));
  LoopbackPair p = MakeLoopbackPair();
  // Nobody reads: the socket buffers fill and the send step stops making progress.
  std::vector<char> block(1 << 20);
  EXPECT_EQ(SockCode([&] {
              for (int i = 0; i < 64; ++i) SendAll(p.near, block.data(), block.size());
            }),
            10060);
}

TEST_F(WireTest, ClosedPeerGivesZero) {
  LoopbackPair p = MakeLoopbackPair();
  SendAll(p.near, "ab", 2);
  p.near.Close();
  // Two of an int's four bytes, then end of stream: the partial value gives code 0, not a
  // time-out.
  EXPECT_EQ(SockCode([&] { ReceiveInt(p.far); }), 0);

  LoopbackPair q = MakeLoopbackPair();
  SendInt(q.near, 3);  // a count of 3 with only one byte behind it
  SendAll(q.near, "x", 1);
  q.near.Close();
  EXPECT_EQ(SockCode([&] { ReceiveString(q.far); }), 0);
}

TEST_F(WireTest, SendingToAClosedPeerFailsWithoutSignal) {
  LoopbackPair p = MakeLoopbackPair();
  p.far.Close();
  // Blocks of 64 KiB with a 1 ms pause, up to 1000 times, so the reset from the closed side has
  // time to arrive between sends.
  std::vector<char> block(64 * 1024);
  // The first sends may still be buffered; the reset then turns into -1, not SIGPIPE.
  EXPECT_EQ(SockCode([&] {
              for (int i = 0; i < 1000; ++i) {
                SendAll(p.near, block.data(), block.size());
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
            }),
            -1);
}

TEST_F(WireTest, ConnectAndListenReportFailureByResult) {
  Socket listener;
  ASSERT_TRUE(ListenTcp(0, &listener));
  const int port = LocalPort(listener.Fd());

  Socket second;
  // A failed listen returns false and leaves the output socket invalid.
  EXPECT_FALSE(ListenTcp(port, &second)) << "the port is taken";
  EXPECT_FALSE(second.IsValid());

  Socket byName;
  // The name "localhost" must resolve to reach the IPv4 listener.
  EXPECT_TRUE(ConnectTcp("localhost", port, &byName));
  IPv4Endpoint peer;
  Socket accepted = AcceptTcp(listener, &peer);
  // The address is a host-order number, so its top byte is 127 for a loopback peer.
  EXPECT_EQ(peer.address >> 24, 127u);
  EXPECT_EQ(std::optional<IPv4Endpoint>(peer), LocalEndpoint(byName.Fd())) << "accept names the peer";
  // Each side's own end is the other's peer.
  EXPECT_EQ(LocalEndpoint(accepted.Fd()), PeerEndpoint(byName.Fd()));
  EXPECT_EQ(PeerEndpoint(accepted.Fd()), LocalEndpoint(byName.Fd()));
  EXPECT_EQ(LocalEndpoint(accepted.Fd())->port, port);

  listener.Close();
  Socket refused;
  // Once the listener is closed the connect is refused, and refused stays invalid.
  EXPECT_FALSE(ConnectTcp("127.0.0.1", port, &refused));
  EXPECT_FALSE(refused.IsValid());
}

TEST_F(WireTest, AConnectThatWaitsEndsWhenCancelled) {
  // A listener whose queue is full lets further connects wait for an answer that never comes.
  Socket listener;
  ASSERT_TRUE(ListenTcp(0, &listener));
  // Listening again with a backlog of 0 lets the queue fill after very few connects.
  ASSERT_EQ(::listen(listener.Fd(), 0), 0);
  const int port = LocalPort(listener.Fd());
  std::vector<Socket> queued(4);
  // Their results are ignored, because these connects only need to occupy the listener's queue.
  for (Socket& s : queued) ConnectTcp("127.0.0.1", port, &s, [] { return true; });

  // With a 20 s time-out, only the callback can end the wait within the 5 s bound, and it does so
  // after 200 ms.
  SetWireTimeout(std::chrono::seconds(20));
  const auto start = std::chrono::steady_clock::now();
  Socket waiting;
  EXPECT_FALSE(ConnectTcp("127.0.0.1", port, &waiting, [&] {
    return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(200);
  }));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(200)) << "the connect did not wait at all";
  EXPECT_LT(waited, std::chrono::seconds(5));
  EXPECT_FALSE(waiting.IsValid());
}

// A listener that has not accepted yet keeps a burst of connections waiting, turning none away.
TEST_F(WireTest, AListenerQueuesABurstOfConnectionsItHasNotAcceptedYet) {
  Socket listener;
  ASSERT_TRUE(ListenTcp(0, &listener));
  const int port = LocalPort(listener.Fd());
  SetWireTimeout(std::chrono::seconds(2));
  // 64 connects with no accept. The 2 s time-out makes a refused or stalled connect fail quickly
  // and ends the count.
  std::vector<Socket> burst(64);
  size_t connected = 0;
  while (connected < burst.size() && ConnectTcp("127.0.0.1", port, &burst[connected])) ++connected;
  EXPECT_EQ(connected, burst.size());
}

TEST_F(WireTest, AcceptFailureThrowsMinusOne) {
  // A descriptor of -1 makes accept fail at once.
  EXPECT_EQ(SockCode([] { AcceptTcp(-1); }), -1);
  // Shutting a listener down wakes a blocked accept.
  Socket listener;
  ASSERT_TRUE(ListenTcp(0, &listener));
  int code = 12345;
  std::thread waiter([&] { code = SockCode([&] { AcceptTcp(listener); }); });
  // The 50 ms sleep gives the thread time to reach its blocking accept before Shutdown wakes it.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  listener.Shutdown();
  waiter.join();
  EXPECT_EQ(code, -1);
}

}  // namespace
