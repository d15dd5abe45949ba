// Work that other threads leave for the editor's window thread: one bit per
// parameter whose controls must show its new value, and one flag for a
// program change to show. Any thread may mark; only the window thread takes.
// Lock-free, so the audio thread may mark too.
#pragma once

#include "plugin/ParameterTable.h"

#include <atomic>
#include <cstdint>

class PendingUpdates
{
public:
    static constexpr int kWords = (kNumParameters + 63) / 64;

    // Indices outside 0..154 are ignored.
    void markParameter(int32_t index)
    {
        if (index < 0 || index >= kNumParameters) return;
        words[index / 64].fetch_or(uint64_t(1) << (index % 64), std::memory_order_release);
    }
    void markProgram() { program.store(true, std::memory_order_release); }

    // Calls visit(index) for every marked parameter, in ascending order,
    // clearing the marks first; marks made meanwhile wait for the next call.
    template <typename Visit> void takeParameters(Visit&& visit)
    {
        for (int w = 0; w < kWords; ++w)
        {
            uint64_t bits = words[w].exchange(0, std::memory_order_acq_rel);
            while (bits != 0)
            {
                const int bit = __builtin_ctzll(bits);
                bits &= bits - 1;
                visit(w * 64 + bit);
            }
        }
    }
    bool takeProgram() { return program.exchange(false, std::memory_order_acq_rel); }

    void clear()
    {
        for (auto& w : words)
            w.store(0, std::memory_order_relaxed);
        program.store(false, std::memory_order_relaxed);
    }

private:
    std::atomic<uint64_t> words[kWords] = {};
    std::atomic<bool> program{false};
};
