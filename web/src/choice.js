// A control with named values: a few names fit side by side as segment buttons, more
// than that get a drop-down list.
import { button, el } from "./dom.js";
import { dropDown } from "./dropDown.js";
import { choiceIndex, roundHalfAway } from "./values.js";

const kChoiceListAbove = 5;  // more names than this get a drop-down instead of segments

export function choice({ state, set, onRedraw, returnFocus }, c, caption) {
  const box = el("div", "choice");
  const shownCaption = el("div", "caption", caption);
  shownCaption.setAttribute("aria-hidden", "true");
  box.append(shownCaption);
  if (c.choices.length > kChoiceListAbove) {
    const list = dropDown({
      label: caption, names: c.choices, className: "list",
      onChoose: (i) => set({ [c.id]: i }), onDone: returnFocus,
    });
    onRedraw(() => {
      const i = choiceIndex(c, state.values[c.id]);
      list.show(c.choices[i], i);
    });
    box.append(list.element);
    return box;
  }
  const group = el("div", "segments");
  group.setAttribute("role", "radiogroup");
  group.setAttribute("aria-label", caption);
  const buttons = c.choices.map((name, i) => {
    const b = button("segment", name);
    b.setAttribute("role", "radio");
    b.addEventListener("click", () => set({ [c.id]: i }));
    return b;
  });
  group.append(...buttons);
  onRedraw(() => {
    const index = roundHalfAway(state.values[c.id]);
    buttons.forEach((b, i) => {
      b.classList.toggle("checked", i === index);
      b.setAttribute("aria-checked", String(i === index));
    });
  });
  box.append(group);
  return box;
}
