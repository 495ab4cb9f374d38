// The page's timeline of the show's first pass: where each scene begins,
// which one plays at a moment, where the keys and the address take the show,
// and the shareable address of a moment. A timeline is what the machine's
// scan hands over: {scenes: [{name, frame, seconds}], end_seconds, complete}.

// Where the address asks the show to start: `t=SECONDS` or `scene=NAME`
// (the last one given wins), as {seconds}, {scene}, {error} or null.
export function addressStart(params) {
  let start = null;
  for (const [name, value] of params) {
    if (name === 't') {
      const seconds = Number(value);
      start = value.trim() !== '' && Number.isFinite(seconds) && seconds >= 0
        ? { seconds }
        : { error: `The page's address: t: not a time in seconds: '${value}'` };
    } else if (name === 'scene') {
      start = { scene: value };
    }
  }
  return start;
}

// The moment an address start names on this timeline, or an error.
export function startSeconds(timeline, start) {
  if (start.error) return { error: start.error };
  if (start.scene !== undefined) {
    const scene = timeline.scenes.find((s) => s.name === start.scene);
    if (!scene) {
      const names = timeline.scenes.map((s) => s.name).join(', ');
      return { error: `The page's address: scene: '${start.scene}' is not one of ${names}` };
    }
    return { seconds: scene.seconds };
  }
  return { seconds: start.seconds };
}

// The index of the scene under way at `seconds`, or -1 before the title.
export function sceneIndexAt(timeline, seconds) {
  let index = -1;
  timeline.scenes.forEach((scene, i) => {
    if (scene.seconds <= seconds) index = i;
  });
  return index;
}

// Where F7 goes: the start of the scene before the one under way (the
// title's own start from the title or before it).
export function previousSceneSeconds(timeline, seconds) {
  if (!timeline.scenes.length) return null;
  const index = sceneIndexAt(timeline, seconds);
  return timeline.scenes[Math.max(0, index - 1)].seconds;
}

// Where F8 goes: the start of the next scene, or null after the last.
export function nextSceneSeconds(timeline, seconds) {
  const next = timeline.scenes[sceneIndexAt(timeline, seconds) + 1];
  return next ? next.seconds : null;
}

// A moment kept on the timeline: from power-on to the end of the pass.
export function clampSeconds(timeline, seconds) {
  return Math.min(Math.max(0, seconds), timeline.end_seconds);
}

// 83.25 s as "1:23.2".
export function formatTime(seconds) {
  const tenths = Math.floor(Math.max(0, seconds) * 10);
  const minutes = Math.floor(tenths / 600);
  const rest = tenths - minutes * 600;
  const whole = Math.floor(rest / 10);
  return `${minutes}:${String(whole).padStart(2, '0')}.${rest % 10}`;
}

// The address's query for a link to `seconds`: the other parameters as they
// are, and `t` in hundredths rounded down (a start goes to the first frame
// at or after it, so the link opens on the frame shown), in place of `scene`.
export function shareableSearch(search, seconds) {
  const params = new URLSearchParams(search);
  params.delete('scene');
  params.set('t', (Math.floor(Math.max(0, seconds) * 100) / 100).toFixed(2));
  return `?${params.toString()}`;
}
