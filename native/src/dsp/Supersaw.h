#pragma once
// Seven detuned sawtooths spread across the stereo field. The detune offsets are uneven
// on purpose: evenly spaced ratios beat in step and the chorus sounds mechanical.
//
// Each saw is a 30-bit phase with a 24-bit remainder (see PhaseAccumulator.h), and each
// sample is the ramp's average over the sample period, so the sample that holds the wrap
// carries the sub-sample-positioned transition instead of a full-height step: a
// first-order band limit at almost no cost. The seven run side by side in eight lanes
// (the eighth is silent): one vector where the processor has eight-lane integer
// arithmetic, else two groups of four.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "Lanes.h"
#include "PhaseAccumulator.h"

namespace strobe95::voice {

inline constexpr int kSupersawCount = 7;

// Frequency offset of each saw at full detune, lowest first; the middle saw stays on pitch.
inline constexpr std::array<float, kSupersawCount> kSupersawDetune = {
    -0.11002313f, -0.06288439f, -0.01952356f, 0.0f, 0.01991221f, 0.06216538f, 0.10745242f};
// Pan position of each saw at full width, +1 fully left; neighbours in pitch sit apart.
inline constexpr std::array<float, kSupersawCount> kSupersawPan = {
    1.0f, -0.66f, 0.33f, 0.0f, -0.33f, 0.66f, -1.0f};

// Keeps the wrap correction's division finite for a zero frequency.
inline constexpr float kMinOscillatorFrequency = 1.1920929e-7f;

// The saws' lanes: saw j in lane j % kSawLanes of group j / kSawLanes.
#if defined(__AVX2__)
using SawFloats = lanes::Float8;
using SawInts = lanes::Int8;
using SawPhases = lanes::Uint8;
#else
using SawFloats = lanes::Float4;
using SawInts = lanes::Int4;
using SawPhases = lanes::Uint4;
#endif
inline constexpr int kSawLanes = lanes::kWidth<SawFloats>;
inline constexpr int kSawGroups = 8 / kSawLanes;

// Per-block ratios and equal-power pan gains in the saws' lanes (the silent eighth lane's
// are 0, which keeps it where it is).
struct SupersawLayout {
  std::array<SawFloats, kSawGroups> ratio{};
  std::array<SawFloats, kSawGroups> leftGains{};
  std::array<SawFloats, kSawGroups> rightGains{};
};

inline SupersawLayout makeSupersawLayout(float detune, float width) {
  SupersawLayout layout;
  for (int j = 0; j < kSupersawCount; ++j) {
    const int g = j / kSawLanes, lane = j % kSawLanes;
    layout.ratio[g][lane] = 1.0f + kSupersawDetune[j] * detune;
    // At the centre both gains are 1/sqrt(2), which keeps the middle saw's power equal to
    // its neighbours' at every width.
    const float spread = kSupersawPan[j] * width;
    layout.leftGains[g][lane] = std::sqrt((1.0f + spread) * 0.5f);
    layout.rightGains[g][lane] = std::sqrt((1.0f - spread) * 0.5f);
  }
  return layout;
}

class Supersaw {
 public:
  void clear() {
    for (int g = 0; g < kSawGroups; ++g) {
      phase_[g] = SawPhases{};
      subPhase_[g] = SawPhases{};
    }
  }

  // Called whenever the pitch moves, every sample of a glide; a held note keeps its
  // increments between calls.
  void setPitch(const SupersawLayout& layout, float frequency, float invSampleRate, float sampleRate) {
#if defined(__AVX2__)
    // All seven in lanes, each as the loop below computes it.
    const SawFloats f = lanes::abs(frequency * layout.ratio[0]);
    const SawFloats increment = f * invSampleRate;
    const SawFloats cycles = increment - _mm256_floor_ps(increment);
    const SawFloats units = cycles * kPhaseScale;
    const SawFloats whole = _mm256_floor_ps(units);
    increment_[0] = increment;
    // Whole and below 2^30 in size, or a fraction of 2^24 below it: exact as integers.
    whole_[0] = reinterpret_cast<SawPhases>(__builtin_convertvector(whole, SawInts));
    remainder_[0] = reinterpret_cast<SawPhases>(__builtin_convertvector((units - whole) * kSubPhaseScale, SawInts));
    wrapSlope_[0] = 1.0f - sampleRate / lanes::max(f, lanes::splatTo<SawFloats>(kMinOscillatorFrequency));
    wrapSlope_[0][kSawLanes - 1] = 0.0f;
#else
    for (int j = 0; j < kSupersawCount; ++j) {
      const int g = j / kSawLanes, lane = j % kSawLanes;
      const float f = std::fabs(frequency * layout.ratio[g][lane]);
      const float increment = f * invSampleRate;
      const PhaseStep step = splitPhaseStep(increment - std::floor(increment));
      increment_[g][lane] = increment;
      whole_[g][lane] = static_cast<uint32_t>(step.whole);
      remainder_[g][lane] = step.remainder;
      // position / increment is how far into the wrap sample the wrap lies.
      wrapSlope_[g][lane] = 1.0f - sampleRate / std::max(f, kMinOscillatorFrequency);
    }
#endif
  }

  // The unscaled stereo sum of the seven saws: the left in lanes 0 and 2, the right in
  // lanes 1 and 3.
  lanes::Float4 next(const SupersawLayout& layout) {
    using lanes::Float4;
    SawFloats saws[kSawGroups];
    for (int g = 0; g < kSawGroups; ++g) {
      subPhase_[g] += remainder_[g];
      const SawPhases carry = subPhase_[g] >> 24;
      subPhase_[g] &= kSubPhaseMask;
      // Below 2^31 (a phase, a carry and an increment under one cycle), so the signed
      // comparison and conversion see the true values.
      const SawPhases sum = phase_[g] + carry + whole_[g];
      phase_[g] = sum & kPhaseMask;
      const SawInts wrapped = reinterpret_cast<SawInts>(sum) > static_cast<int32_t>(kPhaseMask);
      SawFloats position = __builtin_convertvector(reinterpret_cast<SawInts>(phase_[g]), SawFloats) * kInvPhaseScale;
      position = lanes::select(wrapped, 1.0f + wrapSlope_[g] * position, position);
      saws[g] = 2.0f * position - 1.0f - increment_[g];
    }
    // Each channel's eight products summed as a tree: lanes in pairs (saw j with saw
    // j + 4), then the pairs.
    const Float4 left = halvesSummed(saws, layout.leftGains);
    const Float4 right = halvesSummed(saws, layout.rightGains);
    const Float4 pairs =
        __builtin_shufflevector(left, right, 0, 2, 4, 6) + __builtin_shufflevector(left, right, 1, 3, 5, 7);
    return __builtin_shufflevector(pairs, pairs, 0, 2, 1, 3) + __builtin_shufflevector(pairs, pairs, 1, 3, 0, 2);
  }

 private:
  // Each saw times its gain, saws 1..4 added to saws 5..8 lane by lane.
  static lanes::Float4 halvesSummed(const SawFloats (&saws)[kSawGroups],
                                    const std::array<SawFloats, kSawGroups>& gains) {
#if defined(__AVX2__)
    const SawFloats products = saws[0] * gains[0];
    return lanes::quarter(products, 0) + lanes::quarter(products, 1);
#else
    return saws[0] * gains[0] + saws[1] * gains[1];
#endif
  }

  // Saws 1..4 in lanes 0..3, saws 5..7 in lanes 4..6; the last lane never moves.
  SawPhases phase_[kSawGroups]{};
  SawPhases subPhase_[kSawGroups]{};
  // Derived from the pitch, not state: every compute call sets them before its first sample.
  SawPhases whole_[kSawGroups]{};
  SawPhases remainder_[kSawGroups]{};
  SawFloats increment_[kSawGroups]{};
  SawFloats wrapSlope_[kSawGroups]{};
};

}  // namespace strobe95::voice
