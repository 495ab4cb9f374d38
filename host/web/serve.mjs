// A static file server for the page's folder, on the loopback address only.
// A file with a compressed sibling (FILE.br, FILE.gz, as the build makes
// them) is sent as that to a browser that accepts its encoding.
//   node host/web/serve.mjs FOLDER [PORT]   (PORT 0: any free port)
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm',
  '.mod': 'application/octet-stream', '.webmanifest': 'application/manifest+json',
  '.json': 'application/json', '.png': 'image/png',
};
// The encodings of the siblings, best first; pictures come compressed already.
const encodings = [{ name: 'br', suffix: '.br' }, { name: 'gzip', suffix: '.gz' }];
const compressible = new Set(['.html', '.js', '.css', '.wasm', '.mod', '.webmanifest', '.json']);

// The encodings an Accept-Encoding header names, without those of q=0.
export function acceptedEncodings(header = '') {
  const accepted = new Set();
  for (const part of header.split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) accepted.add(name);
  }
  return accepted;
}

async function readOrNull(file) {
  try {
    return await readFile(file);
  } catch {
    return null;
  }
}

// Resolves to the listening server; its address() gives the port.
export function serve(folder, port = 0) {
  const root = resolve(folder);
  const server = createServer(async (request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    } catch {
      // A malformed escape: answered, rather than ending the server.
      response.writeHead(400).end();
      return;
    }
    const file = normalize(join(root, path === '/' ? 'index.html' : path));
    const type = extname(file);
    if (!file.startsWith(root + '/') || !(type in types)) {
      response.writeHead(404).end();
      return;
    }
    const headers = { 'Content-Type': types[type], 'Cache-Control': 'no-cache' };
    let body = null;
    if (compressible.has(type)) {
      headers.Vary = 'Accept-Encoding';
      const accepted = acceptedEncodings(request.headers['accept-encoding']);
      for (const { name, suffix } of encodings) {
        if (!accepted.has(name)) continue;
        body = await readOrNull(file + suffix);
        if (body) {
          headers['Content-Encoding'] = name;
          break;
        }
      }
    }
    body ??= await readOrNull(file);
    if (!body) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, headers);
    response.end(body);
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => done(server));
  });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [folder, port] = process.argv.slice(2);
  const server = await serve(folder ?? '.', Number(port ?? 8070));
  console.log(`the intro is at http://127.0.0.1:${server.address().port}/ (Ctrl-C stops)`);
}
