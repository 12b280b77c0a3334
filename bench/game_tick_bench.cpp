// One tick of the rules, mid-wave with shots in flight, without drawing.
#include <benchmark/benchmark.h>

#include "field/field_window.h"
#include "fixtures.h"
#include "app/toolkit/clock_random.h"

namespace {

void GameTick(benchmark::State& state) {
    testing_support::RecordedBoxes boxes;  // the lose box, now and then, answered Yes
    app::ClockRandom random;
    testing_support::RecordingProcessEnd end;
    field::FieldWindow form(field::Role::Host, {boxes, random, end});
    form.play.MaxPlayers = 1;  // both ships shoot and both are tested for pickups
    form.play.ship[0].weaponType = 3;  // spread: three shots of ship 0 in flight
    form.play.ship[0].shotsLeft = 30000;
    form.play.ship[0].moveLeft = field::kTrue;
    form.play.ship[1].moveRight = field::kTrue;
    form.lblShip[1].visible = true;
    form.NewWave();
    for (auto _ : state) {
        if (!form.play.ship[0].shotLive) form.FireWeapon(0);
        if (!form.play.ship[1].shotLive) form.FireWeapon(1);
        form.GameTick();
        benchmark::DoNotOptimize(form.play);
    }
}
BENCHMARK(GameTick)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
