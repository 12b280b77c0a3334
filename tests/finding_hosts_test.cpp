// Finding each other on the local network, as the lobby and the dialog use it: the host's
// transcript, what is published under which name, and the address box's list.
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

#include "lobby/troubles.h"
#include "machine.h"

using namespace lobby;
using testing_support::Machine;

TEST(FindingEachOther, TheHostIsToldItsAddressesAndWhoComesAndGoes) {
    Machine m;
    m.network.addresses = {"box.local", "10.0.0.1", "fd00::1"};
    m.Form1().NetCommand();
    m.frmNetgame().HostClick();
    ChatLobby& server = m.frmChatS();
    const std::string told = "** The other player can join you at: box.local, 10.0.0.1, fd00::1\r\n";
    EXPECT_EQ(server.txtChats.text(), told);
    m.frmNetgame().HostClick();  // already hosting: nothing new
    EXPECT_EQ(server.txtChats.text(), told);

    testing_support::Request(*m.hosting().wskListenPlayer(), 1, "10.0.0.2");
    m.chatSocket(server).farEndCloses();
    const std::string comeAndGone = told + "** A player came in from 10.0.0.2.\r\n" +
                                    "** A game for two goes on from your field as it stands; press Down on the field "
                                    "to place a fresh first wave.\r\n" +
                                    "** The player from 10.0.0.2 has left.\r\n";
    EXPECT_EQ(server.txtChats.text(), comeAndGone);
    // Not one of them went to the peer.
    EXPECT_TRUE(m.chatSocket(server).sent.empty());

    server.Leave();
    m.frmNetgame().HostClick();
    EXPECT_EQ(server.txtChats.text(), comeAndGone + told);
}

TEST(FindingEachOther, NoAddressNoLine) {
    Machine m;
    m.frmNetgame().HostClick();
    EXPECT_EQ(m.frmChatS().txtChats.text(), "");
}

TEST(FindingEachOther, PublishedWhileHostingUnderTheHandle) {
    Machine m;
    ChatLobby& server = m.frmChatS();
    server.txtName.setText("ace");
    server.txtName.onEdited();  // not hosting yet: nothing to rename
    EXPECT_FALSE(m.network.published);
    server.txtName.setText("");
    m.frmNetgame().HostClick();
    // No handle yet: the program publishes under the machine's own name.
    EXPECT_EQ(m.network.published, std::make_pair(std::string(), uint16_t{1008}));
    for (const char* typed : {"b", "bo", "bob"}) {
        server.txtName.setText(typed);
        server.txtName.onEdited();
    }
    EXPECT_EQ(m.network.names, (std::vector<std::string>{"", "b", "bo", "bob"}));
    server.Leave();
    EXPECT_FALSE(m.network.published);
    server.txtName.onEdited();  // a handle changed after leaving publishes nothing
    EXPECT_FALSE(m.network.published);
    m.frmNetgame().HostClick();
    EXPECT_EQ(m.network.published, std::make_pair(std::string("bob"), uint16_t{1008}));
}

// What the local network tells of itself reaches the hosting player's Barracks alone, as
// a line of the program's own that goes to nobody.
TEST(FindingEachOther, APublishingTroubleIsALineInTheHostingBarracks) {
    Machine m;
    m.Form1().NetCommand();
    m.frmNetgame().HostClick();
    testing_support::Request(*m.hosting().wskListenPlayer(), 1, "10.0.0.2");
    const std::string before = m.frmChatS().txtChats.text();
    m.network.refuse("not listed");
    EXPECT_EQ(m.frmChatS().txtChats.text(), before + "** not listed\r\n");
    EXPECT_EQ(m.frmChatC().txtChats.text(), "");
    EXPECT_TRUE(m.chatSocket(m.frmChatS()).sent.empty());
}

TEST(FindingEachOther, TheDialogOffersTheFoundHostsAndTheAddressJoinedLast) {
    Machine m;
    m.network.last = "192.168.1.9";
    m.network.hosts = {{"ace", "10.0.0.1"}};
    NetGameDialog& dialog = m.frmNetgame();
    EXPECT_FALSE(m.network.browsing);  // not before the dialog is first shown
    m.Form1().NetCommand();
    EXPECT_TRUE(m.network.browsing);
    EXPECT_EQ(dialog.txtAddress.suggestions,
              (std::vector<ui::Suggestion>{{"ace at 10.0.0.1", "10.0.0.1"}, {"joined last: 192.168.1.9", "192.168.1.9"}}));
    // Kept up to date as hosts come and go.
    m.network.find({{"ace", "10.0.0.1"}, {"bo", "fd00::2"}});
    ASSERT_EQ(dialog.txtAddress.suggestions.size(), 3u);
    EXPECT_EQ(dialog.txtAddress.suggestions[1], (ui::Suggestion{"bo at fd00::2", "fd00::2"}));
    // Neither the opening nor a host found opens the list.
    EXPECT_FALSE(dialog.txtAddress.listOpen);

    // Picking puts the address in the box and closes the list; an entry gone meanwhile
    // changes nothing.
    dialog.txtAddress.listOpen = true;
    dialog.txtAddress.pick(1);
    EXPECT_EQ(dialog.txtAddress.text(), "fd00::2");
    EXPECT_FALSE(dialog.txtAddress.listOpen);
    m.network.find({});
    EXPECT_EQ(dialog.txtAddress.suggestions, (std::vector<ui::Suggestion>{{"joined last: 192.168.1.9", "192.168.1.9"}}));
    dialog.txtAddress.pick(1);
    EXPECT_EQ(dialog.txtAddress.text(), "fd00::2");

    // Connect! goes there, and it is kept.
    dialog.ConnectClick();
    EXPECT_EQ(m.chatSocket(m.frmChatC()).connectedTo, "fd00::2");
    EXPECT_EQ(m.network.last, "fd00::2");
    EXPECT_EQ(dialog.txtAddress.suggestions, (std::vector<ui::Suggestion>{{"joined last: fd00::2", "fd00::2"}}));
}

// What the list shows of an odd kept address is not what it dials: picking it and Connect!
// go to the address as it was typed, which is what the player joined last time (an IP
// address pasted with its line break still connects).
TEST(FindingEachOther, PickingAnOddLastAddressDialsItAsKept) {
    for (const std::string& kept : {std::string("10.0.0.5\n"), std::string("ab\ncd\x1b[31m\tef"), std::string(10000, 'a')}) {
        SCOPED_TRACE(kept.substr(0, 20));
        Machine m;
        m.network.last = kept;
        m.Form1().NetCommand();
        NetGameDialog& dialog = m.frmNetgame();
        ASSERT_EQ(dialog.txtAddress.suggestions.size(), 1u);
        dialog.txtAddress.pick(0);
        // Compared whole, told short: a failure of the long one would print it all.
        EXPECT_TRUE(dialog.txtAddress.text() == kept) << dialog.txtAddress.text().substr(0, 80);
        dialog.ConnectClick();
        EXPECT_TRUE(m.chatSocket(m.frmChatC()).connectedTo == kept) << m.chatSocket(m.frmChatC()).connectedTo.substr(0, 80);
        EXPECT_TRUE(m.network.last == kept);
    }
}

TEST(FindingEachOther, AnEmptyBoxConnectsHereAndIsNotKept) {
    Machine m;
    m.network.last = "10.0.0.7";
    m.Form1().NetCommand();
    m.frmNetgame().ConnectClick();
    EXPECT_EQ(m.chatSocket(m.frmChatC()).connectedTo, "127.0.0.1");
    EXPECT_EQ(m.network.last, "10.0.0.7");
}

TEST(FindingEachOther, AddressSuggestions) {
    struct Case {
        const char* what;
        std::vector<FoundHost> hosts;
        std::string last;
        std::vector<ui::Suggestion> list;
    };
    const Case cases[] = {
        {"nothing", {}, "", {}},
        {"only the last address", {}, "10.0.0.3", {{"joined last: 10.0.0.3", "10.0.0.3"}}},
        {"hosts in the order found, then the last address",
         {{"zed", "10.0.0.1"}, {"ace", "10.0.0.2"}},
         "box.local",
         {{"zed at 10.0.0.1", "10.0.0.1"}, {"ace at 10.0.0.2", "10.0.0.2"}, {"joined last: box.local", "box.local"}}},
        {"the last address is a found host's: listed once", {{"ace", "10.0.0.2"}}, "10.0.0.2",
         {{"ace at 10.0.0.2", "10.0.0.2"}}},
        {"a line break in a name is shown, on the entry's one line",
         {{"eve\neve at 10.0.0.9", "10.0.0.5"}},
         "",
         {{"eve\xa4" "eve at 10.0.0.9 at 10.0.0.5", "10.0.0.5"}}},
        {"every control character, C1 too, is shown as the mark; the rest of Latin-1 as it is",
         {{std::string("a\tb\rc\x1b[2Jd\x7f\x85\x9f\xa0\xe9") + '\0' + "z", "10.0.0.5"}},
         "",
         {{"a\xa4" "b\xa4" "c\xa4[2Jd\xa4\xa4\xa4\xa0\xe9\xa4z at 10.0.0.5", "10.0.0.5"}}},
        {"a long name is shortened, the address never",
         {{std::string(63, 'n'), "fe80::1234:5678:9abc:def0%enp0s31f6"}},
         "",
         {{std::string(37, 'n') + "... at fe80::1234:5678:9abc:def0%enp0s31f6", "fe80::1234:5678:9abc:def0%enp0s31f6"}}},
        // The address joined last comes from the settings file, which anyone may have edited.
        {"the last address's control characters are shown as the mark, on one line; it fills in as kept",
         {},
         "ab\ncd\x1b[31m\tef\x9b",
         {{"joined last: ab\xa4" "cd\xa4[31m\xa4" "ef\xa4", "ab\ncd\x1b[31m\tef\x9b"}}},
        {"a last address of 10 000 characters is shortened; it fills in whole", {}, std::string(10000, 'a'),
         {{"joined last: " + std::string(57, 'a') + "...", std::string(10000, 'a')}}},
        {"a last address just long enough for the list shows whole", {}, std::string(60, 'b'),
         {{"joined last: " + std::string(60, 'b'), std::string(60, 'b')}}},
        {"a long last address is marked only as far as it shows", {}, std::string(56, 'c') + "\n\n\n\n\n",
         {{"joined last: " + std::string(56, 'c') + "\xa4...", std::string(56, 'c') + "\n\n\n\n\n"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(AddressSuggestions(c.hosts, c.last), c.list) << c.what;
}

// Connect! takes what The Barracks tell a host behind a router; anything else is dialed as
// typed, as before, and fails as any address does.
TEST(JoinAddress, AddressWithPortAndBareAddresses) {
    const std::vector<std::pair<std::string, lobby::JoinTarget>> cases{
        {"85.10.20.30", {"85.10.20.30", 0}},
        {"85.10.20.30:21008", {"85.10.20.30", 21008}},
        {"gamebox.local:1008", {"gamebox.local", 1008}},
        {"[2001:db8::20]:21008", {"2001:db8::20", 21008}},
        {"[2001:db8::20]", {"2001:db8::20", 0}},
        {"2001:db8::20", {"2001:db8::20", 0}},
        {"fe80::1%eth0", {"fe80::1%eth0", 0}},
        {"", {"", 0}},
        // Not a port that leaves room for the game channel, or not a port at all.
        {"85.10.20.30:65535", {"85.10.20.30:65535", 0}},
        {"85.10.20.30:65534", {"85.10.20.30", 65534}},
        {"85.10.20.30:0", {"85.10.20.30:0", 0}},
        {"85.10.20.30:021008", {"85.10.20.30:021008", 0}},
        {"85.10.20.30:", {"85.10.20.30:", 0}},
        {"85.10.20.30:21008x", {"85.10.20.30:21008x", 0}},
        {"85.10.20.30:99999999999", {"85.10.20.30:99999999999", 0}},
        {":21008", {":21008", 0}},
        {"[2001:db8::20]21008", {"[2001:db8::20]21008", 0}},
        {"[2001:db8::20", {"[2001:db8::20", 0}},
        {"[2001:db8::20]:", {"[2001:db8::20]:", 0}},
    };
    for (const auto& [typed, target] : cases) EXPECT_EQ(lobby::ParseJoinAddress(typed), target) << typed;
}
