// The page's timeline: scenes under way, where the keys and the address
// take the show, and the shareable address of a moment.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  addressStart, clampSeconds, formatTime, nextSceneStart, previousSceneStart, sceneIndexAt,
  shareableSearch, startSeconds,
} from '../../host/web/page/timeline.js';

const timeline = {
  scenes: [
    { name: 'title', frame: 30, seconds: 0.44 }, { name: 'digits', frame: 2134, seconds: 30.46 },
    { name: 'page1', frame: 2588, seconds: 36.94 }, { name: 'moire', frame: 3751, seconds: 53.53 },
  ],
  end_seconds: 69.51,
  complete: false,
};

test('the scene under way, and where F7 and F8 go from a frame', () => {
  // [frame, scene under way, F7's frame, F8's frame]
  const cases = [
    [0, -1, 0, 30],            // the menu, before the title: F7 goes to power-on
    [30, 0, 0, 2134],          // the title's first frame
    [99, 0, 0, 2134],          // less than a second in: the scene before (power-on)
    [100, 0, 30, 2134],        // a second in: the title's own start
    [2134, 1, 30, 2588],       // the digits' first frame: back to the title
    [2203, 1, 30, 2588],
    [2204, 1, 2134, 2588],
    [3000, 2, 2588, 3751],
    [3800, 3, 2588, null],     // the last scene, just begun: nothing after it
    [3900, 3, 3751, null],
    [9000, 3, 3751, null],     // past the end of the pass
  ];
  for (const [frame, index, previous, next] of cases) {
    assert.equal(sceneIndexAt(timeline, frame), index, `frame ${frame}`);
    assert.equal(previousSceneStart(timeline, frame).frame, previous, `F7 at frame ${frame}`);
    assert.equal(nextSceneStart(timeline, frame)?.frame ?? null, next, `F8 at frame ${frame}`);
  }
  assert.deepEqual(previousSceneStart(timeline, 99), { frame: 0, seconds: 0 });
  assert.equal(previousSceneStart(timeline, 3000).seconds, 36.94);
  const empty = { scenes: [], end_seconds: 0.2 };
  assert.deepEqual(previousSceneStart(empty, 5), { frame: 0, seconds: 0 });
  assert.equal(nextSceneStart(empty, 5), null);
});

test('seeks stay between power-on and the end of the pass', () => {
  for (const [asked, kept] of [[-3, 0], [0, 0], [42.5, 42.5], [69.51, 69.51], [500, 69.51]]) {
    assert.equal(clampSeconds(timeline, asked), kept, String(asked));
  }
});

test('the address names a start by time or by scene', () => {
  const cases = [
    ['port=2', null, null],
    ['port=2&t=53.5', { seconds: 53.5 }, { seconds: 53.5 }],
    ['t=0', { seconds: 0 }, { seconds: 0 }],
    ['scene=moire&port=2', { scene: 'moire' }, { seconds: 53.53 }],
    ['t=10&scene=page1', { scene: 'page1' }, { seconds: 36.94 }],  // the last one wins
    ['t=abc', { error: "The page's address: t: not a time in seconds: 'abc'" }, null],
    ['t=-4', { error: "The page's address: t: not a time in seconds: '-4'" }, null],
    ['t=', { error: "The page's address: t: not a time in seconds: ''" }, null],
    ['scene=gears', { scene: 'gears' },
     { error: "The page's address: scene: 'gears' is not one of title, digits, page1, moire" }],
  ];
  for (const [search, start, resolved] of cases) {
    const got = addressStart(new URLSearchParams(search));
    assert.deepEqual(got, start, search);
    if (got) {
      const where = startSeconds(timeline, got);
      if (resolved) assert.deepEqual(where, resolved, search);
      else assert.ok(where.error, search);
    }
  }
});

test('times show as minutes, seconds and tenths, rounded down', () => {
  for (const [seconds, text] of [[0, '0:00.0'], [5.59, '0:05.5'], [83.25, '1:23.2'],
                                 [111.51, '1:51.5'], [600, '10:00.0'], [-1, '0:00.0']]) {
    assert.equal(formatTime(seconds), text, String(seconds));
  }
});

test('the shareable address keeps the other parameters and opens on the frame shown', () => {
  const cases = [
    ['?port=2', 53.532822244, '?port=2&t=53.53'],
    ['?port=2&scene=moire', 53.532822244, '?port=2&t=53.53'],
    ['?t=1&port=2&key-at=30', 12.999, '?t=12.99&port=2&key-at=30'],
    ['', 0.441136047, '?t=0.44'],
  ];
  for (const [search, seconds, expected] of cases) {
    assert.equal(shareableSearch(search, seconds), expected, search);
  }
});
