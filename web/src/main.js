// The STROBE-95 faceplate. Everything on it is built from the panel description; the
// plugin is reached only through the bridge that the page hands over as `audioNode`, so
// the same script runs inside the plugin's web view and in any page that offers a bridge.
import { readPresetState, readValues } from "./bridge.js";
import { controlList, loadDescription, loadWebFonts } from "./description.js";
import { el } from "./dom.js";
import styleSheet from "./faceplate.css";
import { keyboard } from "./keyboard.js";
import { band, head, screws } from "./layout.js";
import { faceplateState } from "./state.js";

export async function createElement(plugin) {
  const bridge = plugin.audioNode;
  const description = await loadDescription();
  loadWebFonts();
  const controls = controlList(description.sections);
  const store = faceplateState(bridge, {
    values: await readValues(bridge, controls),
    ...(await readPresetState(bridge)),
  });
  const host = el("div", "strobe95-gui");
  const root = host.attachShadow({ mode: "open" });
  const face = el("div", "face");
  face.tabIndex = -1;  // not a Tab stop, but where the keys go back to after a list
  face.setAttribute("role", "group");  // so a screen reader names where the focus landed
  face.setAttribute("aria-label", "STROBE-95");
  const faceplate = { ...store, returnFocus: () => face.focus({ preventScroll: true }) };

  const style = el("style");
  style.textContent = styleSheet;
  face.append(...screws(), head(faceplate, controls, description.presets));
  for (const layout of description.faceplate) face.append(band(faceplate, controls, layout));
  face.append(...keyboard(faceplate, host));
  root.append(style, face);

  // Pushes from the plugin: nothing goes back, and a preset stays unedited by them.
  host.setValues = (updates, presetState) => {
    const { state } = store;
    for (const [id, value] of Object.entries(updates ?? {})) {
      if (controls.has(id) && typeof value === "number" && Number.isFinite(value)) state.values[id] = value;
    }
    if (presetState) {
      state.preset = presetState.preset ? String(presetState.preset) : null;
      state.edited = Boolean(presetState.edited);
    }
    store.draw();
  };
  store.draw();
  return host;
}
