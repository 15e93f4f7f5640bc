// The settings tree read from and saved to the registry store, as start-up, the COM-port dialog
// and the exit do it: n settings, each a sub-key of the Settings key with its text as the default
// value, in the order of an imported file rather than the store's name order. The store is a
// file in a temporary folder.

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <boost/property_tree/ptree.hpp>

#include "config/registry_parser.h"
#include "core/CLocale.h"
#include "platform/registry/Registry.h"

namespace {

namespace fs = std::filesystem;
using boost::property_tree::ptree;

const char* const settingsKey = "SOFTWARE\\Vormhold\\QBR-GS\\Settings";

class Store {
public:
    Store()
    {
        std::string pattern = (fs::temp_directory_path() / "qbrgs-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        folder = pattern;
    }
    ~Store() { fs::remove_all(folder); }
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    QString file() const { return QString::fromStdString((folder / "registry.json").string()); }
    void clear() const { fs::remove(folder / "registry.json"); }

private:
    fs::path folder;
};

// Settings "Setting 0" ... "Setting n-1" in a fixed shuffled order, each text starting with text.
ptree Settings(std::size_t count, const std::string& text)
{
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::shuffle(order.begin(), order.end(), std::mt19937(42));
    ptree tree;
    for (const std::size_t index : order)
        tree.push_back(ptree::value_type("Setting " + clocale::FormatDecimal(index),
                                         ptree(text + clocale::FormatDecimal(index * 7919))));
    return tree;
}

void Read(benchmark::State& state)
{
    const Store store;
    const platform::Registry registry(store.file());
    const auto count = static_cast<std::size_t>(state.range(0));
    registry_parser::write_registry(registry.root(), settingsKey, Settings(count, "value "));
    for (auto _ : state) {
        ptree tree;
        registry_parser::read_registry(registry.root(), settingsKey, tree);
        if (tree.size() != count)
            state.SkipWithError("settings lost");
        benchmark::DoNotOptimize(tree);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The first save after an import: every key is new.
void SaveNew(benchmark::State& state)
{
    const Store store;
    const platform::Registry registry(store.file());
    const ptree tree = Settings(static_cast<std::size_t>(state.range(0)), "value ");
    for (auto _ : state) {
        state.PauseTiming();
        store.clear();
        state.ResumeTiming();
        registry_parser::write_registry(registry.root(), settingsKey, tree);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A save after an import that changed every value.
void SaveChanged(benchmark::State& state)
{
    const Store store;
    const platform::Registry registry(store.file());
    const auto count = static_cast<std::size_t>(state.range(0));
    const ptree trees[] = {Settings(count, "old "), Settings(count, "new ")};
    registry_parser::write_registry(registry.root(), settingsKey, trees[0]);
    std::size_t next = 1;
    for (auto _ : state) {
        registry_parser::write_registry(registry.root(), settingsKey, trees[next]);
        next = 1 - next;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The save at every exit: the store already holds the tree, so nothing is written.
void SaveUnchanged(benchmark::State& state)
{
    const Store store;
    const platform::Registry registry(store.file());
    const ptree tree = Settings(static_cast<std::size_t>(state.range(0)), "value ");
    registry_parser::write_registry(registry.root(), settingsKey, tree);
    for (auto _ : state)
        registry_parser::write_registry(registry.root(), settingsKey, tree);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(Read)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveNew)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveChanged)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveUnchanged)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
