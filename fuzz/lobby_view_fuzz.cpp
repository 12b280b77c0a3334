// Outside text arriving on the hosting lobby's chat connection, drawn by the real view
// (offscreen) after every arrival: what a peer sends must cost little to show. Run with
// a per-input time limit, which catches a stall.
#include <QApplication>
#include <cstdlib>

#include "app/program.h"
#include "fixtures.h"
#include "fuzz_input.h"

namespace {

struct ProgramWithView {
    testing_support::RecordedBoxes boxes;
    testing_support::RecordingProcessEnd end;
    testing_support::ScriptedRandom random;
    std::unique_ptr<app::Program> program;
    ProgramWithView() {
        app::ProgramOptions options;
        options.chatPort = 0;
        options.gamePort = 0;
        options.boxes = &boxes;
        options.processEnd = &end;
        options.random = &random;
        program = std::make_unique<app::Program>(options);
        program->start();
        program->windows().Form1().NetCommand();
        program->windows().frmNetgame().HostClick();
    }
};

}  // namespace

// One program for the whole run, never torn down: the toolkit's font caches fill once,
// not per input, and are still held when the process ends.
QApplication* application = nullptr;
ProgramWithView* machine = nullptr;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    unsetenv("QT_QPA_PLATFORMTHEME");
    application = new QApplication(*argc, *argv);
    machine = new ProgramWithView;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    app::Program& program = *machine->program;
    lobby::ChatLobby& lobby = program.windows().frmChatS();
    lobby.txtChats.setText("");
    for (const std::string& text : Arrivals(data, size)) {
        program.windows().hosting().DataArrival(text);
        program.sync();
        program.view()->redrawNow();
        program.windows().Form1().GameTick();
    }
    return 0;
}
