// The preset display: the chooser and its two step buttons. Choosing a preset sets every
// control at once, and the display shows "(edited)" from the first change after it.
import { button, el } from "./dom.js";
import { dropDown } from "./dropDown.js";

const kPresetPrompt = "Choose a sound...";

export function presetDisplay({ bridge, state, set, onRedraw, returnFocus }, controls, presets) {
  function choosePreset(name) {
    const preset = presets.find((p) => p.name === name);
    if (!preset) return;
    state.preset = name;
    state.edited = false;
    bridge.setPresetState(name, false);
    const updates = {};
    for (const [id, c] of controls) {
      const value = preset.values?.[id];
      updates[id] = typeof value === "number" ? value : c.default;
    }
    set(updates, true);
  }

  // With no preset chosen, forward starts at the first and backward at the last.
  function stepPreset(step) {
    if (presets.length === 0) return;
    const at = presets.findIndex((p) => p.name === state.preset);
    const next = at < 0 ? (step > 0 ? 0 : presets.length - 1) : (at + step + presets.length) % presets.length;
    choosePreset(presets[next].name);
  }

  const display = el("div", "display");
  const row = el("div", "preset-row");
  const previous = button("step", "<", "Previous preset");
  const next = button("step", ">", "Next preset");
  const list = dropDown({
    label: "Preset", names: presets.map((p) => p.name), className: "preset",
    onChoose: (i) => choosePreset(presets[i].name), onDone: returnFocus,
  });
  previous.addEventListener("click", () => stepPreset(-1));
  next.addEventListener("click", () => stepPreset(1));
  onRedraw(() => {
    const at = presets.findIndex((p) => p.name === state.preset);
    // The list stands at the chosen preset while it is unedited; otherwise the box
    // reads as the prompt would, so the user sees, say, "Acid Line (edited)".
    if (at >= 0 && !state.edited) list.show(state.preset, at);
    else if (state.preset === null) list.show(kPresetPrompt, -1);
    else list.show(at >= 0 || state.edited ? `${state.preset} (edited)` : state.preset, -1);
  });
  row.append(previous, list.element, next);
  display.append(el("div", "caption", "Preset"), row);
  return display;
}
