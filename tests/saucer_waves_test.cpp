/*
 * Checks a wave of eight saucers as it is placed, marched, shot and cleared, on a form whose
 * random numbers, message boxes, network and process end a test can script or read back. Kills
 * raise play.dead; with all eight dead, CheckWaveClear raises the level and starts a new wave, or
 * after the tenth starts over from the first, while MarchSaucers brings the saucers lower until
 * one loses. Each field is built afresh, so no state passes between tests. Role::Client picks the
 * joining side, which follows rules of its own.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "fixtures.h"
#include "ui/boxes.h"

using namespace field;
using testing_support::FieldUnderTest;
using ui::BoxAnswer;

TEST(NewWave, PlacesFromTheNextSixteenNumbersTopFirst) {
    FieldUnderTest w;
    // Sixteenths are exact in binary, so the expected places round as the form's do. Saucer k
    // takes number 2k for Top, within the upper third, and 2k + 1 for Left: saucer 1 gets 2/16 *
    // 1190 = 148.75, so 149, and 3/16 * 4770 = 894.375, so 894.
    for (int i = 0; i < 16; ++i) w.random.script.push_back(i / 16.0);
    w.form.play.ship[1].shotLive = kTrue;
    w.form.NewWave();
    for (int k = 0; k < 8; ++k) {
        const ui::Label& s = w.form.lblSaucerz[k];
        EXPECT_EQ(s.top(), std::nearbyint((2 * k) / 16.0f * 3570.0f / 3.0f)) << k;
        EXPECT_EQ(s.left(), std::nearbyint((2 * k + 1) / 16.0f * 4770.0f)) << k;
        EXPECT_EQ(s.width(), 495);
        EXPECT_EQ(s.height(), 375);
        EXPECT_TRUE(s.visible);
    }
    EXPECT_EQ(w.random.draws, 16);
    EXPECT_EQ(w.random.reseeds, 0);
    EXPECT_EQ(w.form.play.ship[1].shotLive, kFalse);
}

TEST(NewWave, GlyphAndLevelBoxOfEveryLevel) {
    const char* glyphs[10] = {"a", "(", "^", "u", "t", "l", "i", "h", "d", "b"};
    const char* boxes[10] = {" 1", " 2", " 3", " 4", " 5", " 6", " 7", " 8", " 9", " 10"};
    FieldUnderTest w;
    // Levels count from 0, and the box shows one more with a space before it: level 9 gives " 10".
    for (int16_t level = 0; level < 10; ++level) {
        w.form.play.level = level;
        w.form.NewWave();
        EXPECT_EQ(w.form.lblSaucerz[3].caption, glyphs[level]) << level;
        EXPECT_EQ(w.form.lblLevel.caption, boxes[level]) << level;
    }
}

TEST(NewWave, ClearingWavesInTurnRaisesTheLevel) {
    FieldUnderTest w;
    const char* glyphs = "(^utlihdb";
    for (int n = 1; n <= 9; ++n) {
        w.killAll();
        w.form.CheckWaveClear();
        EXPECT_EQ(w.form.play.level, n);
        // The first clear leads to level 1, whose glyph is the first in the string, hence n - 1;
        // the "a" of level 0 is left out.
        EXPECT_EQ(w.form.lblSaucerz[0].caption, std::string(1, glyphs[n - 1]));
        EXPECT_EQ(w.form.play.dead, 0);
    }
    EXPECT_TRUE(w.boxes.shown.empty());
}

TEST(NewWave, ClientKeepsCaptionsShotOfShipOneAndLevelBox) {
    FieldUnderTest w(Role::Client);
    w.form.lblSaucerz[2].caption = "u";
    w.form.play.ship[1].shotLive = kTrue;
    w.form.play.ship[0].shotLive = kTrue;
    w.form.play.MaxPlayers = 1;
    w.form.NewWave();
    EXPECT_EQ(w.form.lblSaucerz[2].caption, "u");
    EXPECT_EQ(w.form.lblLevel.caption, "1");
    // On the joining side the shot of ship 0 goes and that of ship 1 stays; in the first test,
    // ship 1's goes.
    EXPECT_EQ(w.form.play.ship[1].shotLive, kTrue);
    EXPECT_EQ(w.form.play.ship[0].shotLive, kFalse);
    EXPECT_TRUE(w.network.sent.empty());
}

TEST(NewWave, HostAsksForItsPositionsToBeSent) {
    FieldUnderTest w;
    w.form.NewWave();
    ASSERT_EQ(w.network.sent.size(), 1u);
    EXPECT_EQ(w.network.sent[0].substr(0, 3), "z 0");
}

TEST(MarchSaucers, StepsThenWrapsOneTickLaterAndLower) {
    FieldUnderTest w;
    ui::Label& s = w.form.lblSaucerz[0];
    s.setLeft(0);
    s.setTop(500);
    w.form.MarchSaucers();
    // The edge is tested before the step: from 0 the saucer still steps to -15, and only the next
    // tick finds it below 0 and puts it at 4770 - 495 = 4275, 100 lower.
    EXPECT_EQ(s.left(), -15);
    w.form.MarchSaucers();
    EXPECT_EQ(s.left(), 4770 - 495);
    EXPECT_EQ(s.top(), 600);
    w.form.play.level = 9;
    w.form.MarchSaucers();
    // The step grows with the level: 15 at level 0, 150 at level 9, so 4275 becomes 4125.
    EXPECT_EQ(s.left(), 4770 - 495 - 150);
}

TEST(MarchSaucers, LoseThresholdIsStrict) {
    struct Case {
        float top;
        bool loses;
    };
    // A wrap adds 100: Top + 100 + 750 against 3570.
    for (Case c : {Case{2720, false}, Case{2721, true}}) {
        FieldUnderTest w;
        ui::Label& s = w.form.lblSaucerz[4];
        // A Left below 0 makes the saucer wrap in this very tick; 2720 then comes to 3570, which
        // is not over the limit, and 2721 to 3571.
        s.setLeft(-1);
        s.setTop(c.top);
        w.form.MarchSaucers();
        EXPECT_EQ(w.boxes.shown.size(), c.loses ? 1u : 0u) << c.top;
    }
}

TEST(MarchSaucers, LoseBoxYesRestartsAndEndsANetworkGameFirst) {
    FieldUnderTest w;
    // With no script each draw gives 0.5, so every new saucer starts at Left 2385, and one that
    // marched on stands at 2370.
    w.random.fallback = 0.5;
    w.form.play.MaxPlayers = 1;
    w.form.play.level = 5;
    w.form.lblSaucerz[2].setTop(3000);
    w.form.MarchSaucers();
    ASSERT_EQ(w.boxes.shown.size(), 1u);
    EXPECT_EQ(w.boxes.shown[0].text, ui::BoxText(ui::Box::Lost));
    EXPECT_EQ(w.boxes.shown[0].title, ui::BoxTitle(ui::Box::Lost));
    EXPECT_EQ(w.boxes.shown[0].buttons, ui::BoxButtons::YesNo);
    // The network game ends before the new wave asks for its positions to be sent.
    EXPECT_EQ(w.network.endHostGames, 1);
    EXPECT_EQ(w.network.sentBeforeEnd, 0u);
    EXPECT_EQ(w.network.sent.size(), 1u);
    EXPECT_EQ(w.form.play.level, 0);
    EXPECT_EQ(w.form.lblLevel.caption, " 1");
    EXPECT_EQ(w.processEnd.calls, 0);
    // Saucers 3 to 7 of the new wave marched on in the same tick; 0 to 2 did not.
    EXPECT_EQ(w.form.lblSaucerz[0].left(), std::nearbyint(0.5f * 4770));
    EXPECT_EQ(w.form.lblSaucerz[3].left(), std::nearbyint(0.5f * 4770) - 15);
}

TEST(MarchSaucers, LoseBoxNoEndsAtOnce) {
    FieldUnderTest w;
    w.boxes.answers = {BoxAnswer::No};
    w.form.play.MaxPlayers = 1;
    w.form.lblSaucerz[0].setTop(3000);
    w.form.lblSaucerz[1].setTop(3000);
    const float before = w.form.lblShip[0].left();
    // This would move the ship if the tick went on after the march.
    w.form.play.ship[0].moveLeft = kTrue;
    w.form.GameTick();
    EXPECT_EQ(w.processEnd.calls, 1);
    EXPECT_EQ(w.boxes.shown.size(), 1u);  // saucer 1 was not marched any more
    EXPECT_EQ(w.form.lblShip[0].left(), before);  // no further phase ran
    EXPECT_EQ(w.network.endHostGames, 0);
    EXPECT_TRUE(w.network.sent.empty());
    // The recorded process end returns where a real one would not, so the form itself has to
    // ignore later ticks and keys.
    w.form.GameTick();
    w.form.KeyDown(kKeyUp);
    EXPECT_FALSE(w.form.lblLasers[0].visible);
}

TEST(MarchSaucers, DestroyedSaucerNeitherMarchesNorLoses) {
    FieldUnderTest w;
    w.form.KillSaucer(6);
    w.form.MarchSaucers();
    EXPECT_EQ(w.form.lblSaucerz[6].left(), 0);
    // Hidden, a saucer is skipped whatever its place: this one would lose if it marched.
    w.form.lblSaucerz[6].place(1000, 3000, 495, 375);
    w.form.MarchSaucers();
    EXPECT_EQ(w.form.lblSaucerz[6].left(), 1000);
    EXPECT_TRUE(w.boxes.shown.empty());
}

TEST(MarchSaucers, ClientHasNoLoseCheck) {
    FieldUnderTest w(Role::Client);
    // 3400 + 750 is past 3570 and would lose on the host.
    w.form.lblSaucerz[0].setTop(3400);
    w.form.MarchSaucers();
    EXPECT_TRUE(w.boxes.shown.empty());
}

TEST(KillSaucer, EmptiesTheRectangleAndCounts) {
    FieldUnderTest w;
    w.form.KillSaucer(3);
    const ui::Label& s = w.form.lblSaucerz[3];
    EXPECT_FALSE(s.visible);
    EXPECT_EQ(s.left() + s.top() + s.width() + s.height(), 0);
    EXPECT_EQ(s.caption, "a");
    EXPECT_EQ(w.form.play.dead, 1);
}

TEST(CheckWaveClear, TenthWaveWinsOnceAndStartsOver) {
    for (bool network : {false, true}) {
        SCOPED_TRACE(network ? "network game" : "single play");
        FieldUnderTest w;
        w.form.play.level = 9;
        w.form.play.MaxPlayers = network ? 1 : 0;
        w.killAll();
        w.form.CheckWaveClear();
        // The first call has already placed a new wave and set the dead count back, so this one
        // must find nothing to do.
        w.form.CheckWaveClear();
        ASSERT_EQ(w.boxes.shown.size(), 1u);
        EXPECT_EQ(w.boxes.shown[0].text, ui::BoxText(ui::Box::Won));
        EXPECT_EQ(w.boxes.shown[0].title, ui::BoxTitle(ui::Box::Won));
        EXPECT_EQ(w.boxes.shown[0].buttons, ui::BoxButtons::Ok);
        EXPECT_EQ(w.network.endHostGames, network ? 1 : 0);
        EXPECT_EQ(w.form.play.level, 0);
        EXPECT_EQ(w.form.lblLevel.caption, " 1");
        EXPECT_EQ(w.form.lblSaucerz[0].caption, "a");
        EXPECT_TRUE(w.form.lblSaucerz[0].visible);
    }
}

TEST(CheckWaveClear, InAGameForTwoTheHostsLastWaveDecides) {
    // The joining side's cleared tenth wave waits for the host's end, with no box and no
    // new wave; the host's goes to the joining side before its win box and its end.
    struct Case {
        Role role;
        std::vector<std::string> boxes;
        int16_t levelAfter;
        std::vector<std::string> sentBeforeEnd;
        int endHostGames;
    };
    const Case cases[] = {
        {Role::Client, {}, 9, {}, 0},
        {Role::Host, {"wasn't that fun?"}, 0, {"z"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.role == Role::Host ? "host" : "client");
        FieldUnderTest w(c.role);
        w.form.play.MaxPlayers = 1;
        w.form.play.level = 9;
        w.killAll();
        w.form.CheckWaveClear();
        std::vector<std::string> boxes;
        for (const auto& b : w.boxes.shown) boxes.push_back(b.text);
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(w.form.play.level, c.levelAfter);
        EXPECT_EQ(w.network.endHostGames, c.endHostGames);
        std::vector<std::string> kinds;
        // Only what went out before the end counts, cut to its first letter; the wave of the
        // restart is sent later and is left out.
        for (size_t k = 0; k < w.network.sentBeforeEnd; ++k) kinds.push_back(w.network.sent[k].substr(0, 1));
        EXPECT_EQ(kinds, c.sentBeforeEnd);
    }
}

TEST(CheckWaveClear, TheEighthKillClearsTheWaveInsideTheHitLoop) {
    // A shot at 2325, 1000 after its climb hits saucer 3; with seven down that clears the
    // wave, and the saucers after 3 in the same loop are already the new wave's: its
    // saucer 5 is placed on the shot, which a plain hit hid but left where it was.
    for (int16_t deadBefore : {6, 7}) {
        SCOPED_TRACE(deadBefore);
        FieldUnderTest w;
        w.form.play.level = 2;
        // Saucer 3 is skipped so that it is alive for the shot. With 6, saucers 3 and 7 stay alive
        // and the hit makes seven dead; with 7, only saucer 3 does, and the hit clears the wave.
        for (int16_t k : {0, 1, 2, 4, 5, 6, 7})
            if (w.form.play.dead < deadBefore) w.form.KillSaucer(k);
        for (ui::Label& s : w.form.lblSaucerz)
            if (s.visible) s.place(4000, 100, 495, 375);
        w.form.lblSaucerz[3].place(2300, 900, 495, 375);
        w.form.FireWeapon(0);
        w.form.lblLasers[0].setTop(1025);
        // Ten numbers place new saucers 0 to 4 at Left 4293, away from the shot. The next two are
        // saucer 5's, worked back from the placing formula, so that it covers 2250 to 2745 across
        // and 800 to 1175 down.
        for (int i = 0; i < 10; ++i) w.random.script.push_back(0.9);
        w.random.script.push_back(800.0 * 3 / 3570);  // new saucer 5: Top 800
        w.random.script.push_back(2250.0 / 4770);     // and Left 2250
        w.form.MoveShots();
        if (deadBefore == 6) {
            EXPECT_FALSE(w.form.lblSaucerz[3].visible);
            EXPECT_EQ(w.form.play.level, 2);
            EXPECT_EQ(w.form.play.dead, 7);
        } else {
            EXPECT_TRUE(w.form.lblSaucerz[3].visible);  // placed anew
            EXPECT_EQ(w.form.play.level, 3);
            // The new wave began with none dead, and the same shot then took saucer 5.
            EXPECT_EQ(w.form.play.dead, 1);
            EXPECT_FALSE(w.form.lblSaucerz[5].visible);
            EXPECT_EQ(w.form.lblSaucerz[0].caption, "u");
        }
    }
}
