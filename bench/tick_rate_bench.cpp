// Ticks per second of the drawn game on the real Qt loop (target 100 +- 1).
//   bench_tick_rate [seconds]
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

#include "app/program.h"
#include "qt_harness.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    app::Program program;
    program.start();
    field::FieldWindow& form = program.windows().Form1();
    testing_support::TickCounter counter(form);
    // Saucers that come down would raise the lose box; restart the wave now and then.
    QTimer restart;
    QObject::connect(&restart, &QTimer::timeout, [&] {
        form.play.level = 0;
        form.NewWave();
    });
    restart.start(3000);
    QElapsedTimer clock;
    clock.start();
    // exit, not quit: quit asks the windows to close, and closing a field asks to Exit.
    QTimer::singleShot(seconds * 1000, [] { QCoreApplication::exit(0); });
    application.exec();
    const double elapsedMs = static_cast<double>(clock.elapsed());
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    std::printf("ticks per second over %d s: %.2f (target 100 +- 1); CPU %.1f %% of one core\n",
                seconds, counter.ticks * 1000.0 / elapsedMs, 100.0 * cpuMs / elapsedMs);
    return 0;
}
