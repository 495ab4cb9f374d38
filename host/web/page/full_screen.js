// Full screen, lying down where the device can: a phone turned to landscape
// shows the 4:3 picture at its largest. Browsers lock the orientation only
// in full screen and many never do (desktops, iPhones): their refusal is no
// fault of the page and goes unsaid.

// Fills the screen with `element` and locks landscape; `refused(error)`
// hears when full screen itself is refused.
export function enterFullScreen(element, refused) {
  if (!element.requestFullscreen) {
    refused(new Error('this browser has no full screen for the page'));
    return;
  }
  element.requestFullscreen().then(() => {
    window.screen.orientation?.lock?.('landscape').catch(() => {});
  }, refused);
}

export function toggleFullScreen(element, refused) {
  if (document.fullscreenElement) document.exitFullscreen();
  else enterFullScreen(element, refused);
}

// Out of full screen the device turns freely again.
document.addEventListener('fullscreenchange', () => {
  if (!document.fullscreenElement) window.screen.orientation?.unlock?.();
});
