// The program's table of boxes (ui/boxes.h) is every box it shows: each is raised here
// through the program's own code and must be a row of the table, and every row must be
// raised. The README lists the table's rows word for word, and the manual page names each
// of them by its opening words.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <vector>

#include "machine.h"
#include "lobby/troubles.h"
#include "ui/boxes.h"

using namespace lobby;
using testing_support::Fake;
using testing_support::FakeSocket;
using testing_support::Request;
using testing_support::FieldUnderTest;
using testing_support::Machine;
using testing_support::ShownBox;
using testing_support::TwoMachines;

namespace {

using Box = std::pair<std::string, std::string>;  // title, text

void Replace(std::string& text, const std::string& what, const std::string& with) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

struct Collected {
    std::set<Box> boxes;
    // Takes the boxes a machine showed, with the address it used written ADDRESS.
    void take(const std::vector<ShownBox>& shown, const std::string& address = "") {
        for (const ShownBox& b : shown) {
            std::string text = b.text;
            if (!address.empty()) Replace(text, lobby::ShownAddress(address), "ADDRESS");
            Replace(text, "cap_net_bind_service=+ep zorbex", "cap_net_bind_service=+ep FILE");
            boxes.insert({b.title, text});
        }
    }
};

std::set<Box> EveryBoxOfTheProgram() {
    Collected all;
    {  // The field's commands and the end of a game.
        Machine m;
        m.boxes.answers = {ui::BoxAnswer::No};
        m.Form1().ExitCommand();
        m.Form1().HelpCommand();
        m.Form1().lblSaucerz[0].setTop(3000);
        m.Form1().GameTick();
        all.take(m.boxes.shown);
        FieldUnderTest won;
        won.form.play.level = 9;
        won.form.play.dead = 8;
        won.form.CheckWaveClear();
        all.take(won.boxes.shown);
    }
    {  // The handshake, and each side's leaving.
        TwoMachines t;
        t.client().SendClick();
        t.challengeAndAnswerReady(LobbyRole::Server);
        t.hosting.chatSocket(t.server()).farEndCloses();
        all.take(t.hosting.boxes.shown);
        all.take(t.joining.boxes.shown);
        TwoMachines v;  // the host leaves while the two chat
        v.joining.chatSocket(v.client()).farEndCloses();
        all.take(v.joining.boxes.shown);
        TwoMachines u;
        u.challengeAndAnswerReady(LobbyRole::Client);
        // The joining player's game connection goes and stays gone, while the chat stays.
        Request(u.hosting.Form1Game().WinsockListen(), 2, "10.0.0.2");
        static_cast<FakeSocket&>(u.hosting.Form1Game().WinsockPlayA()).farEndCloses();
        for (int tick = 0; tick < 3; ++tick) u.hosting.Form1().serverTimer.fire();
        all.take(u.hosting.boxes.shown);
    }
    const net::SocketTrouble listenTroubles[] = {net::SocketTrouble::AccessDenied, net::SocketTrouble::AddressInUse,
                                                 net::SocketTrouble::Other};
    for (net::SocketTrouble trouble : listenTroubles) {
        Machine m;
        m.frmNetgame().HostClick();
        Fake(*m.hosting().wskListenPlayer()).fail(trouble, "DESCRIPTION");
        m.hosting().PlayWithoutTheBarracks();
        Fake(m.Form1Game().WinsockListen()).fail(trouble, "DESCRIPTION");
        all.take(m.boxes.shown);
    }
    const std::string longName(300, 'a');
    struct Attempt {
        std::string address;
        net::SocketTrouble trouble;
        bool answers;  // false: nothing answers at all
    };
    const Attempt attempts[] = {
        {"10.0.0.1", net::SocketTrouble::Refused, true},          {"gamebox.local", net::SocketTrouble::HostNotFound, true},
        {longName, net::SocketTrouble::HostNotFound, true},        {"game box!", net::SocketTrouble::HostNotFound, true},
        {"10.0.0.1", net::SocketTrouble::HostUnreachable, true},  {"10.0.0.1", net::SocketTrouble::NetworkUnreachable, true},
        {"10.0.0.1", net::SocketTrouble::Other, true},            {"10.0.0.1", net::SocketTrouble::Other, false},
    };
    for (const Attempt& a : attempts) {
        Machine m;
        m.frmNetgame().txtAddress.setText(a.address);
        m.frmNetgame().ConnectClick();
        if (a.answers)
            m.chatSocket(m.frmChatC()).fail(a.trouble, "DESCRIPTION");
        else
            m.frmChatC().connectBound.fire();
        all.take(m.boxes.shown, a.address);
    }
    {
        Machine m;
        m.frmNetgame().txtAddress.setText("10.0.0.1");
        m.frmNetgame().ConnectClick();
        m.chatSocket(m.frmChatC()).onTurnedAway();
        all.take(m.boxes.shown, "10.0.0.1");
    }
    {  // The game connection's troubles, on each side.
        Machine m;
        net::HostSide& host = m.Form1Game();
        m.hosting().PlayWithoutTheBarracks();
        Request(host.WinsockListen(), 1, "10.0.0.2");
        Fake(host.WinsockPlayA()).fail(net::SocketTrouble::Other, "DESCRIPTION");
        Request(host.WinsockListen(), 2, "10.0.0.2");
        Fake(host.WinsockPlayA()).farEndCloses();
        for (int tick = 0; tick < 3; ++tick) m.Form1().serverTimer.fire();
        net::ClientSide& client = m.Form2Game();
        m.joining().PlayWithoutTheBarracks("10.0.0.1");
        Fake(client.WinsockPlayB()).fail(net::SocketTrouble::Other, "DESCRIPTION");
        client.WinsockPlayB().onTurnedAway();
        Fake(client.WinsockPlayB()).arrive("e");
        m.joining().PlayWithoutTheBarracks("10.0.0.1");
        Fake(client.WinsockPlayB()).completeConnect();
        Fake(client.WinsockPlayB()).farEndCloses();
        all.take(m.boxes.shown);
    }
    return all.boxes;
}

// The table's rows as the README writes them: the ports as this program uses them, the
// other placeholders as they stand.
std::set<Box> TableBoxes() {
    const ui::BoxValues values{"ADDRESS", "DESCRIPTION", "FILE", 1008, 1009, ChatLobby::kConnectBoundSeconds};
    std::set<Box> rows;
    for (const ui::BoxRow& row : ui::kBoxes) rows.insert({row.title, ui::BoxText(row.box, values)});
    return rows;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The rows of the README's table of boxes, | title | `text` | when | then |, in its order.
std::vector<Box> ReadmeBoxes() {
    std::vector<Box> rows;
    const std::string readme = ReadFile(ZORBEX_SOURCE_DIR "/README.md");
    const size_t start = readme.find("### Every box");
    if (start == std::string::npos) return rows;
    std::istringstream lines(readme.substr(start));
    const std::regex row(R"(^\| (.+?) \| `(.+?)` \| .+ \| .+ \|$)");
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line) && !line.starts_with("#")) {
        std::smatch m;
        if (std::regex_match(line, m, row)) rows.emplace_back(m[1], m[2]);
    }
    return rows;
}

// The manual page as words: its requests and font changes taken out, its lines joined.
std::string ManualWords() {
    std::istringstream lines(ReadFile(ZORBEX_SOURCE_DIR "/data/zorbex.6"));
    std::string words, line;
    while (std::getline(lines, line)) {
        if (line.starts_with(".")) {
            const size_t blank = line.find(' ');
            if (blank == std::string::npos) continue;
            line = line.substr(blank + 1);
        }
        for (const char* escape : {"\\fB", "\\fR", "\\fI", "\\&"}) Replace(line, escape, "");
        Replace(line, "\\-", "-");
        Replace(line, "\\(aq", "'");
        Replace(line, "\"", "");
        words += line + " ";
    }
    return words;
}

void ExpectSame(const std::set<Box>& table, const std::set<Box>& other, const char* missing, const char* extra) {
    for (const Box& b : table)
        EXPECT_TRUE(other.count(b)) << missing << ": | " << b.first << " | `" << b.second << "` |";
    for (const Box& b : other)
        EXPECT_TRUE(table.count(b)) << extra << ": | " << b.first << " | `" << b.second << "` |";
}

}  // namespace

TEST(BoxTable, EveryBoxOfTheProgramIsARowOfTheTableAndEveryRowIsShown) {
    ExpectSame(TableBoxes(), EveryBoxOfTheProgram(), "never shown by the program", "not in the table");
}

TEST(BoxTable, TheReadmeListsTheTableWordForWord) {
    const std::vector<Box> rows = ReadmeBoxes();
    ASSERT_FALSE(rows.empty()) << "no table under \"### Every box\" in the README";
    const std::set<Box> readme(rows.begin(), rows.end());
    EXPECT_EQ(readme.size(), rows.size()) << "a row stands twice in the README";
    ExpectSame(TableBoxes(), readme, "not in the README", "in the README, not in the table");
}

TEST(BoxTable, TheManualPageNamesEveryBoxByItsOpeningWords) {
    const std::string manual = ManualWords();
    for (const Box& b : TableBoxes()) {
        // Up to the first word the program fills in, at most some 70 characters of whole words.
        std::string opening = b.second;
        for (const char* filled : {"ADDRESS", "DESCRIPTION", "FILE", "\""}) opening = opening.substr(0, opening.find(filled));
        if (opening.size() > 70) opening = opening.substr(0, opening.rfind(' ', 70));
        while (!opening.empty() && opening.back() == ' ') opening.pop_back();
        if (opening.empty()) continue;  // the network layer's own words
        EXPECT_NE(manual.find(opening), std::string::npos) << "not in the manual page: " << opening;
    }
}
