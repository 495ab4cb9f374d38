// A press of an element at the moment the browser counts it a user's
// gesture, the one that may start sound and fill the screen: a mouse
// button's as it goes down, a finger's or a pen's as it lifts. A touch that
// became a scroll or a pinch is cancelled, and is no press.
export function onPress(element, pressed) {
  element.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'mouse') pressed(event);
  });
  element.addEventListener('pointerup', (event) => {
    if (event.pointerType !== 'mouse') pressed(event);
  });
}
