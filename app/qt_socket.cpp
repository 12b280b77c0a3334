#include "app/qt_socket.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "app/bind_helper.h"
#include "app/qt_convert.h"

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

}  // namespace

QtSocket::QtSocket(std::function<void()> afterEvent, PendingRequests& pending)
    : afterEvent_(std::move(afterEvent)), pending_(pending) {
    retry_.setSingleShot(true);
    QObject::connect(&retry_, &QTimer::timeout, this, [this] { startConnect(); });
}

QtSocket::~QtSocket() { close(); }

void QtSocket::raiseError(net::SocketTrouble kind, const std::string& description) {
    // Errors arrive as events of their own, never inside the call that caused them.
    QTimer::singleShot(0, this, [this, kind, description] {
        trouble_ = kind;
        if (onError) onError(description);
        if (afterEvent_) afterEvent_();
    });
}

void QtSocket::listen(uint16_t port) {
    close();
    server_ = new QTcpServer(this);
    QObject::connect(server_, &QTcpServer::newConnection, this, [this] { newConnections(); });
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
bool QtSocket::listenThroughHelper(uint16_t port, net::SocketTrouble& kind, std::string& description) {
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

void QtSocket::newConnections() {
    QTcpServer* server = server_;
    while (server && server == server_ && server->hasPendingConnections()) {
        QTcpSocket* incoming = server->nextPendingConnection();
        const int32_t id = pending_.nextId++;
        pending_.sockets[id] = incoming;
        if (onConnectionRequest) onConnectionRequest(id, PeerText(incoming->peerAddress()));
        auto left = pending_.sockets.find(id);
        if (left != pending_.sockets.end()) {
            // Nobody took it: refuse by closing it at once.
            pending_.sockets.erase(left);
            incoming->abort();
            incoming->deleteLater();
        }
        if (afterEvent_) afterEvent_();
    }
}

void QtSocket::accept(int32_t requestId) {
    auto it = pending_.sockets.find(requestId);
    if (it == pending_.sockets.end()) return;
    QTcpSocket* socket = it->second;
    pending_.sockets.erase(it);
    close();
    socket->setParent(this);
    adopt(socket);
    state_ = State::Taken;
    if (socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, [this] { readPending(); });
}

void QtSocket::adopt(QTcpSocket* socket) {
    socket_ = socket;
    openedFor_.start();
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // While an arrival handler waits in a box nothing is taken; past this much the
    // socket stops reading and the peer is held back, instead of the memory growing.
    socket_->setReadBufferSize(kReadBufferBytes);
    QObject::connect(socket_, &QTcpSocket::connected, this, [this] {
        state_ = State::Dialed;
        openedFor_.start();
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        if (onConnected) onConnected();
        if (afterEvent_) afterEvent_();
    });
    QObject::connect(socket_, &QTcpSocket::readyRead, this, [this] { readPending(); });
    QObject::connect(socket_, &QTcpSocket::errorOccurred, this, [this] { socketError(); });
}

void QtSocket::connect(const std::string& host, uint16_t port, int retryRefusedMs) {
    close();
    host_ = Latin1(host);
    port_ = port;
    retryDeadline_.setRemainingTime(retryRefusedMs);
    startConnect();
}

void QtSocket::startConnect() {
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
bool QtSocket::turnedAway(QAbstractSocket::SocketError error) const {
    if (error != QAbstractSocket::RemoteHostClosedError || socket_->bytesAvailable() > 0) return false;
    return state_ == State::Dialing || (state_ == State::Dialed && openedFor_.elapsed() < kTurnedAwayWithinMs);
}

void QtSocket::socketError() {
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
    if (afterEvent_) afterEvent_();
}

void QtSocket::retryOrReport(const std::function<void()>& report) {
    if (retryDeadline_.remainingTime() > kRetryPauseMs) {
        state_ = State::Redialing;
        retry_.start(kRetryPauseMs);
        return;
    }
    state_ = State::Closed;
    report();
}

void QtSocket::readPending() {
    // Bytes that come in while the handler waits in a box are taken once it returns; a
    // peer that keeps sending is read kBytesPerArrival at a time, one piece per turn of
    // the event loop, so the timers and the drawing go on between the pieces.
    if (reading_ || !socket_) return;
    reading_ = true;
    const QByteArray bytes = socket_->read(kBytesPerArrival);
    if (!bytes.isEmpty() && state_ == State::Dialed) state_ = State::Talking;
    if (!bytes.isEmpty() && onDataArrival) onDataArrival(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (afterEvent_) afterEvent_();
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

void QtSocket::send(const std::string& text) {
    if (!connected()) return;
    socket_->write(text.data(), static_cast<qint64>(text.size()));
    socket_->flush();
}

void QtSocket::close() {
    retry_.stop();
    state_ = State::Closed;
    if (server_) {
        server_->close();
        server_->deleteLater();
        server_ = nullptr;
    }
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }
}

bool QtSocket::connected() const {
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

bool QtSocket::connecting() const { return state_ == State::Dialing || state_ == State::Redialing; }

bool QtSocket::listening() const { return state_ == State::Listening; }

std::unique_ptr<net::Socket> QtSocketFactory::create() {
    return std::make_unique<QtSocket>(afterEvent_, pending_);
}

}  // namespace app
