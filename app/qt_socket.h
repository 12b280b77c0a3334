// The socket layer on Qt: QTcpServer and QTcpSocket on the GUI thread's event loop.
#pragma once

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <string>

#include "net/socket.h"

class QTcpServer;
class QTcpSocket;

namespace app {

// Connections that a listener has raised as requests and no socket has accepted yet, by
// request identifier. One belongs to each factory: the listener raises a request and a
// socket of the same factory accepts it.
struct PendingRequests {
    std::map<int32_t, QTcpSocket*> sockets;
    int32_t nextId = 1;
};

class QtSocket : public QObject, public net::Socket {
public:
    QtSocket(std::function<void()> afterEvent, PendingRequests& pending);
    ~QtSocket() override;

    void listen(uint16_t port) override;
    void accept(int32_t requestId) override;
    void connect(const std::string& host, uint16_t port, int retryRefusedMs) override;
    void send(const std::string& text) override;
    void close() override;
    bool connected() const override;
    bool connecting() const override;
    bool listening() const override;
    net::SocketTrouble trouble() const override { return trouble_; }

private:
    bool listenThroughHelper(uint16_t port, net::SocketTrouble& kind, std::string& description);
    void adopt(QTcpSocket* socket);
    void newConnections();
    void readPending();
    void socketError();
    void raiseError(net::SocketTrouble kind, const std::string& description);
    void startConnect();
    void retryOrReport(const std::function<void()>& report);

    std::function<void()> afterEvent_;
    PendingRequests& pending_;
    QTcpServer* server_ = nullptr;
    QTcpSocket* socket_ = nullptr;
    bool reading_ = false;
    net::SocketTrouble trouble_ = net::SocketTrouble::Other;
    // This end made the connection, and nothing has arrived on it yet.
    bool dialed_ = false;
    bool heard_ = false;
    // The connection was open (accepted, or connected): its end is a close, not a refusal.
    bool opened_ = false;
    QElapsedTimer openedFor_;
    // A refused connect is tried again until its deadline, on the monotonic clock.
    QString host_;
    uint16_t port_ = 0;
    QDeadlineTimer retryDeadline_;
    QTimer retry_;
};

class QtSocketFactory : public net::SocketFactory {
public:
    explicit QtSocketFactory(std::function<void()> afterEvent) : afterEvent_(std::move(afterEvent)) {}
    std::unique_ptr<net::Socket> create() override;

private:
    std::function<void()> afterEvent_;
    PendingRequests pending_;
};

}  // namespace app
