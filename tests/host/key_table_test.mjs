// The page's keys (host/web/page/keys.js) against the PC's one key table,
// which the window translates SDL's keys with: every key of the table gives
// the page the same scan code, and the page knows no key the table lacks.
// Usage: node --test key_table_test.mjs, with KEY_TABLE_JSON naming the
// key_table_json program.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { scanCode, pcKey } from '../../host/web/page/keys.js';

const table = JSON.parse(execFileSync(process.env.KEY_TABLE_JSON, { encoding: 'utf8' }));

test('every key of the table has its scan code on the page', () => {
  assert.ok(table.length > 80);
  for (const key of table) assert.equal(scanCode(key.code), key.scan, key.code);
});

test('the page gives a scan code only to keys of the table', () => {
  const codes = new Set(table.map((key) => key.code));
  const others = ['F11', 'F12', 'ShiftLeft', 'ControlLeft', 'AltLeft', 'MetaLeft', 'CapsLock',
    'NumLock', 'ScrollLock', 'PrintScreen', 'Pause', 'ContextMenu', 'IntlRo', 'IntlYen',
    'NumpadEqual', 'NumpadComma', 'Lang1', 'F13', 'F24'];
  for (const code of others) {
    assert.ok(!codes.has(code), code);
    assert.equal(scanCode(code), 0, code);
  }
});

test('the keys that type a character type the table\'s, unshifted', () => {
  for (const key of table.filter((entry) => entry.ascii >= 0x20)) {
    const text = String.fromCharCode(key.ascii);
    assert.deepEqual(pcKey({ code: key.code, key: text, ctrlKey: false }),
      { ascii: key.ascii, scan: key.scan }, key.code);
  }
});
