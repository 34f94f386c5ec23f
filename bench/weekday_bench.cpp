// The cost of the year loop: compute_weekday for 31 December 32767, the
// longest count there is, against a bare loop of the same passes written
// for speed alone and against the closed formula of std::chrono. After the
// usual table it prints the time a pass and the two ratios and, given
// --max_ratio_to_bare=RATIO (bench/measure.sh passes its target), a verdict
// on the loop's ratio to the bare loop. It exits with 1 when that target
// is missed and 2 when the three disagree on the weekday.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bare_loop.h"
#include "calendar/weekday.h"
#include "console/console.h"
#include "platform/memory/memory_console.h"

namespace {

constexpr calendar::DateInput LAST_DATE{31, 12, 32767};
constexpr int PASSES = LAST_DATE.year - calendar::REFORM_YEAR; // 31,185 years counted
constexpr int DAYS_OF_COMMON_YEAR = 365;

constexpr const char* COUNT = "compute_weekday";
constexpr const char* BARE = "bare_year_loop";
constexpr const char* CHRONO = "std_chrono_weekday";

void start_console() {
    memory_console::reset({});
    console::setup();
}

// 32767 is a common year: its 31 December lies 365 days after the
// 31 December the loop ends on.
int bare_weekday_of_last_date() {
    return (bare_year_loop(LAST_DATE.year - 1) + DAYS_OF_COMMON_YEAR) % calendar::DAYS_IN_WEEK;
}

int chrono_weekday(int year, unsigned month, unsigned day) {
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{year}, std::chrono::month{month},
                              std::chrono::day{day}};
    return static_cast<int>(weekday{sys_days{date}}.c_encoding());
}

// Time a pass, shown beside the time a call.
void count_passes(benchmark::State& state) {
    state.counters["per_pass"] = benchmark::Counter(
        PASSES, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_compute_weekday(benchmark::State& state) {
    start_console();
    calendar::DateInput date = LAST_DATE;
    for (auto _ : state) {
        benchmark::DoNotOptimize(date);
        benchmark::DoNotOptimize(calendar::compute_weekday(date));
    }
    count_passes(state);
}

void BM_bare_year_loop(benchmark::State& state) {
    int last_year = LAST_DATE.year - 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(last_year);
        benchmark::DoNotOptimize(bare_year_loop(last_year));
    }
    count_passes(state);
}

void BM_std_chrono_weekday(benchmark::State& state) {
    int year = LAST_DATE.year;
    unsigned month = static_cast<unsigned>(LAST_DATE.month);
    unsigned day = static_cast<unsigned>(LAST_DATE.day);
    for (auto _ : state) {
        benchmark::DoNotOptimize(year);
        benchmark::DoNotOptimize(month);
        benchmark::DoNotOptimize(day);
        benchmark::DoNotOptimize(chrono_weekday(year, month, day));
    }
}

constexpr int REPETITIONS = 15;
constexpr const char* FASTEST = "min";

double fastest_of(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

// Keeps the fastest time a call of each benchmark, in nanoseconds, while
// the console reporter prints the usual table. On a machine busy with other
// work the fastest repetition comes closest to what the code itself costs.
class FastestReporter : public benchmark::ConsoleReporter {
  public:
    FastestReporter() : ConsoleReporter(OO_Tabular) {} // no colours: the output is read by scripts

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == FASTEST) {
                fastest_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }
    double fastest_ns(const std::string& name) const {
        const auto found = fastest_.find(name);
        return found == fastest_.end() ? 0.0 : found->second;
    }

  private:
    std::map<std::string, double> fastest_;
};

void register_benchmarks() {
    const std::pair<const char*, void (*)(benchmark::State&)> benchmarks[] = {
        {COUNT, BM_compute_weekday},
        {BARE, BM_bare_year_loop},
        {CHRONO, BM_std_chrono_weekday},
    };
    for (const auto& [name, function] : benchmarks) {
        benchmark::RegisterBenchmark(name, function)
            ->Unit(benchmark::kNanosecond)
            ->Repetitions(REPETITIONS)
            ->ComputeStatistics(FASTEST, fastest_of)
            ->ReportAggregatesOnly(true);
    }
}

bool same_weekday_everywhere() {
    start_console();
    const int counted = calendar::compute_weekday(LAST_DATE);
    const int bare = bare_weekday_of_last_date();
    const int closed = chrono_weekday(LAST_DATE.year, static_cast<unsigned>(LAST_DATE.month),
                                      static_cast<unsigned>(LAST_DATE.day));
    if (counted == bare && counted == closed) {
        return true;
    }
    std::printf("weekday of 31/12/32767 differs: count %d, bare loop %d, std::chrono %d\n", counted,
                bare, closed);
    return false;
}

// Prints the figures; answers whether the loop met its target, if any.
bool print_summary(const FastestReporter& reporter, std::optional<double> max_ratio_to_bare) {
    const double count_ns = reporter.fastest_ns(COUNT);
    const double bare_ns = reporter.fastest_ns(BARE);
    const double chrono_ns = reporter.fastest_ns(CHRONO);
    if (count_ns <= 0.0 || bare_ns <= 0.0 || chrono_ns <= 0.0) {
        std::printf("a benchmark did not run; no ratio\n");
        return false;
    }
    const double ratio_to_bare = count_ns / bare_ns;
    const bool met = !max_ratio_to_bare || ratio_to_bare <= *max_ratio_to_bare;
    std::printf("\nfastest of %d repetitions, 31/12/32767, %d passes\n", REPETITIONS, PASSES);
    std::printf("  compute_weekday     %10.0f ns a call  %6.3f ns a pass\n", count_ns,
                count_ns / PASSES);
    std::printf("  bare loop           %10.0f ns a call  %6.3f ns a pass\n", bare_ns,
                bare_ns / PASSES);
    std::printf("  std::chrono         %10.1f ns a call  (closed formula, no loop)\n", chrono_ns);
    std::printf("  compute_weekday / bare loop    %8.3f", ratio_to_bare);
    if (max_ratio_to_bare) {
        std::printf("  (target <= %.2f)  %s", *max_ratio_to_bare, met ? "PASS" : "FAIL");
    }
    std::printf("\n");
    std::printf("  compute_weekday / std::chrono  %8.0f\n", count_ns / chrono_ns);
    return met;
}

// Takes --max_ratio_to_bare=RATIO out of the arguments Google Benchmark
// has left.
std::optional<double> take_max_ratio(int& count, char** arguments) {
    constexpr std::string_view FLAG = "--max_ratio_to_bare=";
    std::optional<double> ratio;
    int kept = 1;
    for (int index = 1; index < count; ++index) {
        const std::string_view argument = arguments[index];
        if (argument.starts_with(FLAG)) {
            ratio = std::strtod(arguments[index] + FLAG.size(), nullptr);
        } else {
            arguments[kept++] = arguments[index];
        }
    }
    count = kept;
    return ratio;
}

} // namespace

int main(int argc, char** argv) {
    if (!same_weekday_everywhere()) {
        return 2;
    }
    // Repetitions of the three take turns in random order, so that a change
    // in the machine's load falls on all of them alike; a flag given on the
    // command line still has the last word.
    std::vector<char*> arguments{argv, argv + argc};
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    const std::optional<double> max_ratio_to_bare = take_max_ratio(count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) {
        return 2;
    }
    register_benchmarks();
    FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return print_summary(reporter, max_ratio_to_bare) ? 0 : 1;
}
