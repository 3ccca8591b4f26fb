#pragma once
// BenchVerdict: how a benchmark program tells `./zv bench` that it failed. Google Benchmark
// returns 0 from a run whose benchmarks ended with SkipWithError, so the programs report through
// VerdictReporter, which remembers such runs, and exit with verdict(): 1 when a run erred or a
// goal checked with goal() was missed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

class VerdictReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                failures.push_back(run.benchmark_name() + ": " + run.error_message);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints the figure against its goal; a missed goal fails the program.
    void goal(const char* what, double value, double limit) {
        const bool met = value <= limit;
        std::printf("%s: %.3f (goal <= %.2f) %s\n", what, value, limit, met ? "met" : "MISSED");
        if (!met) {
            failures.push_back(std::string(what) + " missed its goal");
        }
    }

    // The process's exit status; the failures are listed last.
    int verdict() const {
        for (const std::string& failure : failures) {
            std::fprintf(stderr, "FAILED: %s\n", failure.c_str());
        }
        return failures.empty() ? 0 : 1;
    }

    std::vector<std::string> failures;
};

// A main for a program without its own: runs the benchmarks and exits with the verdict.
#define ZV_BENCHMARK_MAIN()                                                                        \
    int main(int argc, char** argv) {                                                              \
        benchmark::Initialize(&argc, argv);                                                        \
        VerdictReporter reporter;                                                                  \
        benchmark::RunSpecifiedBenchmarks(&reporter);                                              \
        benchmark::Shutdown();                                                                     \
        return reporter.verdict();                                                                 \
    }
