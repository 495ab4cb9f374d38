// serve.mjs: the compressed sibling to a browser that accepts its encoding,
// the plain file to one that does not, always with the original's type and
// Vary; nothing outside its folder, nor anything but the page's files.
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { acceptedEncodings, serve } from '../../host/web/serve.mjs';

// The site: a page with both siblings, a script with only .gz, a module
// with none, a manifest, an icon; and a page beside the folder.
const top = mkdtempSync(join(tmpdir(), 'serve-test-'));
const site = join(top, 'site');
mkdirSync(site);
const files = {
  'index.html': 'plain page', 'index.html.br': 'br page', 'index.html.gz': 'gz page',
  'page.js': 'plain script', 'page.js.gz': 'gz script', 'quibbart.mod': 'plain module',
  'manifest.webmanifest': '{}', 'icon-192.png': 'png', 'icon-192.png.br': 'not sent',
};
for (const [name, body] of Object.entries(files)) writeFileSync(join(site, name), body);
writeFileSync(join(top, 'secret.html'), 'outside');

let server;
before(async () => { server = await serve(site, 0); });
after(() => new Promise((done) => server.close(done)));

// The raw path as sent, so that "..", encoded or not, reaches the server.
function get(path, acceptEncoding) {
  return new Promise((done, fail) => {
    const headers = acceptEncoding === undefined ? {} : { 'Accept-Encoding': acceptEncoding };
    request({ host: '127.0.0.1', port: server.address().port, path, headers }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => done({ status: response.statusCode, headers: response.headers,
                                       body: Buffer.concat(chunks).toString() }));
    }).on('error', fail).end();
  });
}

const html = 'text/html; charset=utf-8';
const js = 'text/javascript; charset=utf-8';
test('sends the sibling of the best encoding the browser accepts, else the file', async (t) => {
  const cases = [
    // path, Accept-Encoding, body, Content-Encoding, Content-Type, Vary
    ['/', 'gzip, deflate, br', 'br page', 'br', html, 'Accept-Encoding'],
    ['/index.html', 'br', 'br page', 'br', html, 'Accept-Encoding'],
    ['/index.html', 'gzip', 'gz page', 'gzip', html, 'Accept-Encoding'],
    ['/index.html', 'br;q=0, gzip;q=0.5', 'gz page', 'gzip', html, 'Accept-Encoding'],
    ['/index.html', 'identity', 'plain page', undefined, html, 'Accept-Encoding'],
    ['/index.html', undefined, 'plain page', undefined, html, 'Accept-Encoding'],
    ['/page.js', 'br', 'plain script', undefined, js, 'Accept-Encoding'],
    ['/page.js', 'br, gzip', 'gz script', 'gzip', js, 'Accept-Encoding'],
    ['/quibbart.mod', 'br, gzip', 'plain module', undefined, 'application/octet-stream',
     'Accept-Encoding'],
    ['/manifest.webmanifest', undefined, '{}', undefined, 'application/manifest+json',
     'Accept-Encoding'],
    // Pictures come compressed: never a sibling, and nothing to vary.
    ['/icon-192.png', 'br', 'png', undefined, 'image/png', undefined],
  ];
  for (const [path, accept, body, encoding, type, vary] of cases) {
    await t.test(`${path} for ${accept ?? 'no Accept-Encoding'}`, async () => {
      const response = await get(path, accept);
      assert.equal(response.status, 200);
      assert.equal(response.body, body);
      assert.equal(response.headers['content-encoding'], encoding);
      assert.equal(response.headers['content-type'], type);
      assert.equal(response.headers.vary, vary);
    });
  }
});

test('answers 404 outside the folder, for other types, and for missing files', async (t) => {
  for (const path of ['/../secret.html', '/%2e%2e/secret.html', '/%2e%2e%2fsecret.html',
                      '/index.html.br', '/index.html.gz', '/missing.js', '/notes.txt']) {
    await t.test(path, async () => {
      const response = await get(path, 'br, gzip');
      assert.equal(response.status, 404);
      assert.equal(response.body, '');
    });
  }
});

test('answers 400 to a malformed address, and serves on', async () => {
  assert.equal((await get('/%E0%A4%A.html')).status, 400);
  assert.equal((await get('/index.html')).status, 200);
});

test('reads the encodings a browser accepts, without those it refuses', () => {
  const cases = [
    ['gzip, deflate, br', ['gzip', 'deflate', 'br']],
    ['BR;q=1.0 , gzip;q=0', ['br']],
    ['br;q=0.000', []],
    ['', []],
    [undefined, []],
  ];
  for (const [header, names] of cases) assert.deepEqual([...acceptedEncodings(header)], names, header);
});
