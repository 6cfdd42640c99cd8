// Where everything sits: the head with the badge and the preset display, then the bands
// of cells that the panel description lays out, each cell's screen, choices and knobs.
import { el } from "./dom.js";
import { choice } from "./choice.js";
import { knob } from "./knob.js";
import { lamp } from "./lamp.js";
import { presetDisplay } from "./presets.js";
import { screen, screenKinds } from "./screens.js";

// The four screws sit in the faceplate's margin, clear of every panel.
export function screws() {
  return ["top-left", "top-right", "bottom-left", "bottom-right"].map((corner) => {
    const screw = el("div", `screw ${corner}`);
    screw.setAttribute("aria-hidden", "true");
    return screw;
  });
}

export function head(faceplate, controls, presets) {
  const box = el("header", "head");
  const display = presetDisplay(faceplate, controls, presets);
  box.append(el("div", "badge", "STROBE-95"), el("div", "tag", "Rave Synthesizer"), el("div", "stripes"), display);
  return box;
}

function cell(faceplate, controls, layout) {
  const box = el("section", "cell");
  box.setAttribute("aria-label", layout.title);
  const heading = el("div", "heading");
  heading.append(el("h2", "title", layout.title));
  if (controls.has(layout.switch)) heading.append(lamp(faceplate, controls.get(layout.switch)));
  const body = el("div", "body");
  if (screenKinds.includes(layout.screen)) body.append(screen(faceplate, layout.screen));
  const placed = (layout.controls ?? []).filter((id) => controls.has(id)).map((id) => controls.get(id));
  const caption = (c) => layout.labels?.[c.id] ?? c.label;
  const choices = placed.filter((c) => c.type === "choice");
  if (choices.length > 0) {
    const column = el("div", "choices");
    column.append(...choices.map((c) => choice(faceplate, c, caption(c))));
    body.append(column);
  }
  for (const c of placed) {
    if (c.type === "float" || c.type === "int") body.append(knob(faceplate, c, caption(c), layout.big?.includes(c.id)));
  }
  box.append(heading, body);
  return box;
}

export function band(faceplate, controls, layout) {
  const row = el("div", "band");
  row.style.gridTemplateColumns = layout.columns;
  row.append(...(layout.cells ?? []).map((c) => cell(faceplate, controls, c)));
  return row;
}
