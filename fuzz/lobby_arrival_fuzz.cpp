// Outside text arriving on both lobby windows' chat connections.
#include "machine.h"
#include "fuzz_input.h"

using namespace testing_support;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Machine machine;
    machine.Form1().NetCommand();
    machine.frmNetgame().HostClick();
    machine.frmNetgame().ConnectClick();
    bool toServer = true;
    // Arrivals alternate between the lobbies, starting with frmChatS, so the first and third go
    // there and the second to frmChatC. Both fields tick after each one, whichever lobby received
    // it.
    for (const std::string& text : Arrivals(data, size)) {
        ChatLobby& lobby = toServer ? machine.frmChatS() : machine.frmChatC();
        machine.chatSocket(lobby).arrive(text);
        toServer = !toServer;
        machine.Form1().GameTick();
        machine.Form2().GameTick();
    }
    return 0;
}
