#include "app/qt_socket.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <map>

#include "app/qt_convert.h"

namespace app {
namespace {

// Connections that a listener has raised as requests and nobody has accepted yet.
std::map<int32_t, QTcpSocket*>& Pending() {
    static std::map<int32_t, QTcpSocket*> pending;
    return pending;
}
int32_t nextRequestId = 1;

std::string PeerText(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return ModelText((isV4 ? QHostAddress(v4) : address).toString());
}

constexpr int kRetryPauseMs = 100;
constexpr qint64 kReadBufferBytes = 1 << 20;

}  // namespace

QtSocket::QtSocket(std::function<void()> afterEvent) : afterEvent_(std::move(afterEvent)) {
    retry_.setSingleShot(true);
    QObject::connect(&retry_, &QTimer::timeout, this, [this] { startConnect(); });
}

QtSocket::~QtSocket() { close(); }

void QtSocket::raiseError(const std::string& description) {
    // Errors arrive as events of their own, never inside the call that caused them.
    QTimer::singleShot(0, this, [this, description] {
        if (onError) onError(description);
        if (afterEvent_) afterEvent_();
    });
}

void QtSocket::listen(uint16_t port) {
    close();
    server_ = new QTcpServer(this);
    QObject::connect(server_, &QTcpServer::newConnection, this, [this] { newConnections(); });
    if (!server_->listen(QHostAddress::Any, port)) {
        const std::string description = ModelText(server_->errorString());
        server_->deleteLater();
        server_ = nullptr;
        raiseError(description);
    }
}

void QtSocket::newConnections() {
    QTcpServer* server = server_;
    while (server && server == server_ && server->hasPendingConnections()) {
        QTcpSocket* incoming = server->nextPendingConnection();
        const int32_t id = nextRequestId++;
        Pending()[id] = incoming;
        if (onConnectionRequest) onConnectionRequest(id, PeerText(incoming->peerAddress()));
        auto left = Pending().find(id);
        if (left != Pending().end()) {
            // Nobody took it: refuse by closing it at once.
            Pending().erase(left);
            incoming->abort();
            incoming->deleteLater();
        }
        if (afterEvent_) afterEvent_();
    }
}

void QtSocket::accept(int32_t requestId) {
    auto it = Pending().find(requestId);
    if (it == Pending().end()) return;
    QTcpSocket* socket = it->second;
    Pending().erase(it);
    close();
    socket->setParent(this);
    adopt(socket);
    if (socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, [this] { readPending(); });
}

void QtSocket::adopt(QTcpSocket* socket) {
    socket_ = socket;
    heard_ = false;
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // While an arrival handler waits in a box nothing is taken; past this much the
    // socket stops reading and the peer is held back, instead of the memory growing.
    socket_->setReadBufferSize(kReadBufferBytes);
    QObject::connect(socket_, &QTcpSocket::connected, this,
                     [this] { socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
    QObject::connect(socket_, &QTcpSocket::readyRead, this, [this] { readPending(); });
    QObject::connect(socket_, &QTcpSocket::errorOccurred, this, [this] { socketError(); });
}

void QtSocket::connect(const std::string& host, uint16_t port, int retryRefusedMs) {
    close();
    host_ = Latin1(host);
    port_ = port;
    retryDeadline_.setRemainingTime(retryRefusedMs);
    dialed_ = true;
    startConnect();
}

void QtSocket::startConnect() {
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
    }
    adopt(new QTcpSocket(this));
    socket_->connectToHost(host_, port_);
}

void QtSocket::socketError() {
    if (!socket_) return;
    const QAbstractSocket::SocketError error = socket_->error();
    const std::string description = ModelText(socket_->errorString());
    if (error == QAbstractSocket::RemoteHostClosedError) {
        // Once anything has come over it, the other end closing is not an error of the
        // channel: nobody reacts to it. Before that, the far end turned us away.
        if (!dialed_ || heard_ || socket_->bytesAvailable() > 0) return;
        retryOrReport([this] { if (onTurnedAway) onTurnedAway(); });
    } else if (error == QAbstractSocket::ConnectionRefusedError) {
        retryOrReport([this, description] { if (onError) onError(description); });
    } else if (onError) {
        onError(description);
    }
    if (afterEvent_) afterEvent_();
}

void QtSocket::retryOrReport(const std::function<void()>& report) {
    if (retryDeadline_.remainingTime() > kRetryPauseMs) {
        retry_.start(kRetryPauseMs);
        return;
    }
    report();
}

void QtSocket::readPending() {
    // Bytes that come in while the handler waits in a box are taken once it returns; a
    // peer that keeps sending is read a bufferful at a time, between the other events.
    if (reading_ || !socket_) return;
    reading_ = true;
    const QByteArray bytes = socket_->readAll();
    if (!bytes.isEmpty()) heard_ = true;
    if (!bytes.isEmpty() && onDataArrival) onDataArrival(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (afterEvent_) afterEvent_();
    reading_ = false;
    if (socket_ && socket_->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, [this] { readPending(); }, Qt::QueuedConnection);
}

void QtSocket::send(const std::string& text) {
    if (!connected()) return;
    socket_->write(text.data(), static_cast<qint64>(text.size()));
    socket_->flush();
}

void QtSocket::close() {
    retry_.stop();
    dialed_ = false;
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

bool QtSocket::connecting() const {
    if (retry_.isActive()) return true;
    return socket_ && (socket_->state() == QAbstractSocket::HostLookupState ||
                       socket_->state() == QAbstractSocket::ConnectingState);
}

bool QtSocket::listening() const { return server_ && server_->isListening(); }

std::unique_ptr<net::Socket> QtSocketFactory::create() {
    return std::make_unique<QtSocket>(afterEvent_);
}

}  // namespace app
