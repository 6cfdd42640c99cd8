// A drop-down list drawn by the page itself. WebKitGTK opens a <select> as a GTK menu
// that page styles cannot reach (white, with the page's light text on it), so the open
// list is the page's own: the same dark list in every engine, worked like a select-only
// combobox by keyboard and described as one to assistive technology.
import { el } from "./dom.js";

const kTypeAheadMs = 700;  // letters typed within this time search the list together

let dropDownCount = 0;

export function dropDown({ label, names, className, onChoose, onDone }) {
  const id = `list-${++dropDownCount}`;
  const wrapper = el("div", `drop-down ${className}`);
  const box = el("div", "drop-box");
  const text = el("span", "drop-text");
  box.append(text);
  // As wide as its longest name, as a select would be.
  box.style.setProperty("--chars", String(Math.max(...names.map((name) => name.length))));
  box.tabIndex = 0;
  box.setAttribute("role", "combobox");
  box.setAttribute("aria-label", label);
  box.setAttribute("aria-haspopup", "listbox");
  box.setAttribute("aria-expanded", "false");
  box.setAttribute("aria-controls", id);
  const list = el("div", "drop-list");
  list.id = id;
  list.setAttribute("role", "listbox");
  list.setAttribute("aria-label", label);
  const options = names.map((name, i) => {
    const option = el("div", "option", name);
    option.id = `${id}-${i}`;
    option.setAttribute("role", "option");
    option.setAttribute("aria-selected", "false");
    option.addEventListener("pointerenter", () => activate(i));
    option.addEventListener("click", () => choose(i));
    list.append(option);
    return option;
  });
  wrapper.append(box, list);

  let current = -1;          // the index the list stands at, -1 for none
  let active = -1;           // the option the keys or the pointer point at while open
  let openedByPointer = false;
  let typed = { text: "", at: 0 };

  const isOpen = () => wrapper.classList.contains("open");
  function activate(i) {
    active = i;
    options.forEach((o, j) => {
      o.classList.toggle("active", j === i);
      o.setAttribute("aria-selected", String(j === i));
    });
    if (i >= 0) box.setAttribute("aria-activedescendant", options[i].id);
    else box.removeAttribute("aria-activedescendant");
  }
  function open(byPointer, at = current) {
    if (isOpen()) return;
    openedByPointer = byPointer;
    typed = { text: "", at: 0 };  // a search starts afresh each time the list opens
    wrapper.classList.add("open");
    box.setAttribute("aria-expanded", "true");
    activate(at);
    // Below the box, unless only above does it fit in the window.
    list.classList.remove("above");
    const boxRect = box.getBoundingClientRect();
    const height = list.offsetHeight;
    if (boxRect.bottom + height > window.innerHeight && boxRect.top - height >= 0) list.classList.add("above");
    document.addEventListener("pointerdown", closeFromOutside, true);
    window.addEventListener("blur", closeQuietly);
  }
  function close() {
    if (!isOpen()) return;
    wrapper.classList.remove("open");
    box.setAttribute("aria-expanded", "false");
    activate(-1);
    document.removeEventListener("pointerdown", closeFromOutside, true);
    window.removeEventListener("blur", closeQuietly);
  }
  function closeQuietly() { close(); }
  function closeFromOutside(e) {
    if (!e.composedPath().includes(wrapper)) close();
  }
  // A choice, or a list the pointer opened and closed, gives the keys back to the
  // faceplate, so that typed letters play again instead of searching the list.
  function choose(i) {
    close();
    if (i !== current && i >= 0) onChoose(i);
    onDone();
  }
  function typeAhead(letter) {
    const now = performance.now();
    typed = { text: now - typed.at < kTypeAheadMs ? typed.text + letter : letter, at: now };
    const from = typed.text.length === 1 ? active + 1 : Math.max(active, 0);
    for (let n = 0; n < names.length; n++) {
      const i = (from + n) % names.length;
      if (names[i].toLowerCase().startsWith(typed.text)) return activate(i);
    }
  }

  box.addEventListener("pointerdown", (e) => {
    if (e.button !== 0) return;
    if (!isOpen()) {
      box.focus({ preventScroll: true });
      open(true);
    } else {
      close();
      if (openedByPointer) onDone();
    }
  });
  // The focus moves only where the handlers above put it: a press on the list keeps it
  // on the box, which speaks for the list.
  for (const part of [box, list]) part.addEventListener("mousedown", (e) => e.preventDefault());
  box.addEventListener("focusout", close);
  box.addEventListener("keydown", (e) => {
    if (e.ctrlKey || e.metaKey) return;
    const letter = e.key.length === 1 && !e.altKey ? e.key.toLowerCase() : "";
    if (!isOpen()) {
      const start = { ArrowDown: current, ArrowUp: current, Enter: current, " ": current, Home: 0, End: names.length - 1 }[e.key];
      if (start !== undefined) open(false, start < 0 ? 0 : start);
      else if (letter) { open(false); typeAhead(letter); }
      else return;
      e.preventDefault();
      return;
    }
    const last = names.length - 1;
    const move = { ArrowDown: Math.min(last, active + 1), ArrowUp: Math.max(0, active - 1), Home: 0, End: last,
      PageDown: Math.min(last, active + 10), PageUp: Math.max(0, active - 10) }[e.key];
    const typing = performance.now() - typed.at < kTypeAheadMs;
    if (e.altKey && e.key === "ArrowUp") choose(active);
    else if (move !== undefined) activate(move);
    else if (e.key === "Enter" || (e.key === " " && !typing)) choose(active);
    else if (e.key === "Escape") close();
    else if (e.key === "Tab") { close(); return; }
    else if (letter) typeAhead(letter);
    else return;
    e.preventDefault();
    e.stopPropagation();
  });

  return {
    element: wrapper,
    // What the closed box reads and which entry the list stands at (-1: none).
    show(shownText, index) {
      current = index;
      text.textContent = shownText;
      options.forEach((o, i) => o.classList.toggle("current", i === index));
    },
  };
}
