// The start of lemvo-cli as a user pays for it: the whole process, from spawn
// to exit, for `q` (which loads no window toolkit) and, where the helper is
// built, for `plot` (which hands the command line to lemvo-plot); and batch
// on 1, 2, 4 and 8 threads.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs the program with `words`, its output to /dev/null; false when it could
// not be started or did not end with status 0.
bool RunProgram(std::vector<std::string> words) {
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return false;
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_CliQ(benchmark::State& state) {
    for (auto _ : state) {
        if (!RunProgram({LEMVO_CLI_PATH, "q", "14.2", "10"})) {
            state.SkipWithError("lemvo-cli q failed");
            break;
        }
    }
}
BENCHMARK(BM_CliQ)->Unit(benchmark::kMillisecond)->UseRealTime();

// batch over 1,000 sample patterns (the sample file named 1,000 times) on
// N threads, the CSV to /dev/null: the speed-up is the N = 1 time over this
// one's; "files/s" reads the same.
void BM_CliBatchJobs(benchmark::State& state) {
    std::vector<std::string> words = {LEMVO_CLI_PATH, "batch"};
    for (int k = 0; k < 1000; ++k) {
        words.emplace_back(LEMVO_DATA_DIR "/illite_smectite.xy");
    }
    words.insert(words.end(),
                 {"--d1", "17", "--d2", "10", "--csv", "--jobs", std::to_string(state.range(0))});
    for (auto _ : state) {
        if (!RunProgram(words)) {
            state.SkipWithError("lemvo-cli batch failed");
            break;
        }
    }
    state.counters["files/s"] = benchmark::Counter(1000.0 * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CliBatchJobs)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

#ifdef LEMVO_CLI_PLOT
void BM_CliPlotSvg(benchmark::State& state) {
    const std::string out = (std::filesystem::temp_directory_path() /
                             ("lemvo-bench-" + std::to_string(::getpid()) + ".svg"))
                                .string();
    for (auto _ : state) {
        if (!RunProgram({LEMVO_CLI_PATH, "plot", LEMVO_DATA_DIR "/standard.pks", "-o", out})) {
            state.SkipWithError("lemvo-cli plot failed");
            break;
        }
    }
    std::error_code error;
    std::filesystem::remove(out, error);
}
BENCHMARK(BM_CliPlotSvg)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
