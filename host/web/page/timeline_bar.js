// The timeline under the screen: the first pass's scenes marked and named
// along a bar, a playhead, the time shown with the scene under way, and a
// play/pause button. A click or a drag along the bar, by mouse or by finger
// (the bar takes no touch for a scroll), asks for a moment
// (`onSeek(seconds)`, once per move while the pointer is held); the button
// asks to play or pause (`onPlayPause()`).
import { formatTime, sceneIndexAt } from './timeline.js';

export class TimelineBar {
  constructor({ bar, playhead, time, playButton, onSeek, onPlayPause }) {
    Object.assign(this, { bar, playhead, time, playButton });
    this.line = null;
    playButton.addEventListener('click', () => onPlayPause());
    const seekToPointer = (event) => {
      const box = bar.getBoundingClientRect();
      const fraction = Math.min(1, Math.max(0, (event.clientX - box.left) / box.width));
      onSeek(fraction * this.line.end_seconds);
    };
    bar.addEventListener('pointerdown', (event) => {
      if (!this.line) return;
      event.preventDefault();
      bar.setPointerCapture(event.pointerId);
      seekToPointer(event);
    });
    bar.addEventListener('pointermove', (event) => {
      if (this.line && bar.hasPointerCapture(event.pointerId)) seekToPointer(event);
    });
  }

  // A timeline as the machine's scan hands it over.
  setTimeline(line) {
    this.line = line;
    this.bar.querySelectorAll('.scene').forEach((mark) => mark.remove());
    const end = line.end_seconds || 1;
    line.scenes.forEach((scene, i) => {
      const next = line.scenes[i + 1]?.seconds ?? line.end_seconds;
      const mark = document.createElement('div');
      mark.className = 'scene';
      mark.style.left = `${(100 * scene.seconds) / end}%`;
      mark.style.width = `${(100 * (next - scene.seconds)) / end}%`;
      mark.textContent = scene.name;
      mark.title = `${scene.name} at ${formatTime(scene.seconds)}`;
      this.bar.append(mark);
    });
    this.bar.setAttribute('aria-valuemax', line.end_seconds.toFixed(1));
  }

  // The frame on the screen, when it is shown, and whether the show is held.
  show(frame, seconds, paused) {
    this.playButton.textContent = paused ? 'Play' : 'Pause';
    this.playButton.setAttribute('aria-pressed', String(paused));
    const line = this.line;
    if (!line) return;
    const index = sceneIndexAt(line, frame);
    const name = index >= 0 ? line.scenes[index].name : 'menu';
    this.time.textContent = `${formatTime(seconds)} / ${formatTime(line.end_seconds)} · ${name}`;
    this.playhead.style.left = `${100 * Math.min(1, seconds / (line.end_seconds || 1))}%`;
    this.bar.setAttribute('aria-valuenow', seconds.toFixed(1));
    this.bar.setAttribute('aria-valuetext', this.time.textContent);
  }
}
