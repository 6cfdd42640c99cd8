#!/usr/bin/env node
// Bundles the faceplate's modules under web/src into the one script the plugin serves as
// /gui.js. The build and the page tests both run this, so the tests play the very bytes
// the plugin embeds.
//   node scripts/bundle-faceplate.mjs OUTPUT   ("-" writes to standard output)
import { writeFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "esbuild";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const output = process.argv[2];
if (!output || process.argv.length > 3) {
  console.error("usage: bundle-faceplate.mjs OUTPUT");
  process.exit(2);
}

const result = await build({
  // The bundle names its modules by their paths from here, so whichever directory the
  // command runs in, and whichever checkout, the bytes come out the same.
  absWorkingDir: root,
  entryPoints: ["web/src/main.js"],
  bundle: true,
  // The page imports createElement from the script, and the script finds the panel
  // description beside itself through import.meta.url: both need a module.
  format: "esm",
  loader: { ".css": "text" },
  // Readable in the web view's inspector; the page is read from memory, so size hardly matters.
  minify: false,
  charset: "utf8",
  write: false,
  logLevel: "warning",
});
const [bundle] = result.outputFiles;
if (output === "-") process.stdout.write(bundle.contents);
else writeFileSync(output, bundle.contents);
