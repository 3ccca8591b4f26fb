// What the game's start-up costs: the built program run as a process in the game directory, as a
// player starts it (a fresh home folder each time, so no saved profile), until its log says the
// world map is shown ("STATE TRANSITION: INIT --> WORLD", written when the game model switches
// to the world map, whose first frame is the next one drawn), then asked to quit (SIGTERM).
//
// - BM_StartToWorldMap: from fork to that log line: process start, the environment and window,
//   the bootstrap and init groups, the loading screen while the loader thread reads the common
//   group, the world map's level. The counter "loaded_ms" is the time to "loading game
//   complete.". Needs an X display: run under Xvfb (xvfb-run -a) with LIBGL_ALWAYS_SOFTWARE=1;
//   without one it says so and measures nothing.
//   Counters, read from /proc: "cpu_ms", the process's processor time (all threads) up to the
//   world map; "loader_cpu_ms", the processor time of the loader thread (found by its name,
//   Tesk::LOADER_THREAD_NAME; the program fails when no thread has it) when loading completed;
//   "rss_mb", the resident memory at the world map in MB (10^6 bytes), and "rss_later_mb"
//   SETTLE_SECONDS later, on the world map with its music and animations running; "anon_mb" and
//   "anon_later_mb", their anonymous parts (the rest is mapped files, the libraries' code: see
//   bench/README.md); "peak_mb" and "peak_later_mb", the peak resident memory so far (VmHWM)
//   at the same two moments. Each start's memory figures are printed too.
// Goals (processor time and memory, which a loaded machine inflates less than wall time): the
// loader under 400 ms, on the median of the STARTS starts; the resident memory at the world map
// and SETTLE_SECONDS later, and the peak until then, under 160 MB on every start.
#include "bench/BenchVerdict.h"
#include "engine/platform/ThreadName.h"
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if !defined(ZV_PROGRAM_PATH) || !defined(ZV_GAME_DIR)
#error "the start-up benchmark runs the built program (ZV_PROGRAM_PATH) in ZV_GAME_DIR"
#endif

namespace {

using Clock = std::chrono::steady_clock;

const char* const LOADED = "loading game complete.";
const char* const WORLD = "STATE TRANSITION: INIT --> WORLD";
const int LIMIT_SECONDS = 120;
const int SETTLE_SECONDS = 8;
const int STARTS = 10;
// What /proc calls "kB".
const double BYTES_PER_KIB = 1024.0;

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One start of the program with its own home folder, removed afterwards.
class Start {
public:
    Start() {
        char pattern[] = "/tmp/zv-startup-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        mHome = pattern;
    }
    ~Start() {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
        std::error_code error;
        std::filesystem::remove_all(mHome, error);
    }

    void run() {
        mPid = fork();
        if (mPid < 0) {
            std::perror("fork");
            std::exit(1);
        }
        if (mPid == 0) {
            if (chdir(ZV_GAME_DIR) != 0) {
                _exit(120);
            }
            setenv("HOME", mHome.c_str(), 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            if (!std::freopen((mHome + "/stdout.txt").c_str(), "w", stdout) ||
                !std::freopen((mHome + "/stderr.txt").c_str(), "w", stderr)) {
                _exit(121);
            }
            char* argv[] = {const_cast<char*>(ZV_PROGRAM_PATH), nullptr};
            execv(ZV_PROGRAM_PATH, argv);
            _exit(122);
        }
    }

    std::string log() const { return readText(mHome + "/.Zorvale/Zorvale.log"); }

    // Processor seconds of the process (threads that ended included).
    double processCpu() const { return cpuSeconds("/proc/" + std::to_string(mPid) + "/stat"); }

    // Resident memory in MB (10^6 bytes).
    double residentMb() const { return procFieldMb("status", "VmRSS:"); }
    // The most the process has held resident since it started, in MB.
    double peakResidentMb() const { return procFieldMb("status", "VmHWM:"); }
    // The anonymous part of it (the heaps, the textures of the software renderer, thread
    // stacks) in MB; the rest is mapped files, mostly the libraries' code.
    double anonymousMb() const { return procFieldMb("smaps_rollup", "Anonymous:"); }

    // Remembers the loader thread's processor time; it ends soon after loading completes, so
    // the last sample before that counts.
    void sampleThreads() {
        std::error_code error;
        const std::string tasks = "/proc/" + std::to_string(mPid) + "/task";
        for (const auto& entry : std::filesystem::directory_iterator(tasks, error)) {
            std::string name = readText(entry.path().string() + "/comm");
            if (!name.empty() && name.back() == '\n') {
                name.pop_back();
            }
            if (name == Tesk::LOADER_THREAD_NAME) {
                mLoaderSeen = true;
                mLoaderCpu = std::max(mLoaderCpu, cpuSeconds(entry.path().string() + "/stat"));
            }
        }
    }
    bool loaderSeen() const { return mLoaderSeen; }
    double loaderCpu() const { return mLoaderCpu; }

    // Polls the log until it holds `text`; false when the program ended or time ran out first.
    bool waitFor(const std::string& text) {
        const auto end = Clock::now() + std::chrono::seconds(LIMIT_SECONDS);
        while (Clock::now() < end) {
            sampleThreads();
            if (log().find(text) != std::string::npos) {
                return true;
            }
            int status = 0;
            if (waitpid(mPid, &status, WNOHANG) == mPid) {
                mPid = -1;
                return log().find(text) != std::string::npos;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    void quit() {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
            mPid = -1;
        }
    }

private:
    // The figure after `field` in /proc/<pid>/<file>, in MB (10^6 bytes); 0 when absent. The
    // kernel's "kB" there are KiB, 1,024 bytes.
    double procFieldMb(const char* file, const char* field) const {
        std::istringstream text(readText("/proc/" + std::to_string(mPid) + "/" + file));
        const size_t length = std::string(field).size();
        std::string line;
        while (std::getline(text, line)) {
            if (line.compare(0, length, field) == 0) {
                return std::strtod(line.c_str() + length, nullptr) * BYTES_PER_KIB / 1e6;
            }
        }
        return 0.0;
    }

    // utime + stime of a /proc stat file, in seconds; 0 when it cannot be read.
    static double cpuSeconds(const std::string& statFile) {
        const std::string stat = readText(statFile);
        const size_t end = stat.rfind(')');
        if (end == std::string::npos) {
            return 0.0;
        }
        std::istringstream fields(stat.substr(end + 2));
        std::string field;
        unsigned long long ticks = 0;
        // After the name: state is field 3; utime and stime are fields 14 and 15.
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i >= 14) {
                ticks += std::strtoull(field.c_str(), nullptr, 10);
            }
        }
        return double(ticks) / double(sysconf(_SC_CLK_TCK));
    }

    std::string mHome;
    pid_t mPid = -1;
    bool mLoaderSeen = false;
    double mLoaderCpu = 0.0;
};

const double LOADER_CPU_GOAL_MS = 400.0;
// MB of 10^6 bytes, the unit every memory figure here is printed in.
const double RESIDENT_GOAL_MB = 160.0;
// Each start's figures, for the goals.
std::vector<double> gLoaderCpuMs;
std::vector<double> gResidentMb;
std::vector<double> gResidentLaterMb;
std::vector<double> gPeakMb;
std::vector<double> gPeakLaterMb;

double highest(const std::vector<double>& values) {
    return *std::max_element(values.begin(), values.end());
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

void BM_StartToWorldMap(benchmark::State& state) {
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no X display: run under xvfb-run -a");
        return;
    }
    double loaded = 0.0;
    double cpu = 0.0;
    double loaderCpu = 0.0;
    double resident = 0.0;
    double residentLater = 0.0;
    double anonymous = 0.0;
    double anonymousLater = 0.0;
    double peak = 0.0;
    double peakLater = 0.0;
    for (auto _ : state) {
        Start start;
        const auto begin = Clock::now();
        start.run();
        if (!start.waitFor(LOADED)) {
            state.SkipWithError(("the program never logged \"" + std::string(LOADED) +
                                 "\"; its log:\n" + start.log())
                                    .c_str());
            return;
        }
        loaded += std::chrono::duration<double>(Clock::now() - begin).count();
        if (!start.loaderSeen()) {
            state.SkipWithError((std::string("no thread of the program is named \"") +
                                 Tesk::LOADER_THREAD_NAME + "\": the loader is not measured")
                                    .c_str());
            return;
        }
        loaderCpu += start.loaderCpu();
        gLoaderCpuMs.push_back(start.loaderCpu() * 1e3);
        if (!start.waitFor(WORLD)) {
            state.SkipWithError(
                ("the program never reached the world map; its log:\n" + start.log()).c_str());
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        state.PauseTiming();
        cpu += start.processCpu();
        const double atWorld = start.residentMb();
        resident += atWorld;
        anonymous += start.anonymousMb();
        gResidentMb.push_back(atWorld);
        const double peakAtWorld = start.peakResidentMb();
        peak += peakAtWorld;
        gPeakMb.push_back(peakAtWorld);
        std::this_thread::sleep_for(std::chrono::seconds(SETTLE_SECONDS));
        const double later = start.residentMb();
        residentLater += later;
        anonymousLater += start.anonymousMb();
        gResidentLaterMb.push_back(later);
        const double peakLaterNow = start.peakResidentMb();
        peakLater += peakLaterNow;
        gPeakLaterMb.push_back(peakLaterNow);
        start.quit();
        state.ResumeTiming();
    }
    const double n = state.iterations() > 0 ? double(state.iterations()) : 1.0;
    state.counters["loaded_ms"] = loaded * 1e3 / n;
    state.counters["cpu_ms"] = cpu * 1e3 / n;
    state.counters["loader_cpu_ms"] = loaderCpu * 1e3 / n;
    state.counters["rss_mb"] = resident / n;
    state.counters["rss_later_mb"] = residentLater / n;
    state.counters["anon_mb"] = anonymous / n;
    state.counters["anon_later_mb"] = anonymousLater / n;
    state.counters["peak_mb"] = peak / n;
    state.counters["peak_later_mb"] = peakLater / n;
}
BENCHMARK(BM_StartToWorldMap)->Iterations(STARTS)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    VerdictReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (!gLoaderCpuMs.empty()) {
        const std::string what = std::string("processor time of the thread \"") +
                                 Tesk::LOADER_THREAD_NAME + "\" to \"" + LOADED +
                                 "\" (ms, median of the starts)";
        reporter.goal(what.c_str(), median(gLoaderCpuMs), LOADER_CPU_GOAL_MS);
    }
    for (size_t i = 0; i < gResidentLaterMb.size(); ++i) {
        std::printf("start %zu: resident %.1f MB at the world map (peak %.1f), %.1f MB %d s later "
                    "(peak %.1f)\n",
                    i + 1, gResidentMb[i], gPeakMb[i], gResidentLaterMb[i], SETTLE_SECONDS,
                    gPeakLaterMb[i]);
    }
    if (!gResidentMb.empty()) {
        reporter.goal("resident memory at the world map (MB, highest of the starts)",
                      highest(gResidentMb), RESIDENT_GOAL_MB);
    }
    if (!gResidentLaterMb.empty()) {
        const std::string what = "resident memory " + std::to_string(SETTLE_SECONDS) +
                                 " s after the world map (MB, highest of the starts)";
        reporter.goal(what.c_str(), highest(gResidentLaterMb), RESIDENT_GOAL_MB);
        const std::string peak = "peak resident memory (VmHWM) until " +
                                 std::to_string(SETTLE_SECONDS) +
                                 " s after the world map (MB, highest of the starts)";
        reporter.goal(peak.c_str(), highest(gPeakLaterMb), RESIDENT_GOAL_MB);
        std::printf("resident memory (MB, median of the starts): %.1f at the world map (peak "
                    "%.1f), %.1f %d s later (peak %.1f)\n",
                    median(gResidentMb), median(gPeakMb), median(gResidentLaterMb), SETTLE_SECONDS,
                    median(gPeakLaterMb));
    }
    benchmark::Shutdown();
    return reporter.verdict();
}
