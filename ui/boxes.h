// Every message box the program shows: its title and its text, in one table. Where a
// box tells a value of the moment, its text holds a placeholder that `BoxText` fills in.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ui {

// The number of each enumerator is its row's index in `kBoxes`, so a box added, removed or moved
// here needs the same change at the same place in the table.
enum class Box {
    Quit,
    Help,
    Lost,
    Won,
    NoHandle,
    ServerReady,
    ClientReady,
    // The two-process test waits for this box's exact text, so rewording its row means changing
    // the test too.
    ClientGotEnd,
    // A port that cannot be listened on has three boxes, for the chat port here and for the game
    // port below: the right to listen is lacking, the port is taken, or anything else, told in the
    // network layer's words.
    ChatPortDenied,
    ChatPortInUse,
    ChatPortTrouble,
    GamePortDenied,
    GamePortInUse,
    GamePortTrouble,
    // From here to `ConnectTrouble` come the ways a joining player can fail to reach the host. The
    // last is the general case, which carries a description in place of advice.
    NobodyHosts,
    NoSuchMachine,
    AddressTooLong,
    NotAnAddress,
    HostUnreachable,
    NetworkUnreachable,
    NoAnswer,
    ConnectTrouble,
    BarracksFull,
    PeerLeftBarracks,
    HostClosedBarracks,
    // The name says who left, not who reads the box: this one tells the host that its game goes on
    // alone, while `HostLeftGame` tells the client that the game is over.
    ClientLeftGame,
    HostGameTrouble,
    ClientGameTrouble,
    GameTurnedAway,
    HostLeftGame,
};

// The pointers refer to string literals, which live as long as the program, so rows can be
// constant expressions and be handed out by reference.
struct BoxRow {
    Box box;
    const char* title;
    // The text is a template: `BoxText` replaces a placeholder wherever its letters occur, even
    // inside a longer word, so "PROFILE" would have its "FILE" replaced. Case counts, and "file"
    // stays as it is.
    const char* text;
};

// The placeholders, and what fills each.
struct BoxValues {
    // A caller sets just the values its box's text names. One left unset is still put in: a string
    // as nothing, a number as 0, so forgetting `chatPort` would show "port 0".
    std::string address;      // ADDRESS: as the box shows it
    std::string description;  // DESCRIPTION: the network layer's own words
    std::string file;         // FILE: the program's own file
    uint16_t chatPort = 0;    // CHAT_PORT
    uint16_t gamePort = 0;    // GAME_PORT
    int seconds = 0;          // SECONDS: how long a connection waits for an answer
};

// The array takes its length from the rows, so no count needs keeping when one is added. Rows that
// differ in title alone, such as `HostGameTrouble` and `ClientGameTrouble`, let the same
// description appear under each side's own heading.
inline constexpr std::array kBoxes{
    BoxRow{Box::Quit, "cheesy performance!", "are you sure you want to quit playing this great game?"},
    BoxRow{Box::Help, "Help?", "this is Zorbex, controls are left, right and up arrows.  press down arrow to reset."},
    BoxRow{Box::Lost, "cheesy performance!", "you lose!!!!!!  want to play again?"},
    BoxRow{Box::Won, "enemies defeated", "wasn't that fun?"},
    BoxRow{Box::NoHandle, "hey!", "you need a handle."},
    BoxRow{Box::ServerReady, "zorbex", "server sent the B"},
    BoxRow{Box::ClientReady, "zorbex", "client sent the B"},
    BoxRow{Box::ClientGotEnd, "zorbex", "client got the E"},
    BoxRow{Box::ChatPortDenied, "zorbex",
           "The Barracks cannot take players: port CHAT_PORT lies below 1024, where only a program given the right "
           "may listen. Zorbex installed from its package has that right; a program built by hand is given it once "
           "with:  sudo setcap cap_net_bind_service=+ep FILE"},
    BoxRow{Box::ChatPortInUse, "zorbex",
           "The Barracks cannot take players: port CHAT_PORT is already in use on this machine, perhaps by another "
           "Zorbex that hosts. Close that program, then try again."},
    BoxRow{Box::ChatPortTrouble, "zorbex", "The Barracks cannot take players: DESCRIPTION"},
    BoxRow{Box::GamePortDenied, "crash!!",
           "The game cannot start: port GAME_PORT lies below 1024, where only a program given the right may listen. "
           "Zorbex installed from its package has that right; a program built by hand is given it once with:  sudo "
           "setcap cap_net_bind_service=+ep FILE"},
    BoxRow{Box::GamePortInUse, "crash!!",
           "The game cannot start: port GAME_PORT is already in use on this machine, perhaps by another Zorbex that "
           "hosts. Close that program, then try again."},
    BoxRow{Box::GamePortTrouble, "crash!!", "The game cannot start: DESCRIPTION"},
    BoxRow{Box::NobodyHosts, "zorbex",
           "The Barracks cannot be reached: nobody hosts at ADDRESS (nothing there answers on port CHAT_PORT). Check "
           "the address, and that the other player has clicked Host! first."},
    BoxRow{Box::NoSuchMachine, "zorbex",
           "The Barracks cannot be reached: no machine called ADDRESS can be found. Type a dotted address (such as "
           "192.168.1.20), an IPv6 address or a host name."},
    BoxRow{Box::AddressTooLong, "zorbex",
           "The Barracks cannot be reached: the address ADDRESS is too long for the name of a machine. Type a dotted "
           "address (such as 192.168.1.20), an IPv6 address or a host name."},
    BoxRow{Box::NotAnAddress, "zorbex",
           "The Barracks cannot be reached: \"ADDRESS\" is not the name or the address of a machine. Type a dotted "
           "address (such as 192.168.1.20), an IPv6 address or a host name."},
    BoxRow{Box::HostUnreachable, "zorbex",
           "The Barracks cannot be reached: the machine at ADDRESS does not answer on the network (host "
           "unreachable). Check the address, and that the machine is switched on and on the same network as this "
           "one."},
    BoxRow{Box::NetworkUnreachable, "zorbex",
           "The Barracks cannot be reached: this machine has no way to ADDRESS (network unreachable). Check that "
           "this machine is connected to the network, and the address."},
    BoxRow{Box::NoAnswer, "zorbex",
           "The Barracks cannot be reached: nothing answered from ADDRESS within SECONDS seconds. Check that the "
           "other player has clicked Host!, that the address is right, and that a firewall on the host's side lets "
           "TCP ports CHAT_PORT and GAME_PORT in."},
    BoxRow{Box::ConnectTrouble, "zorbex", "The Barracks cannot be reached at ADDRESS: DESCRIPTION"},
    BoxRow{Box::BarracksFull, "zorbex", "The Barracks at ADDRESS turned you away: two players are there already."},
    BoxRow{Box::PeerLeftBarracks, "zorbex",
           "The other player has left The Barracks. They stay open for the next player."},
    BoxRow{Box::HostClosedBarracks, "zorbex", "The other player has left The Barracks, and closed them."},
    BoxRow{Box::ClientLeftGame, "crash!!",
           "The other player has left the game: the game connection was closed. Your game goes on alone."},
    BoxRow{Box::HostGameTrouble, "crash!!", "DESCRIPTION"},
    BoxRow{Box::ClientGameTrouble, "fark!", "DESCRIPTION"},
    BoxRow{Box::GameTurnedAway, "fark!",
           "The host turned the game connection away: a game is already on there, or it takes only the player who "
           "is in The Barracks with it."},
    BoxRow{Box::HostLeftGame, "fark!",
           "The host has left the game: the game connection was closed before the game ended."},
};

// The table is in the enum's order, so a box is found by its number.
constexpr bool InEnumOrder() {
    // Compares each row's box with its index at compile time. With the first two rows swapped, row
    // 0 would hold `Help`, whose number is 1, and the build would stop.
    for (size_t i = 0; i < kBoxes.size(); ++i)
        if (static_cast<size_t>(kBoxes[i].box) != i) return false;
    return true;
}
// The order check alone would accept a table whose last rows are absent, so the second test pins
// the final row. A box added at the end of the enum must also become the one named here, or its
// absent row would go unnoticed.
static_assert(InEnumOrder() && kBoxes.back().box == Box::HostLeftGame, "kBoxes lists every box once, in order");

// The index is not checked at run time, so `box` must be one of the enumerators and not a number
// cast from elsewhere.
constexpr const BoxRow& RowOf(Box box) { return kBoxes[static_cast<size_t>(box)]; }
// Titles do not pass through `BoxText`, so a placeholder written in one would be shown literally.
constexpr const char* BoxTitle(Box box) { return RowOf(box).title; }

// The box's text with its placeholders filled from `values`; a value is put in as it
// is, never read again for placeholders.
std::string BoxText(Box box, const BoxValues& values = {});

}  // namespace ui
