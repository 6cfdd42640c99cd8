/*
 * Pure helpers that turn device data into the settings form's labels and defaults: labels for
 * repeated names, channel names, the rates and buffer sizes both chosen devices accept, the rate
 * to preselect, the input warning and the latency line. None of them keeps state; each builds its
 * result from its arguments.
 */
#include "SettingsLists.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

namespace strobe95::standalone {
namespace {

// The labels' milliseconds, written by fmt, whose decimal point no locale changes.
double milliseconds(uint32_t frames, uint32_t rate) { return rate ? frames * 1000.0 / rate : 0.0; }

}  // namespace

std::vector<std::string> deviceLabels(const std::vector<std::string>& names) {
  std::map<std::string, int> seen;
  std::vector<std::string> labels;
  for (const auto& name : names) {
    // Counting is by exact name; for example, "USB", "USB" are labelled "USB" and "USB (2)".
    const int k = ++seen[name];
    labels.push_back(k == 1 ? name : fmt::format("{} ({})", name, k));
  }
  return labels;
}

std::string channelChoiceLabel(const char* side, const ChannelChoice& choice) {
  // choice.first is zero-based, so first 0 reads "Output 1". A pair with first 0 and count 2 ends
  // at first + count = 2.
  if (choice.count < 2) return fmt::format("{} {}", side, choice.first + 1);
  // A pair names its side once: "Output 1 + 2".
  return fmt::format("{} {} + {}", side, choice.first + 1, choice.first + choice.count);
}

std::vector<uint32_t> commonRates(const AudioDeviceInfo* output, const AudioDeviceInfo* input) {
  if (!output && !input) return {};
  // With only one device, its own rates are used unchanged.
  if (!output || !input) return (output ? output : input)->rates;
  std::vector<uint32_t> common;
  // set_intersection assumes both rate lists are sorted ascending; for example, {44100, 48000,
  // 96000} and {48000, 96000} keep {48000, 96000}.
  std::set_intersection(output->rates.begin(), output->rates.end(), input->rates.begin(), input->rates.end(),
                        std::back_inserter(common));
  return common;
}

uint32_t selectedRate(const std::vector<uint32_t>& rates, uint32_t current) {
  for (const uint32_t wanted : {current, 44100u, 48000u}) {
    if (std::find(rates.begin(), rates.end(), wanted) != rates.end()) return wanted;
  }
  return rates.empty() ? 0 : rates.front();
}

std::vector<BufferItem> bufferItems(const AudioDeviceInfo* output, const AudioDeviceInfo* input, uint32_t rate) {
  uint32_t smallest = 0;
  // The range starts as wide as possible and narrows to the larger minimum and the smaller maximum
  // of the devices present. With no device, every offered size passes.
  uint32_t largest = UINT32_MAX;
  for (const AudioDeviceInfo* device : {output, input}) {
    if (!device) continue;
    smallest = std::max(smallest, device->minBuffer);
    largest = std::min(largest, device->maxBuffer);
  }
  std::vector<BufferItem> items;
  for (const uint32_t frames : kOfferedBufferSizes) {
    if (frames < smallest || frames > largest) continue;
    // For example, 256 frames at 48000 Hz reads "256 (5.3 ms)"; a zero rate shows 0.0 ms.
    items.push_back({frames, fmt::format("{} ({:.1f} ms)", frames, milliseconds(frames, rate))});
  }
  return items;
}

std::string inputNote(const AudioDeviceInfo* chosenInput, bool pluginHasInputs, const AudioDeviceInfo* defaultInput) {
  if (chosenInput && chosenInput->isBluetooth) {
    return "A Bluetooth microphone switches its device to telephone quality, for every application, while it is open.";
  }
  // Shown only when no input is chosen, the plugin has input channels, and the system's default
  // input is a microphone.
  if (!chosenInput && pluginHasInputs && defaultInput && defaultInput->isMicrophone) {
    return "The default input is a microphone, which is opened only when chosen here.";
  }
  return {};
}

std::string latencyLine(const StreamResult& stream, bool inputOpen) {
  const double out = milliseconds(stream.outputLatency, stream.sampleRate);
  // Without an open input, only the output latency is shown.
  if (!inputOpen) return fmt::format("Latency: out {:.1f} ms", out);
  return fmt::format("Latency: in {:.1f} ms, out {:.1f} ms", milliseconds(stream.inputLatency, stream.sampleRate), out);
}

}  // namespace strobe95::standalone
