// The socket layer on Qt: QTcpServer and QTcpSocket on the GUI thread's event loop, each
// used on that thread alone.
#pragma once

#include <QAbstractSocket>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <string>

#include "net/socket.h"

class QTcpServer;
class QTcpSocket;

namespace app {

// A listener on QTcpServer. Its state is Closed or Listening; each connection it receives
// is raised as a request (a QtIncomingCall) that a QtConnection may take inside the
// handler, and is turned away as soon as the handler returns without it.
class QtListener : public QObject, public net::Listener {
public:
    QtListener();
    ~QtListener() override;

    void listen(uint16_t port) override;
    void close() override;
    bool listening() const override { return state_ == State::Listening; }
    net::SocketTrouble trouble() const override { return trouble_; }

private:
    bool listenThroughHelper(uint16_t port, net::SocketTrouble& kind, std::string& description);
    void newConnections();
    void raiseError(net::SocketTrouble kind, const std::string& description);

    enum class State { Closed, Listening };
    QTcpServer* server_ = nullptr;
    State state_ = State::Closed;
    net::SocketTrouble trouble_ = net::SocketTrouble::Other;
};

// One connection on QTcpSocket, made here or taken from a QtListener's request.
class QtConnection : public QObject, public net::Connection {
public:
    // The most that one arrival hands on. A peer that sends faster than the game takes
    // it (a flood of well-formed messages is enough) would otherwise make one event apply
    // a whole read buffer of messages before the next tick; the rest waits in the socket
    // for the next turn of the event loop, in order, and TCP holds the peer back.
    static constexpr qint64 kBytesPerArrival = 16 * 1024;

    QtConnection();
    ~QtConnection() override;

    void accept(net::IncomingCall& call) override;
    void connect(const std::string& host, uint16_t port, int retryRefusedMs) override;
    void send(const std::string& text) override;
    void close() override;
    bool connected() const override;
    bool connecting() const override;
    net::SocketTrouble trouble() const override { return trouble_; }

private:
    void adopt(QTcpSocket* socket);
    void socketConnected();
    void readPending();
    void socketError();
    void startConnect();
    void retryOrReport(const std::function<void()>& report);

    // Where the connection stands, and what moves it on:
    //   Closed     --accept-->                      Taken      a connection from a listener
    //   Closed     --connect-->                     Dialing
    //   Dialing    --connected-->                   Dialed     open, nothing has come yet
    //   Dialed     --bytes arrive-->                Talking
    //   Dialing    --refused-->                     Redialing, or Closed and onError once
    //                                                          the retry time has run out
    //   Dialed     --turned away (turnedAway())-->  Redialing, or Closed and onTurnedAway
    //   Redialing  --the pause is over-->           Dialing
    //   Dialing    --any other error-->             Closed and onError
    //   Taken, Dialed, Talking --the far end closes or is lost--> Closed and onClosed
    //   any        --close-->                       Closed
    // An error on an open connection that does not end it is told and changes nothing.
    enum class State { Closed, Taken, Dialing, Dialed, Talking, Redialing };
    bool open() const { return state_ == State::Taken || state_ == State::Dialed || state_ == State::Talking; }
    // The rule for a refusal that a listener makes by taking the call and closing it.
    bool turnedAway(QAbstractSocket::SocketError error) const;

    QTcpSocket* socket_ = nullptr;
    State state_ = State::Closed;
    bool reading_ = false;  // inside the arrival handler, which a box may hold open
    bool readQueued_ = false;  // the next piece of what has come waits for the next turn
    net::SocketTrouble trouble_ = net::SocketTrouble::Other;
    QElapsedTimer openedFor_;
    // A refused connect is tried again until its deadline, on the monotonic clock.
    QString host_;
    uint16_t port_ = 0;
    QDeadlineTimer retryDeadline_;
    QTimer retry_;
};

class QtSocketFactory : public net::SocketFactory {
public:
    std::unique_ptr<net::Connection> connection() override;
    std::unique_ptr<net::Listener> listener() override;
};

}  // namespace app
