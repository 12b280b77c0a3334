// One side of a network game with its window, started without the lobby, for the
// key-to-pixel benchmark: `game_peer host PORT` hosts on the game port, `game_peer join
// PORT` joins it on this machine; a third argument is the zoom (1 unless given).
#include <QApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "app/program.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const bool host = std::strcmp(argv[1], "host") == 0;
    QApplication application(argc, argv);
    app::ProgramOptions options;
    options.gamePort = static_cast<uint16_t>(std::atoi(argv[2]));
    options.zoom = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    app::Program program(options);
    if (host) {
        program.start();
        program.windows().Form1().ShowOtherShip();
        program.windows().hosting().PlayWithoutTheBarracks();
    } else {
        program.windows().joining().PlayWithoutTheBarracks("127.0.0.1");
    }
    program.sync();
    return application.exec();
}
