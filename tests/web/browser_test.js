// The browser build played in Debian's Chromium (headless, SwiftShader's WebGL 2), as a visitor
// would: the title drawn, PLAY tapped on a phone, a level driven by the autopilot with the same
// result as the desktop binary, saved progress surviving a reload.
//   CITYBUS_SITE_URL=http://127.0.0.1:PORT/ CITYBUS_NATIVE=build/src/app/citybus node --test browser_test.js
"use strict";
const { test, before, after } = require("node:test");
const assert = require("node:assert");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require("playwright-core");
const { decodePng } = require("./png");

const SITE = process.env.CITYBUS_SITE_URL;
const NATIVE = process.env.CITYBUS_NATIVE;
const SHOTS = process.env.CITYBUS_WEB_SHOTS || "";
const FIXED_DT = "0.0166667";
let browser;

before(async () => {
  assert.ok(SITE, "CITYBUS_SITE_URL names the served site");
  browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    args: ["--no-sandbox", "--use-gl=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist"],
  });
});
after(async () => { if (browser) await browser.close(); });

function url(args) { return SITE + (args ? "?args=" + encodeURIComponent(args) : ""); }

// Opens the page and collects what the game prints.
async function open(context, args) {
  const page = await context.newPage();
  const lines = [];
  page.on("console", (m) => lines.push(m.text()));
  page.on("pageerror", (e) => lines.push("pageerror: " + e.message));
  await page.goto(url(args));
  return { page, lines };
}

async function waitForScene(page, name, timeout = 60000) {
  await page.waitForFunction((n) => window.Module && window.Module.citybusScene === n, name, { timeout });
}

async function shot(page, name) {
  const png = await page.screenshot();
  if (SHOTS) fs.writeFileSync(path.join(SHOTS, name + ".png"), png);
  return decodePng(png);
}

function pixel(img, x, y) {
  const i = (y * img.width + x) * 4;
  return [img.data[i], img.data[i + 1], img.data[i + 2]];
}

function near(actual, expected, tolerance, what) {
  const ok = actual.every((v, i) => Math.abs(v - expected[i]) <= tolerance);
  assert.ok(ok, `${what}: got rgb(${actual}) instead of about rgb(${expected})`);
}

async function runToExit(page, timeout) {
  await page.waitForFunction(() => window.citybusExitCode !== undefined, null, { timeout });
  return page.evaluate(() => window.citybusExitCode);
}

const reportLines = (lines) => lines.filter((l) => l.startsWith("{\"event\""));

test("the title screen is drawn", async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const { page, lines } = await open(context);
  await waitForScene(page, "Giris");
  await page.waitForTimeout(1500);  // a few frames of the title
  const img = await shot(page, "web-title");
  const colours = new Set();
  for (let y = 0; y < img.height; y += 8) for (let x = 0; x < img.width; x += 8) colours.add(pixel(img, x, y).join(","));
  assert.ok(colours.size > 20, `the page looks blank (${colours.size} colours)\n${lines.join("\n")}`);
  // The green PLAY button in the middle, the sky above the title, the title's yellow letters.
  near(pixel(img, 560, 320), [50, 178, 76], 40, "PLAY button");
  near(pixel(img, 40, 40), [48, 76, 118], 40, "sky");
  assert.ok(lines.some((l) => l.includes("WebGL 2")), "the renderer runs on WebGL 2:\n" + lines.join("\n"));
  await context.close();
});

test("a tap on PLAY on a phone reaches the garage", async () => {
  const context = await browser.newContext({
    viewport: { width: 844, height: 390 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true,
  });
  const { page } = await open(context);
  await waitForScene(page, "Giris");
  await page.waitForTimeout(1000);
  // PLAY sits at the middle of the screen, 44 % of the way down (the title's layout).
  await page.touchscreen.tap(422, Math.round(390 * 320 / 720));
  await waitForScene(page, "Garage");
  await page.waitForTimeout(1500);
  await shot(page, "web-phone-garage");
  await context.close();
});

test("an autoplay level ends as it does in the desktop build, and a reload keeps the progress", async () => {
  assert.ok(NATIVE, "CITYBUS_NATIVE names the desktop binary");
  const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), "citybus-web-native-"));
  const args = `--headless --autoplay --levels 1 --fixed-dt ${FIXED_DT} --report -`;
  const native = execFileSync(NATIVE, [...args.split(" "), "--data-dir", dataDir], { encoding: "utf8" })
    .split("\n").filter((l) => l.startsWith("{\"event\":\"level_"));
  fs.rmSync(dataDir, { recursive: true, force: true });
  assert.strictEqual(native.length, 1, "the desktop run drove one level");

  const context = await browser.newContext({ viewport: { width: 640, height: 360 } });
  const first = await open(context, args);
  assert.strictEqual(await runToExit(first.page, 240000), 0, first.lines.join("\n"));
  const webLevel = reportLines(first.lines).filter((l) => l.startsWith("{\"event\":\"level_"));
  assert.deepStrictEqual(webLevel, native, "the browser's report line differs from the desktop binary's");
  // The save reached IndexedDB before the page goes away.
  await first.page.waitForFunction(() => (window.citybusSaved || 0) > 0, null, { timeout: 30000 });
  await first.page.close();

  // A new page of the same site: the next run starts from the saved balance, not a fresh install's.
  const second = await open(context, args);
  assert.strictEqual(await runToExit(second.page, 240000), 0, second.lines.join("\n"));
  const before = JSON.parse(webLevel[0]);
  const afterReload = JSON.parse(reportLines(second.lines).find((l) => l.startsWith("{\"event\":\"level_")));
  assert.strictEqual(afterReload.balance, before.balance + afterReload.coins, "the reloaded game did not keep the coins");
  await context.close();
});
