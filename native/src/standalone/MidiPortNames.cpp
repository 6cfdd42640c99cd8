/*
 * Turns MIDI device names into port records, numbering repeats of one name in order of appearance
 * so that each port gets a distinct id and label.
 */
#include "MidiPortNames.h"

#include <fmt/format.h>

#include <map>

namespace strobe95::standalone {

std::vector<MidiPortInfo> nameMidiPorts(const std::vector<MidiDeviceName>& devices) {
  std::vector<MidiPortInfo> ports;
  std::map<std::string, uint32_t> seen;
  for (const MidiDeviceName& device : devices) {
    // For example, two devices named "Keys" give "Keys#1" and "Keys#2", plus "Keys" and "Keys
    // (2)". The third field joins the name with the device index.
    const uint32_t k = ++seen[device.name];
    const std::string number = std::to_string(k);
    ports.push_back({device.name + "#" + number, k == 1 ? device.name : fmt::format("{} ({})", device.name, k),
                     device.name + " " + std::to_string(device.deviceIndex), device.deviceIndex});
  }
  return ports;
}

}  // namespace strobe95::standalone
