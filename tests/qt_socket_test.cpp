// The Qt socket layer itself: one send is one text, arrivals are never nested, and a
// request nobody accepts is turned away.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include "app/qt_socket.h"
#include "qt_harness.h"

using namespace testing_support;

namespace {

struct Pair : ::testing::Test {
    app::QtSocket listener{nullptr}, server{nullptr}, client{nullptr};
    uint16_t port = FreePort();
    void SetUp() override {
        listener.onConnectionRequest = [this](int32_t id, const std::string&) { server.accept(id); };
        listener.listen(port);
        client.connect("127.0.0.1", port, 0);
        ASSERT_TRUE(WaitUntil([&] { return server.connected() && client.connected(); }));
    }
};

}  // namespace

TEST_F(Pair, TextsArriveAsSentWhenApart) {
    std::vector<std::string> got;
    server.onDataArrival = [&](const std::string& t) { got.push_back(t); };
    client.send(" MoveLeftShipB");
    ASSERT_TRUE(WaitUntil([&] { return got.size() == 1; }));
    client.send(std::string("\xff\x80z", 3));  // one byte per character, any byte
    ASSERT_TRUE(WaitUntil([&] { return got.size() == 2; }));
    EXPECT_EQ(got[0], " MoveLeftShipB");
    EXPECT_EQ(got[1], std::string("\xff\x80z", 3));
}

TEST_F(Pair, AnArrivalWaitingInABoxIsNotEnteredAgain) {
    std::vector<std::string> got;
    int depth = 0, deepest = 0;
    server.onDataArrival = [&](const std::string& t) {
        deepest = std::max(deepest, ++depth);
        got.push_back(t);
        if (got.size() == 1) {
            // As a modal box would: a nested loop while the peer sends more.
            client.send("w 300");
            QEventLoop box;
            QTimer::singleShot(200, &box, &QEventLoop::quit);
            box.exec();
        }
        --depth;
    };
    client.send("e");
    ASSERT_TRUE(WaitUntil([&] { return got.size() == 2; }));
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(got[1], "w 300");
}

TEST_F(Pair, SendsWhileNotConnectedAreDropped) {
    client.close();
    client.send("lost");
    app::QtSocket never(nullptr);
    never.send("nowhere");
    EXPECT_FALSE(never.connected());
    ASSERT_TRUE(WaitUntil([&] { return !server.connected(); }));
}

TEST(QtSocket, ARequestNobodyAcceptsIsTurnedAway) {
    app::QtSocket listener(nullptr);
    int requests = 0;
    listener.onConnectionRequest = [&](int32_t, const std::string& peer) {
        ++requests;
        EXPECT_EQ(peer, "127.0.0.1");
    };
    const uint16_t port = FreePort();
    listener.listen(port);
    app::QtSocket caller(nullptr);
    caller.connect("127.0.0.1", port, 0);
    ASSERT_TRUE(WaitUntil([&] { return requests == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return !caller.connected() && !caller.connecting(); }));
    EXPECT_TRUE(listener.listening());
}

TEST(QtSocket, ListeningOnATakenPortRaisesTheError) {
    app::QtSocket first(nullptr), second(nullptr);
    std::string error;
    second.onError = [&](const std::string& d) { error = d; };
    const uint16_t port = FreePort();
    first.listen(port);
    second.listen(port);
    EXPECT_TRUE(error.empty());  // an event of its own, not inside the call
    ASSERT_TRUE(WaitUntil([&] { return !error.empty(); }));
    EXPECT_FALSE(second.listening());
    EXPECT_TRUE(first.listening());
}
