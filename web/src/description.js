// The panel description, from which the whole faceplate is built, and the fonts it is
// drawn in when the embedding page does not serve them itself.

// Only used when the embedding page does not serve the fonts itself.
const kWebFontSheet =
  "https://fonts.googleapis.com/css2?family=Orbitron:wght@700;900&family=Press+Start+2P&family=VT323&display=swap";

export async function loadDescription() {
  const response = await fetch(new URL("./parameters.json", import.meta.url));
  if (!response.ok) throw new Error(`panel description: HTTP ${response.status}`);
  const description = await response.json();
  for (const key of ["sections", "faceplate", "presets"]) {
    if (!Array.isArray(description?.[key])) throw new Error(`panel description: no "${key}"`);
  }
  return description;
}

export function loadWebFonts() {
  if (document.documentElement.hasAttribute("data-strobe95-fonts")) return;
  if ([...document.querySelectorAll("link[rel=stylesheet]")].some((l) => l.href === kWebFontSheet)) return;
  const link = document.createElement("link");
  link.rel = "stylesheet";
  link.href = kWebFontSheet;
  document.head.append(link);
}

// Each section's switch first, then its controls: the plugin's parameter order.
export function controlList(sections) {
  const controls = new Map();
  for (const section of sections) {
    for (const c of [section.switch, ...(section.controls ?? [])]) if (c) controls.set(c.id, c);
  }
  return controls;
}
