// Browser figures for the README: load time to the title's first frame, and frame times of the
// driving scene at 800x450 (SwiftShader renders on the CPU: a regression figure, not a phone's).
//   CITYBUS_SITE_URL=http://127.0.0.1:PORT/ node bench.js
// CITYBUS_BENCH_ARGS adds to the drive's command line (e.g. "--render-scale auto").
"use strict";
const { chromium } = require("playwright-core");

const SITE = process.env.CITYBUS_SITE_URL;
const ROUNDS = parseInt(process.env.ROUNDS || "3", 10);

(async () => {
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    args: ["--no-sandbox", "--use-gl=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist"],
  });
  const loads = [], medians = [], p95s = [];
  for (let round = 0; round < ROUNDS; ++round) {
    const context = await browser.newContext({ viewport: { width: 800, height: 450 } });
    const page = await context.newPage();
    await page.goto(SITE);
    await page.waitForFunction(() => window.Module && window.Module.citybusFirstFrame !== undefined, null, { timeout: 120000 });
    loads.push(await page.evaluate(() => window.Module.citybusFirstFrame));
    await page.close();

    const drive = await context.newPage();
    const lines = [];
    drive.on("console", (m) => lines.push(m.text()));
    const args = ("--scene Day_Scene --autoplay --frames 600 --frame-stats " + (process.env.CITYBUS_BENCH_ARGS || "")).trim();
    await drive.goto(SITE + "?args=" + encodeURIComponent(args));
    await drive.waitForFunction(() => window.citybusExitCode !== undefined, null, { timeout: 600000 });
    const stats = lines.find((l) => l.startsWith("frames "));
    const ended = lines.find((l) => l.startsWith("render scale auto: "));
    if (ended) console.log(ended);
    const m = stats && stats.match(/median ([\d.]+) ms p95 ([\d.]+) ms/);
    if (m) { medians.push(parseFloat(m[1])); p95s.push(parseFloat(m[2])); }
    await context.close();
  }
  await browser.close();
  const mid = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];
  console.log(`load to the title's first frame: ${loads.map((v) => v.toFixed(0)).join(", ")} ms (median ${mid(loads).toFixed(0)} ms)`);
  if (medians.length)
    console.log(`driving scene 800x450: median frame ${mid(medians).toFixed(1)} ms (${(1000 / mid(medians)).toFixed(1)} fps), p95 ${mid(p95s).toFixed(1)} ms over ${medians.length} runs`);
  else
    console.log("driving scene: no frame figures printed");
})();
