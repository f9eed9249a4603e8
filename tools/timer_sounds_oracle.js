// Writes tests/fixtures/timer/low_rates.json: the focus loops and alarm lengths at sample rates
// at and below 1, where a loop holds a handful of samples, as JavaScript's numbers give them.
// The loops follow the timer's synthesis step by step, each store through Math.fround; the
// random source is the golden-ratio sequence u(k) = (k × 0.6180339887498949) % 1 from k = 0.
// Run: node tools/timer_sounds_oracle.js > tests/fixtures/timer/low_rates.json
'use strict';

const R = (x) => Math.sign(x) * Math.round(Math.abs(x));
const f = Math.fround;
const TWO_PI = 2 * Math.PI;
const onePole = (hz, rate) => Math.exp(-(TWO_PI * hz) / rate);

function source() {
  let k = 0;
  const draw = () => (k++ * 0.6180339887498949) % 1;
  draw.calls = () => k;
  return draw;
}

function fill(sound, b, rate, u) {
  const N = b.length;
  if (sound === 'brown') {
    let s = 0;
    for (let i = 0; i < N; i++) b[i] = f((s = (s + (2 * u() - 1) * 0.02) / 1.02));
    return;
  }
  if (sound === 'rain') {
    const a1 = onePole(5500, rate), a2 = onePole(450, rate);
    let l1 = 0, l2 = 0;
    for (let i = 0; i < N; i++) {
      l1 = l1 + ((2 * u() - 1) - l1) * (1 - a1);
      l2 = l2 + (l1 - l2) * (1 - a2);
      b[i] = f((l1 - l2) * 0.6);
    }
    const d = new Array(N).fill(0);
    const drops = R((N / rate) * 38);
    for (let drop = 0; drop < drops; drop++) {
      const u1 = u(), u2 = u(), u3 = u(), u4 = u();
      const p = Math.floor(N * u1);
      const A = (u3 * u2) * 0.9 + 0.08;
      const tau = (u4 * 0.01 + 0.003) * rate;
      const L = Math.min(R(tau * 5), N - p);
      for (let k = 0; k < L; k++) d[p + k] = f(d[p + k] + Math.exp(-k / tau) * ((2 * u() - 1) * A));
    }
    const a3 = onePole(1800, rate);
    let h = 0;
    for (let i = 0; i < N; i++) {
      const x = d[i];
      h = (x - h) * (1 - a3) + h;
      b[i] = f((b[i] + x) - h);
    }
    for (let i = 0; i < N; i++) b[i] = f((Math.sin((i * TWO_PI) / (rate * 6)) * 0.15 + 0.85) * b[i]);
    return;
  }
  const a1 = onePole(700, rate), a2 = onePole(3000, rate);
  let s = 0, l1 = 0, l2 = 0;
  for (let i = 0; i < N; i++) {
    s = (s + (2 * u() - 1) * 0.02) / 1.02;
    const t = (i / rate) % 6;
    const e = Math.pow(0.5 - 0.5 * Math.cos((t * TWO_PI) / 6), 1.6);
    const q = Math.floor(i / (rate * 6));
    const w = 2 * u() - 1;
    l1 = l1 + (w - l1) * (1 - a2);
    l2 = l2 + (3 * s - l2) * (1 - a1);
    b[i] = f((((w - l1) * 0.12) * e * e + l2 * (e * 0.75 + 0.25)) * (q % 2 === 1 ? 0.8 : 1.0));
  }
}

function focusLoop(sound, rate) {
  const n = R(rate * 12), c = R(rate * 0.5);
  const b = new Array(n + c).fill(0);
  const u = source();
  fill(sound, b, rate, u);
  for (let i = 0; i < c; i++) {
    const g = i / c;
    b[i] = f(b[n + i] * Math.sqrt(1 - g) + Math.sqrt(g) * b[i]);
  }
  let sum = 0;
  for (let i = 0; i < n; i++) sum += b[i];
  const m = sum / n;
  let Q = 0, P = 0;
  for (let i = 0; i < n; i++) {
    b[i] = f(b[i] - m);
    Q += b[i] * b[i];
    P = Math.max(P, Math.abs(b[i]));
  }
  let G = Q / n === 0 ? 0.12 : 0.12 / Math.sqrt(Q / n);
  if (P * G * 1.6 > 0.98) G = 0.98 / (P * 1.6);
  return { samples: b.slice(0, n).map((x) => f(x * G)), calls: u.calls() };
}

const rates = [1, 0.999, 0.9, 0.5, 0.25, 0.125, 0.1, 1 / 24, 0.04, 5e-324];
const rows = rates.map((rate) => {
  const row = { rate, alarmLength: R(rate * 1.4) };
  for (const sound of ['brown', 'rain', 'waves']) row[sound] = focusLoop(sound, rate);
  return row;
});
process.stdout.write(JSON.stringify({ rows }) + '\n');
