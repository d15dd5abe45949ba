// Key events into voices: the four play modes, unison stacks, voice
// stealing, glide, the sustain pedal and the per-key bookkeeping shared with
// the arpeggiator and the mono modes.
#include "engine/SynthEngine.h"

#include "dsp/Tables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// MIDI note 0 (C-1), so that note 69 sounds at concert A, 440 Hz.
constexpr float kNoteZeroHz = 8.1757989f;
// The keyscale modulation source: 0 at note 48 (C3, the middle of a bass
// to lead range), 1 three octaves (36 semitones) higher.
constexpr float kKeyscaleCentreNote = 48.0f;
constexpr float kKeyscaleSpanSemitones = 36.0f;
// Unison detune: at the full setting (64) the outermost members of a stack
// lie half a semitone either side of the note, 768 = 64 x 12 semitones.
constexpr float kUnisonDetunePerOctave = 768.0f;

struct UnisonOffset
{
    float octaves;
    float pan;
};

// Pitch and pan offset of member k of a stack of size voices, detune d.
UnisonOffset unisonOffset(int k, int size, int d)
{
    const float q = static_cast<float>(std::max(d, 32)) / static_cast<float>(32 * size);
    const float spread = static_cast<float>(d);
    UnisonOffset o{0.0f, 0.0f};
    if (size % 2 == 1)
    {
        if (k == 0) return o;
        const float width = kUnisonDetunePerOctave * static_cast<float>(size - 1);
        const float m = static_cast<float>(k % 2 == 1 ? (k + 1) / 2 : k / 2);
        const float sign = k % 2 == 1 ? 1.0f : -1.0f;
        o.octaves = sign * spread * m / width;
        o.pan = -sign * q * m;
        return o;
    }
    const float width = kUnisonDetunePerOctave * static_cast<float>(size);
    const float m = static_cast<float>(k % 2 == 0 ? k / 2 + 1 : (k - 1) / 2 + 1);
    const float sign = k % 2 == 0 ? -1.0f : 1.0f;
    o.octaves = sign * spread * m / width;
    o.pan = -sign * q * m;
    if (size == 2) o.pan = k == 0 ? -0.25f : 0.25f;
    return o;
}

bool isMono(int playmode)
{
    return playmode >= kPlayMono1 && playmode <= kPlayMono3;
}

const WaveSlot* waveSlotAt(const WaveRom& rom, int index)
{
    return &rom[std::clamp(index, 0, kWaveSlots - 1)];
}

// A free voice may still hold the state its last note ended with: the levels
// it had when all notes were cut, or a slide that had not yet arrived. A new
// note starts its envelopes from silence and glides only by its own interval.
void clearEndedNote(Voice& v)
{
    v.ampEnv.level = 0.0f;
    v.filterEnv.level = 0.0f;
    v.env1.level = 0.0f;
    v.glide.current = v.glide.target;
}
} // namespace

void SynthEngine::noteOn(uint8_t note, int velocity, int baseVoice, uint8_t retrigger,
                         uint8_t fromArp)
{
    if (keysHeld == 0)
    {
        if (multiEnv1Free && multiEnv1.sync) multiEnv1.trigger(0.0f);
        if (multiEnv2Free && multiEnv2.sync) multiEnv2.trigger(0.0f);
    }
    if (arpEnabled && !fromArp)
    {
        if (keyDown[note] == kKeyUp)
        {
            keyDown[note] = kKeyHeld;
            keyVelocity[note] = static_cast<float>(velocity) / 127.0f;
            keysHeld += 1;
        }
        if (!arpRunning)
        {
            startArpeggio(note);
            return;
        }
        if (arpMode != kArpChord) return;
        note = static_cast<uint8_t>(((note + 12 * arpOctave) % kKeys + kKeys) % kKeys);
        fromArp = 1;
    }

    const int random = std::rand() % 65536;
    const int stackSize = std::clamp(unisonVoices, 0, kNumVoices - 1) + 1;
    int activeCount = 0;
    for (const Voice& v : voices)
        activeCount += v.active;

    Voice* stackLeader = nullptr;
    for (int k = 0; k < stackSize; ++k)
    {
        Voice* v = takeVoice(k, stackSize, baseVoice, activeCount, retrigger);
        if (v == nullptr) return;
        if (k == 0)
        {
            v->leader = nullptr;
            voiceAge += 1;
            stackLeader = v;
        }
        else
            v->leader = stackLeader;
        v->age = voiceAge;

        const UnisonOffset offset = unisonOffset(k, stackSize, unisonDetune);
        startNote(*v, note, velocity, offset.octaves, offset.pan,
                  static_cast<float>(random) / 65536.0f, retrigger, fromArp);
        startGlide(*v, note, offset.octaves);
    }
    lastNote = note;
}

Voice* SynthEngine::takeVoice(int member, int stackSize, int baseVoice, int& activeCount,
                              uint8_t& retrigger)
{
    Voice* v = nullptr;
    if (isMono(playmode))
    {
        if (baseVoice < 0 || baseVoice + member >= kNumVoices) return nullptr;
        v = &voices[baseVoice + member];
        if (v->active && v->ampEnv.stage < EnvRelease && playmode == kPlayMono1) retrigger = 0;
    }
    else
    {
        if (activeCount > maxPolyphony)
        {
            Voice* oldest = nullptr;
            for (Voice& candidate : voices)
                if (candidate.active && candidate.leader == nullptr && candidate.age < kStolenAge &&
                    (!oldest || candidate.age < oldest->age))
                    oldest = &candidate;
            if (oldest != nullptr)
            {
                oldest->age = kStolenAge;
                oldest->ampEnv.fastRelease();
                activeCount -= stackSize;
            }
        }
        for (Voice& candidate : voices)
            if (!candidate.active)
            {
                v = &candidate;
                break;
            }
        if (v == nullptr) return nullptr;
    }
    if (!v->active) clearEndedNote(*v);
    activeCount += 1;
    return v;
}

void SynthEngine::startNote(Voice& v, uint8_t note, int velocity, float detuneOctaves,
                            float unisonPan, float random, uint8_t retrigger, uint8_t fromArp)
{
    const bool mono = isMono(playmode);
    v.freq = kNoteZeroHz * fastExp2(static_cast<float>(note) / 12.0f) * fastExp2(detuneOctaves);
    if (retrigger)
    {
        const float level = static_cast<float>(velocity) / 127.0f;
        v.velocity = level * level;
    }
    v.random = random;
    // The member's detune in semitones enters the key position twice.
    v.keyscale = (static_cast<float>(note) - kKeyscaleCentreNote + 2.0f * 12.0f * detuneOctaves) /
                 kKeyscaleSpanSemitones;
    v.polyPressure = 0.0f;
    v.engine = this;
    v.unisonPan = unisonPan;

    multiEnv1.setLength(multiEnv1.length);
    multiEnv2.setLength(multiEnv2.length);
    setVoiceEnvelopes(v);
    v.multiEnv1.table = multiEnv1Curve;
    v.multiEnv2.table = multiEnv2Curve;

    const float shaped = std::pow(std::fabs(2.0f * envMod - 1.0f), 1.5f);
    v.envModShaped = envMod < 0.5f ? -shaped : shaped;

    const int waves[3] = {osc1Wave, osc2Wave, osc3Wave};
    const bool legatoPhases =
        v.active && (mono || v.note == note) && v.sync2 == osc2Sync && v.sync3 == osc3Sync;
    const OscPhaseMode mode =
        legatoPhases ? OscPhaseKeep : (unisonVoices > 0 ? OscPhaseRandom : OscPhaseReset);
    for (int i = 0; i < 3; ++i)
        v.osc[i].start(waveSlotAt(waveRom, waves[i]), mode);
    if (!legatoPhases) v.filterState = VoiceFilterState{};

    v.note = note;
    if (retrigger)
    {
        v.ampEnv.start();
        v.filterEnv.start();
        v.env1.start();
        v.multiEnv1.trigger(0.0f);
        v.multiEnv2.trigger(0.0f);
        if (vectorPathLength < 1) vectorPathLength = 1;
        v.vectorPad.restart();
    }

    if (keyDown[note] == kKeyUp && !fromArp)
    {
        keysHeld += 1;
        keyDown[note] = kKeyHeld;
        if (keysHeld == 1 && vectorRecordOn && vectorRecordArmed)
        {
            v.vectorPad.recording = 1;
            v.vectorPad.pointIndex = 0;
            padX = -1.0f;
            padY = -1.0f;
            vectorRecordArmed = 0;
        }
    }
    v.sync2 = osc2Sync;
    v.sync3 = osc3Sync;
    v.active = 1;
}

void SynthEngine::startGlide(Voice& v, uint8_t note, float detuneOctaves)
{
    if (lastNote == 0 || !(portamento > 0.0f)) return;
    // A mono voice still sliding carries on from where its slide stands.
    const float inFlight = isMono(playmode) ? 12.0f * v.glide.current : 0.0f;
    const float g =
        (static_cast<float>(lastNote - note) + 12.0f * detuneOctaves + inFlight) / 12.0f;
    if (g == 0.0f) return;
    v.glide.current = g;
    v.glide.target = 0.0f;
    // Above 1 the one-pole overshoots and diverges: a glide shorter than a
    // sample snaps instead.
    v.glide.coefficient = std::min(std::pow(std::fabs(g), 0.2f) / portamento, 1.0f);
}

void SynthEngine::noteOff(uint8_t note)
{
    if (sustainPedal)
    {
        // Only a key that is down can wait for the pedal: a stray note-off
        // must not leave a key that the mono modes would return to.
        if (keyDown[note] != kKeyUp) keyDown[note] = kKeySustained;
        return;
    }
    if (keyDown[note] != kKeyUp) keysHeld = std::max(keysHeld - 1, 0);
    if (arpRunning)
    {
        keyDown[note] = kKeyUp;
        if (keysHeld == 0)
        {
            releaseActiveVoices();
            arpRunning = 0;
        }
        return;
    }
    keyDown[note] = kKeyUp;

    if (isMono(playmode))
    {
        // Lifting a key that the mono voice is not sounding leaves its note
        // alone; only voices of that key left from another mode end.
        if (voices[0].active && voices[0].note != note)
        {
            releaseVoicesOf(note);
            return;
        }
        int nearest = -1;
        for (int k = 0; k < kKeys; ++k)
            if (keyDown[k] != kKeyUp &&
                (nearest < 0 || std::abs(k - note) < std::abs(nearest - note)))
                nearest = k;
        if (nearest >= 0)
        {
            // Mono2 re-triggers the held key as loud as the note now sounding.
            const float level = std::sqrt(std::max(voices[0].velocity, 0.0f));
            const int velocity = std::clamp(static_cast<int>(level * 127.0f + 0.5f), 1, 127);
            noteOn(static_cast<uint8_t>(nearest), velocity, 0, playmode == kPlayMono2 ? 1 : 0, 0);
            return;
        }
        releaseVoicesOf(note);
        return;
    }
    for (Voice& v : voices)
        if (v.active && v.note == note)
        {
            v.release();
            if (v.vectorPad.recording)
            {
                v.vectorPad.recording = 0;
                vectorRecordOn = 0;
            }
        }
}

void SynthEngine::setSustain(uint8_t on)
{
    sustainPedal = on;
    if (on) return;
    for (int k = 0; k < kKeys; ++k)
        if (keyDown[k] == kKeySustained) noteOff(static_cast<uint8_t>(k));
}

void SynthEngine::polyPressure(uint8_t note, uint8_t value)
{
    for (Voice& v : voices)
        if (v.active && v.note == note) v.polyPressure = static_cast<float>(value) / 127.0f;
}

void SynthEngine::allNotesOff()
{
    keysHeld = 0;
    arpRunning = 0;
    for (uint8_t& k : keyDown)
        k = kKeyUp;
    voiceAge = 0;
    for (Voice& v : voices)
        if (v.active)
        {
            v.active = 0;
            v.release();
        }
    for (FX_Delay& line : delayLine)
        line.clear();
    clearVoicePath();
}

void SynthEngine::releaseVoicesOf(int note)
{
    for (Voice& v : voices)
        if (v.active && v.note == note) v.release();
}

void SynthEngine::releaseActiveVoices()
{
    for (Voice& v : voices)
        if (v.active) v.release();
}
