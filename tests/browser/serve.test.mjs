// The page of `veltra serve` in a real browser (Debian's Chromium through playwright-core), as a
// person uses it: an admitted care spell of two episodes made with "copy episode", grouped and
// checked against `veltra process` for the same request; a bad code shown beside its field; the
// trace opened; the narrow layout; the keyboard; a pasted CSV row and JSON request; a day of
// neonatal care copied (its date and age advanced) and compared under two reference sets; and the
// server refusing API calls without the token or with a foreign Host header. Saves a screenshot
// of the page for the README.
//
// Settings (environment): VELTRA_TOOL (the veltra command), VELTRA_SOURCE_DIR, VELTRA_TEST_WORK
// (a scratch folder), VELTRA_SCREENSHOT (where the README's picture is kept, refreshed when the
// page looks different), VELTRA_CHROMIUM (default /usr/bin/chromium).
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import { after, before, test } from 'node:test';

const tool = process.env.VELTRA_TOOL;
const source = process.env.VELTRA_SOURCE_DIR;
const work = process.env.VELTRA_TEST_WORK;
const screenshot = process.env.VELTRA_SCREENSHOT;
const data = `${work}/demo/`;
const otherData = `${work}/demo-copy/`;

let server;
let serverOutput = '';
let base;
let token;
let browser;
let page;
const pageErrors = [];

// Starts `veltra serve` on a free port and returns the address it printed.
function startServer() {
  server = spawn(tool, ['serve', '--data', data, '--data', otherData, '--port', '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  server.stderr.on('data', (chunk) => { serverOutput += chunk; });
  return new Promise((resolve, reject) => {
    let printed = '';
    const timer = setTimeout(() => reject(new Error(`veltra serve printed no address: ${printed}`)), 20000);
    server.stdout.on('data', (chunk) => {
      printed += chunk;
      const address = /http:\/\/\S+#token=[0-9a-f]+/.exec(printed);
      if (address) {
        clearTimeout(timer);
        resolve(address[0]);
      }
    });
    server.on('exit', (code) => reject(new Error(`veltra serve ended with ${code}: ${serverOutput}`)));
  });
}

// One HTTP request from outside the browser, with any headers (the Host header included).
function rawRequest(pathname, headers) {
  const { hostname, port } = new URL(base);
  return new Promise((resolve, reject) => {
    const request = http.request({ host: hostname, port, path: pathname, headers }, (response) => {
      let body = '';
      response.on('data', (chunk) => { body += chunk; });
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body }));
    });
    request.on('error', reject);
    request.end();
  });
}

function groupProcess(requestText) {
  return execFileSync(tool, ['process', '--data', data], { input: requestText }).toString().trim();
}

// The request the page sends, as its "Download request" button saves it.
async function downloadedRequest() {
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.getByRole('button', { name: 'Download request' }).click(),
  ]);
  return fs.readFileSync(await download.path(), 'utf8');
}

const episode = (number) => page.getByRole('group', { name: `Episode ${number}`, exact: true });
const field = (number, label) => episode(number).getByLabel(label, { exact: true });

// The value shown in the row `name` of the result card named `card`.
async function shownItem(card, name) {
  const row = page.getByRole('region', { name: card, exact: true })
    .getByRole('row', { name: new RegExp(`^${name} `) });
  return (await row.getByRole('cell').textContent()).trim();
}

before(async () => {
  const { chromium } = await import('playwright-core').catch(() => {
    throw new Error('playwright-core is not installed: run `npm ci` in tests/browser (scripts/setup does)');
  });
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  execFileSync(tool, ['refdata', 'encrypt', '--force', `${source}/data/demo/reference/`, data]);
  fs.cpSync(data, otherData, { recursive: true });
  const address = await startServer();
  base = address.slice(0, address.indexOf('/#'));
  token = address.slice(address.indexOf('#token=') + 7);
  browser = await chromium.launch({
    executablePath: process.env.VELTRA_CHROMIUM || '/usr/bin/chromium',
    args: process.getuid() === 0 ? ['--no-sandbox'] : [],
    timeout: 60000,
  });
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 }, acceptDownloads: true });
  context.setDefaultTimeout(15000);
  page = await context.newPage();
  page.on('pageerror', (error) => pageErrors.push(error.message));
  page.on('console', (message) => { if (message.type() === 'error') pageErrors.push(message.text()); });
  await page.goto(address);
  await page.getByRole('status').filter({ hasText: 'Ready' }).waitFor();
});

after(async () => {
  await browser?.close();
  if (server && server.exitCode === null) {
    const ended = new Promise((resolve) => server.on('exit', resolve));
    server.kill('SIGINT');
    await ended;
  }
});

test('an admitted care spell of two episodes made with "copy episode" groups as veltra process groups it', async () => {
  await page.getByLabel('Method').selectOption('APC');
  await page.getByRole('group', { name: 'Spell', exact: true }).getByLabel('Id', { exact: true }).fill('BROWSER-1');
  const first = {
    Age: '54', SEX: '2', ADMIMETH: '21', DISDEST: '51', DISMETH: '8', EpiDur: '1',
  };
  for (const [name, value] of Object.entries(first)) await field(1, name).fill(value);
  await field(1, 'Diagnosis 1').fill('g401');
  assert.equal(await field(1, 'Diagnosis 1').inputValue(), 'G401', 'Diagnosis is upper-cased as typed');
  await field(1, 'Diagnosis 2').fill('E201');

  await episode(1).getByRole('button', { name: 'Copy episode 1' }).click();
  // Kept: the items marked persistOnCopy, the diagnoses up to persistOnCopyLimit (1); the rest
  // starts from its default.
  assert.equal(await field(2, 'Id').inputValue(), '2');
  assert.equal(await field(2, 'Age').inputValue(), '54');
  assert.equal(await field(2, 'ADMIMETH').inputValue(), '21');
  assert.equal(await field(2, 'Diagnosis 1').inputValue(), 'G401');
  assert.equal(await field(2, 'Diagnosis 2').inputValue(), '');
  assert.equal(await field(2, 'Procedure 1').inputValue(), '');
  assert.equal(await field(2, 'CRITICALCAREDAYS').inputValue(), '0');

  const second = { MAINSPEF: '100', TRETSPEF: '100', EpiDur: '3', DISDEST: '19', DISMETH: '1' };
  for (const [name, value] of Object.entries(second)) await field(2, name).fill(value);
  await field(2, 'Diagnosis 1').fill('G101');
  await field(2, 'Procedure 1').fill('d111');
  await field(2, 'Procedure 2').fill('A751');
  // Enter in any field groups the record.
  await field(2, 'Procedure 2').press('Enter');
  await page.getByRole('region', { name: 'Spell BROWSER-1', exact: true }).waitFor();

  const requestText = await downloadedRequest();
  const request = JSON.parse(requestText);
  assert.equal(request.Group, 'APC');
  assert.deepEqual(request.Spell.Episodes.map((e) => e.Diagnosis), [['G401', 'E201'], ['G101']]);
  assert.deepEqual(request.Spell.Episodes[1].Procedure, ['D111', 'A751']);

  const replyText = groupProcess(requestText);
  const reply = JSON.parse(replyText);
  assert.equal(reply.Success, true, replyText);
  assert.equal(await shownItem('Spell BROWSER-1', 'HRG'), reply.HRG);
  assert.equal(await shownItem('Episode 1 (Id 1)', 'HRG'), reply.Episodes[0].HRG);
  assert.equal(await shownItem('Episode 2 (Id 2)', 'HRG'), reply.Episodes[1].HRG);
  assert.equal(await shownItem('Spell BROWSER-1', 'SpellTrimpoint'), reply.SpellTrimpoint);
  const shownReply = page.getByRole('region', { name: 'Results' }).getByText('Reply document');
  await shownReply.click();
  assert.equal((await page.getByRole('region', { name: 'Results' }).locator('pre').textContent()), replyText);
});

test('a bad code is shown beside its field, at its position', async () => {
  await field(1, 'Diagnosis 2').fill('XXX9');
  await page.getByRole('button', { name: 'Group', exact: true }).click();
  const input = field(1, 'Diagnosis 2');
  await page.getByRole('status').filter({ hasText: '1 error' }).waitFor();
  assert.equal(await input.getAttribute('aria-invalid'), 'true');
  const message = await input.evaluate((node) =>
    document.getElementById(node.getAttribute('aria-describedby')).textContent);
  assert.equal(message, 'is invalid: XXX9');
  assert.equal(await field(1, 'Diagnosis 1').getAttribute('aria-invalid'), null);
  const shot = `${work}/serve.png`;
  await page.evaluate(() => {
    window.scrollTo(0, 0);
    document.getElementById('results').scrollTop = 0;
  });
  await page.screenshot({ path: shot });
  if (screenshot) {
    const fresh = fs.readFileSync(shot);
    const kept = fs.existsSync(screenshot) ? fs.readFileSync(screenshot) : null;
    if (!kept || !kept.equals(fresh)) {
      try {
        fs.copyFileSync(shot, screenshot);
      } catch (error) {
        console.log(`# the screenshot could not be kept at ${screenshot}: ${error.message}`);
      }
    }
  }
});

test('a required value left blank is marked before anything is sent', async () => {
  await field(2, 'Age').fill('');
  await page.getByRole('button', { name: 'Group', exact: true }).click();
  await page.getByRole('status').filter({ hasText: 'required value is blank' }).waitFor();
  assert.equal(await field(2, 'Age').getAttribute('aria-invalid'), 'true');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('name')), 'Age');
  await field(2, 'Age').fill('54');
  await field(1, 'Diagnosis 2').fill('E201');
});

test('the trace opens as a tree of the steps that decided the reply', async () => {
  await page.getByRole('button', { name: 'Explain' }).click();
  const trace = page.getByRole('region', { name: /^Trace with / });
  await trace.waitFor();
  const episodeStep = trace.getByText('episode 2', { exact: true });
  const validation = trace.getByText('the Id and primary diagnosis, then validation').nth(1);
  const procedureTrigger = trace.getByText('stage "Core1", code type "OPCS", code "D111"').first();
  assert.equal(await validation.isVisible(), false, 'the tree starts folded');
  await episodeStep.click();
  await validation.waitFor({ state: 'visible' });
  assert.equal(await procedureTrigger.isVisible(), false, 'one level opens at a time');
  await trace.getByRole('button', { name: 'Expand all' }).click();
  await procedureTrigger.waitFor({ state: 'visible' });
  const line = await procedureTrigger.locator('xpath=..').textContent();
  assert.match(line, /HRG="TD11B".*TriggerAndRulesToHrg\.csv\.enc line 75.*→ matched/);
});

test('the page reads on a narrow window', async () => {
  await page.setViewportSize({ width: 420, height: 900 });
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
  assert.ok(overflow <= 0, `the page is ${overflow} px wider than the window`);
  await page.setViewportSize({ width: 1280, height: 900 });
});

test('the form works from the keyboard: every control labelled, focus in reading order', async () => {
  const unlabelled = await page.evaluate(() => [...document.querySelectorAll('input, select, textarea')]
    .filter((node) => node.labels.length === 0).map((node) => node.name || node.id));
  assert.deepEqual(unlabelled, []);
  await page.getByLabel('Method').focus();
  const order = [];
  for (let step = 0; step < 6; step += 1) {
    await page.keyboard.press('Tab');
    order.push(await page.evaluate(() => {
      const node = document.activeElement;
      const card = node.closest('fieldset.card')?.querySelector('legend')?.textContent;
      return [card, node.labels[0]?.textContent].filter(Boolean).join(': ');
    }));
  }
  assert.deepEqual(order, ['Reference set', 'Compare with', 'Spell: Id', 'Episode 1: Id',
    'Episode 1: Age', 'Episode 1: SEX']);
});

test('a CSV row with its header fills the form as veltra group reads it', async () => {
  await page.getByText('Paste a request or a CSV row').click();
  await page.getByLabel(/^Request \(JSON\)/).fill(
    'SpellId,Id,Age,SEX,CLASSPAT,ADMISORC,ADMIMETH,DISDEST,DISMETH,EpiDur,MAINSPEF,TRETSPEF,Diagnosis,Procedure_1,Procedure_2,Note\n' +
    'CSV-1,1,61,2,2,19,11,19,1,0,370,370,K101;E201,K711,K721,seen\n');
  await page.getByRole('button', { name: 'Fill the form' }).click();
  await page.getByRole('status').filter({ hasText: 'filled' }).waitFor();
  assert.equal(await page.getByRole('group', { name: 'Spell', exact: true }).getByLabel('Id', { exact: true }).inputValue(), 'CSV-1');
  assert.equal(await field(1, 'Diagnosis 2').inputValue(), 'E201');
  assert.equal(await field(1, 'Procedure 2').inputValue(), 'K721');
  assert.equal(await episode(2).count(), 0);
  const notes = await page.getByRole('list').filter({ hasText: 'Note' }).textContent();
  assert.match(notes, /Note/);
});

test('a pasted JSON request fills the form of its method, saying what it left out', async () => {
  await page.getByLabel(/^Request \(JSON\)/).fill(JSON.stringify({
    Group: 'NRD',
    Spell: { Id: 'JSON-1', Episodes: [{ Id: '1', RenalMod: 'HD', RenalSite: 'HOSP', Age: '45', Ward: '7' }] },
  }));
  await page.getByRole('button', { name: 'Fill the form' }).click();
  await page.getByRole('status').filter({ hasText: 'filled' }).waitFor();
  assert.equal(await page.getByLabel('Method').inputValue(), 'NRD');
  assert.equal(await field(1, 'RenalMod').inputValue(), 'HD');
  assert.equal(await field(1, 'Age').inputValue(), '45');
  assert.match(await page.locator('#paste-notes').textContent(), /Left out \(not input items of NRD\): Ward/);
});

test('a copied day of neonatal care advances its date as a date and its age as a number', async () => {
  await page.getByLabel('Method').selectOption('NCC');
  const day = field(1, 'CCDate');
  assert.equal(await day.getAttribute('type'), 'date');
  assert.equal(await day.inputValue(), '2017-04-01', 'the default, shown as a date');
  await day.fill('2017-04-30');
  await field(1, 'Age_days').fill('9');
  await field(1, 'NCC_CCUF').fill('12');
  await episode(1).getByRole('button', { name: 'Copy episode 1' }).click();
  assert.equal(await field(2, 'CCDate').inputValue(), '2017-05-01', 'incrementOnCopy: one day on');
  assert.equal(await field(2, 'Age_days').inputValue(), '10', 'incrementOnCopy: one more');
  assert.equal(await field(2, 'DISDATE').inputValue(), '2017-04-10', 'persistOnCopy');
  assert.equal(await field(2, 'NCC_CCUF').inputValue(), '13', 'not kept: its default again');
  const request = JSON.parse(await downloadedRequest());
  assert.deepEqual(request.Spell.Episodes.map((e) => [e.CCDate, e.Age_days, e.DISDATE]),
    [['20170430', '9', '20170410'], ['20170501', '10', '20170410']]);

  // The same record under a second reference set, side by side.
  await page.getByLabel('Compare with').selectOption({ label: 'demo-copy' });
  await page.getByRole('button', { name: 'Group', exact: true }).click();
  await page.getByRole('status').filter({ hasText: 'with demo-copy' }).waitFor();
  const reply = JSON.parse(groupProcess(JSON.stringify(request)));
  const cards = page.getByRole('region', { name: 'Episode 2 (Id 2)', exact: true });
  assert.equal(await cards.count(), 2);
  for (const card of await cards.all()) {
    const hrg = card.getByRole('row', { name: /^HRG / }).getByRole('cell');
    assert.equal((await hrg.textContent()).trim(), reply.Episodes[1].HRG);
  }
  await page.getByLabel('Compare with').selectOption({ label: 'no other set' });
});

test('API calls without the token or with a foreign Host header are refused', async () => {
  const port = new URL(base).port;
  const good = { Host: `127.0.0.1:${port}`, Authorization: `Bearer ${token}` };
  assert.equal((await rawRequest('/api/schema', good)).status, 200);
  const noToken = await rawRequest('/api/schema', { Host: good.Host });
  assert.equal(noToken.status, 401);
  assert.match(JSON.parse(noToken.body).Error, /token/);
  assert.equal((await rawRequest('/api/schema', { ...good, Authorization: `Bearer ${'0'.repeat(64)}` })).status, 401);
  const rebound = await rawRequest('/api/schema', { ...good, Host: `attacker.example:${port}` });
  assert.equal(rebound.status, 403);
  assert.match(JSON.parse(rebound.body).Error, /Host/);
  const pageFile = await rawRequest('/', { Host: good.Host });
  assert.match(pageFile.headers['content-security-policy'], /script-src 'self'/);
  assert.equal(pageFile.headers['access-control-allow-origin'], undefined);
});

test('the page raised no error and the server logged no record', () => {
  assert.deepEqual(pageErrors, []);
  assert.doesNotMatch(serverOutput, /G401|BROWSER-1/);
});
