// Parameters as the host sees them: names, labels and display texts, the
// rounding of switches and choices, and safe handling of absurd values.
#include "PluginFixture.h"

#include <cmath>
#include <limits>

TEST_F(PluginTest, ParameterNamesAsTheHostSeesThem)
{
    loadDefault(false);
    struct Case
    {
        int32_t index;
        const char* name;
    };
    for (const Case& c :
         {Case{0, "???????"}, Case{1, "Cutoff2"}, Case{13, "OSC1Wave"}, Case{28, "???????"},
          Case{46, "Filter Keyscale"}, Case{48, "???????"}, Case{53, "Arp Note Len"},
          Case{55, "Env1 Attack"}, Case{84, "Mod8Amt"}, Case{119, "???????"}, Case{134, "EQOnOff"},
          Case{147, "UnisonDetune"}, Case{148, "???????"}, Case{154, "???????"},
          Case{155, "???????"}, Case{200, "???????"}, Case{-1, "???????"}})
    {
        const TextAnswer name = host.askText(effGetParamName, c.index);
        EXPECT_EQ(name.text, c.name) << c.index;
        EXPECT_LE(name.bytesWritten, size_t(kVstMaxNameLen));
        EXPECT_EQ(host.askText(effGetParamLabel, c.index).text, "Value") << c.index;
    }
}

TEST_F(PluginTest, ParameterDisplayShowsTheStoredValue)
{
    loadDefault(false);
    host.setParameter(43, 0.123456789f);
    host.setParameter(4, 12345.5f);
    struct Case
    {
        int32_t index;
        const char* text;
    };
    for (const Case& c :
         {Case{86, "0.450000"}, Case{2, "1.000000"}, Case{43, "0.123457"}, Case{4, "12345.50"},
          Case{13, "0.500000"}, Case{200, "0.000000"}, Case{-3, "0.000000"}})
    {
        const TextAnswer display = host.askText(effGetParamDisplay, c.index);
        EXPECT_EQ(display.text, c.text) << c.index;
        EXPECT_LE(display.bytesWritten, size_t(kVstMaxNameLen));
    }
}

// Each kind of parameter stores its own rounding of a value.
TEST_F(PluginTest, ParametersStoreTheirRoundedValue)
{
    loadDefault(false);
    struct Case
    {
        int32_t index;
        float value;
        float stored;
    };
    const Case cases[] = {
        {43, 0.37f, 0.37f},       // Raw (Cutoff)
        {43, 1.7f, 1.7f},         // Raw keeps values outside 0..1
        {2, 0.5f, 1.0f},          // Switch (FilterLinked)
        {2, 0.4999f, 0.0f},       //
        {33, 0.99f, 0.99f},       // SwitchExact (MultiEnv1Releases) keeps the value
        {106, 0.5f, 0.5f},        // SwitchAbove (DelaySync) keeps the value
        {13, 0.3f, 0.5f},         // Integer (OSC1Wave): slot 0
        {13, 1.0f, 1.0f},         //   slot 64
        {13, 2.0f, 130.0f / 128}, //   clamped to slot 66, beyond 1.0
        {87, -5.0f, 0.0f},        // Integer (OSC1Semi) clamped to -64
        {52, 1.0f, 68.0f / 128},  // Integer (ArpOctaves) clamped to 4
        {48, 1.0f, 0.3125f},      // Choice (FilterSelect) clamped to 10
        {26, 0.1f, 3.0f / 32},    // Choice (Playmode) 3
        {61, -1.0f, 0.0f},        // Choice (Mod1Src) clamped to 0
    };
    for (const Case& c : cases)
    {
        host.setParameter(c.index, c.value);
        EXPECT_FLOAT_EQ(host.getParameter(c.index), c.stored) << c.index << " " << c.value;
    }
    host.setParameter(510, 0.7f); // the XY pad is no program parameter
    EXPECT_EQ(host.getParameter(510), 0.0f);
    host.setParameter(155, 0.7f);
    EXPECT_EQ(host.getParameter(155), 0.0f);
}

// NaN, infinities and huge values are stored as given, and the instrument
// still renders finite sound with every parameter set to them.
TEST_F(PluginTest, AbsurdParameterValuesAreSafe)
{
    loadDefault();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float absurd : {nan, inf, -inf, 1e30f, -1e30f, -1.0f, 2.0f})
    {
        for (int32_t index = 0; index < 155; ++index)
            host.setParameter(index, absurd);
        host.setParameter(510, absurd);
        host.setParameter(511, absurd);
        if (std::isnan(absurd))
            EXPECT_TRUE(std::isnan(host.getParameter(43)));
        else
            EXPECT_EQ(host.getParameter(43), absurd);
        noteOn(0, 60);
        noteOn(100, 72);
        host.queueMidi(200, 0xE0, 0, 127);
        const std::vector<float> out = render(4096);
        for (float x : out)
            ASSERT_TRUE(std::isfinite(x)) << absurd;
        host.queueMidi(0, 0xB0, 123, 0);
        render(1024);
    }
}

TEST_F(PluginTest, MasterVolumeScalesTheOutput)
{
    loadDefault();
    // One oscillator: the three start at random phases, which would change the sum.
    host.setParameter(11, 0.0f);
    host.setParameter(12, 0.0f);
    render(16384); // the cutoff smoother settles on the program's cutoff
    const auto level = [this](float masterVol)
    {
        host.setParameter(86, masterVol);
        noteOn(0);
        const std::vector<float> out = render(8192);
        host.queueMidi(0, 0xB0, 123, 0);
        render(8192);
        return rms(out, 4096, 8192);
    };
    const double unity = level(0.5f);
    ASSERT_GT(unity, 0.0);
    EXPECT_NEAR(20.0 * std::log10(level(1.0f) / unity), 22.0, 0.05);
    EXPECT_NEAR(20.0 * std::log10(level(0.0f) / unity), -22.0, 0.05);
}
