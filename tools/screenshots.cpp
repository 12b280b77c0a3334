// Draws the windows in chosen moments of play through the real view and saves them as
// PNG files, for looking at what the player sees (run it under Xvfb).
//   zorbex_screenshots OUTPUT-FOLDER
#include <QApplication>
#include <QDir>
#include <QTimer>

#include "qt_harness.h"

using namespace testing_support;

namespace {

void Save(QWidget* w, const QString& path) {
    QCoreApplication::processEvents();
    w->grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QString out = argc > 1 ? argv[1] : ".";
    QDir().mkpath(out);
    TestMachine m(OtherFreePort(1008), OtherFreePort(1009), true);
    field::FieldWindow& form = m->Form1();
    QWidget* field = m.view()->widgetOf(form);
    form.Timer1.stop();

    // A wave in flight: the third wave, ship moved, a spread shot climbing.
    form.play.level = 2;
    form.NewWave();
    form.play.ship[0].weaponType = 3;
    form.play.ship[0].shotsLeft = 5;
    form.lblShip[0].setLeft(1500);
    form.FireWeapon(0);
    for (int i = 0; i < 25; ++i) form.GameTick();
    m.sync();
    RunFor(50);
    Save(field, out + "/wave-in-flight.png");

    // A blast: the bomb has gone off below a saucer.
    form.play.level = 6;
    form.NewWave();
    form.play.ship[0].weaponType = 5;
    form.play.ship[0].shotsLeft = 1;
    form.FireWeapon(0);
    for (int i = 0; i < 200 && form.lblLasers[0].caption != "<#>"; ++i) form.GameTick();
    for (int i = 0; i < 5; ++i) form.GameTick();
    m.sync();
    RunFor(50);
    Save(field, out + "/blast.png");

    // A falling badge over the ship.
    form.play.level = 0;
    form.NewWave();
    form.lblPowerup[2].place(1800, 1900, 615, 255);
    form.lblPowerup[2].visible = true;
    form.play.powerupFalling = field::kTrue;
    form.lblShip[0].setLeft(1900);
    m.sync();
    RunFor(50);
    Save(field, out + "/falling-badge.png");

    // The net game dialog, and both lobbies in a chat.
    form.NetCommand();
    m->frmNetgame().txtAddress.setText("192.168.1.20");
    m.sync();
    RunFor(50);
    Save(m.view()->widgetOf(m->frmNetgame()), out + "/net-game-dialog.png");
    lobby::ChatLobby& server = m->frmChatS();
    lobby::ChatLobby& client = m->frmChatC();
    for (lobby::ChatLobby* l : {&server, &client}) l->show();
    client.txtName.setText("ace");
    server.txtName.setText("bo");
    server.txtChats.append("ace: anyone up for a round?\r\nbo: ready when you are\r\nace: <b>bring it</b>\r\n");
    client.txtChats.append("ace: anyone up for a round?\r\nbo: ready when you are\r\nace: <b>bring it</b>\r\n");
    client.txtInput.setText("challenge coming");
    server.lblChallengeState.caption = "Are you ready?";
    server.cmdChallenge.caption = "Ready";
    m.sync();
    RunFor(200);
    Save(m.view()->widgetOf(server), out + "/lobby-server.png");
    Save(m.view()->widgetOf(client), out + "/lobby-client.png");
    return 0;
}
