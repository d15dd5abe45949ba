// The stereo 24-bit WAV file qmrender writes: opened with a rate, fed
// interleaved float frames (clipped to full scale), closed. On Linux it is
// written by libsndfile; on Windows, where there is none, by a small writer
// of the RIFF layout itself (WavFilePlain.cpp).
#pragma once

#include <cstdint>
#include <string>

class WavFile
{
public:
    WavFile() = default;
    ~WavFile(); // closes without reporting
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    // False with a reason in error() when the file cannot be created.
    bool open(const std::string& path, int32_t sampleRate);
    // Left and right samples alternating, `frames` pairs.
    bool write(const float* interleaved, int32_t frames);
    // Finishes the header; false when anything could not be written.
    bool close();
    const std::string& error() const { return reason; }

private:
    void* handle = nullptr;
#if defined(_WIN32)
    // The RIFF writer's own bookkeeping; libsndfile keeps its own.
    int32_t rate = 0;
    int64_t framesWritten = 0;
    bool failed = false;
#endif
    std::string reason;
};
