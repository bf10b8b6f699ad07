// Runs two commands alternately, each as its own process, and reports the
// median wall time of each, their ratio, and each one's peak memory.
//   run_pair RUNS COMMAND_A... -- COMMAND_B...
// The commands' standard output and error go to /dev/null; a run that does
// not exit with status 0 stops the measurement.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// POSIX leaves this declaration to the program; run_once passes it on so that the commands inherit
// the environment.
extern char** environ;

namespace {

struct Sample {
    double milliseconds;
    long peak_kilobytes;
};

// The argv list must end in a null pointer, and argv[0] must be a path, since posix_spawn does not
// search PATH. The sample counts only when the result is true: it is filled in before the exit
// status is judged.
bool run_once(char* const* argv, Sample& sample) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    timespec start{}, stop{};
    // The monotonic clock is not moved by changes to the system time. Starting it before the spawn
    // includes process creation in the figure.
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t pid = 0;
    int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return false;
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, where getrusage would give the largest peak among
    // all children so far.
    if (wait4(pid, &status, 0, &usage) != pid) return false;
    clock_gettime(CLOCK_MONOTONIC, &stop);
    // The nanosecond part may be negative: from 1.9 s to 2.1 s gives 1000 - 800 = 200 ms.
    sample.milliseconds = (stop.tv_sec - start.tv_sec) * 1e3 + (stop.tv_nsec - start.tv_nsec) / 1e6;
    sample.peak_kilobytes = usage.ru_maxrss;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Sorts its own copy and needs at least one value. An even count takes the mean of the middle two,
// which for long drops the fraction: 3 and 4 give 3.
template <typename T>
T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Summary {
    double median_ms, min_ms;
    long median_kb, max_kb;
};

Summary summarise(const std::vector<Sample>& samples) {
    std::vector<double> ms;
    std::vector<long> kb;
    for (const Sample& s : samples) {
        ms.push_back(s.milliseconds);
        kb.push_back(s.peak_kilobytes);
    }
    return {median(ms), *std::min_element(ms.begin(), ms.end()), median(kb),
            *std::max_element(kb.begin(), kb.end())};
}

void print_command(const char* label, char* const* argv) {
    std::printf("%s:", label);
    for (; *argv != nullptr; ++argv) std::printf(" %s", *argv);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    int split = 0;
    // The last "--" wins, so A's arguments may contain one but B's may not.
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) split = i;
    }
    int runs = argc > 1 ? std::atoi(argv[1]) : 0;
    // A split of 0 means no separator, 2 an empty A; a separator at the very end means an empty B.
    // atoi turns a non-number into 0, which is refused too.
    if (runs <= 0 || split <= 2 || split + 1 >= argc) {
        std::fprintf(stderr, "usage: run_pair RUNS COMMAND_A... -- COMMAND_B...\n");
        return 2;
    }
    // Ends A's list where B's begins; B's list ends at the null that argv itself ends with.
    argv[split] = nullptr;
    char* const* a = argv + 2;
    char* const* b = argv + split + 1;
    std::vector<Sample> samples_a, samples_b;
    // One pair in twenty, but at least five: 200 runs give 10, 50 runs give 5.
    const int warm_up = std::max(5, runs / 20);
    for (int i = 0; i < warm_up + runs; ++i) {
        Sample sa{}, sb{};
        // Alternate which goes first, so that neither always follows the other.
        bool ok =
            i % 2 == 0 ? run_once(a, sa) && run_once(b, sb) : run_once(b, sb) && run_once(a, sa);
        if (!ok) {
            std::fprintf(stderr, "run_pair: a run failed or did not exit with status 0\n");
            return 1;
        }
        // Warm-up pairs must succeed too, but their samples are dropped, leaving exactly runs
        // samples for each command.
        if (i < warm_up) continue;
        samples_a.push_back(sa);
        samples_b.push_back(sb);
    }
    Summary sa = summarise(samples_a), sb = summarise(samples_b);
    print_command("A", a);
    print_command("B", b);
    std::printf("%d runs each, alternating, after %d warm-up pairs\n", runs, warm_up);
    std::printf("A: median %.3f ms (min %.3f), peak memory median %ld KB (max %ld)\n", sa.median_ms,
                sa.min_ms, sa.median_kb, sa.max_kb);
    std::printf("B: median %.3f ms (min %.3f), peak memory median %ld KB (max %ld)\n", sb.median_ms,
                sb.min_ms, sb.median_kb, sb.max_kb);
    // Above 1 means that A took longer.
    std::printf("time ratio A/B (medians): %.3f\n", sa.median_ms / sb.median_ms);
    // The casts prevent integer division, which would turn 1500/2000 into 0.
    std::printf("peak memory ratio A/B (medians): %.3f\n",
                static_cast<double>(sa.median_kb) / static_cast<double>(sb.median_kb));
    return 0;
}
