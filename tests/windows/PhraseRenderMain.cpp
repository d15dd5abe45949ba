// qm_phrase_render PLUGIN OUT.f32: the fixed phrase through a plug-in
// library into raw floats; the Linux build's reference for the Windows
// DLL's render.
#include "PhraseRender.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::fputs("usage: qm_phrase_render PLUGIN OUT.f32\n", stderr);
        return 2;
    }
    PluginHost host;
    if (!host.load(argv[1]))
    {
        std::fprintf(stderr, "qm_phrase_render: %s\n", host.error().c_str());
        return 1;
    }
    const std::vector<float> samples = renderPhrase(host);
    if (samples.empty() || !writeFloats(argv[2], samples))
    {
        std::fprintf(stderr, "qm_phrase_render: cannot render into %s\n", argv[2]);
        return 1;
    }
    return 0;
}
