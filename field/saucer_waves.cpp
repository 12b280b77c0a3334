// Saucer waves: placement, the march with its wrap and drop, the lose check, kills and
// the cleared wave.
#include "field/field_window.h"
#include "number/number_text.h"

namespace field {
namespace {

constexpr const char* kGlyphs = "abdhiltu^(";
constexpr int16_t kLastLevel = 9;

// Level 0 takes the first glyph, level n the n-th counted from the end.
std::string GlyphOf(int16_t level) {
    // Level 1 gives index 9 and level 9 gives index 1, so the index stays within the ten glyphs.
    if (level <= 0 || level > kLastLevel) return std::string(1, kGlyphs[0]);
    return std::string(1, kGlyphs[10 - level]);
}

}  // namespace

void FieldWindow::NewWave() {
    play.dead = 0;
    play.ship[0].shotLive = kFalse;
    if (isHost()) play.ship[1].shotLive = kFalse;
    const float fieldWidth = FieldWidth();
    const float fieldHeight = FieldHeight();
    for (ui::Label& saucer : lblSaucerz) {
        // The client keeps the glyphs that the host's messages have set.
        if (isHost()) saucer.caption = GlyphOf(play.level);
        const float r = services_.random.nextSingle();
        saucer.setTop(r * fieldHeight / 3.0f);
        const float r2 = services_.random.nextSingle();
        saucer.setLeft(r2 * fieldWidth);
        saucer.setWidth(495);
        saucer.setHeight(375);
        saucer.visible = true;
    }
    if (isHost()) {
        lblLevel.caption = number::NumberText(static_cast<int16_t>(play.level + 1));
        // Sent after the loop, when all eight saucers have their glyph and place.
        hostNetwork_->SendSaucerPos();
    }
}

bool FieldWindow::MarchSaucers(int fromSaucer, bool whole) {
    const float fieldWidth = FieldWidth();
    const float fieldHeight = FieldHeight();
    for (int k = fromSaucer; k < 8; ++k) {
        ui::Label& saucer = lblSaucerz[k];
        if (!saucer.visible) continue;
        if (saucer.left() >= 0) {
            saucer.setLeft(saucer.left() - static_cast<float>((play.level + 1) * 15));
        } else {
            saucer.setLeft(fieldWidth - saucer.width());
            saucer.setTop(saucer.top() + 100.0f);
        }
        if (isHost() && 2.0f * saucer.height() + saucer.top() > fieldHeight) {
            // The march goes on, on the fresh wave, once Yes has placed it.
            saucerDown_ = k;
            holdTick(
                ui::Box::Lost, ui::BoxButtons::YesNo,
                [this](ui::BoxAnswer answer) {
                    if (answer != ui::BoxAnswer::Yes) {
                        endProgram();
                        return;
                    }
                    if (networkGameOn()) hostNetwork_->EndHostGame();
                    saucerDown_ = -1;
                    play.level = 0;
                    NewWave();
                },
                TickPlace{TickPlace::Phase::Saucers, 0, k + 1, whole});
            return false;
        }
    }
    return true;
}

// Each call with a valid index counts as a kill, even for a saucer already gone. The emptied box
// prevents that in MoveShots, because Overlaps cannot succeed on a target without height.
void FieldWindow::KillSaucer(int16_t saucer) {
    if (saucer < 0 || saucer > 7) return;
    lblSaucerz[saucer].place(0, 0, 0, 0);
    lblSaucerz[saucer].visible = false;
    ++play.dead;
}

bool FieldWindow::CheckWaveClear(const TickPlace* next) {
    if (play.dead <= 7) return true;
    play.dead = 0;
    if (play.level >= kLastLevel) {
        // In a game for two the host's game decides: the joining side's cleared last wave
        // waits for the host's end, and the host's cleared one goes to it before that end.
        if (networkGameOn()) {
            if (!isHost()) return true;
            hostNetwork_->SendSaucerPos();
        }
        const auto again = [this](ui::BoxAnswer) {
            if (isHost() && networkGameOn()) hostNetwork_->EndHostGame();
            play.level = 0;
            NewWave();
        };
        holdTick(ui::Box::Won, ui::BoxButtons::Ok, again, next ? std::optional<TickPlace>(*next) : std::nullopt);
        return false;
    }
    ++play.level;
    NewWave();
    return true;
}

}  // namespace field
