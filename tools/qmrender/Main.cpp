// qmrender: renders a Standard MIDI File through a VST 2 instrument plug-in
// into a WAV file, or lists a plug-in's programs.
//   qmrender [options] PLUGIN.so SONG.mid OUT.wav
//   qmrender --list-programs PLUGIN.so
#include "tools/qmrender/MidiFile.h"
#include "tools/qmrender/PluginHost.h"
#include "tools/qmrender/SongRenderer.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

const char* kUsage = "usage: qmrender [options] PLUGIN.so SONG.mid OUT.wav\n"
                     "       qmrender --list-programs PLUGIN.so\n"
                     "Renders a Standard MIDI File (format 0 or 1) through a VST 2 instrument\n"
                     "plug-in into a stereo 24-bit WAV file. A PLUGIN.so without a slash is\n"
                     "taken from the current folder.\n"
                     "  -r, --rate HZ       sample rate (default 44100)\n"
                     "  -b, --block N       block size in samples (default 512)\n"
                     "  -p, --program N     program to play, from 0 (default: the plug-in's own)\n"
                     "  -t, --tail SECONDS  time rendered after the song ends (default 2)\n"
                     "  -q, --quiet         no progress bar\n"
                     "  -l, --list-programs print the plug-in's programs, number and name\n"
                     "  -h, --help          this text\n";

int fail(const std::string& message)
{
    std::fprintf(stderr, "qmrender: %s\n", message.c_str());
    return 1;
}

void warn(const std::string& message)
{
    std::fprintf(stderr, "qmrender: warning: %s\n", message.c_str());
}

// The refusal of an option's value: which option, what it must be, what it got.
int badValue(const char* option, const char* mustBe, const char* got)
{
    return fail(std::string(option) + ": " + mustBe + ", not '" + got + "'");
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

// A path the user gives is a path: without a slash dlopen would search the
// library path for it instead of the current folder.
std::string asPath(const std::string& file)
{
    return file.find('/') == std::string::npos ? "./" + file : file;
}

bool fileExists(const std::string& path)
{
    struct stat info
    {
    };
    return stat(path.c_str(), &info) == 0;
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

// Every program's number and name, asked through the dispatcher: by index
// where the plug-in answers that, else by selecting each program in turn.
int listPrograms(PluginHost& host)
{
    const int32_t count = host.effect()->numPrograms;
    const int32_t current = host.program();
    bool selected = false;
    for (int32_t program = 0; program < count; ++program)
    {
        TextAnswer name = host.askText(effGetProgramNameIndexed, program, -1, kVstMaxProgNameLen);
        if (name.result == 0)
        {
            host.setProgram(program);
            selected = true;
            name.text = host.programName();
        }
        std::printf("%d %s\n", program, name.text.c_str());
    }
    if (selected) host.setProgram(current);
    return std::fflush(stdout) == 0 ? 0 : fail("cannot write the program list");
}

bool songHasNotes(const MidiSong& song)
{
    for (const MidiEvent& event : song.events)
        if ((event.bytes[0] & 0xF0) == 0x90 && event.bytes[2] > 0) return true;
    return false;
}

// What may have kept a render silent, for the warning.
std::string silenceReason(const PluginHost& host, const MidiSong& song,
                          const std::string& pluginPath)
{
    if (!songHasNotes(song)) return "the song has no notes";
    const AEffect* effect = host.effect();
    if ((effect->flags & effFlagsIsSynth) == 0)
        return pluginPath + " is not an instrument and may ignore notes";
    // Quillmont's own identity: it plays nothing without its waves.
    if (effect->uniqueID == vstFourCC('Q', 'm', 'v', 'z'))
    {
        const size_t slash = pluginPath.rfind('/');
        const std::string folder = pluginPath.substr(0, slash + 1);
        if (!fileExists(folder + "QMWaveRom._dt") && !fileExists(folder + "QMWaveRom.dat"))
            return "Quillmont has no wave ROM: QMWaveRom._dt belongs beside the library (or "
                   "under the InstallDir of ~/.config/Fernlight/Quillmont.conf)";
        return "the program may be silent, or the InstallDir of "
               "~/.config/Fernlight/Quillmont.conf may name a folder without the wave ROM";
    }
    return "the program may be silent, or the plug-in may need files it did not find";
}

} // namespace

int main(int argc, char** argv)
{
    RenderOptions options;
    bool quiet = false;
    bool listOnly = false;
    const option longOptions[] = {
        {"rate", required_argument, nullptr, 'r'},    {"block", required_argument, nullptr, 'b'},
        {"program", required_argument, nullptr, 'p'}, {"tail", required_argument, nullptr, 't'},
        {"quiet", no_argument, nullptr, 'q'},         {"list-programs", no_argument, nullptr, 'l'},
        {"help", no_argument, nullptr, 'h'},          {nullptr, 0, nullptr, 0}};
    opterr = 0;
    // The leading ':' tells a missing value (':') from an unknown option ('?').
    for (int c; (c = getopt_long(argc, argv, ":r:b:p:t:qlh", longOptions, nullptr)) != -1;)
    {
        long integer = 0;
        double number = 0.0;
        switch (c)
        {
        case 'r':
            if (!parseInteger(optarg, 8000, 768000, integer))
                return badValue("-r/--rate",
                                "the sample rate must be a whole number from 8000 to 768000",
                                optarg);
            options.sampleRate = static_cast<double>(integer);
            break;
        case 'b':
            if (!parseInteger(optarg, 1, 65536, integer))
                return badValue("-b/--block",
                                "the block size must be a whole number from 1 to 65536", optarg);
            options.blockSize = static_cast<int32_t>(integer);
            break;
        case 'p':
            if (!parseInteger(optarg, 0, 1 << 20, integer))
                return badValue("-p/--program", "the program must be a whole number of 0 or more",
                                optarg);
            options.program = static_cast<int32_t>(integer);
            break;
        case 't':
            if (!parseNumber(optarg, 0.0, 600.0, number))
                return badValue("-t/--tail", "the tail must be a number of seconds from 0 to 600",
                                optarg);
            options.tailSeconds = number;
            break;
        case 'q':
            quiet = true;
            break;
        case 'l':
            listOnly = true;
            break;
        case 'h':
            std::fputs(kUsage, stdout);
            return 0;
        case ':':
            return fail(std::string("the option ") + argv[optind - 1] +
                        " needs a value; see qmrender --help");
        default:
            return fail(std::string("unknown option ") +
                        (optopt != 0 ? std::string("-") + static_cast<char>(optopt)
                                     : std::string(argv[optind - 1])) +
                        "; see qmrender --help");
        }
    }

    if (listOnly)
    {
        if (argc - optind != 1) return fail("expected PLUGIN.so after --list-programs");
        PluginHost host;
        if (!host.load(asPath(argv[optind]))) return fail(host.error());
        return listPrograms(host);
    }

    if (argc - optind != 3) return fail("expected PLUGIN.so SONG.mid OUT.wav; see qmrender --help");
    const std::string pluginPath = asPath(argv[optind]);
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
    float peak = 0.0f;
    auto sink = [&](const float* left, const float* right, int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i)
        {
            interleaved[2 * i] = left[i];
            interleaved[2 * i + 1] = right[i];
            // A NaN counts as the loudest sample: it is surely not silence.
            for (float sample : {left[i], right[i]})
                peak = std::isnan(sample) ? INFINITY : std::max(peak, std::fabs(sample));
        }
        return sf_writef_float(wav, interleaved.data(), frames) == frames;
    };
    ProgressBar bar(!quiet && isatty(STDERR_FILENO));
    auto progress = [&](int64_t done, int64_t total) { bar.show(done, total, options.sampleRate); };

    bool rendered = renderSong(host, song, options, sink, progress, error);
    if (host.droppedEvents() > 0)
        warn(std::to_string(host.droppedEvents()) +
             " events dropped (more than 4096 in one block)");
    if (rendered && peak == 0.0f)
        warn("the output is silent: " + silenceReason(host, song, pluginPath));
    if (rendered && peak > 1.0f)
    {
        char level[64];
        std::snprintf(level, sizeof level, "%.3f (%+.1f dBFS)", peak, 20.0 * std::log10(peak));
        warn(std::string("the output peaks at ") + level +
             ", above full scale: the WAV file is clipped there");
    }
    host.close();
    bool closed = sf_close(wav) == 0;
    if (!rendered || !closed)
    {
        std::remove(outputPath.c_str());
        return fail(rendered ? "cannot finish " + outputPath : error);
    }
    return 0;
}
