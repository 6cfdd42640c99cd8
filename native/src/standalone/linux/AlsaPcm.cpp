/*
 * Opens and drives ALSA PCM devices. probePcm and listPcmDevices report what a device offers and
 * which devices exist. PcmStream::open negotiates access, format, channels, rate and period. write
 * and read then move blocking interleaved frames, converting through interleaved_ between the
 * host's float planes and the device's sample format.
 */
#include "AlsaPcm.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace strobe95::standalone::linux_standalone {
namespace {

// The only rates probePcm tests, so a device's other rates are never reported.
constexpr std::array<uint32_t, 6> kUsualRates = {44100, 48000, 88200, 96000, 176400, 192000};
constexpr uint32_t kPeriods = 3;  // a period being played, one ready, one being rendered

// The formats the host converts, best first, with ALSA's name for each.
struct FormatPair {
  snd_pcm_format_t alsa;
  SampleFormat ours;
};
// Tried in this order by PcmStream::open, and the first one the device accepts is kept.
constexpr std::array<FormatPair, 4> kFormats = {{{SND_PCM_FORMAT_FLOAT_LE, SampleFormat::Float32},
                                                 {SND_PCM_FORMAT_S32_LE, SampleFormat::Pcm32},
                                                 {SND_PCM_FORMAT_S24_3LE, SampleFormat::Pcm24},
                                                 {SND_PCM_FORMAT_S16_LE, SampleFormat::Pcm16}}};

// Owns one hw_params block so every return path frees it.
class HwParams {
 public:
  HwParams() { snd_pcm_hw_params_malloc(&params_); }
  ~HwParams() { snd_pcm_hw_params_free(params_); }
  HwParams(const HwParams&) = delete;
  HwParams& operator=(const HwParams&) = delete;
  snd_pcm_hw_params_t* get() const { return params_; }

 private:
  snd_pcm_hw_params_t* params_ = nullptr;
};

std::string alsaError(const std::string& what, int code) { return fmt::format("{}: {}", what, snd_strerror(code)); }

}  // namespace

// Opens the device non-blocking only to read its limits, then closes it; a device that cannot be
// opened yields caps at their defaults. Channels are capped at 64 and periods clamped into
// 16..8192; for example, a device reporting periods from 4 to 1048576 gives minPeriod 16 and
// maxPeriod 8192.
PcmCapabilities probePcm(const std::string& device, snd_pcm_stream_t direction) {
  PcmCapabilities caps;
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, device.c_str(), direction, SND_PCM_NONBLOCK) < 0) return caps;
  HwParams params;
  if (snd_pcm_hw_params_any(pcm, params.get()) >= 0) {
    unsigned int channels = 0;
    if (snd_pcm_hw_params_get_channels_max(params.get(), &channels) >= 0) caps.channels = std::min(channels, 64u);
    for (uint32_t rate : kUsualRates) {
      if (snd_pcm_hw_params_test_rate(pcm, params.get(), rate, 0) == 0) caps.rates.push_back(rate);
    }
    snd_pcm_uframes_t low = 0, high = 0;
    int dir = 0;
    if (snd_pcm_hw_params_get_period_size_min(params.get(), &low, &dir) >= 0 &&
        snd_pcm_hw_params_get_period_size_max(params.get(), &high, &dir) >= 0) {
      caps.minPeriod = uint32_t(std::clamp<snd_pcm_uframes_t>(low, 16, 8192));
      // Clamping against minPeriod keeps maxPeriod at or above minPeriod even when the device's
      // maximum is below 16.
      caps.maxPeriod = uint32_t(std::clamp<snd_pcm_uframes_t>(high, caps.minPeriod, 8192));
    }
  }
  snd_pcm_close(pcm);
  return caps;
}

std::vector<PcmDevice> listPcmDevices() {
  // "default" is always listed first, even when no card is found.
  std::vector<PcmDevice> devices{{"default", "Default device"}};
  int card = -1;
  while (snd_card_next(&card) >= 0 && card >= 0) {
    snd_ctl_t* control = nullptr;
    if (snd_ctl_open(&control, ("hw:" + std::to_string(card)).c_str(), 0) < 0) continue;
    snd_ctl_card_info_t* info = nullptr;
    snd_ctl_card_info_malloc(&info);
    if (snd_ctl_card_info(control, info) >= 0) {
      const std::string cardId = snd_ctl_card_info_get_id(info);
      const std::string cardName = snd_ctl_card_info_get_name(info);
      int device = -1;
      snd_pcm_info_t* pcmInfo = nullptr;
      snd_pcm_info_malloc(&pcmInfo);
      while (snd_ctl_pcm_next_device(control, &device) >= 0 && device >= 0) {
        snd_pcm_info_set_device(pcmInfo, unsigned(device));
        snd_pcm_info_set_subdevice(pcmInfo, 0);
        std::string name = cardName;
        // Playback is tried first; a device that answers to neither direction keeps the bare card
        // name.
        for (snd_pcm_stream_t direction : {SND_PCM_STREAM_PLAYBACK, SND_PCM_STREAM_CAPTURE}) {
          snd_pcm_info_set_stream(pcmInfo, direction);
          if (snd_ctl_pcm_info(control, pcmInfo) >= 0) {
            name = fmt::format("{}: {}", cardName, snd_pcm_info_get_name(pcmInfo));
            break;
          }
        }
        // The id names the card by its id string rather than its number, e.g. hw:CARD=<card
        // id>,DEV=3.
        devices.push_back({"hw:CARD=" + cardId + ",DEV=" + std::to_string(device), name});
      }
      snd_pcm_info_free(pcmInfo);
    }
    snd_ctl_card_info_free(info);
    snd_ctl_close(control);
  }
  return devices;
}

// Opens in blocking mode, unlike probePcm, so writei and readi wait for the device. Rate and
// period are requests: the device may choose nearby values, which end up in rate_ and period_.
// Every failure closes the device and fills error.
bool PcmStream::open(const std::string& device, snd_pcm_stream_t direction, uint32_t channels, uint32_t rate,
                     uint32_t period, std::string& error) {
  close();
  int code = snd_pcm_open(&pcm_, device.c_str(), direction, 0);
  if (code < 0) {
    pcm_ = nullptr;
    error = alsaError(fmt::format("ALSA could not open {}", device), code);
    return false;
  }
  HwParams params;
  snd_pcm_hw_params_any(pcm_, params.get());
  snd_pcm_hw_params_set_access(pcm_, params.get(), SND_PCM_ACCESS_RW_INTERLEAVED);
  // Unusable means no format matched, and the device is then closed below.
  format_ = SampleFormat::Unusable;
  for (const FormatPair& pair : kFormats) {
    if (snd_pcm_hw_params_set_format(pcm_, params.get(), pair.alsa) == 0) {
      format_ = pair.ours;
      break;
    }
  }
  unsigned int actualRate = rate;
  snd_pcm_uframes_t periodFrames = period;
  // For example, a period of 256 asks for a 768-frame buffer.
  snd_pcm_uframes_t bufferFrames = period * kPeriods;
  int dir = 0;
  if (format_ == SampleFormat::Unusable) {
    error = fmt::format("{} takes none of the sample formats the host converts.", device);
  } else if ((code = snd_pcm_hw_params_set_channels(pcm_, params.get(), channels)) < 0) {
    error = alsaError(fmt::format("{} does not take {} channels", device, channels), code);
  } else if ((code = snd_pcm_hw_params_set_rate_near(pcm_, params.get(), &actualRate, &dir)) < 0 ||
             (code = snd_pcm_hw_params_set_period_size_near(pcm_, params.get(), &periodFrames, &dir)) < 0 ||
             (code = snd_pcm_hw_params_set_buffer_size_near(pcm_, params.get(), &bufferFrames)) < 0 ||
             (code = snd_pcm_hw_params(pcm_, params.get())) < 0) {
    error = alsaError(fmt::format("ALSA could not set up {}", device), code);
  } else {
    // Read back because the near setter may settle on a size other than the one requested.
    snd_pcm_hw_params_get_period_size(params.get(), &periodFrames, &dir);
    channels_ = channels;
    rate_ = actualRate;
    period_ = uint32_t(periodFrames);
    // One period of interleaved device samples, e.g. 256 frames * 2 channels * 4 bytes = 2048
    // bytes. The frames passed to write and read must not exceed period_, since both use this
    // buffer.
    interleaved_.assign(size_t(period_) * channels_ * bytesPerSample(format_), 0);
    return true;
  }
  close();
  return false;
}

void PcmStream::close() {
  if (pcm_) snd_pcm_close(pcm_);
  pcm_ = nullptr;
}

// False when no device is open or ALSA refuses to prepare it.
bool PcmStream::prepare() { return pcm_ && snd_pcm_prepare(pcm_) >= 0; }

bool PcmStream::write(const float* const* planes, uint32_t frames) {
  // All channels are converted into interleaved_ first, then written in as many pieces as ALSA
  // accepts.
  const ChannelWindow window{format_, channels_, 0, channels_};
  writeDeviceFrames(planes, frames, window, interleaved_.data());
  const uint8_t* at = interleaved_.data();
  const uint32_t frameBytes = channels_ * bytesPerSample(format_);
  while (frames > 0) {
    const snd_pcm_sframes_t written = snd_pcm_writei(pcm_, at, frames);
    if (written == -EAGAIN) continue;
    if (written < 0) {
      // An underrun (or a resumed suspend) is recovered; anything else ends the stream.
      if (snd_pcm_recover(pcm_, int(written), 1) < 0) return false;
      continue;
    }
    // A short write advances by the frames taken; if 100 of 256 go out, the next try starts 100
    // frames in with 156 left.
    frames -= uint32_t(written);
    at += size_t(written) * frameBytes;
  }
  return true;
}

// Fills interleaved_ first, recovering from overruns as write does, and only then decodes each
// sample into its channel plane.
bool PcmStream::read(float* const* planes, uint32_t frames) {
  uint8_t* at = interleaved_.data();
  const uint32_t bytes = bytesPerSample(format_);
  uint32_t left = frames;
  while (left > 0) {
    const snd_pcm_sframes_t got = snd_pcm_readi(pcm_, at, left);
    if (got == -EAGAIN) continue;
    if (got < 0) {
      if (snd_pcm_recover(pcm_, int(got), 1) < 0) return false;
      continue;
    }
    left -= uint32_t(got);
    at += size_t(got) * channels_ * bytes;
  }
  for (uint32_t f = 0; f < frames; ++f) {
    for (uint32_t c = 0; c < channels_; ++c) {
      // Sample c of frame f sits at (f * channels_ + c) * bytes in the interleaved buffer.
      planes[c][f] = decodeSample(interleaved_.data() + (size_t(f) * channels_ + c) * bytes, format_);
    }
  }
  return true;
}

}  // namespace strobe95::standalone::linux_standalone
