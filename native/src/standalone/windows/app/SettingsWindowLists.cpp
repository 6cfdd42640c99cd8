// The settings window's controls, filled from the settings form.
#include "SettingsWindow.h"

#include <commctrl.h>

#include <fmt/xchar.h>

#include "SettingsControls.h"

namespace strobe95::standalone::windows_standalone {
namespace {

// Replaces a control's items with the form list's labels and selects the form's chosen index.
void show(HWND control, const FormList& list) { setItems(control, list.labels, list.selected); }

}  // namespace

// Rebuilds the form's lists from the host first, then redraws every control from them.
void SettingsWindow::fillAll() {
  form_.fill();
  showAudioLists();
  showMidi();
}

void SettingsWindow::showAudioLists() {
  // `filling_` is cleared before `showDependentLists`, which sets and clears it again itself.
  filling_ = true;
  show(apiList_, form_.apis);
  AudioBackend* backend = host_.audioBackend();
  setVisible(controlPanelButton_, backend && backend->hasControlPanel());
  show(outputList_, form_.outputs);
  show(inputList_, form_.inputs);
  // The appearance setting is used directly as the item index in the Auto, Light, Dark list.
  SendMessageW(appearanceList_, CB_SETCURSEL, WPARAM(host_.screenAppearance()), 0);
  filling_ = false;
  showDependentLists();
}

void SettingsWindow::showDependentLists() {
  filling_ = true;
  show(outputChannelList_, form_.outputChannels);
  // Empty lists are disabled rather than hidden, so the rows keep their places.
  EnableWindow(outputChannelList_, !form_.outputChannels.labels.empty());
  show(inputChannelList_, form_.inputChannels);
  EnableWindow(inputChannelList_, !form_.inputChannels.labels.empty());
  show(rateList_, form_.rates);
  EnableWindow(rateList_, !form_.rates.labels.empty());
  setVisible(noCommonRate_, form_.noCommonRate());
  show(bufferList_, form_.buffers);
  filling_ = false;
  // The notes and the no-common-rate line can appear or vanish here, so layout runs after them.
  updateNotes();
  layout();
}

void SettingsWindow::showMidi() {
  auto fill = [](HWND list, const std::vector<MidiPortRow>& rows, HWND label, const wchar_t* title, const wchar_t* none) {
    ListView_DeleteAllItems(list);
    for (size_t i = 0; i < rows.size(); ++i) {
      std::wstring text = toWide(rows[i].label);
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = int(i);
      item.pszText = text.data();
      ListView_InsertItem(list, &item);
      ListView_SetCheckState(list, int(i), rows[i].checked);
    }
    // With no ports the label gets a second line telling so; layout leaves the label as tall as
    // the list for it.
    SetWindowTextW(label, rows.empty() ? fmt::format(L"{}\n{}", title, none).c_str() : title);
  };
  fill(midiInputList_, form_.midiInputs, midiInputLabel_, L"MIDI Inputs:", L" No MIDI inputs found");
  fill(midiOutputList_, form_.midiOutputs, midiOutputLabel_, L"MIDI Outputs:", L" No MIDI outputs found");
}

void SettingsWindow::updateNotes() {
  const std::string note = form_.note();
  SetWindowTextW(note_, toWide(note).c_str());
  setVisible(note_, !note.empty());
  const std::string latency = trial_.latencyLine();
  SetWindowTextW(latency_, toWide(latency).c_str());
  setVisible(latency_, !latency.empty());
  // The control-panel button is enabled only while the form has an output device.
  EnableWindow(controlPanelButton_, form_.output() != nullptr);
}

void SettingsWindow::refreshDevices() {
  // Device changes are ignored while hidden, since `open()` reads the host afresh anyway.
  if (!isVisible()) return;
  fillAll();
}

void SettingsWindow::refreshStatus() {
  if (!isVisible()) return;
  // Only the buffer list is rebuilt, around the host's current buffer size, leaving every other
  // pick as it is.
  form_.fillBuffers(host_.audioChoice().bufferSize);
  filling_ = true;
  show(bufferList_, form_.buffers);
  filling_ = false;
  updateNotes();
  layout();
}

}  // namespace strobe95::standalone::windows_standalone
