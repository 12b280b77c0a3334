// The field window's layout, the tick's ship phase and the keyboard of both roles.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "fixtures.h"

using namespace field;
using testing_support::FieldUnderTest;

namespace {

using ui::Alignment;
using ui::BackStyle;
using ui::Color;

// Expected where a label's fore colour equals a value-initialised Color.
const Color kDefault{};
const Color kRed = Color::Rgb(255, 0, 0);
const Color kBlack = Color::Rgb(0, 0, 0);

// The part of the design that may differ between the two roles; size, caption, alignment and back
// style are shared and stand in Designed.
struct Placement {
    float left, top;
    bool visible;
    Color fore;
};
// One row describes one label in both windows. The order of the fields matters: SPRITE fills the
// first two and the rest of the row follows by position.
struct Designed {
    const char* name;
    // A plain function pointer rather than a reference to a label, so one row can be applied to
    // whichever window the test hands it.
    ui::Label& (*of)(FieldWindow&);
    const char* caption;
    float width, height;
    Alignment alignment;
    BackStyle back;
    Placement host, client;
};

// Expands to two initialisers, the name and the accessor: SPRITE(lblShip[0]) gives "lblShip[0]"
// for the failure trace and a lambda returning f.lblShip[0]. The lambda must capture nothing, or
// it would not convert to the function pointer in Designed.
#define SPRITE(expr) #expr, [](FieldWindow& f) -> ui::Label& { return f.expr; }
constexpr Alignment kCentre = Alignment::Center;
constexpr Alignment kLeft = Alignment::Left;
constexpr BackStyle kOpaque = BackStyle::Opaque;
constexpr BackStyle kClear = BackStyle::Transparent;

// The designed layout of both field windows, sprite by sprite.
const Designed kLayout[] = {
    {SPRITE(lblShip[0]), "<l|^|l>", 495, 255, kCentre, kOpaque, {2160, 2880, true, kDefault}, {2880, 2880, true, kRed}},
    {SPRITE(lblShip[1]), "<l|^|l>", 495, 255, kCentre, kOpaque, {2880, 2880, false, kRed}, {2160, 2880, true, kBlack}},
    {SPRITE(lblLasers[0]), "|", 135, 255, kCentre, kClear, {2400, 2640, false, kDefault}, {3120, 2640, false, kRed}},
    {SPRITE(lblLasers[1]), "|", 135, 255, kCentre, kClear, {3120, 2640, false, kRed}, {2400, 2640, false, kBlack}},
    {SPRITE(lblLasers[2]), "|", 135, 255, kCentre, kClear, {3600, 2280, false, kDefault}, {3480, 2040, false, kRed}},
    {SPRITE(lblLasers[3]), "|", 135, 255, kCentre, kClear, {3840, 2280, false, kDefault}, {3720, 2040, false, kRed}},
    {SPRITE(lblLasers[4]), "|", 135, 255, kCentre, kClear, {3600, 2040, false, kRed}, {3480, 2400, false, kBlack}},
    {SPRITE(lblLasers[5]), "|", 135, 255, kCentre, kClear, {3840, 2040, false, kRed}, {3720, 2400, false, kBlack}},
    {SPRITE(lblLevel), "1", 495, 255, kLeft, kOpaque, {4200, 2520, true, kDefault}, {4200, 2520, true, kDefault}},
    {SPRITE(lblExit), "Exit", 255, 255, kLeft, kOpaque, {4320, 2160, true, Color::Rgb(255, 255, 0)},
     {4320, 2160, true, Color::Rgb(255, 255, 0)}},
    {SPRITE(lblSaucerz[0]), "a", 495, 375, kCentre, kClear, {120, 240, true, kDefault}, {120, 240, true, kDefault}},
    {SPRITE(lblSaucerz[1]), "a", 495, 375, kCentre, kClear, {2640, 240, true, kDefault}, {2640, 240, true, kDefault}},
    {SPRITE(lblSaucerz[2]), "a", 495, 375, kCentre, kClear, {1080, 1320, true, kDefault}, {1080, 1320, true, kDefault}},
    {SPRITE(lblSaucerz[3]), "a", 495, 375, kCentre, kClear, {2040, 1080, true, kDefault}, {2040, 1080, true, kDefault}},
    {SPRITE(lblSaucerz[4]), "a", 495, 375, kCentre, kClear, {840, 240, true, kDefault}, {840, 240, true, kDefault}},
    {SPRITE(lblSaucerz[5]), "a", 495, 375, kCentre, kClear, {3120, 1080, true, kDefault}, {3120, 1080, true, kDefault}},
    {SPRITE(lblSaucerz[6]), "a", 495, 375, kCentre, kClear, {1680, 360, true, kDefault}, {1680, 360, true, kDefault}},
    {SPRITE(lblSaucerz[7]), "a", 495, 375, kCentre, kClear, {480, 840, true, kDefault}, {480, 840, true, kDefault}},
    {SPRITE(lblPowerup[0]), "<[ l   l ]>", 615, 255, kCentre, kOpaque, {1440, 840, false, kDefault}, {1440, 840, false, kDefault}},
    {SPRITE(lblPowerup[1]), "<[ O ]>", 495, 255, kCentre, kOpaque, {2640, 840, false, kDefault}, {2640, 840, false, kDefault}},
    {SPRITE(lblPowerup[2]), "<[*V*]>", 615, 255, kCentre, kOpaque, {1680, 1680, false, kDefault}, {1680, 1560, false, kDefault}},
    {SPRITE(lblPowerup[3]), "<[-@-]>", 615, 255, kCentre, kOpaque, {2760, 1680, false, kDefault}, {2760, 1560, false, kDefault}},
    {SPRITE(lblPowerup[4]), "<[{#}]>", 615, 255, kCentre, kOpaque, {2280, 2040, false, kDefault}, {2520, 2040, false, kDefault}},
};
#undef SPRITE

}  // namespace

// Reads both windows as the fixture leaves them, with no tick or key before the checks, so the
// values are those of the start.
TEST(FieldLayout, BothRolesAsDesigned) {
    FieldUnderTest host(Role::Host), client(Role::Client);
    for (const Designed& d : kLayout) {
        for (FieldUnderTest* f : {&host, &client}) {
            const bool isHost = f == &host;
            SCOPED_TRACE(::testing::Message() << d.name << (isHost ? " on the host field" : " on the client field"));
            const Placement& at = isHost ? d.host : d.client;
            const ui::Label& l = d.of(f->form);
            EXPECT_EQ(l.caption, d.caption);
            // Places and sizes are small whole numbers that a float holds exactly, so plain
            // equality needs no tolerance.
            EXPECT_EQ(l.left(), at.left);
            EXPECT_EQ(l.top(), at.top);
            EXPECT_EQ(l.width(), d.width);
            EXPECT_EQ(l.height(), d.height);
            EXPECT_EQ(l.visible, at.visible);
            EXPECT_EQ(l.foreColor, at.fore);
            EXPECT_EQ(l.alignment, d.alignment);
            EXPECT_EQ(l.backStyle, d.back);
        }
    }
    for (FieldUnderTest* f : {&host, &client}) {
        const FieldWindow& w = f->form;
        // The extra parentheses keep the macro from taking the comma inside the braces as the end
        // of its argument.
        for (const ui::Label& saucer : w.lblSaucerz) EXPECT_EQ(saucer.font, (ui::Font{"Wingdings", 18}));
        EXPECT_TRUE(w.lblLevel.border);
        EXPECT_EQ(w.lblExit.backColor, Color::Rgb(128, 64, 64));
        EXPECT_EQ(w.clientWidth, 4680);
        EXPECT_EQ(w.clientHeight, 3195);
        EXPECT_EQ(w.frame, ui::FrameKind::FixedSingle);
        // The field is larger than the client area: 4770 is 4680 + 90 and 3570 is 3195 + 375.
        // Ships and badges are bounded by these larger numbers, so a change here shifts the limits
        // worked out in the movement tests.
        EXPECT_EQ(w.FieldWidth(), 4770);
        EXPECT_EQ(w.FieldHeight(), 3570);
        EXPECT_EQ(w.Timer1.interval(), 10);
    }
    // The commands of the host field only.
    const FieldWindow& h = host.form;
    EXPECT_EQ(h.lblNetgame.caption, "net");
    EXPECT_EQ((std::array<float, 4>{h.lblNetgame.left(), h.lblNetgame.top(), h.lblNetgame.width(), h.lblNetgame.height()}),
              (std::array<float, 4>{4200, 2880, 375, 255}));
    EXPECT_EQ(h.lblNetgame.alignment, Alignment::Center);
    EXPECT_EQ(h.lblNetgame.foreColor, Color::Rgb(255, 255, 0));
    EXPECT_EQ(h.lblNetgame.backColor, Color::Rgb(128, 64, 64));
    EXPECT_EQ(h.lblHelp.caption, "?");
    EXPECT_EQ((std::array<float, 4>{h.lblHelp.left(), h.lblHelp.top(), h.lblHelp.width(), h.lblHelp.height()}),
              (std::array<float, 4>{0, 3000, 135, 255}));
    EXPECT_EQ(h.lblHelp.alignment, Alignment::Left);
    EXPECT_EQ(h.lblHelp.foreColor, Color::Rgb(64, 0, 64));
    EXPECT_EQ(h.lblHelp.backColor, Color::Rgb(0, 192, 192));
    // The client window has these two labels as well, but hidden.
    EXPECT_FALSE(client.form.lblNetgame.visible);
    EXPECT_FALSE(client.form.lblHelp.visible);
    EXPECT_EQ(h.caption, "Zorbex - Player 1");
    EXPECT_EQ(client.form.caption, "Zorbex - player2");
    EXPECT_TRUE(h.Timer1.enabled());
    EXPECT_TRUE(h.serverTimer.enabled());
    EXPECT_EQ(h.serverTimer.interval(), 2000);
    // The client's Timer1 has the same interval of 10 but is not running at the start, unlike the
    // host's.
    EXPECT_FALSE(client.form.Timer1.enabled());
}

TEST(FieldLayout, StoredPlacesAreWholeTwips) {
    ui::Label l;
    l.setLeft(10.4);
    EXPECT_EQ(l.left(), 10.0f);
    // Rounding goes to the nearest whole number: -3.6 gives -4, where cutting off the fraction
    // would give -3.
    l.setTop(-3.6);
    EXPECT_EQ(l.top(), -4.0f);
    // Beyond the range of a float, so the setter has to limit the value before storing it; the
    // limit of 1e9 is itself exact in a float.
    l.setLeft(1e300);
    EXPECT_EQ(l.left(), 1e9f);
    // NaN is stored as 0. Left as it is, it would make every later bounds comparison false.
    l.setLeft(std::nan(""));
    EXPECT_EQ(l.left(), 0.0f);
}

// MoveShips tests the place a ship has before the step and then moves it by 20, so a ship can end
// up to one step past an edge. Testing the place after the step would change the results: the ship
// at 10 would never reach -10.
TEST(MoveShips, BoundsAreTestedBeforeTheStep) {
    struct Case {
        float left;
        bool leftHeld, rightHeld;
        int ticks;
        float expected;
    };
    // Each row gives the start, the held keys, the number of MoveShips calls and the final place.
    // In the row from 4274 the right edge is 4274 + 495 = 4769, just below 4770, so the ship still
    // steps, to 4294.
    const Case cases[] = {
        {0, true, false, 3, 0},        // at the edge: stays
        {10, true, false, 3, -10},     // steps once past the edge, then stops
        {2000, true, true, 5, 2000},   // both held: stays
        {4250, false, true, 3, 4290},  // 4250 + 495 < 4770 steps; 4270 steps; 4290 stops
        {4275, false, true, 1, 4275},  // 4275 + 495 = 4770: the right bound is strict
        {4274, false, true, 1, 4294},
        {2000, false, true, 2, 2040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "from " << c.left << (c.leftHeld ? " left" : "") << (c.rightHeld ? " right" : ""));
        // A new field for each case, so no flag or place carries over from the case before.
        FieldUnderTest f(Role::Host);
        f.form.lblShip[0].setLeft(c.left);
        // The flags are set directly, which leaves key handling and sending out of this test.
        f.form.play.ship[0].moveLeft = c.leftHeld ? kTrue : kFalse;
        f.form.play.ship[0].moveRight = c.rightHeld ? kTrue : kFalse;
        for (int i = 0; i < c.ticks; ++i) f.form.MoveShips();
        EXPECT_EQ(f.form.lblShip[0].left(), c.expected) << "from " << c.left;
    }
}

TEST(MoveShips, TheOtherShipMovesWhileHidden) {
    FieldUnderTest f(Role::Host);
    // The premise of the test: were this ship visible, the step from 2880 to 2860 would say
    // nothing about hidden ships.
    ASSERT_FALSE(f.form.lblShip[1].visible);
    f.form.play.ship[1].moveLeft = kTrue;
    f.form.MoveShips();
    EXPECT_EQ(f.form.lblShip[1].left(), 2860);
}

TEST(Keyboard, SinglePlaySendsNothingAndSetsFlags) {
    FieldUnderTest f(Role::Host);
    f.press(kKeyLeft);
    EXPECT_EQ(f.form.play.ship[0].moveLeft, kTrue);
    f.release(kKeyLeft);
    EXPECT_EQ(f.form.play.ship[0].moveLeft, kFalse);
    f.press(kKeyRight);
    EXPECT_EQ(f.form.play.ship[0].moveRight, kTrue);
    f.release(kKeyRight);
    f.press(kKeyUp);
    // The shot is launched inside the key handler itself; no MoveShots call or tick has run by
    // now.
    EXPECT_TRUE(f.form.lblLasers[0].visible);
    // Checked last, so it covers the presses, the releases and the shot together.
    EXPECT_TRUE(f.network.sent.empty());
}

// A press sends its command each time, even when the key was already down, while a release sends
// the ship's place instead. Seven key events therefore give six texts, as the second Up adds none.
TEST(Keyboard, NetworkGameSendsEveryRepeat) {
    for (Role role : {Role::Host, Role::Client}) {
        SCOPED_TRACE(role == Role::Host ? "host field" : "client field");
        FieldUnderTest f(role);
        // The client sends whatever MaxPlayers holds; the host only while it is 1.
        if (role == Role::Host) f.form.play.MaxPlayers = 1;
        f.press(kKeyLeft);
        f.press(kKeyLeft);
        f.release(kKeyLeft);
        f.press(kKeyRight);
        f.release(kKeyRight);
        f.press(kKeyUp);
        f.press(kKeyUp);  // own shot still flying: nothing
        // Each role reports its own lblShip[0], which is designed at 2160 on the host and 2880 on
        // the client. MoveShips is not called here, so the presses have not changed the place.
        const std::string place = role == Role::Host ? "w 2160" : "w 2880";
        const std::vector<std::string> expected = {" MoveLeftShipB", " MoveLeftShipB", place,
                                                   " MoveRightShipB", place, " ShootShipB"};
        EXPECT_EQ(f.network.sent, expected);
    }
}

TEST(Keyboard, UpFiresAgainOnlyOnceTheShotHasEnded) {
    FieldUnderTest f(Role::Host);
    f.press(kKeyUp);
    // Read back from the label as the reference for the later checks: a new launch would put the
    // shot here again.
    const float firstTop = f.form.lblLasers[0].top();
    // At top 3000 the saucers lie below the ship's 2880, so the rising shot cannot hit one and end
    // early.
    for (ui::Label& s : f.form.lblSaucerz) s.place(0, 3000, 495, 375);  // out of the line of fire
    f.form.MoveShots();
    f.press(kKeyUp);  // repeat while flying: no new launch
    EXPECT_LT(f.form.lblLasers[0].top(), firstTop);
    // The shot flies on until the entry test ends it at the top: 2625 / 25 + 1 steps.
    int steps = 1;
    // The cap of 200 stops the loop if a shot never ends; the step count below then fails instead
    // of the test hanging.
    while (f.form.play.ship[0].shotLive == kTrue && steps < 200) {
        f.press(kKeyUp);
        if (f.form.play.ship[0].shotLive == kTrue) {
            EXPECT_LT(f.form.lblLasers[0].top(), firstTop);
        }
        f.form.MoveShots();
        ++steps;
    }
    // 105 steps of 25 bring the top from 2625 to 0, and one more call finds it there and ends the
    // shot, 106 in all. The count starts at 1 for the MoveShots call made before the loop.
    EXPECT_EQ(steps, 2625 / 25 + 1);
    EXPECT_FALSE(f.form.lblLasers[0].visible);
    f.press(kKeyUp);  // the first repeat after the shot has ended fires
    EXPECT_EQ(f.form.lblLasers[0].top(), firstTop);
    EXPECT_TRUE(f.form.lblLasers[0].visible);
}

TEST(Keyboard, DownRestartsOnReleaseOnTheHostOnly) {
    FieldUnderTest host(Role::Host), client(Role::Client);
    for (FieldUnderTest* f : {&host, &client}) {
        // A level other than 0 makes the restart visible, and its absence on the client too.
        f->form.play.level = 4;
        f->press(kKeyDown);
        EXPECT_EQ(f->form.play.level, 4);
        EXPECT_EQ(f->form.lblSaucerz[0].left(), 120);
        f->release(kKeyDown);
    }
    EXPECT_EQ(host.form.play.level, 0);
    // The caption shows the level plus one, with a leading space. The designed caption is "1"
    // without the space, so this also proves that the restart wrote it anew.
    EXPECT_EQ(host.form.lblLevel.caption, " 1");
    EXPECT_NE(host.form.lblSaucerz[0].left(), 120);
    EXPECT_EQ(client.form.play.level, 4);
    EXPECT_EQ(client.form.lblSaucerz[0].left(), 120);
}

TEST(Keyboard, OtherKeysChangeNothing) {
    FieldUnderTest f(Role::Host);
    // With a network game on, a key wrongly taken for a command would also show up in the sent
    // texts.
    f.form.play.MaxPlayers = 1;
    for (int16_t key : {int16_t(0), int16_t(13), int16_t(36), int16_t(41), int16_t(65)}) {
        f.press(key);
        // Releases count as well, since some keys act only then, as Down does.
        f.release(key);
    }
    EXPECT_TRUE(f.network.sent.empty());
    EXPECT_EQ(f.form.play.ship[0].moveLeft, 0);
    EXPECT_EQ(f.form.play.level, 0);
    EXPECT_EQ(f.form.lblSaucerz[0].left(), 120);
}

TEST(RandomDraws, StayBelowOneInSinglePrecision) {
    // Doubles in [1 - 2^-25, 1) round to 1.0f; the rules' draws stay in [0, 1).
    const double draws[] = {0.0, 0.5, 1.0 - std::ldexp(1.0, -24), 1.0 - std::ldexp(1.0, -25),
                            1.0 - std::ldexp(1.0, -26), std::nextafter(1.0, 0.0)};
    for (double d : draws) {
        SCOPED_TRACE(d);
        testing_support::ScriptedRandom random;
        random.script = {d};
        const float r = random.nextSingle();
        EXPECT_GE(r, 0.0f);
        EXPECT_LT(r, 1.0f);
        // A draw that stays below 1 as a float must come through unchanged; for the others only
        // the range is required. 1 - 2^-24 is the largest float below 1 and passes as it is, while
        // 1 - 2^-25 lies halfway to 1 and rounds up to it.
        if (static_cast<float>(d) < 1.0f) {
            EXPECT_EQ(r, static_cast<float>(d));
        }
    }
}
