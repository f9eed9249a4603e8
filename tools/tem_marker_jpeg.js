// Prints a JPEG of 65500 × 65500 grey pixels in a few hundred bytes, whose segments mislead a
// reader that takes TEM (a marker with no length) for one with a length: such a reader jumps
// into a comment and finds a frame header of 64 × 64 there. The decoder skips TEM, the comment
// whole, reads the real frame, and fills the picture from an EOI that comes at once.
// Run: node tools/tem_marker_jpeg.js > tests/fixtures/artwork/tem-marker.jpg
'use strict';

const segment = (marker, body) => {
  const length = Buffer.alloc(2);
  length.writeUInt16BE(body.length + 2);
  return Buffer.concat([Buffer.from([0xff, marker]), length, body]);
};
const frame = (width, height) => {
  const size = Buffer.alloc(4);
  size.writeUInt16BE(height, 0);
  size.writeUInt16BE(width, 2);
  // 8-bit samples, one component: id 1, no subsampling, quantisation table 0.
  return segment(0xc0, Buffer.concat([Buffer.from([8]), size, Buffer.from([1, 1, 0x11, 0])]));
};
// One code of one bit, for DC category 0 and for the AC end of block alike.
const oneCode = Buffer.from([1, ...new Array(15).fill(0), 0]);

const parts = [
  Buffer.from([0xff, 0xd8]),
  Buffer.from([0xff, 0x01]),
  // Read as TEM's "length" 6 by the misled reader, skipped as stray bytes by the decoder.
  Buffer.from([0x00, 0x06]),
  segment(0xfe, frame(64, 64)),
  segment(0xdb, Buffer.concat([Buffer.from([0]), Buffer.alloc(64, 1)])),
  frame(65500, 65500),
  segment(0xc4, Buffer.concat([Buffer.from([0x00]), oneCode, Buffer.from([0x10]), oneCode])),
  segment(0xda, Buffer.from([1, 1, 0x00, 0, 63, 0])),
  Buffer.alloc(16),
  Buffer.from([0xff, 0xd9]),
];
process.stdout.write(Buffer.concat(parts));
