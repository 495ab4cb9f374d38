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

// The index of the scene under way at display frame `frame`, or -1 before
// the title.
export function sceneIndexAt(timeline, frame) {
  let index = -1;
  timeline.scenes.forEach((scene, i) => {
    if (scene.frame <= frame) index = i;
  });
  return index;
}

// Within this many frames (a second) of a scene's start, F7 goes to the one
// before, as in the window.
export const previousSceneGraceFrames = 70;

// Where F7 goes from `frame`: the start of the scene under way, or of the one
// before when that start is less than a second behind; power-on before the
// title. As {frame, seconds}.
export function previousSceneStart(timeline, frame) {
  const powerOn = { frame: 0, seconds: 0 };
  const index = sceneIndexAt(timeline, frame);
  if (index < 0) return powerOn;
  const under = timeline.scenes[index];
  if (frame - under.frame >= previousSceneGraceFrames) return under;
  return index > 0 ? timeline.scenes[index - 1] : powerOn;
}

// Where F8 goes: the start of the next scene, or null after the last.
export function nextSceneStart(timeline, frame) {
  return timeline.scenes[sceneIndexAt(timeline, frame) + 1] ?? null;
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
