// MultiEnv preset files (".env") of any content, read by the player's
// loader from a real file and then played as envelope and as loop, at any
// speed: the player's output must stay finite.
#include "FuzzSupport.h"
#include "dsp/Globals.h"
#include "dsp/MultiEnvPlayer.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::writeScratchFile("preset.env", data, size);
    float table[kMultiEnvPoints];
    for (int i = 0; i < kMultiEnvPoints; ++i)
        table[i] = static_cast<float>(i) / (kMultiEnvPoints - 1);
    MultiEnvPlayer player;
    player.table = table;
    if (player.load(path.c_str()) != 1) return 0;
    fuzz::require(player.loopStart >= 0 && player.loopStart <= 256 && player.loopEnd >= 0 &&
                      player.loopEnd <= 256,
                  "loop points inside the table");
    constexpr int kBlock = 512;
    // Short periods run through the whole table within a block or two.
    for (float length : {0.0f, 0.001f, 1.0f})
        for (uint8_t released : {0, 1})
        {
            player.setLength(length);
            player.trigger(0.0f);
            player.released = released;
            for (int block = 0; block < 4; ++block)
            {
                player.render(kBlock);
                fuzz::requireFinite(player.output.out, kBlock, "MultiEnv output");
            }
        }
    return 0;
}
