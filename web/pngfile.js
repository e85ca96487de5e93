// A 16-colour PNG as the desktop window's PrintScreen writes it: 4-bit palette indices in
// the VGA colours, a screen whose pixels are not square (the EGA's) marked with its pixel
// aspect in a pHYs chunk. The browser's own
// deflate compresses; the chunks around it are a few lines, checked in the tests against
// libpng's reading.

const crctable = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) {
    c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const byte of bytes) {
    c = crctable[(c ^ byte) & 0xff] ^ (c >>> 8);
  }
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let k = 0; k < 4; k++) {
    out[4 + k] = type.charCodeAt(k);
  }
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
  return out;
}

// aspect: the pixels per unit across and down, as the program gives them.
export async function pngfile(pixels, width, height, palette, aspect) {
  const header = new Uint8Array(13);
  const headerview = new DataView(header.buffer);
  headerview.setUint32(0, width);
  headerview.setUint32(4, height);
  header.set([4, 3, 0, 0, 0], 8);
  const rowbytes = 1 + Math.ceil(width / 2);
  const raw = new Uint8Array(rowbytes * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      raw[y * rowbytes + 1 + (x >> 1)] |= (pixels[y * width + x] & 15) << (x & 1 ? 0 : 4);
    }
  }
  const compressed = new Uint8Array(await new Response(
    new Blob([raw]).stream().pipeThrough(new CompressionStream('deflate'))).arrayBuffer());
  const parts = [new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
                 chunk('PLTE', palette)];
  if (aspect[0] !== aspect[1]) {
    const phys = new Uint8Array(9);
    const physview = new DataView(phys.buffer);
    physview.setUint32(0, aspect[0]);
    physview.setUint32(4, aspect[1]);
    parts.push(chunk('pHYs', phys));
  }
  parts.push(chunk('IDAT', compressed), chunk('IEND', new Uint8Array(0)));
  return new Blob(parts, {type: 'image/png'});
}
