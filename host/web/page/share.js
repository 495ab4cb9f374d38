// Hands a link on: the device's own share sheet where there is one (a
// phone's), else the clipboard. `told(text)` hears the outcome; a share the
// user cancels says nothing.
export async function shareLink(url, told) {
  if (navigator.share) {
    try {
      await navigator.share({ title: document.title, url });
      told('Link shared.');
    } catch (error) {
      if (error.name !== 'AbortError') told(`Not shared: ${error.message}`);
    }
    return;
  }
  try {
    await navigator.clipboard.writeText(url);
    told('Link copied.');
  } catch {
    // No clipboard either: the link itself, to copy by hand.
    told(`The link: ${url}`);
  }
}
