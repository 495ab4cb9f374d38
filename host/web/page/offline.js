// The page's service worker (service_worker.js), which keeps the page's
// files for the next visit, so that it starts without the network. Without
// service workers (an older browser, an address that is not a secure
// context, a page opened as a file) the page goes on without it.
export function registerWorker() {
  if (location.protocol === 'file:' || !('serviceWorker' in navigator)) return;
  navigator.serviceWorker.register('service_worker.js').catch((error) => {
    console.warn(`No offline copy of the page: ${error.message}`);
  });
}
