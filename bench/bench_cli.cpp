// The start of lemvo-cli as a user pays for it: the whole process, from spawn
// to exit, for `q` (which loads no window toolkit) and, where the helper is
// built, for `plot` (which hands the command line to lemvo-plot).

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
