// What the faceplate reads from the plugin at start-up. The bridge is whatever the
// embedding page hands over; a bridge that fails or lacks a method leaves the faceplate
// at its defaults rather than empty.

export async function readValues(bridge, controls) {
  let plugin = {};
  try {
    plugin = (await bridge.getParameterValues()) ?? {};
  } catch {
    plugin = {};  // no plugin answer: the faceplate starts at the defaults
  }
  const values = {};
  for (const [id, c] of controls) {
    const value = plugin[id]?.value;
    values[id] = typeof value === "number" && Number.isFinite(value) ? value : c.default;
  }
  return values;
}

export async function readPresetState(bridge) {
  if (typeof bridge.getPresetState !== "function") return { preset: null, edited: false };
  try {
    const s = await bridge.getPresetState();
    return { preset: s?.preset ? String(s.preset) : null, edited: Boolean(s?.edited) };
  } catch {
    return { preset: null, edited: false };
  }
}
