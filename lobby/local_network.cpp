/*
 * Makes the program's own transcript lines and the entries of the address box's list. Names and
 * the last address pass through ListLine before they are shown, while a suggestion carries the
 * address unaltered beside its shown text.
 */
#include "lobby/local_network.h"

#include <algorithm>

#include "lobby/chat_messages.h"
#include "lobby/troubles.h"

namespace lobby {

std::string AddressesLine(const std::vector<std::string>& addresses) {
    std::string line = "The other player can join you at: ";
    for (size_t i = 0; i < addresses.size(); ++i) line += (i ? ", " : "") + addresses[i];
    return OwnLine(line);
}

std::string CameInLine(const std::string& peer) { return OwnLine("A player came in from " + peer + "."); }

std::string LeftLine(const std::string& peer) { return OwnLine("The player from " + peer + " has left."); }

// With most at 40, 40 characters stay whole and 41 become 37 and "...". It must be at least 3, as
// most - 3 is unsigned.
std::string ListLine(const std::string& text, size_t most) {
    std::string line;
    for (char c : text.substr(0, text.size() > most ? most - 3 : most)) {
        // A signed char from 0x80 up would be negative and count as below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        line += byte < 0x20 || (byte >= 0x7f && byte < 0xa0) ? kControlMark : c;
    }
    return text.size() > most ? line + "..." : line;
}

std::string FoundHostEntry(const FoundHost& host) { return ListLine(host.name, kShownNameMost) + " at " + host.address; }

std::vector<ui::Suggestion> AddressSuggestions(const std::vector<FoundHost>& hosts, const std::string& last) {
    std::vector<ui::Suggestion> list;
    for (const FoundHost& h : hosts) list.push_back({FoundHostEntry(h), h.address});
    // Compares exact text.
    const bool found = std::any_of(hosts.begin(), hosts.end(), [&](const FoundHost& h) { return h.address == last; });
    if (!last.empty() && !found) list.push_back({"joined last: " + ListLine(last, kShownAddressLimit), last});
    return list;
}

}  // namespace lobby
