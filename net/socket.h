// One TCP listener or connection, as both channels use it. Every operation returns at
// once; what happens later arrives as an event on the one event loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace net {

// What went wrong, as far as a player is told it in plain words.
enum class SocketTrouble {
    Other,
    Refused,
    HostNotFound,
    HostUnreachable,
    NetworkUnreachable,
    AddressInUse,
    AccessDenied
};

class Socket {
public:
    virtual ~Socket() = default;

    // Listens on every interface. A failure arrives as the error event.
    virtual void listen(uint16_t port) = 0;
    // Takes over the connection of a request raised on another socket's listener.
    virtual void accept(int32_t requestId) = 0;
    // Connects in the background to a dotted address, an IPv6 address or a host name.
    // A refused attempt is tried again until `retryRefusedMs` have passed. So is a
    // connection that the far end closes at once, before anything has arrived on it: a
    // listener that refuses a caller accepts it and closes it at once, and a listener
    // that is being reopened closes what it had just taken.
    virtual void connect(const std::string& host, uint16_t port, int retryRefusedMs = 0) = 0;
    // One text, one byte per character, in one write. Dropped unless connected.
    virtual void send(const std::string& text) = 0;
    // Ends the connection or the listening, whatever the state.
    virtual void close() = 0;

    virtual bool connected() const = 0;
    // A connect still under way: looking up the host or waiting for its answer.
    virtual bool connecting() const = 0;
    virtual bool listening() const = 0;
    // The kind of the error last raised.
    virtual SocketTrouble trouble() const = 0;

    // A connection request; a request that no socket accepts in the handler is refused.
    // `peer` is the caller's address, IPv4 written dotted even where it came mapped.
    std::function<void(int32_t requestId, const std::string& peer)> onConnectionRequest;
    // Everything that has arrived and not been taken yet, as one text.
    std::function<void(const std::string& text)> onDataArrival;
    std::function<void(const std::string& description)> onError;
    // A connection we made is open.
    std::function<void()> onConnected;
    // A connection we made was closed by the far end before anything arrived on it, and
    // the retry time has run out: the far end turned it away.
    std::function<void()> onTurnedAway;
    // An open connection ended from the far side: closed there, reset, or lost.
    std::function<void()> onClosed;
};

class SocketFactory {
public:
    virtual ~SocketFactory() = default;
    virtual std::unique_ptr<Socket> create() = 0;
};

}  // namespace net
