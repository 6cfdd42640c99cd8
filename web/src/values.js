// How a control's value maps to its knob's travel and reads as text. The host shows the
// plugin's own value text, so the rounding here follows the plugin's, not JavaScript's.

// The plugin rounds with lround (halves away from zero); Math.round would differ below zero.
export function roundHalfAway(v) {
  return Math.sign(v) * Math.round(Math.abs(v));
}

// printf's "%.Nf": an exact binary tie goes to the even digit, where toFixed rounds it up.
// The host shows the plugin's text, so the faceplate must not disagree on 1.25 kHz.
function fixed(v, digits) {
  const exact = v.toFixed(100);
  const cut = exact.indexOf(".") + 1 + digits;
  const isTie = /^50*$/.test(exact.slice(cut));
  return isTie && (exact.charCodeAt(cut - 1) - 48) % 2 === 0 ? exact.slice(0, cut) : v.toFixed(digits);
}

function clampUnit(p) {
  return p >= 0 ? Math.min(1, p) : 0;  // NaN (a log of a non-positive value) lands at 0
}

function isLogTaper(c) {
  return c.taper === "log" && c.min > 0;
}

export function toPosition(c, v) {
  if (isLogTaper(c)) return clampUnit(Math.log(v / c.min) / Math.log(c.max / c.min));
  return clampUnit((v - c.min) / (c.max - c.min));
}

export function fromPosition(c, p) {
  const q = clampUnit(p);
  const v = isLogTaper(c) ? c.min * Math.pow(c.max / c.min, q) : c.min + q * (c.max - c.min);
  return c.type === "int" ? roundHalfAway(v) : v;
}

export function valueText(c, v) {
  if (c.type === "int") return String(roundHalfAway(v));
  if (c.unit === "Hz") return v >= 1000 ? `${fixed(v / 1000, 1)} kHz` : `${roundHalfAway(v)} Hz`;
  if (c.unit === "s") return v < 1 ? `${roundHalfAway(v * 1000)} ms` : `${fixed(v, 2)} s`;
  if (c.min >= 0 && c.max <= 1) return `${roundHalfAway(v * 100)}%`;
  return fixed(v, 2);
}

export function choiceIndex(c, v) {
  return Math.min(c.choices.length - 1, Math.max(0, roundHalfAway(v)));
}
