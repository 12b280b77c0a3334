// Draws the windows in chosen moments of play through the real view and saves them as
// PNG files, for looking at what the player sees (run it under Xvfb), at zoom 1 unless
// given another.
//   zorbex_screenshots OUTPUT-FOLDER [ZOOM]
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <algorithm>
#include <cstdlib>

#include "qt_harness.h"

using namespace testing_support;

namespace {

void Save(QWidget* w, const QString& path) {
    QCoreApplication::processEvents();
    w->grab().save(path);
    std::printf("%s\n", qPrintable(path));
}

int Failed(const char* step) {
    std::fprintf(stderr, "zorbex_screenshots: the game for two did not get to step %s\n", step);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QString out = argc > 1 ? argv[1] : ".";
    QDir().mkpath(out);
    const int zoom = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    // The same pictures every run: the random draws are a fixed sequence.
    ScriptedRandom random;
    for (uint32_t x = 12345, i = 0; i < 4000; ++i) random.script.push_back(((x = x * 1103515245u + 12345u) >> 8) / 16777216.0);
    TestMachine m(OtherFreePort(1008), OtherFreePort(1009), true, &random, zoom);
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

    // A saucer at the right edge, where it wraps to, over "net".
    form.play.level = 0;
    form.NewWave();
    for (ui::Label& shot : form.lblLasers) shot.visible = false;
    for (ui::Label& badge : form.lblPowerup) badge.visible = false;
    form.play = field::PlayField{};
    m.sync();
    RunFor(200);  // the badges' marks go
    form.lblSaucerz[0].place(4275, 2700, 495, 375);
    form.lblShip[0].setLeft(2160);
    m.sync();
    RunFor(50);
    Save(field, out + "/saucer-over-net.png");

    // A hit: the saucer has just been destroyed and its place is marked for a moment.
    form.lblSaucerz[3].place(2100, 1500, 495, 375);
    m.sync();
    RunFor(50);
    form.KillSaucer(3);
    m.sync();
    RunFor(30);
    Save(field, out + "/hit-marked.png");
    RunFor(200);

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
    for (lobby::ChatLobby* l : {&server, &client}) l->hide();
    form.hide();
    m.sync();

    // The Barracks of both machines after a game for two that a saucer won at wave 3,
    // played between two programs over loopback.
    const uint16_t chatPort = FreePort();
    const uint16_t gamePort = OtherFreePort(chatPort);
    TestMachine hosting(chatPort, gamePort, true, nullptr, zoom);
    TestMachine joining(chatPort, gamePort, true, nullptr, zoom);
    if (!MeetInTheBarracks(hosting, joining)) return Failed("1");
    joining->frmChatC().txtName.setText("ace");
    joining->frmChatC().txtInput.setText("one more round?");
    joining->frmChatC().SendClick();
    hosting->frmChatS().ChallengeClick();
    if (!WaitUntil([&] { return joining->frmChatC().cmdChallenge.caption == "Ready"; })) return Failed("2");
    joining->frmChatC().ChallengeClick();
    field::FieldWindow& host = hosting->Form1();
    if (!WaitUntil([&] { return host.Timer1.enabled() && joining->Form2().lblLevel.caption == " 1"; }, 8000)) return Failed("3");
    host.play.level = 2;
    host.NewWave();
    if (!WaitUntil([&] { return joining->Form2().play.level == 2; })) return Failed("4");
    host.lblSaucerz[0].setTop(3000);
    if (!WaitUntil([&] { return joining->frmChatC().cmdChallenge.visible && hosting->frmChatS().cmdChallenge.visible; }))
        return Failed("5");
    hosting.sync();
    joining.sync();
    RunFor(200);
    Save(hosting.view()->widgetOf(hosting->frmChatS()), out + "/barracks-after-a-game-server.png");
    Save(joining.view()->widgetOf(joining->frmChatC()), out + "/barracks-after-a-game-client.png");
    return 0;
}
