// WavFile through libsndfile, which clips float input at full scale.
#include "tools/qmrender/WavFile.h"

#include <sndfile.h>

WavFile::~WavFile()
{
    close();
}

bool WavFile::open(const std::string& path, int32_t sampleRate)
{
    SF_INFO format{};
    format.samplerate = sampleRate;
    format.channels = 2;
    format.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &format);
    if (!file)
    {
        reason = sf_strerror(nullptr);
        return false;
    }
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    handle = file;
    return true;
}

bool WavFile::write(const float* interleaved, int32_t frames)
{
    return handle && sf_writef_float(static_cast<SNDFILE*>(handle), interleaved, frames) == frames;
}

bool WavFile::close()
{
    if (!handle) return false;
    const bool closed = sf_close(static_cast<SNDFILE*>(handle)) == 0;
    handle = nullptr;
    return closed;
}
