/*
 * Builds the checkbox rows of a MIDI port list and reads the ticks back into what to store and
 * open. midiPortRows puts one row for each present port first and ticks those that a stored entry
 * matched. It then appends a "(not connected)" row for each stored entry that matched nothing.
 * midiSelection walks rows and ticks by the same index, so both vectors must keep that order.
 */
#include "MidiPortRows.h"

#include <fmt/format.h>

#include "DeviceChoice.h"

namespace strobe95::standalone {

std::vector<MidiPortRow> midiPortRows(const std::vector<MidiPortInfo>& ports, const std::vector<std::string>& storedNames,
                                      const std::vector<StoredPort>& storedPairs, bool bindAll) {
  const std::vector<int> matched = matchMidiEntries(ports, storedNames, storedPairs);
  std::vector<MidiPortRow> rows;
  for (const MidiPortInfo& port : ports) rows.push_back({port.name, port.id, {}, false, bindAll});
  std::vector<MidiPortRow> absent;
  for (std::size_t i = 0; i < matched.size(); ++i) {
    // matched covers the plain stored names first and then the stored pairs, so an index past the
    // names maps into storedPairs.
    const bool plain = i < storedNames.size();
    const StoredPort entry = plain ? StoredPort{{}, storedNames[i]} : storedPairs[i - storedNames.size()];
    if (matched[i] >= 0) {
      rows[std::size_t(matched[i])].checked = true;
      continue;
    }
    // An entry with neither an id nor a name has nothing to show and gets no row.
    if (entry.id.empty() && entry.name.empty()) continue;
    const std::string& shown = entry.name.empty() ? entry.id : entry.name;
    absent.push_back({fmt::format("{} (not connected)", shown), {}, entry, plain, true});
  }
  rows.insert(rows.end(), absent.begin(), absent.end());
  return rows;
}

MidiSelection midiSelection(const std::vector<MidiPortRow>& rows, const std::vector<bool>& checked) {
  MidiSelection selection;
  std::vector<StoredPort> absentPairs;
  // The loop stops at the shorter of rows and ticks, so rows beyond a short ticks vector count as
  // unticked.
  for (std::size_t i = 0; i < rows.size() && i < checked.size(); ++i) {
    if (!checked[i]) continue;
    const MidiPortRow& row = rows[i];
    if (!row.portId.empty()) {
      // The name a present port shows is today's: the record follows it.
      const std::string name = row.label;
      selection.pairs.push_back({row.portId, name});
      selection.openIds.push_back(row.portId);
    } else if (row.plainName) {
      selection.names.push_back(row.entry.name);
    } else {
      absentPairs.push_back(row.entry);
    }
  }
  // Pairs for absent ports go after those for present ones, so the ports seen now lead the stored
  // order.
  selection.pairs.insert(selection.pairs.end(), absentPairs.begin(), absentPairs.end());
  return selection;
}

}  // namespace strobe95::standalone
