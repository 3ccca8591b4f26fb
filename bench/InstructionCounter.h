#pragma once
// InstructionCounter: the instructions a stretch of code retires in user space, the figure a
// benchmark can hold to a goal on a shared machine (other load changes times, not instruction
// counts). Two ways, the first that works:
//   - the processor's counter of the calling thread, through perf_event_open; absent on many
//     virtual machines and where /proc/sys/kernel/perf_event_paranoid forbids it;
//   - callgrind: the program runs itself again under valgrind with the arguments the caller
//     gives (the child measures its stretch between startCounting and stopCounting, see
//     below) and the count is read from callgrind's output file of the child's main thread.
// Either way only the measuring thread counts: the game's worker threads (the sound decoders
// finishing the effects of the loaded groups, say) run at their own pace beside the stretch
// and would add a different share at every run.
// Without either, count() says why and the caller says what it measured instead.
//
// Rules of use: a program that counts through callgrind recognises the arguments it passes to
// count() and, when run with them, runs only the stretch to measure between
// InstructionCounter::startCounting() and stopCounting() on its main thread, then exits 0. One
// counter per thread; Linux only.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define ZV_HAVE_CALLGRIND 1
#else
#define ZV_HAVE_CALLGRIND 0
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <linux/perf_event.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

class InstructionCounter {
public:
    enum Method { PERF_COUNTER, CALLGRIND, NONE };

    // Picks the way of counting: perf_event_open when the machine has the counter, otherwise
    // callgrind when valgrind can be run.
    InstructionCounter() {
        perf_event_attr attr;
        std::memset(&attr, 0, sizeof attr);
        attr.size = sizeof attr;
        attr.type = PERF_TYPE_HARDWARE;
        attr.config = PERF_COUNT_HW_INSTRUCTIONS;
        attr.disabled = 1;
        attr.exclude_kernel = 1;
        attr.exclude_hv = 1;
        mFd = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
        if (mFd >= 0) {
            mMethod = PERF_COUNTER;
            return;
        }
        mWhyNotPerf =
            std::string("no instruction counter (perf_event_open: ") + std::strerror(errno) + ")";
        if (ZV_HAVE_CALLGRIND && std::system("valgrind --version >/dev/null 2>&1") == 0) {
            mMethod = CALLGRIND;
        } else {
            mMethod = NONE;
        }
    }
    ~InstructionCounter() {
        if (mFd >= 0) {
            close(mFd);
        }
    }
    InstructionCounter(const InstructionCounter&) = delete;
    InstructionCounter& operator=(const InstructionCounter&) = delete;

    Method method() const { return mMethod; }
    // How the counts are made, for the program's report.
    std::string describe() const {
        switch (mMethod) {
        case PERF_COUNTER:
            return "instructions, processor counter";
        case CALLGRIND:
            return "instructions, callgrind (" + mWhyNotPerf + ")";
        case NONE:
            break;
        }
        return mWhyNotPerf + ", and no valgrind to count with";
    }

    // With the processor's counter: calls run(start, stop) in this process, where run calls
    // start and stop (two std::function<void()>) around the stretch to count. With callgrind:
    // runs the program again with `childArguments`, which counts the same stretch (see the
    // rules above). False with `error` set when nothing could be counted.
    template <typename Run>
    bool count(Run run, const std::vector<std::string>& childArguments, uint64_t& instructions,
               std::string& error) {
        if (mMethod == PERF_COUNTER) {
            const std::function<void()> start = [this] {
                ioctl(mFd, PERF_EVENT_IOC_RESET, 0);
                ioctl(mFd, PERF_EVENT_IOC_ENABLE, 0);
            };
            const std::function<void()> stop = [this] { ioctl(mFd, PERF_EVENT_IOC_DISABLE, 0); };
            run(start, stop);
            uint64_t value = 0;
            if (read(mFd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) {
                error = "the instruction counter could not be read";
                return false;
            }
            instructions = value;
            return true;
        }
        if (mMethod == CALLGRIND) {
            return countUnderCallgrind(childArguments, instructions, error);
        }
        error = describe();
        return false;
    }

    // In the child under callgrind: the instrumented stretch begins and ends here (callgrind
    // runs with instrumentation off until then, which keeps the set-up fast).
    static void startCounting() {
#if ZV_HAVE_CALLGRIND
        CALLGRIND_START_INSTRUMENTATION;
#endif
    }
    static void stopCounting() {
#if ZV_HAVE_CALLGRIND
        CALLGRIND_STOP_INSTRUMENTATION;
#endif
    }

private:
    static bool countUnderCallgrind(const std::vector<std::string>& childArguments,
                                    uint64_t& instructions, std::string& error) {
        char pattern[] = "/tmp/zv-callgrind-XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd < 0) {
            error = "no temporary file for callgrind's output";
            return false;
        }
        close(fd);
        const std::string out = pattern;
        // The program's own file: /proc/self/exe in the child would name valgrind.
        char self[4096];
        const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0) {
            error = "the program cannot find its own file";
            return false;
        }
        self[length] = '\0';
        // One output file per thread: out-01 is the main thread's, the one that counts.
        std::vector<std::string> args = {"valgrind",
                                         "--tool=callgrind",
                                         "--instr-atstart=no",
                                         "--separate-threads=yes",
                                         "--callgrind-out-file=" + out,
                                         self};
        args.insert(args.end(), childArguments.begin(), childArguments.end());
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(&arg[0]);
        }
        argv.push_back(nullptr);
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid < 0) {
            error = "fork failed";
            return false;
        }
        if (pid == 0) {
            // Callgrind's own report goes nowhere: the count is in its file.
            if (std::freopen("/dev/null", "w", stderr) == nullptr) {
                _exit(126);
            }
            execvp("valgrind", argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // "totals: N" sums the cost lines of the file (the one event, Ir); the "summary:" line
        // beside it stays 0 when instrumentation starts late.
        bool found = false;
        std::ifstream in(out + "-01");
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("totals:", 0) == 0) {
                instructions = std::strtoull(line.c_str() + std::strlen("totals:"), nullptr, 10);
                found = true;
            }
        }
        in.close();
        std::remove(out.c_str());
        for (int thread = 1; thread < 100; ++thread) {
            char suffix[8];
            std::snprintf(suffix, sizeof suffix, "-%02d", thread);
            if (std::remove((out + suffix).c_str()) != 0) {
                break;
            }
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !found) {
            error = "the program under callgrind failed (exit status " +
                    std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
            return false;
        }
        return true;
    }

    int mFd = -1;
    Method mMethod = NONE;
    std::string mWhyNotPerf;
};
