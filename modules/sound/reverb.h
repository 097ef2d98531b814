// SemReverb ("VokFxReverb"): a stereo reverberator of the Freeverb kind. Each channel runs its
// input through eight parallel feedback combs with a one-pole low-pass in their feedback path,
// then four all-passes in series and a pre-delay line; the wet pair is spread by the width and
// mixed with the dry inputs. Delay lengths follow the classic tuning, scaled by a size preset
// and the sample rate (the right channel 23 samples longer).
//
// Controls: size preset 0..4; room, width, damping, pre-delay (0..250 ms), mix and level 0..1
// (the level on the adjusted-dB curve). Width and mix reach the output one span after a
// streaming change. Damping 1 stops the combs' feedback altogether: their low-pass states are
// held at 0 while nothing of the read value passes.
#pragma once

#include <array>
#include <cstdint>

#include "modules/sound/effect.h"

namespace vok {

inline constexpr int32_t kReverbCombs = 8;
inline constexpr int32_t kReverbAllpasses = 4;
inline constexpr std::array<int32_t, kReverbCombs> kReverbCombLengths = {1116, 1188, 1277, 1356,
                                                                         1422, 1491, 1557, 1617};
inline constexpr std::array<int32_t, kReverbAllpasses> kReverbAllpassLengths = {556, 441, 341, 225};
inline constexpr int32_t kReverbStereoSpread = 23;

// The length factor of a size preset (clamped to 0..4): 0.004, 0.008, 0.016, 0.024 or 0.048
// times sampleRate / 1000.
float ReverbSizeFactor(int32_t preset, float sampleRate);
// trunc(base x factor) samples, 0 for a factor that is not a positive number.
int32_t ReverbLength(int32_t base, float factor);
// 0.7 + 0.28 x clamp(room): 0.7 .. 0.98.
float ReverbFeedback(float room);

struct ReverbMix {
    float wet1, wet2, dry;
};
// wet = 3 clamp(mix), dry = 1 - clamp(mix); wet1 = wet (0.5 + 0.5 clamp(width)),
// wet2 = wet 0.5 (1 - clamp(width)).
ReverbMix ReverbMixGains(float width, float mix);

// One comb of a channel: a delay line whose read value passes a one-pole low-pass
// (state = state damp1 + read damp2) into the feedback.
struct ReverbComb {
    EffectBuffer buffer;
    int32_t index = 0;
    float state = 0.0f;
};

// An all-pass (feedback 0.5) or the pre-delay line.
struct ReverbLine {
    EffectBuffer buffer;
    int32_t index = 0;
};

}  // namespace vok

class SemReverb : public vok::Effect<SemReverb> {
public:
    // Pins, in declaration order: the left and right inputs, on, the size preset (0..4), room,
    // width, damping, pre-delay, mix, level, the left and right outputs.
    enum Pin : int32_t {
        kLeft, kRight, kOn, kSize, kRoom, kWidth, kDamping, kPreDelay, kMix, kLevel,
        kOutLeft, kOutRight, kPinCount
    };

    explicit SemReverb(gmpi::IMpUnknown* host);

private:
    friend vok::Effect<SemReverb>;
    using Combs = std::array<vok::ReverbComb, vok::kReverbCombs>;
    using Allpasses = std::array<vok::ReverbLine, vok::kReverbAllpasses>;

    void onOpen();
    void onControls();
    template <bool kFull>
    void render(int32_t first, int32_t count);

    // No comb, all-pass or pre-delay line holds sound: what is on its way to the outputs counts
    // as sound, not only what has reached them.
    bool memoryQuiet(float threshold) const;
    void setFactor(float factor);
    void mute();
    void setDamping(float damping);

    AudioInPin Left;
    AudioInPin Right;
    BoolInPin On;
    IntInPin Size;
    AudioInPin Room;
    AudioInPin Width;
    AudioInPin Damping;
    AudioInPin PreDelay;
    AudioInPin Mix;
    AudioInPin Level;
    AudioOutPin OutLeft;
    AudioOutPin OutRight;

    std::array<Combs, 2> combs_;
    std::array<Allpasses, 2> allpasses_;
    std::array<vok::ReverbLine, 2> preDelay_;
    float feedback_ = 0.7f;
    float damp1_ = 0.0f;
    float damp2_ = 1.0f;
    vok::ReverbMix mix_{0.0f, 0.0f, 1.0f};
    float level_ = 1.0f;
};
