// Random walks over two whole programs for as long as it is given (seconds, default 60):
// walks, steps and findings per hour, and each distinct finding's shrunk recipe.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <sys/resource.h>
#include <string>

#include "walker.h"

using namespace testing_support::walk;

// Seeds count up from one random base. A walk under way is finished before the clock is read
// again, so a run can outlast the time asked for. Shrinking counts as run time too and lowers the
// hourly rates.
int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
    const auto start = std::chrono::steady_clock::now();
    const unsigned base = std::random_device{}();
    long walks = 0, steps = 0, findings = 0;
    std::set<std::string> distinct;
    auto elapsed = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    for (unsigned k = 0; elapsed() < seconds; ++k) {
        const unsigned seed = base + k;
        Walk w;
        w.generate(seed, 400);
        ++walks;
        steps += static_cast<long>(w.steps().size());
        if (!w.finding()) continue;
        ++findings;
        // The set is keyed by the finding itself, so only its first occurrence in a run is shrunk
        // and printed; repeats still add to the findings count.
        if (distinct.insert(*w.finding()).second)
            std::printf("%s", Recipe(seed, *w.finding(), Shrink(w.steps())).c_str());
        std::fflush(stdout);
    }
    // Thirty walks in 60 s come out as 30 / (1/60) = 1800 per hour.
    const double hours = elapsed() / 3600;
    std::printf("soak: %.0f s, %ld walks, %ld steps, %ld findings (%zu distinct)\n", elapsed(), walks, steps, findings,
                distinct.size());
    std::printf("per hour: %.0f walks, %.0f steps, %.0f findings\n", walks / hours, steps / hours, findings / hours);
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    // Linux gives ru_maxrss in kilobytes.
    std::printf("peak resident memory: %ld MB\n", use.ru_maxrss / 1024);
}
