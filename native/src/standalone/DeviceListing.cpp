/*
 * Builds and prints a plain-text report of the audio and MIDI devices when the program's arguments
 * ask for it. listAudioDevices first checks argv through asksForDeviceListing. formatDeviceListing
 * then takes each audio API in turn, creating its backend to read the devices and the default
 * input and output. Last, it creates one MIDI backend and lists its input and output ports. The
 * report goes to stdout in a single write, and a true return tells the caller the option was
 * handled.
 */
#include "DeviceListing.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

namespace strobe95::standalone {
namespace {

// Zero channels give an empty string, so the device line ends right after the count. Otherwise,
// label "Input" with count 2 gives " - Input 1, Input 2", with the comma added only before the
// second and later names.
std::string channelNames(const char* label, uint32_t count) {
  if (count == 0) return {};
  std::string names = " - ";
  for (uint32_t c = 1; c <= count; ++c) {
    fmt::format_to(std::back_inserter(names), "{}{} {}", c > 1 ? ", " : "", label, c);
  }
  return names;
}

void appendDevice(std::string& out, const AudioDeviceInfo& d, const std::string& defaultInput,
                  const std::string& defaultOutput) {
  fmt::format_to(std::back_inserter(out),
                 "  \"{}\"\n"
                 "    id: {}\n"
                 "    legacy name: {}\n"
                 "    inputs: {}{}\n"
                 "    outputs: {}{}\n"
                 "    rates: {} (now {})\n"
                 "    buffer: {} to {} frames\n"
                 "    clock domain: {}\n",
                 d.name, d.id, d.legacyName, d.inputChannels, channelNames("Input", d.inputChannels),
                 d.outputChannels, channelNames("Output", d.outputChannels), fmt::join(d.rates, ", "),
                 d.currentRate, d.minBuffer, d.maxBuffer, d.clockDomain);
  // Flags are collected first so the extra line is written only when at least one applies. A
  // default mark also needs channels on that side, so an output-only device that is the default
  // input gets no "default input" mark.
  std::vector<std::string_view> marks;
  if (d.id == defaultInput && d.inputChannels > 0) marks.push_back("default input");
  if (d.id == defaultOutput && d.outputChannels > 0) marks.push_back("default output");
  if (d.isMicrophone) marks.push_back("microphone");
  if (d.isBluetooth) marks.push_back("bluetooth");
  if (d.isInterface) marks.push_back("interface");
  if (!d.rateSettable) marks.push_back("rate not settable");
  if (!marks.empty()) fmt::format_to(std::back_inserter(out), "    {}\n", fmt::join(marks, ", "));
}

void appendPorts(std::string& out, const char* direction, const std::vector<MidiPortInfo>& ports) {
  for (const auto& port : ports) {
    fmt::format_to(std::back_inserter(out),
                   "  {} \"{}\"\n"
                   "    id: {}\n"
                   "    legacy name: {}\n",
                   direction, port.name, port.id, port.legacyName);
  }
}

}  // namespace

bool asksForDeviceListing(int argc, const char* const* argv) {
  // argv[0] is the program name and is never checked, so fewer than two arguments cannot hold the
  // option. Null entries are skipped rather than compared.
  if (argc < 2 || !argv) return false;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] && std::strcmp(argv[i], kListDevicesOption) == 0) return true;
  }
  return false;
}

std::string formatDeviceListing(const std::vector<AudioApi>& audioApis,
                                const std::function<std::unique_ptr<MidiBackend>()>& createMidiBackend) {
  std::string out;
  for (std::size_t i = 0; i < audioApis.size(); ++i) {
    const AudioApi& api = audioApis[i];
    // The first API in the vector is the one labelled the default.
    fmt::format_to(std::back_inserter(out), "audio api {} ({}){}\n", api.id, api.displayName,
                   i == 0 ? ", the default" : "");
    // An API with no factory, or whose factory yields no backend, still gets its heading line, but
    // no devices follow it.
    const auto backend = api.create ? api.create() : nullptr;
    if (!backend) continue;
    const std::string defaultInput = backend->defaultInputDevice();
    const std::string defaultOutput = backend->defaultOutputDevice();
    for (const auto& device : backend->devices()) appendDevice(out, device, defaultInput, defaultOutput);
  }
  // MIDI is listed once, after all audio APIs, and only when a factory is given and it returns a
  // backend.
  if (const auto midi = createMidiBackend ? createMidiBackend() : nullptr) {
    fmt::format_to(std::back_inserter(out), "midi api {}\n", midi->id());
    appendPorts(out, "input", midi->inputPorts());
    appendPorts(out, "output", midi->outputPorts());
  }
  return out;
}

bool listAudioDevices(int argc, const char* const* argv, const std::vector<AudioApi>& audioApis,
                      const std::function<std::unique_ptr<MidiBackend>()>& createMidiBackend) {
  if (!asksForDeviceListing(argc, argv)) return false;
  const std::string listing = formatDeviceListing(audioApis, createMidiBackend);
  // The listing is flushed at once so it reaches the terminal or pipe before the caller goes on
  // after a true return.
  std::fwrite(listing.data(), 1, listing.size(), stdout);
  std::fflush(stdout);
  return true;
}

}  // namespace strobe95::standalone
