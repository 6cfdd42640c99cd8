/*
 * Drives the audio and MIDI settings form. Each FormList holds labels and a selected row, kept in
 * step with a private vector of ids or values at the same indices; -1 means nothing is selected.
 * fill loads the APIs, then the devices, channels, rates and buffers in that order, because each
 * later list is derived from the devices and rate chosen before it. Picking a device or a rate
 * refills the lists that depend on it and tries to keep the earlier values. choice reads the
 * current rows back into a SettingsChoice.
 */
#include "SettingsForm.h"

#include <fmt/format.h>

#include <algorithm>

#include "SettingsLists.h"

namespace strobe95::standalone {
namespace {

// Returns -1 when the value is absent, which the form uses as "no row selected".
template <typename T>
int indexOf(const std::vector<T>& items, const T& wanted) {
  const auto at = std::find(items.begin(), items.end(), wanted);
  return at == items.end() ? -1 : int(at - items.begin());
}

// Maps a row to its item, giving null for -1 or any row past the end, so callers test a single
// pointer.
template <typename T>
const T* at(const std::vector<T>& items, int row) {
  return row >= 0 && size_t(row) < items.size() ? &items[size_t(row)] : nullptr;
}

// Starts at row 0 and moves to the choice whose first channel equals keepFirst, so a kept channel
// survives a device change. An empty choice list gives -1.
FormList channelList(const std::vector<ChannelChoice>& choices, const char* side, uint32_t keepFirst) {
  FormList list;
  list.selected = choices.empty() ? -1 : 0;
  for (size_t i = 0; i < choices.size(); ++i) {
    list.labels.push_back(channelChoiceLabel(side, choices[i]));
    if (choices[i].first == keepFirst) list.selected = int(i);
  }
  return list;
}

}  // namespace

const AudioDeviceInfo* SettingsForm::device(const std::string& id) const {
  AudioBackend* backend = host_.audioBackend();
  // An empty id stands for no device and is never searched.
  return backend && !id.empty() ? findDeviceById(backend->devices(), id) : nullptr;
}

const AudioDeviceInfo* SettingsForm::output() const {
  const std::string* id = at(outputIds_, outputs.selected);
  return id ? device(*id) : nullptr;
}

const AudioDeviceInfo* SettingsForm::input() const {
  // Row 0 of inputs is "No Input", backed by an empty id, so it is treated as no device without a
  // lookup.
  const std::string* id = inputs.selected > 0 ? at(inputIds_, inputs.selected) : nullptr;
  return id ? device(*id) : nullptr;
}

const std::string& SettingsForm::apiId(int row) const {
  static const std::string none;
  const std::string* id = at(apiIds_, row);
  return id ? *id : none;
}

bool SettingsForm::monoInput() const {
  const PortLayout& ports = host_.portLayout();
  // True only when the plugin has a main input port with exactly one channel; the result is passed
  // to channelChoices for the input side.
  return ports.mainInput >= 0 && ports.channels[uint32_t(ports.mainInput)] == 1;
}

void SettingsForm::fill() {
  apiIds_.clear();
  apis = {};
  for (const AudioApi& api : host_.audioApis()) {
    apiIds_.push_back(api.id);
    apis.labels.push_back(api.displayName);
  }
  apis.selected = indexOf(apiIds_, host_.audioChoice().apiName);
  fillDevices(host_.audioChoice());
  fillMidi();
}

void SettingsForm::fillDevices(const AudioChoice& choice) {
  outputIds_.clear();
  // Slot 0 holds an empty id that lines up with the "No Input" label inserted below, so inputIds_
  // and inputs.labels share indices.
  inputIds_.assign(1, std::string());
  std::vector<std::string> outputNames, inputNames;
  if (AudioBackend* backend = host_.audioBackend()) {
    for (const AudioDeviceInfo& d : backend->devices()) {
      if (d.outputChannels > 0) {
        outputIds_.push_back(d.id);
        outputNames.push_back(d.name);
      }
      if (d.inputChannels > 0) {
        inputIds_.push_back(d.id);
        inputNames.push_back(d.name);
      }
    }
  }
  outputs.labels = deviceLabels(outputNames);
  // An unused output selects no row.
  outputs.selected = choice.outputUsed ? indexOf(outputIds_, choice.outputDeviceId) : -1;
  inputs.labels = deviceLabels(inputNames);
  inputs.labels.insert(inputs.labels.begin(), "No Input");
  // An unused input, or a stored device that is no longer present, falls back to row 0, "No
  // Input"; max turns the -1 from the lookup into 0.
  inputs.selected = std::max(0, choice.inputUsed ? indexOf(inputIds_, choice.inputDeviceId) : 0);
  // Channels come before rates, and rates before buffers, because fillRates reads the chosen
  // devices and fillBuffers reads the selected rate.
  fillOutputChannels(choice.firstOutputChannel);
  fillInputChannels(choice.firstInputChannel);
  fillRates(uint32_t(std::max(0, choice.sampleRate)));
  fillBuffers(choice.bufferSize);
}

void SettingsForm::pickOutput(int row) { pickDevice(outputs, row); }
void SettingsForm::pickInput(int row) { pickDevice(inputs, row); }

void SettingsForm::pickDevice(FormList& side, int row) {
  // Keep the first channel and the rate where the new device has them.
  const SettingsChoice before = choice();
  // The old choice was read before this pick, since afterwards choice() reports the new device's
  // values.
  pick(side, row);
  if (&side == &outputs) fillOutputChannels(before.outputChannels.first);
  else fillInputChannels(before.inputChannels.first);
  // A zero rate, meaning no rate row was selected before, falls back to the host's stored rate; a
  // negative stored rate becomes 0.
  fillRates(before.rate ? before.rate : uint32_t(std::max(0, host_.audioChoice().sampleRate)));
  fillBuffers(before.bufferFrames);
}

void SettingsForm::pickRate(int row) {
  // The frames are read before the pick so the same buffer size can be kept across the rate
  // change.
  const uint32_t frames = choice().bufferFrames;
  pick(rates, row);
  fillBuffers(frames);  // their milliseconds follow the rate
}

void SettingsForm::pick(FormList& list, int row) {
  // A negative row or one past the labels clears the selection rather than pointing outside the
  // list.
  list.selected = row >= 0 && size_t(row) < list.labels.size() ? row : -1;
}

SettingsChoice SettingsForm::choice() const {
  SettingsChoice choice;
  if (const AudioDeviceInfo* chosen = output()) choice.outputId = chosen->id;
  if (const AudioDeviceInfo* chosen = input()) choice.inputId = chosen->id;
  if (const ChannelChoice* channels = at(outputChoices_, outputChannels.selected)) choice.outputChannels = *channels;
  if (const ChannelChoice* channels = at(inputChoices_, inputChannels.selected)) choice.inputChannels = *channels;
  if (const uint32_t* rate = at(rateValues_, rates.selected)) choice.rate = *rate;
  if (const uint32_t* frames = at(bufferValues_, buffers.selected)) choice.bufferFrames = *frames;
  return choice;
}

std::string SettingsForm::note() const {
  AudioBackend* backend = host_.audioBackend();
  const AudioDeviceInfo* defaultInput = backend ? device(backend->defaultInputDevice()) : nullptr;
  return inputNote(input(), host_.portLayout().inputChannels > 0, defaultInput);
}

void SettingsForm::fillOutputChannels(uint32_t keepFirst) {
  const AudioDeviceInfo* chosen = output();
  outputChoices_ = channelChoices(chosen ? chosen->outputChannels : 0, false);
  outputChannels = channelList(outputChoices_, "Output", keepFirst);
}

void SettingsForm::fillInputChannels(uint32_t keepFirst) {
  const AudioDeviceInfo* chosen = input();
  inputChoices_ = channelChoices(chosen ? chosen->inputChannels : 0, monoInput());
  inputChannels = channelList(inputChoices_, "Input", keepFirst);
}

void SettingsForm::fillRates(uint32_t keepRate) {
  rateValues_ = commonRates(output(), input());
  rates.labels.clear();
  for (const uint32_t rate : rateValues_) rates.labels.push_back(fmt::to_string(rate));
  // selectedRate prefers keepRate, then 44100, then 48000, then the first offered rate. With no
  // rates it returns 0, which indexOf misses, giving -1.
  rates.selected = indexOf(rateValues_, selectedRate(rateValues_, keepRate));
}

void SettingsForm::fillBuffers(uint32_t keepFrames) {
  const uint32_t* rate = at(rateValues_, rates.selected);
  bufferValues_.clear();
  buffers.labels.clear();
  // With no rate row selected, the millisecond labels are worked out at 48000.
  for (const BufferItem& item : bufferItems(output(), input(), rate ? *rate : 48000)) {
    bufferValues_.push_back(item.frames);
    buffers.labels.push_back(item.label);
  }
  // The selection falls back from the kept size to kDefaultBufferFrames and then to the first
  // offered size. It stays -1 only when no offered size fits the devices.
  buffers.selected = indexOf(bufferValues_, keepFrames);
  if (buffers.selected < 0) buffers.selected = indexOf(bufferValues_, kDefaultBufferFrames);
  if (buffers.selected < 0 && !bufferValues_.empty()) buffers.selected = 0;
}

void SettingsForm::fillMidi() {
  MidiBackend* midi = host_.midiBackend();
  const StandaloneSettings& settings = host_.settings();
  // Only the input list follows the bind-all setting; output rows always start with it off.
  midiInputs = midiPortRows(midi ? midi->inputPorts() : std::vector<MidiPortInfo>{}, settings.midiPorts,
                            settings.midiPortIds, settings.midiBindAllPorts);
  midiOutputs = midiPortRows(midi ? midi->outputPorts() : std::vector<MidiPortInfo>{}, settings.midiOutputPorts,
                             settings.midiOutputPortIds, false);
}

}  // namespace strobe95::standalone
