// Which of the program's five windows show, decided in one place: each step of the game
// for two, the field's "net" and the dialog's frame lead to a scene, what the player looks
// at next, and the scene's row in kScenes (scenes.cpp) says what each window does.
// The session's table names the scene each of its rows leads to; a scene that comes only
// with a box's answer is named where that answer is taken.
#pragma once

#include <cstdint>

#include "field/field_view.h"
#include "lobby/chat_lobby.h"
#include "lobby/net_game_dialog.h"
#include "ui/window_model.h"

namespace lobby {

enum class Scene : uint8_t {
    Kept,            // the windows stay as they are
    Start,           // the program starts: the host field shows
    NetGame,         // "net": the net game dialog opens
    NetGameClosed,   // the dialog's frame: the dialog goes; the host field, if nothing else shows
    Barracks,        // this role's Barracks show, the dialog goes (Host!, Connect! under way)
    Joined,          // Connect!: The Barracks Client show, the dialog goes, the host field turns
                     // over (shown goes, hidden comes), unless a game for two runs on it
    SinglePlay,      // hosting leaves: the host field shows, The Barracks Server go
    Game,            // this role's field shows, and takes the keyboard
    GameOver,        // this role's field goes
    BarracksGone,    // joining: The Barracks Client go; a game on keeps its field
    BackToTheDialog, // joining: The Barracks Client and the client field go; the host field
                     // and the dialog show
};
inline constexpr int kScenes = 11;

class Scenes {
public:
    Scenes(field::FieldView& Form1, field::FieldView& Form2, NetGameView& frmNetgame, ui::Window& netgameWindow,
           LobbyView& frmChatS, LobbyView& frmChatC)
        : Form1_(Form1), Form2_(Form2), netgame_(frmNetgame), netgameWindow_(netgameWindow), chatS_(frmChatS),
          chatC_(frmChatC) {}

    // The scene, for the windows of `role` (the hosting role's Barracks and field, or the
    // joining role's).
    void show(LobbyRole role, Scene scene);

private:
    field::FieldView& Form1_;
    field::FieldView& Form2_;
    NetGameView& netgame_;
    ui::Window& netgameWindow_;
    LobbyView& chatS_;
    LobbyView& chatC_;
};

}  // namespace lobby
