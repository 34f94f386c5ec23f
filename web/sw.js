// The page's service worker: after one visit the site's files come from
// its cache, so the page runs with the network off. The build writes the
// list of files and a version that changes whenever one of them does; a
// new version fills a new cache, then drops the old ones.
"use strict";

const VERSION = "@SITE_VERSION@";
const FILES = @SITE_FILES@;
const CACHE = "quorbistelmaventuro-" + VERSION;

self.addEventListener("install", function (event) {
    event.waitUntil(
        caches
            .open(CACHE)
            .then(function (cache) {
                return cache.addAll(FILES.map((name) => new Request(name, { cache: "reload" })));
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
