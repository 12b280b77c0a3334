// TCP listeners and connections, as both channels use them. Every operation returns at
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

// A connection that a listener has raised as a request. A Connection may take it over
// inside the request's handler; one that nobody takes is turned away when the handler
// returns.
class IncomingCall {
public:
    virtual ~IncomingCall() = default;
};

// One TCP connection, made here or taken from a listener.
class Connection {
public:
    virtual ~Connection() = default;

    // Takes over a call raised by a listener, inside its request handler.
    virtual void accept(IncomingCall& call) = 0;
    // Connects in the background to a dotted address, an IPv6 address or a host name.
    // A refused attempt is tried again until `retryRefusedMs` have passed. So is a
    // connection that the far end closes at once, before anything has arrived on it: a
    // listener that refuses a caller accepts it and closes it at once, and a listener
    // that is being reopened closes what it had just taken.
    virtual void connect(const std::string& host, uint16_t port, int retryRefusedMs = 0) = 0;
    // One text, one byte per character, in one write. Dropped unless connected.
    virtual void send(const std::string& text) = 0;
    // Ends the connection, whatever its state.
    virtual void close() = 0;

    virtual bool connected() const = 0;
    // A connect still under way: looking up the host or waiting for its answer.
    virtual bool connecting() const = 0;
    // The kind of the error last raised.
    virtual SocketTrouble trouble() const = 0;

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

// One TCP listener on every interface.
class Listener {
public:
    virtual ~Listener() = default;

    // Listens on `port`. A failure arrives as the error event.
    virtual void listen(uint16_t port) = 0;
    // Ends the listening, whatever the state.
    virtual void close() = 0;
    virtual bool listening() const = 0;
    virtual SocketTrouble trouble() const = 0;

    // A caller; `peer` is its address, IPv4 written dotted even where it came mapped.
    std::function<void(IncomingCall& call, const std::string& peer)> onConnectionRequest;
    std::function<void(const std::string& description)> onError;
};

class SocketFactory {
public:
    virtual ~SocketFactory() = default;
    virtual std::unique_ptr<Connection> connection() = 0;
    virtual std::unique_ptr<Listener> listener() = 0;
};

}  // namespace net
