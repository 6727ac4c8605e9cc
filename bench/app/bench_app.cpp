// Start-up of the calculator: from process start to the main window shown with the demo
// catalog open (offscreen platform), the whole process timed from outside; its peak resident
// memory is reported as a counter. The program's start-up timing mode (SHUTTER_STARTUP_EXIT=1)
// ends it right after the main window was shown and the data opened.

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Run
{
    double seconds = 0;
    long maxRssKb = 0;
    int status = -1;
};

// A settings folder of the runs' own, removed at the end: the user's settings are neither read
// nor written.
const char *configFolder()
{
    static const struct Folder
    {
        std::string path;
        Folder()
        {
            char name[] = "/tmp/bench_app-XXXXXX";
            path = mkdtemp(name) ? name : "";
        }
        ~Folder()
        {
            if (!path.empty())
                std::filesystem::remove_all(path);
        }
    } folder;
    return folder.path.c_str();
}

Run startOnce()
{
    const char *config = configFolder();
    Run run;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("SHUTTER_STARTUP_EXIT", "1", 1);
        if (*config)
            setenv("XDG_CONFIG_HOME", config, 1);
        // Keep the program's own output off the bench report.
        freopen("/dev/null", "w", stderr);
        freopen("/dev/null", "w", stdout);
        execl(SHUTTER_CALC_EXE, SHUTTER_CALC_EXE, static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    run.maxRssKb = usage.ru_maxrss;
    run.status = status;
    return run;
}

void BM_StartUpToMainWindow(benchmark::State &state)
{
    std::vector<long> rss;
    for (auto _ : state) {
        const Run run = startOnce();
        if (!WIFEXITED(run.status) || WEXITSTATUS(run.status) != 0) {
            state.SkipWithError("the calculator did not end cleanly");
            break;
        }
        state.SetIterationTime(run.seconds);
        rss.push_back(run.maxRssKb);
    }
    if (!rss.empty()) {
        std::sort(rss.begin(), rss.end());
        state.counters["peak_rss_MB"] = double(rss[rss.size() / 2]) / 1024.0;
    }
}

} // namespace

BENCHMARK(BM_StartUpToMainWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
