// A knob: a slider for assistive technology, turned by dragging, the wheel or the arrow
// keys. Every way of turning it is one gesture for the host, so automation records one
// take per movement.
import { el } from "./dom.js";
import { fromPosition, toPosition, valueText } from "./values.js";

const kDragPixelsFullRange = 160;   // pixels of vertical travel that sweep a knob end to end
const kKnobSweepDegrees = 270;      // the cap turns from -135 to +135 degrees
const kFineStep = 0.02;             // arrow-key and wheel-notch step in knob travel
const kCoarseStep = 0.1;            // the arrow-key step with Shift held
const kFineDragFactor = 10;         // Shift makes a drag this many times finer
const kWheelNotch = 120;            // one wheel notch in the engines' wheelDelta units
const kWheelPixelsPerNotch = 100;   // the same in pixels, where no wheelDelta is given
const kWheelLinesPerNotch = 3;
const kWheelQuietMs = 400;          // a wheel burst's gesture ends after this long without a notch

export function knob({ bridge, state, set, onRedraw }, c, caption, big) {
  const box = el("div", big ? "knob big" : "knob");
  const cap = el("div", "cap");
  const dial = el("div", "dial");
  dial.append(el("div", "pointer"));
  cap.append(dial);
  cap.tabIndex = 0;
  cap.setAttribute("role", "slider");
  cap.setAttribute("aria-label", caption);
  cap.setAttribute("aria-valuemin", String(c.min));
  cap.setAttribute("aria-valuemax", String(c.max));
  const readout = el("div", "readout");
  const shownCaption = el("div", "caption", caption);
  // The slider itself speaks its name and value; the visible texts would repeat them.
  for (const text of [shownCaption, readout]) text.setAttribute("aria-hidden", "true");
  box.append(cap, shownCaption, readout);

  // A drag and a wheel burst may overlap; the host hears one gesture around both.
  let holders = 0;
  const hold = () => { if (holders++ === 0) bridge.beginGesture(c.id); };
  const letGo = () => { if (--holders === 0) bridge.endGesture(c.id); };
  const fineStep = c.type === "int" ? 1 / Math.max(1, c.max - c.min) : kFineStep;

  let drag = null;
  cap.addEventListener("pointerdown", (e) => {
    if (drag || e.button !== 0) return;
    const p = toPosition(c, state.values[c.id]);
    drag = { pointerId: e.pointerId, y: e.clientY, p, fine: e.shiftKey, lastY: e.clientY };
    cap.setPointerCapture(e.pointerId);
    hold();
  });
  cap.addEventListener("pointermove", (e) => {
    if (drag?.pointerId !== e.pointerId) return;
    if (e.shiftKey !== drag.fine) {
      // Shift pressed or let go mid-drag: the rate changes from the last position on,
      // so the knob carries on from where it is instead of jumping.
      drag = { ...drag, y: drag.lastY, p: toPosition(c, state.values[c.id]), fine: e.shiftKey };
    }
    drag.lastY = e.clientY;
    const pixels = kDragPixelsFullRange * (drag.fine ? kFineDragFactor : 1);
    set({ [c.id]: fromPosition(c, drag.p + (drag.y - e.clientY) / pixels) });
  });
  const endDrag = (e) => {
    if (drag?.pointerId !== e.pointerId) return;
    drag = null;
    letGo();
  };
  // A capture lost without a pointer up (the browser took the pointer away) still ends
  // the gesture; otherwise the host would wait forever for its end.
  for (const type of ["pointerup", "pointercancel", "lostpointercapture"]) cap.addEventListener(type, endDrag);
  cap.addEventListener("dblclick", () => set({ [c.id]: c.default }));

  // Wheel notches step like the arrow keys; a burst of them is one gesture.
  const wheel = { rest: 0, timer: 0 };
  cap.addEventListener("wheel", (e) => {
    e.preventDefault();
    const notches = e.wheelDeltaY
      ? e.wheelDeltaY / kWheelNotch
      : -e.deltaY / (e.deltaMode === WheelEvent.DOM_DELTA_LINE ? kWheelLinesPerNotch
        : e.deltaMode === WheelEvent.DOM_DELTA_PAGE ? 1 : kWheelPixelsPerNotch);
    wheel.rest += notches;
    const whole = Math.trunc(wheel.rest);  // a touchpad's fractions add up to notches
    wheel.rest -= whole;
    const value = fromPosition(c, toPosition(c, state.values[c.id]) + whole * fineStep);
    if (value === state.values[c.id]) return;  // at an end: no empty gesture for the host
    if (wheel.timer) clearTimeout(wheel.timer);
    else hold();
    wheel.timer = setTimeout(() => { wheel.timer = 0; wheel.rest = 0; letGo(); }, kWheelQuietMs);
    set({ [c.id]: value });
    if (drag) drag = { ...drag, y: drag.lastY, p: toPosition(c, value) };  // the drag goes on from here
  }, { passive: false });
  cap.addEventListener("keydown", (e) => {
    const direction = { ArrowUp: 1, ArrowRight: 1, ArrowDown: -1, ArrowLeft: -1 }[e.key];
    if (!direction) return;
    e.preventDefault();
    const step = c.type === "int" ? fineStep : e.shiftKey ? kCoarseStep : kFineStep;
    const value = fromPosition(c, toPosition(c, state.values[c.id]) + direction * step);
    if (value !== state.values[c.id]) set({ [c.id]: value });
  });
  onRedraw(() => {
    const v = state.values[c.id];
    const text = valueText(c, v);
    dial.style.transform = `rotate(${-kKnobSweepDegrees / 2 + kKnobSweepDegrees * toPosition(c, v)}deg)`;
    readout.textContent = text;
    cap.setAttribute("aria-valuenow", String(v));
    cap.setAttribute("aria-valuetext", text);
  });
  return box;
}
