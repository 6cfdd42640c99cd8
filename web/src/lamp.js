// A section's on/off switch, drawn as a lamp in the cell's heading. It has no visible
// caption, so its label is only its name for assistive technology.
import { button } from "./dom.js";

export function lamp({ state, set, onRedraw }, c) {
  const b = button("lamp", undefined, c.label);
  b.setAttribute("role", "switch");
  b.addEventListener("click", () => set({ [c.id]: state.values[c.id] >= 0.5 ? 0 : 1 }));
  onRedraw(() => {
    const on = state.values[c.id] >= 0.5;
    b.classList.toggle("on", on);
    b.setAttribute("aria-checked", String(on));
  });
  return b;
}
