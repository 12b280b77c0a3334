#include "lobby/scenes.h"

#include <array>
#include <initializer_list>

namespace lobby {

namespace {

// What a window does in a scene.
enum class Does : uint8_t {
    Keep,
    Show,
    Hide,
    TurnOver,     // shown goes, hidden comes, unless a game for two runs on it
    ShowIfAlone,  // shows where no other window of the program shows
    Open,         // the dialog opens as it was left, the hosts found offered
};
constexpr Does K = Does::Keep, S = Does::Show, X = Does::Hide;

// One scene: what the role's Barracks, the role's field, the host field and the dialog do,
// and whether the role's field takes the keyboard. (Hosting, the role's field is the host
// field: its scenes leave the host field's own column kept.)
struct SceneRow {
    Scene scene;
    Does barracks, field, hostField, dialog;
    bool keyboard;
};

// clang-format off
constexpr std::array<SceneRow, kScenes> kSceneTable{{
    //        scene                     Barracks  field  host field          dialog       keyboard
    SceneRow{Scene::Kept,               K,        K,     K,                  K,           false},
    SceneRow{Scene::Start,              K,        K,     S,                  K,           false},
    SceneRow{Scene::NetGame,            K,        K,     K,                  Does::Open,  false},
    SceneRow{Scene::NetGameClosed,      K,        K,     Does::ShowIfAlone,  X,           false},
    SceneRow{Scene::Barracks,           S,        K,     K,                  X,           false},
    SceneRow{Scene::Joined,             S,        K,     Does::TurnOver,     X,           false},
    SceneRow{Scene::SinglePlay,         X,        S,     K,                  K,           false},
    SceneRow{Scene::Game,               K,        S,     K,                  K,           true},
    SceneRow{Scene::GameOver,           K,        X,     K,                  K,           false},
    SceneRow{Scene::BarracksGone,       X,        K,     K,                  K,           false},
    SceneRow{Scene::BackToTheDialog,    X,        X,     S,                  Does::Open,  false},
}};
// clang-format on

constexpr bool InOrder() {
    for (int k = 0; k < kScenes; ++k)
        if (static_cast<int>(kSceneTable[static_cast<size_t>(k)].scene) != k) return false;
    return true;
}
static_assert(InOrder(), "one row per scene, in the order of Scene");

}  // namespace

void Scenes::show(LobbyRole role, Scene scene) {
    const SceneRow& row = kSceneTable[static_cast<size_t>(scene)];
    const bool hosting = role == LobbyRole::Server;
    ui::Window& barracks = (hosting ? chatS_ : chatC_).window();
    ui::Window& field = (hosting ? Form1_ : Form2_).window();
    ui::Window& hostField = Form1_.window();
    const auto apply = [&](ui::Window& w, Does does) {
        switch (does) {
        case Does::Keep: break;
        case Does::Show: w.show(); break;
        case Does::Hide: w.hide(); break;
        case Does::TurnOver:
            if (!Form1_.networkGameOn()) w.setShown(!w.shown());
            break;
        case Does::ShowIfAlone: {
            bool any = false;
            for (const ui::Window* other : std::initializer_list<const ui::Window*>{
                     &Form1_.window(), &Form2_.window(), &netgameWindow_, &chatS_.window(), &chatC_.window()})
                any = any || other->shown();
            if (!any) w.show();
            break;
        }
        case Does::Open: netgame_.Open(); break;
        }
    };
    apply(barracks, row.barracks);
    apply(field, row.field);
    apply(hostField, row.hostField);
    apply(netgameWindow_, row.dialog);
    if (row.keyboard) field.takeKeyboard();
}

}  // namespace lobby
