// The two small screens: the filter's response and the amplifier envelope's shape,
// redrawn from the current values whenever anything changes.
import { svg } from "./dom.js";

const kScreenWidth = 456;
const kScreenHeight = 80;

// The screens' curves, in the screen's 456 x 80 units.
function filterCurve(v) {
  const q = 0.7 + v.resonance * 11;
  const order = v.acid_filter >= 0.5 ? 2 : 1;  // the acid ladder is twice as steep
  const points = [];
  for (let x = 0; x <= kScreenWidth; x++) {
    const r = (20 * Math.pow(1000, x / kScreenWidth)) / v.cutoff;
    const magnitude = 1 / Math.sqrt((1 - r * r) ** 2 + (r / q) ** 2);
    const gain = 20 * Math.log10(magnitude) * order;
    const drawn = Math.max(-36, gain > 0 ? 18 * Math.tanh(gain / 18) : gain);  // soft top, hard floor
    points.push([x, ((18 - drawn) / 54) * 74 + 3]);
  }
  return points;
}

function envelopeCurve(v) {
  const a = Math.sqrt(v.attack / 4), d = Math.sqrt(v.decay / 4), r = Math.sqrt(v.release / 6);
  const hold = 0.35;
  const scale = 448 / (a + d + hold + r);
  const top = 6, floor = 76;
  const s = floor - v.sustain * (floor - top);
  const peakX = 4 + a * scale, sustainX = peakX + d * scale, releaseX = sustainX + hold * scale;
  return [[4, floor], [peakX, top], [sustainX, s], [releaseX, s], [452, floor]];
}

export const screenKinds = ["filter", "envelope"];

export function screen({ state, onRedraw }, kind) {
  const curve = kind === "filter" ? filterCurve : envelopeCurve;
  const picture = svg("svg", {
    class: "screen", viewBox: `0 0 ${kScreenWidth} ${kScreenHeight}`, preserveAspectRatio: "none",
    role: "img", "aria-label": kind === "filter" ? "Filter response" : "Envelope shape",
  });
  for (const f of [0.25, 0.5, 0.75]) {
    picture.append(svg("line", { class: "grid", x1: f * kScreenWidth, x2: f * kScreenWidth, y1: 0, y2: kScreenHeight }));
    picture.append(svg("line", { class: "grid", x1: 0, x2: kScreenWidth, y1: f * kScreenHeight, y2: f * kScreenHeight }));
  }
  const fill = svg("polygon", { class: "fill" });
  const line = svg("polyline", { class: "curve" });
  picture.append(fill, line);
  onRedraw(() => {
    const points = curve(state.values);
    const text = points.map(([x, y]) => `${x.toFixed(1)},${y.toFixed(1)}`).join(" ");
    const bottom = kScreenHeight.toFixed(1);
    line.setAttribute("points", text);
    fill.setAttribute("points", `${text} ${points.at(-1)[0].toFixed(1)},${bottom} ${points[0][0].toFixed(1)},${bottom}`);
  });
  return picture;
}
