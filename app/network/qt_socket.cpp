#include "app/network/qt_socket.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "app/network/bind_helper.h"
#include "app/toolkit/qt_convert.h"

namespace app {
namespace {

std::string PeerText(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return ModelText((isV4 ? QHostAddress(v4) : address).toString());
}

constexpr int kRetryPauseMs = 100;
constexpr qint64 kReadBufferBytes = 1 << 20;
// A listener that refuses a caller closes it at once; a peer that leaves later, even
// one that never said anything, has closed an open connection.
constexpr qint64 kTurnedAwayWithinMs = 2000;

net::SocketTrouble TroubleOf(QAbstractSocket::SocketError error, const QString& description = {}) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError: return net::SocketTrouble::Refused;
    case QAbstractSocket::HostNotFoundError: return net::SocketTrouble::HostNotFound;
    case QAbstractSocket::AddressInUseError: return net::SocketTrouble::AddressInUse;
    case QAbstractSocket::SocketAccessError: return net::SocketTrouble::AccessDenied;
    case QAbstractSocket::NetworkError:
        // Qt tells these two apart only by its (untranslated) words.
        if (description == QLatin1String("Host unreachable")) return net::SocketTrouble::HostUnreachable;
        if (description == QLatin1String("Network unreachable")) return net::SocketTrouble::NetworkUnreachable;
        return net::SocketTrouble::Other;
    default: return net::SocketTrouble::Other;
    }
}

// A connection the listener received, while its request is raised.
struct QtIncomingCall : net::IncomingCall {
    explicit QtIncomingCall(QTcpSocket* s) : socket(s) {}
    QTcpSocket* socket;  // null once a connection has taken it
};

}  // namespace

// ---- the listener ----

QtListener::QtListener() = default;

QtListener::~QtListener() { close(); }

void QtListener::raiseError(net::SocketTrouble kind, const std::string& description) {
    // Errors arrive as events of their own, never inside the call that caused them.
    QTimer::singleShot(0, this, [this, kind, description] {
        trouble_ = kind;
        if (onError) onError(description);
    });
}

void QtListener::listen(uint16_t port) {
    close();
    server_ = new QTcpServer(this);
    // Handled once the server's own code has returned: a request's handler may open a box,
    // whose loop may close and delete this server (see QtConnection::adopt).
    const QPointer<QTcpServer> server(server_);
    QObject::connect(server_, &QTcpServer::newConnection, this, [this, server] {
        if (server && server == server_) newConnections();
    }, Qt::QueuedConnection);
    std::string description;
    net::SocketTrouble kind = net::SocketTrouble::Other;
    if (!listenThroughHelper(port, kind, description) && !server_->listen(QHostAddress::Any, port)) {
        description = ModelText(server_->errorString());
        kind = TroubleOf(server_->serverError());
    }
    if (!server_->isListening()) {
        server_->deleteLater();
        server_ = nullptr;
        raiseError(kind, description);
        return;
    }
    state_ = State::Listening;
}

// The game's own ports below 1024 come bound from the bind helper, which holds the right
// this process gave up. False where there is no helper to ask: then Qt binds as usual.
bool QtListener::listenThroughHelper(uint16_t port, net::SocketTrouble& kind, std::string& description) {
    if (!BindHelperServes(port) || BindHelperChannel() < 0) return false;
    const BoundSocket bound = BindThroughHelper(port);
    if (bound.error == ECONNRESET || bound.error == ETIMEDOUT) return false;
    if (bound.fd < 0) {
        kind = bound.error == EACCES || bound.error == EPERM ? net::SocketTrouble::AccessDenied
               : bound.error == EADDRINUSE                   ? net::SocketTrouble::AddressInUse
                                                             : net::SocketTrouble::Other;
        description = std::strerror(bound.error);
        return true;
    }
    if (::listen(bound.fd, SOMAXCONN) != 0) {
        kind = errno == EADDRINUSE ? net::SocketTrouble::AddressInUse : net::SocketTrouble::Other;
        description = std::strerror(errno);
        ::close(bound.fd);
        return true;
    }
    if (!server_->setSocketDescriptor(bound.fd)) {
        description = ModelText(server_->errorString());
        ::close(bound.fd);
    }
    return true;
}

void QtListener::newConnections() {
    QTcpServer* server = server_;
    while (server && server == server_ && server->hasPendingConnections()) {
        QtIncomingCall call(server->nextPendingConnection());
        if (onConnectionRequest) onConnectionRequest(call, PeerText(call.socket->peerAddress()));
        if (call.socket) {
            // Nobody took it: refuse by closing it at once.
            call.socket->abort();
            call.socket->deleteLater();
        }
    }
}

void QtListener::close() {
    state_ = State::Closed;
    if (server_) {
        server_->close();
        server_->deleteLater();
        server_ = nullptr;
    }
}

// ---- the connection ----

QtConnection::QtConnection() {
    retry_.setSingleShot(true);
    QObject::connect(&retry_, &QTimer::timeout, this, [this] { startConnect(); });
}

QtConnection::~QtConnection() { close(); }

void QtConnection::accept(net::IncomingCall& incoming) {
    auto& call = static_cast<QtIncomingCall&>(incoming);
    if (!call.socket) return;
    QTcpSocket* socket = call.socket;
    call.socket = nullptr;
    close();
    socket->setParent(this);
    adopt(socket);
    state_ = State::Taken;
    if (socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, [this] { readPending(); });
}

void QtConnection::adopt(QTcpSocket* socket) {
    socket_ = socket;
    openedFor_.start();
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // While an arrival handler waits in a box nothing is taken; past this much the
    // socket stops reading and the peer is held back, instead of the memory growing.
    socket_->setReadBufferSize(kReadBufferBytes);
    // Qt's own code goes on with the socket after it has told of it. A handler of ours may
    // open a box, whose loop runs other events; one of them may close this very socket,
    // and a socket closed there is deleted there. So what the socket tells is handled as
    // an event of its own, once Qt has let go of it, and only while it is still ours.
    const QPointer<QTcpSocket> from(socket);
    const auto whileOurs = [this, from](void (QtConnection::*handle)()) {
        return [this, from, handle] {
            if (from && from == socket_) (this->*handle)();
        };
    };
    QObject::connect(socket_, &QTcpSocket::connected, this, whileOurs(&QtConnection::socketConnected),
                     Qt::QueuedConnection);
    QObject::connect(socket_, &QTcpSocket::readyRead, this, whileOurs(&QtConnection::readPending),
                     Qt::QueuedConnection);
    QObject::connect(socket_, &QTcpSocket::errorOccurred, this, whileOurs(&QtConnection::socketError),
                     Qt::QueuedConnection);
}

void QtConnection::socketConnected() {
    if (state_ != State::Dialing || socket_->state() != QAbstractSocket::ConnectedState) return;
    state_ = State::Dialed;
    openedFor_.start();
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (onConnected) onConnected();
}

void QtConnection::connect(const std::string& host, uint16_t port, int retryRefusedMs) {
    close();
    host_ = Latin1(host);
    port_ = port;
    retryDeadline_.setRemainingTime(retryRefusedMs);
    startConnect();
}

void QtConnection::startConnect() {
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
    }
    adopt(new QTcpSocket(this));
    state_ = State::Dialing;
    socket_->connectToHost(host_, port_);
}

// A listener that refuses a caller accepts it and closes it at once; a peer that leaves
// later, even one that never said anything, has closed an open connection.
bool QtConnection::turnedAway(QAbstractSocket::SocketError error) const {
    if (error != QAbstractSocket::RemoteHostClosedError || socket_->bytesAvailable() > 0) return false;
    return state_ == State::Dialing || (state_ == State::Dialed && openedFor_.elapsed() < kTurnedAwayWithinMs);
}

void QtConnection::socketError() {
    if (!socket_) return;
    const QAbstractSocket::SocketError error = socket_->error();
    const std::string description = ModelText(socket_->errorString());
    trouble_ = TroubleOf(error, socket_->errorString());
    if (turnedAway(error)) {
        retryOrReport([this] { if (onTurnedAway) onTurnedAway(); });
    } else if (open() && (error == QAbstractSocket::RemoteHostClosedError || error == QAbstractSocket::NetworkError)) {
        // What was still under way when it closed is handed on first, all of it, an
        // arrival at a time.
        while (open() && socket_ && socket_->bytesAvailable() > 0 && !reading_) readPending();
        if (open()) {  // unless what came closed it from this side
            state_ = State::Closed;
            if (onClosed) onClosed();
        }
    } else if (error == QAbstractSocket::ConnectionRefusedError && state_ == State::Dialing) {
        retryOrReport([this, description] { if (onError) onError(description); });
    } else {
        if (state_ == State::Dialing) state_ = State::Closed;
        if (onError) onError(description);
    }
}

void QtConnection::retryOrReport(const std::function<void()>& report) {
    if (retryDeadline_.remainingTime() > kRetryPauseMs) {
        state_ = State::Redialing;
        retry_.start(kRetryPauseMs);
        return;
    }
    state_ = State::Closed;
    report();
}

void QtConnection::readPending() {
    // Bytes that come in while the handler waits in a box are taken once it returns; a
    // peer that keeps sending is read kBytesPerArrival at a time, one piece per turn of
    // the event loop, so the timers and the drawing go on between the pieces.
    if (reading_ || !socket_) return;
    reading_ = true;
    const QByteArray bytes = socket_->read(kBytesPerArrival);
    if (!bytes.isEmpty() && state_ == State::Dialed) state_ = State::Talking;
    if (!bytes.isEmpty() && onDataArrival) onDataArrival(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
    reading_ = false;
    // One continuation at most waits: Qt's own notices of new bytes come besides it.
    if (socket_ && socket_->bytesAvailable() > 0 && !readQueued_) {
        readQueued_ = true;
        QMetaObject::invokeMethod(this, [this] {
            readQueued_ = false;
            readPending();
        }, Qt::QueuedConnection);
    }
}

void QtConnection::send(const std::string& text) {
    if (!open() || socket_->state() != QAbstractSocket::ConnectedState) return;
    socket_->write(text.data(), static_cast<qint64>(text.size()));
    socket_->flush();
}

void QtConnection::close() {
    retry_.stop();
    state_ = State::Closed;
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }
}

// As far as the events handled so far tell: a close that has come and is still to be
// handled leaves it connected until then, so that the state and the events agree.
bool QtConnection::connected() const { return open(); }

bool QtConnection::connecting() const { return state_ == State::Dialing || state_ == State::Redialing; }

std::unique_ptr<net::Connection> QtSocketFactory::connection() { return std::make_unique<QtConnection>(); }

std::unique_ptr<net::Listener> QtSocketFactory::listener() { return std::make_unique<QtListener>(); }

}  // namespace app
