// The engine render of several revisions side by side in one process: each
// entry of QM_ENGINE_SHIMS ("label=path,label=path,...") is an engine shim
// module (bench/EngineShim.cpp built against that revision, see
// tools/paired-bench.sh), and each gets a benchmark of the heavy patch with
// every effect on. Run with repetitions in random interleaving (the default
// below), so that the runs of the revisions alternate and a shared host's
// drift falls on all of them alike. The counter "realtime" is seconds of
// audio rendered per second of this thread's CPU time.
#include "RenderTiming.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
struct Shim
{
    std::string label;
    float (*render)(int blocks) = nullptr;
};

void renderShim(benchmark::State& state, const Shim* shim)
{
    float last = 0.0f;
    const double cpuStart = threadCpuSeconds();
    for (auto _ : state)
    {
        last = shim->render(1);
        benchmark::DoNotOptimize(last);
    }
    state.counters["realtime"] =
        realtimeFactor(static_cast<double>(state.iterations()), threadCpuSeconds() - cpuStart);
}

// Loads every listed shim; a shim that will not load or start is reported
// and left out.
std::vector<Shim> loadShims(const char* list)
{
    std::vector<Shim> shims;
    const std::string all = list != nullptr ? list : "";
    size_t start = 0;
    while (start < all.size())
    {
        size_t end = all.find(',', start);
        if (end == std::string::npos) end = all.size();
        const std::string entry = all.substr(start, end - start);
        start = end + 1;
        const size_t equals = entry.find('=');
        if (equals == std::string::npos)
        {
            std::fprintf(stderr, "QM_ENGINE_SHIMS: \"%s\" is not label=path\n", entry.c_str());
            continue;
        }
        const std::string path = entry.substr(equals + 1);
        // Local and deep binding: each revision's engine uses its own code.
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
        if (module == nullptr)
        {
            std::fprintf(stderr, "QM_ENGINE_SHIMS: %s\n", dlerror());
            continue;
        }
        auto shimStart = reinterpret_cast<bool (*)()>(dlsym(module, "qmShimStart"));
        auto shimRender = reinterpret_cast<float (*)(int)>(dlsym(module, "qmShimRender"));
        if (shimStart == nullptr || shimRender == nullptr || !shimStart())
        {
            std::fprintf(stderr, "QM_ENGINE_SHIMS: %s is no engine shim or lacks its wave ROM\n",
                         path.c_str());
            continue;
        }
        shims.push_back(Shim{entry.substr(0, equals), shimRender});
    }
    return shims;
}
} // namespace

int main(int argc, char** argv)
{
    // Alternating repetitions unless the command line says otherwise.
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=9";
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, {repetitions.data(), interleave.data()});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    // Registered by address: the list stays as it is until the end.
    const std::vector<Shim> shims = loadShims(std::getenv("QM_ENGINE_SHIMS"));
    if (shims.empty())
    {
        std::fprintf(stderr, "QM_ENGINE_SHIMS names no engine shim that loads\n");
        return 1;
    }
    for (const Shim& shim : shims)
        benchmark::RegisterBenchmark(("heavy_28_voices_all_effects/" + shim.label).c_str(),
                                     renderShim, &shim);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
