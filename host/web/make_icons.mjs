// The page's icons, drawn from the program's own art: the honoree's logo,
// white on black, as the monitor shows it (its pixels 1.2 times as tall as
// wide), centred in a square and small enough to stay whole inside the
// circle a launcher may cut from a maskable icon.
//   node host/web/make_icons.mjs LOGO.png OUTPUT_DIR SIZE...
// Writes OUTPUT_DIR/icon-SIZE.png for each size.
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { deflateSync } from 'node:zlib';
import { pngParts, unfilter } from './png_reading.mjs';

// The logo's diagonal as a share of the icon's size: a maskable icon's safe
// zone is the circle of 0.4 of its size about the centre.
const diagonalShare = 0.8;
// 320 x 200 pixels fill a 4:3 screen.
const pixelAspect = (200 * 4) / (320 * 3);

// A palette PNG (colour type 3, 1 to 8 bits) as one brightness per pixel, 0..1.
function readPalettePng(path) {
  const { width, height, depth, colourType, interlace, palette, raw } =
    pngParts(readFileSync(path));
  if (colourType !== 3 || interlace !== 0) throw new Error(`${path}: not a flat palette PNG`);
  const stride = Math.ceil((width * depth) / 8);
  // Filters look one byte back for depths up to 8.
  const lines = unfilter(raw, stride, height, 1);
  const light = new Float32Array(width * height);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const bit = x * depth;
      const index = (lines[y * stride + (bit >> 3)] >> (8 - depth - (bit & 7))) & ((1 << depth) - 1);
      const rgb = palette.subarray(index * 3, index * 3 + 3);
      light[y * width + x] = (rgb[0] + rgb[1] + rgb[2]) / (3 * 255);
    }
  }
  return { width, height, light };
}

// The box around the logo's lit pixels.
function inkBox({ width, height, light }) {
  let left = width, right = 0, top = height, bottom = 0;
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      if (light[y * width + x] > 0.5) {
        left = Math.min(left, x);
        right = Math.max(right, x + 1);
        top = Math.min(top, y);
        bottom = Math.max(bottom, y + 1);
      }
    }
  }
  if (left >= right) throw new Error('the logo has no ink');
  return { left, top, width: right - left, height: bottom - top };
}

// The logo scaled into a square of `size`, sampled between its pixels so
// that its edges are smooth.
function drawIcon(logo, box, size) {
  const scale = (size * diagonalShare) / Math.hypot(box.width, box.height * pixelAspect);
  const scaleY = scale * pixelAspect;
  const x0 = (size - box.width * scale) / 2, y0 = (size - box.height * scaleY) / 2;
  const at = (x, y) => {
    if (x < 0 || y < 0 || x >= box.width || y >= box.height) return 0;
    return logo.light[(box.top + y) * logo.width + box.left + x];
  };
  const grey = Buffer.alloc(size * size);
  for (let y = 0; y < size; ++y) {
    for (let x = 0; x < size; ++x) {
      const u = (x + 0.5 - x0) / scale - 0.5, v = (y + 0.5 - y0) / scaleY - 0.5;
      const i = Math.floor(u), j = Math.floor(v), fu = u - i, fv = v - j;
      const value = (at(i, j) * (1 - fu) + at(i + 1, j) * fu) * (1 - fv) +
                    (at(i, j + 1) * (1 - fu) + at(i + 1, j + 1) * fu) * fv;
      grey[y * size + x] = Math.round(value * 255);
    }
  }
  return grey;
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, body) {
  const out = Buffer.alloc(12 + body.length);
  out.writeUInt32BE(body.length, 0);
  out.write(type, 4, 'latin1');
  body.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + body.length)), 8 + body.length);
  return out;
}

// An 8-bit RGB PNG of the grey picture (RGB: launchers expect colour icons).
function pngOf(grey, size) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8;
  header[9] = 2;
  const raw = Buffer.alloc(size * (1 + size * 3));
  for (let y = 0; y < size; ++y) {
    for (let x = 0; x < size; ++x) raw.fill(grey[y * size + x], y * (1 + size * 3) + 1 + x * 3, y * (1 + size * 3) + 4 + x * 3);
  }
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
                        chunk('IHDR', header), chunk('IDAT', deflateSync(raw, { level: 9 })),
                        chunk('IEND', Buffer.alloc(0))]);
}

const [logoPath, outputDir, ...sizes] = process.argv.slice(2);
const logo = readPalettePng(logoPath);
const box = inkBox(logo);
mkdirSync(outputDir, { recursive: true });
for (const size of sizes.map(Number)) {
  writeFileSync(`${outputDir}/icon-${size}.png`, pngOf(drawIcon(logo, box, size), size));
}
