// PNG files read, for the build's icons and the tests' pictures.
import { inflateSync } from 'node:zlib';

// A PNG file's header fields, its palette (if any) and its image data
// inflated (each line a filter byte and the line's bytes).
export function pngParts(file) {
  let offset = 8;  // the signature
  const parts = { width: 0, height: 0, depth: 0, colourType: 0, interlace: 0, palette: null };
  const data = [];
  while (offset < file.length) {
    const length = file.readUInt32BE(offset);
    const type = file.toString('latin1', offset + 4, offset + 8);
    const body = file.subarray(offset + 8, offset + 8 + length);
    if (type === 'IHDR') {
      parts.width = body.readUInt32BE(0);
      parts.height = body.readUInt32BE(4);
      parts.depth = body[8];
      parts.colourType = body[9];
      parts.interlace = body[12];
    } else if (type === 'PLTE') {
      parts.palette = body;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    offset += 12 + length;
  }
  return { ...parts, raw: inflateSync(Buffer.concat(data)) };
}

// PNG's line filters undone: the inflated image data (each line a filter
// byte and `stride` bytes) as the bare lines, one after the other. `bpp` is
// how many bytes back a filter looks (the bytes of a pixel, at least one).
export function unfilter(raw, stride, height, bpp) {
  const lines = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= bpp ? lines[y * stride + x - bpp] : 0;
      const b = y > 0 ? lines[(y - 1) * stride + x] : 0;
      const c = x >= bpp && y > 0 ? lines[(y - 1) * stride + x - bpp] : 0;
      let predictor = 0;
      if (filter === 1) predictor = a;
      else if (filter === 2) predictor = b;
      else if (filter === 3) predictor = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      lines[y * stride + x] = (line[x] + predictor) & 0xff;
    }
  }
  return lines;
}
