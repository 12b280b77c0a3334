// The Qt socket layer itself: one send is one text, arrivals are never nested, and a
// request nobody accepts is turned away.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTcpSocket>
#include <QTimer>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "app/network/qt_socket.h"
#include "qt_harness.h"

using namespace testing_support;

namespace {

struct Pair : ::testing::Test {
    app::QtListener listener;
    app::QtConnection server, client;
    uint16_t port = FreePort();
    void SetUp() override {
        listener.onConnectionRequest = [this](net::IncomingCall& call, const std::string&) { server.accept(call); };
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

TEST_F(Pair, ALongStreamArrivesInBoundedPiecesAllOfItInOrderBeforeTheClose) {
    // More than the socket's read buffer, sent at once and then closed: the receiver
    // gets it a bounded piece per arrival, every byte in order, and only then the close,
    // whose last pieces were still in the socket when it came.
    std::string sent;
    for (int k = 0; sent.size() < (3u << 20); ++k) sent += "w " + std::to_string(k) + " MoveLeftShipB";
    std::string got;
    size_t pieces = 0, largest = 0;
    bool closed = false, arrivalAfterClose = false;
    client.onDataArrival = [&](const std::string& t) {
        ++pieces;
        largest = std::max(largest, t.size());
        got += t;
        arrivalAfterClose = arrivalAfterClose || closed;
    };
    client.onClosed = [&] { closed = true; };
    server.send(sent);
    server.close();
    ASSERT_TRUE(LoopUntil([&] { return closed; }));
    EXPECT_FALSE(arrivalAfterClose);
    EXPECT_LE(largest, static_cast<size_t>(app::QtConnection::kBytesPerArrival));
    EXPECT_GE(pieces, sent.size() / app::QtConnection::kBytesPerArrival);
    EXPECT_EQ(got.size(), sent.size());
    EXPECT_TRUE(got == sent) << "the stream came changed or out of order";
}

TEST_F(Pair, AnArrivalWaitingInABoxIsNotEnteredAgain) {
    // The first arrival comes from Qt's own notice, the second from the socket's look
    // at what came in meanwhile: each waits in a box while the peer sends more.
    const std::vector<std::string> texts = {"e", "w 300", "z 0"};
    std::vector<std::string> got;
    int depth = 0, deepest = 0;
    server.onDataArrival = [&](const std::string& t) {
        deepest = std::max(deepest, ++depth);
        got.push_back(t);
        if (got.size() < texts.size()) {
            // As a modal box would: a nested loop while the peer sends more.
            client.send(texts[got.size()]);
            QEventLoop box;
            QTimer::singleShot(200, &box, &QEventLoop::quit);
            box.exec();
        }
        --depth;
    };
    client.send(texts[0]);
    ASSERT_TRUE(WaitUntil([&] { return got.size() == texts.size(); }));
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(got, texts);
}

TEST_F(Pair, BothEndsHaveLowDelaySet) {
    // The channel has no framing: the kernel must not hold a small text back to join it
    // with the next.
    for (app::QtConnection* end : {&server, &client}) {
        QTcpSocket* connection = nullptr;
        for (QTcpSocket* s : end->findChildren<QTcpSocket*>())
            if (s->state() == QAbstractSocket::ConnectedState) connection = s;
        ASSERT_NE(connection, nullptr);
        int noDelay = 0;
        socklen_t size = sizeof noDelay;
        ASSERT_EQ(::getsockopt(static_cast<int>(connection->socketDescriptor()), IPPROTO_TCP, TCP_NODELAY,
                               &noDelay, &size), 0);
        EXPECT_NE(noDelay, 0) << (end == &server ? "accepted" : "connected");
    }
}

TEST_F(Pair, SendsWhileNotConnectedAreDropped) {
    // A send made while the connection is still being made is dropped, not kept for
    // once it is open; one after the close goes nowhere.
    app::QtConnection early, earlyServer;
    std::vector<std::string> got, earlyGot;
    server.onDataArrival = [&](const std::string& t) { got.push_back(t); };
    earlyServer.onDataArrival = [&](const std::string& t) { earlyGot.push_back(t); };
    listener.onConnectionRequest = [&](net::IncomingCall& call, const std::string&) { earlyServer.accept(call); };
    early.connect("127.0.0.1", port, 0);
    ASSERT_TRUE(early.connecting());
    early.send("too soon");
    ASSERT_TRUE(WaitUntil([&] { return early.connected() && earlyServer.connected(); }));
    early.send("on time");
    ASSERT_TRUE(WaitUntil([&] { return !earlyGot.empty(); }));
    client.close();
    client.send("lost");
    app::QtConnection never;
    never.send("nowhere");
    EXPECT_FALSE(never.connected());
    ASSERT_TRUE(WaitUntil([&] { return !server.connected(); }));
    RunFor(100);
    EXPECT_EQ(earlyGot, std::vector<std::string>{"on time"});
    EXPECT_TRUE(got.empty());
}

TEST(QtSockets, ARequestNobodyAcceptsIsTurnedAway) {
    app::QtListener listener;
    int requests = 0;
    listener.onConnectionRequest = [&](net::IncomingCall&, const std::string& peer) {
        ++requests;
        EXPECT_EQ(peer, "127.0.0.1");
    };
    const uint16_t port = FreePort();
    listener.listen(port);
    app::QtConnection caller;
    caller.connect("127.0.0.1", port, 0);
    ASSERT_TRUE(WaitUntil([&] { return requests == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return !caller.connected() && !caller.connecting(); }));
    EXPECT_TRUE(listener.listening());
}

// A listener that turns away the callers it does not want; `accepting` it takes.
struct Doorman {
    app::QtListener listener;
    app::QtConnection taken;
    uint16_t port = FreePort();
    int requests = 0;
    std::function<bool()> accepting = [] { return false; };
    Doorman() {
        listener.onConnectionRequest = [this](net::IncomingCall& call, const std::string&) {
            ++requests;
            if (accepting()) taken.accept(call);
        };
        listener.listen(port);
    }
};

// A caller that counts how often it was turned away or told of an error.
struct Caller {
    app::QtConnection connection;
    int turnedAway = 0, errors = 0;
    Caller() {
        connection.onTurnedAway = [this] { ++turnedAway; };
        connection.onError = [this](const std::string&) { ++errors; };
    }
};

TEST(QtSockets, ACallerTurnedAwayTriesAgainWhileItMay) {
    Doorman door;
    door.accepting = [&] { return door.requests >= 3; };
    Caller caller;
    caller.connection.connect("127.0.0.1", door.port, 3000);
    ASSERT_TRUE(WaitUntil([&] { return door.taken.connected() && caller.connection.connected(); }));
    EXPECT_EQ(door.requests, 3);
    RunFor(300);
    EXPECT_EQ(caller.turnedAway, 0);
    EXPECT_EQ(caller.errors, 0);
}

TEST(QtSockets, ACallerTurnedAwayPastItsRetryTimeIsTold) {
    Doorman door;
    Caller caller;
    caller.connection.connect("127.0.0.1", door.port, 400);
    ASSERT_TRUE(WaitUntil([&] { return caller.turnedAway == 1; }));
    EXPECT_GE(door.requests, 2);
    RunFor(300);
    EXPECT_EQ(caller.turnedAway, 1);
    EXPECT_EQ(caller.errors, 0);
    EXPECT_FALSE(caller.connection.connected());
    EXPECT_FALSE(caller.connection.connecting());
}

TEST_F(Pair, AFarEndThatClosesAfterSpeakingIsNotATurningAway) {
    int turnedAway = 0, errors = 0;
    client.onTurnedAway = [&] { ++turnedAway; };
    client.onError = [&](const std::string&) { ++errors; };
    std::string got;
    client.onDataArrival = [&](const std::string& t) { got += t; };
    server.send("z 0");
    ASSERT_TRUE(WaitUntil([&] { return got == "z 0"; }));
    server.close();
    ASSERT_TRUE(WaitUntil([&] { return !client.connected(); }));
    RunFor(300);
    EXPECT_EQ(turnedAway, 0);
    EXPECT_EQ(errors, 0);
}

TEST(QtSockets, ListeningOnATakenPortRaisesTheError) {
    app::QtListener first, second;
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
