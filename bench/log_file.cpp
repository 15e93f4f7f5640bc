// Load and Save of a large text log: 1,000,000 records of 40 catalogue variables of every
// value type, generated once into a temporary file.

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
        std::string pattern = (fs::temp_directory_path() / "qbrgs-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        folder = pattern;
        input = folder / "large.log";
        output = folder / "saved.log";
        Generate();
        bytes = fs::file_size(input);
    }

    ~LogFile() { fs::remove_all(folder); }

    fs::path folder, input, output;
    std::size_t bytes = 0;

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

        std::FILE* file = std::fopen(input.c_str(), "wb");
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
    }
};

LogFile& File()
{
    static LogFile file;
    return file;
}

void BM_Load(benchmark::State& state)
{
    LogFile& file = File();
    double bytesPerRecord = 0;
    for (auto _ : state) {
        EventsLog log;
        const std::size_t before = mallinfo2().uordblks;
        {
            logger::RecordSet set;
            set.Load(file.input.wstring(), log);
            bytesPerRecord = double(mallinfo2().uordblks - before) / set.RecordCount();
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.counters["bytes_per_record"] = bytesPerRecord;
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
