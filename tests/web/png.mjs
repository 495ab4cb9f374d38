// Reads the 8-bit RGB or RGBA PNG files the headless host writes, as RGB.
import { readFileSync } from 'node:fs';
import { pngParts, unfilter } from '../../host/web/png_reading.mjs';

export function readPngRgb(path) {
  const { width, height, depth, colourType, interlace, raw } = pngParts(readFileSync(path));
  if (depth !== 8 || interlace !== 0) throw new Error(`${path}: not an 8-bit flat PNG`);
  const channels = { 2: 3, 6: 4 }[colourType];
  if (!channels) throw new Error(`${path}: colour type ${colourType}`);
  const stride = width * channels;
  const pixels = unfilter(raw, stride, height, channels);
  if (channels === 3) return { width, height, rgb: pixels };
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) pixels.copy(rgb, i, j, j + 3);
  return { width, height, rgb };
}
