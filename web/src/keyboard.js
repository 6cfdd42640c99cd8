// The on-screen keyboard, played with the pointer or the computer's letter keys. A key
// may be held by several sources at once (a pointer and a letter); it stays lit, and
// each source sends its own press and release, until the last lets go.
import { el } from "./dom.js";

const kKeyCount = 25;               // two octaves and the top C
const kWhiteKeyCount = 15;
const kBlackKeyWidth = 0.6;         // in white-key widths
const kBlackKeyInset = 0.3;         // half the black key, so it straddles the white boundary
const kBlackOffsets = new Set([1, 3, 6, 8, 10]);
const kNoteNames = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"];
const kTypingLetters = "awsedftgyhujkol";  // offsets 0..14: home row white keys, row above black
const kStartBase = 48;              // C3
const kLowestBase = 24;             // C1
const kHighestBase = 84;            // C6, so the top on-screen key is 108
const kOctave = 12;
const kNoteOn = 0x90;
const kNoteOff = 0x80;
const kPlayVelocity = 100;
const kAssistiveNoteMs = 300;       // a key activated without a pointer sounds this long

function noteName(key) {
  return `${kNoteNames[key % kOctave]}${Math.floor(key / kOctave) - 1}`;
}

// Returns the hint line and the keys, in the order they are shown.
export function keyboard({ bridge, draw, onRedraw }, host) {
  let base = kStartBase;
  const lit = new Map();    // key -> number of sources holding it
  const typed = new Map();  // letter -> the key it started, whatever the octave is now
  const box = el("div", "keyboard");
  box.setAttribute("role", "group");
  box.setAttribute("aria-label", "Keys");
  const hint = el("div", "hint");
  const keys = [];
  const byPointer = new Map();  // pointer id -> the key it pressed

  const play = (key, on) => bridge.scheduleEvents({
    type: "wam-midi",
    time: bridge.context?.currentTime ?? 0,
    data: { bytes: on ? [kNoteOn, key, kPlayVelocity] : [kNoteOff, key, 0] },
  });
  const press = (key) => {
    lit.set(key, (lit.get(key) ?? 0) + 1);
    play(key, true);
    draw();
  };
  const release = (key) => {
    const holders = (lit.get(key) ?? 0) - 1;
    if (holders > 0) lit.set(key, holders);
    else lit.delete(key);
    play(key, false);
    draw();
  };

  let whites = 0;
  for (let offset = 0; offset < kKeyCount; offset++) {
    const black = kBlackOffsets.has(offset % kOctave);
    const key = el("div", black ? "key black" : "key white");
    key.setAttribute("role", "button");
    key.style.left = `${((black ? whites - kBlackKeyInset : whites) / kWhiteKeyCount) * 100}%`;
    key.style.width = `${((black ? kBlackKeyWidth : 1) / kWhiteKeyCount) * 100}%`;
    if (!black) whites++;
    key.addEventListener("pointerdown", (e) => {
      if (e.button !== 0 || byPointer.has(e.pointerId)) return;
      const number = base + offset;
      key.setPointerCapture(e.pointerId);
      byPointer.set(e.pointerId, number);
      press(number);
    });
    const up = (e) => {
      const number = byPointer.get(e.pointerId);
      if (number === undefined) return;
      byPointer.delete(e.pointerId);
      release(number);
    };
    for (const type of ["pointerup", "pointercancel", "lostpointercapture"]) key.addEventListener(type, up);
    key.addEventListener("click", (e) => {
      if (e.detail !== 0) return;  // a real pointer already played it
      const number = base + offset;
      press(number);
      setTimeout(() => release(number), kAssistiveNoteMs);
    });
    keys.push(key);
    box.append(key);
  }
  onRedraw(() => {
    keys.forEach((key, offset) => {
      const number = base + offset;
      const held = (lit.get(number) ?? 0) > 0;
      key.classList.toggle("pressed", held);
      key.setAttribute("aria-pressed", String(held));
      key.setAttribute("aria-label", `Play ${noteName(number)}`);
    });
    hint.textContent = `Keys ${noteName(base)} to ${noteName(base + kKeyCount - 1)}. ` +
      "Type A to K to play, Z and X for the octave";
  });

  const releaseTyped = () => {
    const held = [...typed.values()];
    typed.clear();
    held.forEach(release);
  };
  const onKeyDown = (e) => {
    if (e.repeat || e.metaKey || e.ctrlKey || e.altKey) return;
    const origin = e.composedPath()[0];
    if (origin instanceof Element && origin.matches("input, select, textarea, [role=combobox]")) return;
    const letter = e.key?.length === 1 ? e.key.toLowerCase() : "";
    if (letter === "z" || letter === "x") {
      base = Math.min(kHighestBase, Math.max(kLowestBase, base + (letter === "z" ? -kOctave : kOctave)));
      draw();
      return;
    }
    const offset = letter ? kTypingLetters.indexOf(letter) : -1;
    if (offset < 0 || typed.has(letter)) return;
    typed.set(letter, base + offset);
    press(base + offset);
  };
  const onKeyUp = (e) => {
    const letter = e.key?.length === 1 ? e.key.toLowerCase() : "";
    if (!typed.has(letter)) return;
    const key = typed.get(letter);
    typed.delete(letter);
    release(key);
  };
  // A page that is only the faceplate plays wherever the focus is; an embedding page
  // plays only while the faceplate has the focus. Releases are heard everywhere, so a
  // key let go after the focus moved does not hang.
  const wholeWindow = document.documentElement.hasAttribute("data-strobe95-keys");
  if (!wholeWindow) host.tabIndex = 0;
  (wholeWindow ? window : host).addEventListener("keydown", onKeyDown);
  window.addEventListener("keyup", onKeyUp);
  window.addEventListener("blur", releaseTyped);
  return [hint, box];
}
