// The faceplate's one copy of the values and the preset state. Every control changes
// them through `set`, which tells the plugin and redraws everything, so no control
// keeps a value of its own that could disagree with the plugin.

export function faceplateState(bridge, { values, preset, edited }) {
  const state = { values, preset, edited };
  const redraws = [];

  function draw() {
    redraws.forEach((redraw) => redraw());
  }

  function set(updates, fromPreset = false) {
    // The first change after a preset marks it edited, before the change itself arrives.
    if (!fromPreset && state.preset !== null && !state.edited) {
      state.edited = true;
      bridge.setPresetState(state.preset, true);
    }
    const records = {};
    for (const [id, value] of Object.entries(updates)) {
      state.values[id] = value;
      records[id] = { id, value, normalized: false };
    }
    bridge.setParameterValues(records);
    draw();
  }

  return { bridge, state, set, draw, onRedraw: (redraw) => redraws.push(redraw) };
}
