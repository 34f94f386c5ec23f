// The page's service worker: after one visit the site's files come from
// its cache, so the page runs with the network off. The build writes the
// list of files (in place of the comment in FILES) and a version that
// changes whenever one of them does; a new version fills a new cache, then
// drops the old ones.
"use strict";

const VERSION = "@SITE_VERSION@";
const FILES = [/* @SITE_FILES@ */];
const CACHE = "quorbistelmaventuro-" + VERSION;

// The page registers the worker once it has loaded: on the first visit
// the browser's HTTP cache holds what the page loaded, and the worker
// keeps those copies rather than fetching every file again. A new version
// asks the server for each file (which may answer that it has not
// changed): the HTTP cache still holds the old ones.
function fillCache(cache, firstVisit) {
    const mode = firstVisit ? "force-cache" : "no-cache";
    return cache.addAll(FILES.map((name) => new Request(name, { cache: mode })));
}

self.addEventListener("install", function (event) {
    event.waitUntil(
        caches
            .keys()
            .then(function (names) {
                const firstVisit = !names.some((name) => name.startsWith("quorbistelmaventuro-"));
                return caches.open(CACHE).then((cache) => fillCache(cache, firstVisit));
            })
            .then(function () {
                return self.skipWaiting();
            }),
    );
});

self.addEventListener("activate", function (event) {
    event.waitUntil(
        caches
            .keys()
            .then(function (names) {
                return Promise.all(
                    names
                        .filter((name) => name.startsWith("quorbistelmaventuro-") && name !== CACHE)
                        .map((name) => caches.delete(name)),
                );
            })
            .then(function () {
                return self.clients.claim();
            }),
    );
});

// The site's own files from the cache (the address's query, the window's
// size, does not change the page); anything else from the network.
self.addEventListener("fetch", function (event) {
    if (event.request.method !== "GET") {
        return;
    }
    event.respondWith(
        caches.open(CACHE).then(function (cache) {
            return cache.match(event.request, { ignoreSearch: true }).then(function (cached) {
                return cached || fetch(event.request);
            });
        }),
    );
});
