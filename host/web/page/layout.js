// Where the screen goes on the page and how large it is.
//
// On a desktop the picture is a whole multiple of 320x240 device pixels
// that fits the room above the controls, so that every machine pixel is as
// large as every other. On a touch screen (a coarse main pointer: phones,
// tablets), or where not even one such multiple fits, the picture takes the
// largest 4:3 area of the viewport instead: a phone's few CSS pixels at
// three device pixels each would otherwise leave most of its screen unused.
// There the controls fold under the picture while the viewport stands
// upright; lying down, or in full screen, the picture fills the height and
// the controls stay hidden until the screen is touched.

// The 4:3 area of one graphics pixel per column, as on a monitor.
const screenUnit = { width: 320, height: 240 };

// How long revealed controls stay up without a touch.
const controlsShownMs = 5000;

// The largest whole multiple of 320x240 within `width` x `height` (device
// pixels), or null when not even one fits.
function wholeMultiple(width, height) {
  const scale = Math.min(Math.floor(width / screenUnit.width),
                         Math.floor(height / screenUnit.height));
  return scale >= 1 ? { width: screenUnit.width * scale, height: screenUnit.height * scale } : null;
}

// The largest 4:3 area within `width` x `height`, in whole units.
function largest4by3(width, height) {
  return width * 3 <= height * 4
    ? { width, height: Math.floor((width * 3) / 4) }
    : { width: Math.floor((height * 4) / 3), height };
}

// The page's arrangement for a viewport of `width` x `height` CSS pixels at
// `ratio` device pixels each: whether it is compact (the largest 4:3 area)
// and, if so, whether the controls lie over the picture.
function arrangement({ width, height, ratio, coarse, fullScreen }) {
  const compact = coarse || !wholeMultiple(Math.floor(width * ratio), Math.floor(height * ratio));
  return { compact, overlay: compact && (fullScreen || width > height) };
}

// The screen's box in CSS pixels for the room given (CSS pixels): whole
// multiples of 320x240 device pixels, or with `fill` (or where none fits)
// the largest 4:3 area.
function screenBoxSize({ width, height, ratio, fill }) {
  const room = { width: Math.floor(width * ratio), height: Math.floor(height * ratio) };
  const size = (!fill && wholeMultiple(room.width, room.height)) ||
    largest4by3(room.width, room.height);
  return { width: size.width / ratio, height: size.height / ratio };
}

// Lays the page out now and whenever the viewport, the pointer or full
// screen changes. `revealControls()` brings hidden controls up for a while
// and says whether they were hidden.
export function pageLayout({ stage, screenBox, panel }) {
  const body = document.body;
  const coarse = matchMedia('(pointer: coarse)');
  let hideTimer = null;

  const hideLater = () => {
    clearTimeout(hideTimer);
    hideTimer = setTimeout(() => body.classList.remove('controls-shown'), controlsShownMs);
  };

  function layout() {
    const viewport = document.documentElement;
    const ratio = window.devicePixelRatio || 1;
    const width = viewport.clientWidth;
    const height = window.innerHeight;
    const { compact, overlay } = arrangement({
      width, height, ratio, coarse: coarse.matches, fullScreen: Boolean(document.fullscreenElement),
    });
    body.classList.toggle('compact', compact);
    body.classList.toggle('overlay', overlay);
    const room = compact ? { width, height } : stage.getBoundingClientRect();
    const box = screenBoxSize({ width: room.width, height: room.height, ratio, fill: compact });
    screenBox.style.width = `${box.width}px`;
    screenBox.style.height = `${box.height}px`;
  }

  // Touches on the controls keep them up, a drag along the timeline too.
  for (const type of ['pointerdown', 'pointermove']) {
    panel.addEventListener(type, () => {
      if (body.classList.contains('controls-shown')) hideLater();
    });
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  coarse.addEventListener('change', layout);

  return {
    layout,
    revealControls() {
      if (!body.classList.contains('overlay') || getComputedStyle(panel).display !== 'none') {
        return false;
      }
      body.classList.add('controls-shown');
      hideLater();
      return true;
    },
  };
}
