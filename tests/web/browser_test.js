// The browser build played in Debian's Chromium (headless, SwiftShader's WebGL 2), as a visitor
// would: the title drawn, PLAY tapped on a phone (which also unlocks the sound), the render scale
// a HiDPI phone starts at and the player's choice of it in the settings, a level driven by the
// autopilot with the same result as the desktop binary, saved progress surviving a reload.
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
    // Playwright lets pages play sound without a gesture; Chromium's own policy needs one, as a
    // phone's browser does, so that the sound test means something.
    ignoreDefaultArgs: ["--autoplay-policy=no-user-gesture-required"],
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

// Waits for a printed line that passes `match`, without touching the page: Playwright's evaluate
// and waitForFunction count as a user gesture, which would unlock the sound by themselves.
async function waitForLine(lines, match, timeout = 60000) {
  const until = Date.now() + timeout;
  for (;;) {
    const found = lines.find(match);
    if (found) return found;
    if (Date.now() > until) assert.fail("no such line in time:\n" + lines.join("\n"));
    await new Promise((r) => setTimeout(r, 50));
  }
}

// An emulated HiDPI phone held sideways.
const phone = { viewport: { width: 844, height: 390 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
// Where things are on it, in CSS pixels: the canvas is 1412 × 653 interface units (1280 × 720
// scaled with the screen, halfway between width and height), 0.598 CSS pixels each.
const unit = Math.sqrt((844 * 2 / 1280) * (390 * 2 / 720)) / 2;
const at = (x, y) => [Math.round(422 + x * unit), Math.round(195 + y * unit)];  // from the centre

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
  // No QUIT in a page (there is nothing to quit to): no white letters where its caption would be.
  for (let y = 640; y < 665; y += 2)
    for (let x = 600; x < 680; x += 2)
      assert.ok(pixel(img, x, y).some((v) => v < 200), `white at ${x},${y}: the QUIT button is shown`);
  assert.ok(lines.some((l) => l.includes("WebGL 2")), "the renderer runs on WebGL 2:\n" + lines.join("\n"));
  await context.close();
});

test("a tap on PLAY on a phone reaches the garage and unlocks the sound", async () => {
  const context = await browser.newContext(phone);
  // Every audio context the page makes reports its state, and the active scene is printed.
  await context.addInitScript(() => {
    const Native = window.AudioContext;
    window.AudioContext = class extends Native {
      constructor(...args) {
        super(...args);
        console.log("audio: " + this.state);
        this.addEventListener("statechange", () => console.log("audio: " + this.state));
      }
    };
    let scene;
    setInterval(() => {
      const now = window.Module && window.Module.citybusScene;
      if (now !== scene) console.log("scene: " + (scene = now));
    }, 50);
  });
  const { page, lines } = await open(context);
  await waitForLine(lines, (l) => l === "scene: Giris");
  await page.waitForTimeout(1000);
  assert.deepStrictEqual(lines.filter((l) => l.startsWith("audio: ")), ["audio: suspended"], "sound before any touch");
  // PLAY sits at the middle of the screen, 44 % of the way down (the title's layout).
  await page.touchscreen.tap(422, Math.round(390 * 320 / 720));
  await waitForLine(lines, (l) => l === "audio: running", 10000);
  await waitForLine(lines, (l) => l === "scene: Garage");
  await page.waitForTimeout(1500);
  await shot(page, "web-phone-garage");
  await context.close();
});

test("a HiDPI phone starts at a lower render scale until the player picks one in the settings", async () => {
  const context = await browser.newContext(phone);
  const renderScale = async () => {
    const { page, lines } = await open(context, "--scene Garage --frame-stats --frames 5");
    const line = await waitForLine(lines, (l) => l.startsWith("citybus frame stats:"));
    assert.strictEqual(await runToExit(page, 60000), 0, lines.join("\n"));
    await page.close();
    return line.match(/render scale ([0-9.]+)/)[1];
  };
  assert.strictEqual(await renderScale(), "0.7", "the page's default for a phone of device pixel ratio 2");

  const { page } = await open(context, "--scene Garage");
  await waitForScene(page, "Garage");
  await page.waitForTimeout(1000);
  await page.touchscreen.tap(69, 102);  // SETTINGS, the third button on the left
  await page.waitForTimeout(800);
  const panel = await shot(page, "web-phone-settings");
  // A phone has a touch screen from the start, so the touch-controls toggle (last of the right
  // column) shows its gold check mark.
  const [tx, ty] = at(265 + 250 - 20, -215 + 274);
  near(pixel(panel, tx * 2, ty * 2), [253, 200, 40], 45, "the touch-controls toggle's check mark");
  // The render-scale drop-down, last of the left column; its entries open below it, 40 units each.
  const saved = await page.evaluate(() => window.citybusSaved || 0);
  await page.touchscreen.tap(...at(-130, -215 + 320));
  await page.waitForTimeout(500);
  await shot(page, "web-phone-render-scale-open");
  await page.touchscreen.tap(...at(-130, -215 + 320 + 4 * 40));  // "50%"
  await page.waitForFunction((n) => (window.citybusSaved || 0) > n, saved, { timeout: 30000 });
  await page.touchscreen.tap(...at(0, 215 - 42));  // CLOSE
  await page.waitForTimeout(1500);
  await shot(page, "web-phone-garage-half-scale");
  await page.close();

  assert.strictEqual(await renderScale(), "0.5", "the player's choice wins over the page's default");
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
