// The HTML reports of `veltra group --report` and `veltra compare --report`, opened from disk in
// Debian's chromium with the network blocked: every chart is drawn, nothing is logged as an
// error, and a screenshot of each page goes to docs/images/ for the README.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const build = process.env.VELTRA_BUILD_DIR || path.join(root, 'build');
const veltra = path.join(build, 'veltra');
const fixtures = path.join(root, 'tests/fixtures');
const images = path.join(root, 'docs/images');

let work;
let browser;

// The group-all tables with one trigger entry, one rule and one trimpoint changed.
function changedTables(target) {
  fs.cpSync(path.join(fixtures, 'group-all'), target, { recursive: true });
  const edits = [
    ['TriggerAndRulesToHrg.csv', 'Core1,ICD,K201,ALWAYS,TL17B,', 'Core1,ICD,K201,ALWAYS,TL17C,'],
    ['RuleDefs.csv', 'CC_3,SumListValues,Diagnosis,1,24,3,', 'CC_3,SumListValues,Diagnosis,1,24,4,'],
    ['Trimpoint.csv', 'keyhole with comorbidity,,2,4,7', 'keyhole with comorbidity,,2,4,3'],
  ];
  for (const [table, from, to] of edits) {
    const file = path.join(target, table);
    const text = fs.readFileSync(file, 'utf8');
    assert.ok(text.includes(from), `${table} holds ${from}`);
    fs.writeFileSync(file, text.replace(from, to));
  }
}

// Runs the command in the work folder, so that the pages name their files as the same short
// paths on every machine (and the screenshots do not change from run to run).
function run(args) {
  execFileSync(veltra, args, { cwd: work, stdio: ['ignore', 'ignore', 'pipe'] });
}

before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'veltra-report-'));
  changedTables(path.join(work, 'new-plain'));
  fs.copyFileSync(path.join(fixtures, 'group-activity/apc.csv'), path.join(work, 'apc.csv'));
  run(['refdata', 'encrypt', path.join(fixtures, 'group-all') + '/', 'old/']);
  run(['refdata', 'encrypt', 'new-plain/', 'new/']);
  run(['group', '--method', 'APC', '--data', 'old/', '--carry', 'Note', 'apc.csv', '-o',
       'grouped.csv', '--report', 'summary.html']);
  run(['compare', '--method', 'APC', '--old', 'old/', '--new', 'new/', '--carry', 'Note',
       'apc.csv', '-o', 'changes.csv', '--why', '3', '--report', 'compare.html']);
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args });
});

after(async () => {
  await browser?.close();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

// Opens a report with every request but the file itself refused; returns the page and what it
// logged as errors.
async function open(file) {
  const context = await browser.newContext({ offline: true, viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(message.text());
  });
  page.on('pageerror', (error) => problems.push(String(error)));
  page.on('request', (request) => {
    if (!request.url().startsWith('file:')) problems.push(`request to ${request.url()}`);
  });
  await context.route('**/*', (route) =>
    route.request().url().startsWith('file:') ? route.continue() : route.abort());
  await page.goto(pathToFileURL(path.join(work, file)).href);
  return { page, problems, context };
}

// Every chart configuration in the page has its canvas, and that canvas holds drawn pixels.
async function chartsDrawn(page) {
  return page.evaluate(() => {
    const configs = document.querySelectorAll('script[type="application/json"][id^="chart-"]');
    const drawn = [...document.querySelectorAll('canvas[data-chart]')].map((canvas) => {
      const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      for (let i = 3; i < pixels.length; i += 4) if (pixels[i] !== 0) return true;
      return false;
    });
    return { configs: configs.length, drawn };
  });
}

for (const [file, screenshot, title, charts] of [
  ['summary.html', 'report.png', 'Casemix of the APC run', 4],
  ['compare.html', 'compare.png', 'What the new reference data moves (APC)', 2],
]) {
  test(`${file}: every chart drawn, no error, screenshot saved`, async () => {
    const { page, problems, context } = await open(file);
    await assert.doesNotReject(
      page.getByRole('heading', { level: 1, name: title }).waitFor({ timeout: 5000 }));
    const { configs, drawn } = await chartsDrawn(page);
    assert.equal(configs, charts);
    assert.deepEqual(drawn, new Array(charts).fill(true));
    assert.deepEqual(problems, []);
    fs.mkdirSync(images, { recursive: true });
    await page.screenshot({ path: path.join(images, screenshot), fullPage: true });
    await context.close();
  });
}

test('a table sorts by the column whose heading is clicked', async () => {
  const { page, context } = await open('summary.html');
  const table = page.getByRole('table').filter({ hasText: 'Every HRG' });
  await table.getByRole('button', { name: 'HRG' }).click();
  const first = await table.locator('tbody tr').first().locator('td').first().textContent();
  const all = await table.locator('tbody tr td:first-child').allTextContents();
  assert.equal(first, [...all].sort()[0]);
  await context.close();
});
