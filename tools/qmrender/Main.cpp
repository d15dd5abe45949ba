// qmrender: renders a Standard MIDI File through a VST 2 instrument plug-in
// into a WAV file.
//   qmrender [options] PLUGIN.so SONG.mid OUT.wav
#include "tools/qmrender/MidiFile.h"
#include "tools/qmrender/PluginHost.h"
#include "tools/qmrender/SongRenderer.h"

#include <sndfile.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <getopt.h>
#include <unistd.h>

namespace
{

const char* kUsage = "usage: qmrender [options] PLUGIN.so SONG.mid OUT.wav\n"
                     "Renders a Standard MIDI File (format 0 or 1) through a VST 2 instrument\n"
                     "plug-in into a stereo 24-bit WAV file.\n"
                     "  -r, --rate HZ       sample rate (default 44100)\n"
                     "  -b, --block N       block size in samples (default 512)\n"
                     "  -p, --program N     program to play, from 0 (default: the plug-in's own)\n"
                     "  -t, --tail SECONDS  time rendered after the song ends (default 2)\n"
                     "  -q, --quiet         no progress bar\n"
                     "  -h, --help          this text\n";

int fail(const std::string& message)
{
    std::fprintf(stderr, "qmrender: %s\n", message.c_str());
    return 1;
}

bool parseNumber(const char* text, double low, double high, double& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text, &end);
    return errno == 0 && end != text && *end == 0 && value >= low && value <= high;
}

bool parseInteger(const char* text, long low, long high, long& value)
{
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == 0 && value >= low && value <= high;
}

// A one-line bar on the terminal, redrawn when the percentage changes.
class ProgressBar
{
public:
    explicit ProgressBar(bool enabled) : enabled(enabled) {}
    void show(int64_t done, int64_t total, double sampleRate)
    {
        int percent = total > 0 ? static_cast<int>(done * 100 / total) : 100;
        if (!enabled || percent == lastPercent) return;
        lastPercent = percent;
        constexpr int kWidth = 40;
        char bar[kWidth + 1];
        int filled = percent * kWidth / 100;
        for (int i = 0; i < kWidth; ++i)
            bar[i] = i < filled ? '#' : '.';
        bar[kWidth] = 0;
        std::fprintf(stderr, "\r[%s] %3d%%  %.1f / %.1f s", bar, percent, done / sampleRate,
                     total / sampleRate);
        if (done >= total) std::fputc('\n', stderr);
        std::fflush(stderr);
    }

private:
    bool enabled;
    int lastPercent = -1;
};

} // namespace

int main(int argc, char** argv)
{
    RenderOptions options;
    bool quiet = false;
    const option longOptions[] = {{"rate", required_argument, nullptr, 'r'},
                                  {"block", required_argument, nullptr, 'b'},
                                  {"program", required_argument, nullptr, 'p'},
                                  {"tail", required_argument, nullptr, 't'},
                                  {"quiet", no_argument, nullptr, 'q'},
                                  {"help", no_argument, nullptr, 'h'},
                                  {nullptr, 0, nullptr, 0}};
    opterr = 0;
    for (int c; (c = getopt_long(argc, argv, "r:b:p:t:qh", longOptions, nullptr)) != -1;)
    {
        long integer = 0;
        double number = 0.0;
        switch (c)
        {
        case 'r':
            if (!parseInteger(optarg, 8000, 768000, integer))
                return fail("the sample rate must be a whole number from 8000 to 768000");
            options.sampleRate = static_cast<double>(integer);
            break;
        case 'b':
            if (!parseInteger(optarg, 1, 65536, integer))
                return fail("the block size must be a whole number from 1 to 65536");
            options.blockSize = static_cast<int32_t>(integer);
            break;
        case 'p':
            if (!parseInteger(optarg, 0, 1 << 20, integer))
                return fail("the program must be a whole number from 0");
            options.program = static_cast<int32_t>(integer);
            break;
        case 't':
            if (!parseNumber(optarg, 0.0, 600.0, number))
                return fail("the tail must be a number of seconds from 0 to 600");
            options.tailSeconds = number;
            break;
        case 'q':
            quiet = true;
            break;
        case 'h':
            std::fputs(kUsage, stdout);
            return 0;
        default:
            return fail("unknown or incomplete option; see qmrender --help");
        }
    }
    if (argc - optind != 3) return fail("expected PLUGIN.so SONG.mid OUT.wav; see qmrender --help");
    const std::string pluginPath = argv[optind];
    const std::string songPath = argv[optind + 1];
    const std::string outputPath = argv[optind + 2];

    MidiSong song;
    std::string error;
    if (!readMidiFile(songPath, song, error)) return fail(error);

    PluginHost host;
    if (!host.load(pluginPath)) return fail(host.error());

    SF_INFO format{};
    format.samplerate = static_cast<int>(options.sampleRate);
    format.channels = 2;
    format.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* wav = sf_open(outputPath.c_str(), SFM_WRITE, &format);
    if (!wav) return fail("cannot write " + outputPath + ": " + sf_strerror(nullptr));
    sf_command(wav, SFC_SET_CLIPPING, nullptr, SF_TRUE);

    std::vector<float> interleaved(static_cast<size_t>(options.blockSize) * 2);
    auto sink = [&](const float* left, const float* right, int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i)
        {
            interleaved[2 * i] = left[i];
            interleaved[2 * i + 1] = right[i];
        }
        return sf_writef_float(wav, interleaved.data(), frames) == frames;
    };
    ProgressBar bar(!quiet && isatty(STDERR_FILENO));
    auto progress = [&](int64_t done, int64_t total) { bar.show(done, total, options.sampleRate); };

    bool rendered = renderSong(host, song, options, sink, progress, error);
    if (host.droppedEvents() > 0)
        std::fprintf(stderr,
                     "qmrender: warning: %zu events dropped (more than 4096 in one block)\n",
                     host.droppedEvents());
    host.close();
    bool closed = sf_close(wav) == 0;
    if (!rendered || !closed)
    {
        std::remove(outputPath.c_str());
        return fail(rendered ? "cannot finish " + outputPath : error);
    }
    return 0;
}
