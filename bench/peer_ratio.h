// A console reporter that prints, after the run, the time ratio ours / peer of every pair of
// benchmarks whose names differ only in one word: "/ours/" against "/<peer>/" (for example
// Read/ours/16bit/2040 against Read/libsndfile/16bit/2040). Below 1: ours takes less time.
//
// With --benchmark_repetitions the ratio is taken from the medians; without, from the single
// run of each benchmark. Items per second are compared, so each pair must count the same items.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchpeer {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // peers: the words that stand where "ours" stands in a peer's name.
    explicit RatioReporter(std::vector<std::string> peers) : peers_(std::move(peers)) {}

    void ReportRuns(std::vector<Run> const& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (Run const& run : runs) {
            bool const median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            auto it = run.counters.find("items_per_second");
            if (it == run.counters.end()) continue;
            // A median replaces the single runs of the same benchmark.
            std::string const name = run.run_name.str();
            if (median || !medians_.count(name)) rates_[name] = it->second.value;
            if (median) medians_[name] = true;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\ntime ours / peer (below 1: ours is faster)\n");
        for (auto const& [name, rate] : rates_) {
            std::string::size_type const at = name.find("/ours/");
            if (at == std::string::npos || rate <= 0) continue;
            for (std::string const& word : peers_) {
                std::string peer = name;
                peer.replace(at, 6, "/" + word + "/");
                auto it = rates_.find(peer);
                if (it == rates_.end() || it->second <= 0) continue;
                std::printf("  %-36s %-11s %7.3f\n", name.c_str(), word.c_str(), it->second / rate);
            }
        }
    }

private:
    std::vector<std::string> peers_;
    std::map<std::string, double> rates_;
    std::map<std::string, bool> medians_;
};

}  // namespace benchpeer
