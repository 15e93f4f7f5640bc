// Load and Save of a large text log: 1,000,000 records of 40 catalogue variables of every
// value type, generated once into a temporary file. With QBRGS_BENCH_LOG_DIR set, the file
// is made in (or taken from) that folder and kept, so that bench/load_vs_pandas.py can read
// the same file with pandas.

#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/EventsLog.h"
#include "core/RecordSet.h"
#include "core/VariableCatalogue.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t recordCount = 1'000'000;

const char* const columns[] = {
    "Local time", "Alti",   "AltiVoltage", "Speed", "Press", "Vario",  "Sonar",  "AcelX",  "AcelY", "AcelZ",
    "GyroP",      "GyroQ",  "GyroR",       "MagnX", "MagnY", "MagnZ",  "MagCurs", "Volt1", "Curr1", "Energ1",
    "Volt2",      "Curr2",  "Vin",         "SerCur", "GAlti", "GCurs", "GSped",  "RPM1",   "RPM2",  "GSats",
    "GFix",       "SerIn1", "SerIn2",      "SerIn3", "SerIn4", "GLong", "GLati", "EsWayX", "EsWayY", "EsSpdX",
};

// Digits after the point of a "%.Nf" catalogue format.
int Decimals(const std::string& format)
{
    return format.size() == 4 && format[1] == '.' ? format[2] - '0' : 6;
}

class LogFile {
public:
    LogFile()
    {
        if (const char* kept = std::getenv("QBRGS_BENCH_LOG_DIR")) {
            folder = kept;
            keep = true;
        } else {
            std::string pattern = (fs::temp_directory_path() / "qbrgs-bench-XXXXXX").string();
            if (mkdtemp(pattern.data()) == nullptr)
                throw std::runtime_error("mkdtemp failed");
            folder = pattern;
        }
        input = folder / "large.log";
        output = folder / "saved.log";
        if (!keep || !fs::exists(input))
            Generate();
        bytes = fs::file_size(input);
    }

    ~LogFile()
    {
        if (keep)
            fs::remove(output);
        else
            fs::remove_all(folder);
    }

    fs::path folder, input, output;
    std::size_t bytes = 0;
    bool keep = false;

private:
    void Generate()
    {
        std::vector<const logger::VariableDictionaryEntry*> entries;
        std::string text = ";";
        for (const char* name : columns) {
            entries.push_back(logger::FindVariableDictionaryEntry(name));
            text += name;
            text += '\t';
        }
        text += "\r\n";

        // Written beside and renamed, so that an interrupted run leaves no partial file to reuse.
        const fs::path partial = input.string() + ".part";
        std::FILE* file = std::fopen(partial.c_str(), "wb");
        std::mt19937 random(42);
        std::uniform_real_distribution<double> real(-1000.0, 1000.0);
        std::uniform_real_distribution<double> nonZero(1.0, 1000.0);
        std::uniform_int_distribution<int> integer(0, 2000);
        char number[64];
        // Starts an hour before midnight, so the reader's day offset is exercised too.
        for (std::size_t r = 0; r < recordCount; ++r) {
            const long hundredths = (8'280'000 + static_cast<long>(r)) % 8'640'000;
            std::snprintf(number, sizeof number, "%02ld:%02ld:%02ld.%02ld\t", hundredths / 360000,
                          hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100);
            text += number;
            for (std::size_t c = 1; c < entries.size(); ++c) {
                if ((r + c) % 17 == 0) {
                    text += "000\t";
                    continue;
                }
                char* end;
                if (entries[c]->type == logger::VariableType::Integer) {
                    end = std::to_chars(number, number + sizeof number, integer(random)).ptr;
                } else {
                    const double x = entries[c]->type == logger::VariableType::NonZeroReal ? nonZero(random) : real(random);
                    end = std::to_chars(number, number + sizeof number, x, std::chars_format::fixed,
                                        Decimals(entries[c]->format)).ptr;
                }
                text.append(number, end);
                text += '\t';
            }
            text += "\r\n";
            if (text.size() > (1 << 20)) {
                std::fwrite(text.data(), 1, text.size(), file);
                text.clear();
            }
        }
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        fs::rename(partial, input);
    }
};

LogFile& File()
{
    static LogFile file;
    return file;
}

// Resident memory of the process, from /proc/self/statm.
double ResidentBytes()
{
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// Each load starts with the freed memory given back to the system, as in a fresh process, so
// that its page faults are timed too. memory_vs_doubles is the growth of resident memory over
// the file's values as doubles (records x file columns x 8 bytes).
void BM_Load(benchmark::State& state)
{
    LogFile& file = File();
    double memoryRatio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        malloc_trim(0);
        const double before = ResidentBytes();
        state.ResumeTiming();
        EventsLog log;
        {
            logger::RecordSet set;
            set.Load(file.input.wstring(), log);
            state.PauseTiming();
            memoryRatio = (ResidentBytes() - before) / (double(set.RecordCount()) * set.ByColumn().size() * 8);
        }
        state.ResumeTiming();
    }
    state.counters["memory_vs_doubles"] = memoryRatio;
    state.counters["MB/s"] = benchmark::Counter(double(file.bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_Save(benchmark::State& state)
{
    LogFile& file = File();
    EventsLog log;
    logger::RecordSet set;
    set.Load(file.input.wstring(), log);
    for (auto _ : state)
        set.Save(file.output.wstring(), log);
    const std::size_t bytes = fs::file_size(file.output);
    state.counters["MB/s"] = benchmark::Counter(double(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["same_bytes"] = bytes == file.bytes;
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
