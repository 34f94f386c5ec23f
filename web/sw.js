// The page's service worker: after one visit the site's files come from
// its cache, so the page runs with the network off. The build writes the
// list of files (in place of the comment in FILES) and a version that
// changes whenever one of them does; a new version fills a new cache, then
// drops the old ones.
"use strict";

const VERSION = "@SITE_VERSION@";
const FILES = [/* @SITE_FILES@ */];
const CACHE = "quorbistelmaventuro-" + VERSION;

// On the first visit the page has put what it loaded in the cache
// STAGED (page.js) before registering the worker: the worker keeps those
// copies, and fetches only the files the page did not load. A new version
// asks the server for every file (which may answer that it has not
// changed): the page then ran on the old version's files.
const STAGED = "quorbistelmaventuro:caricati";

function keep(cache, staged, name, firstVisit) {
    const request = new Request(name, { cache: firstVisit ? "force-cache" : "no-cache" });
    const found = firstVisit ? staged.match(request, { ignoreSearch: true }) : Promise.resolve(undefined);
    return found.then((response) => (response ? cache.put(request, response) : cache.add(request)));
}

self.addEventListener("install", function (event) {
    event.waitUntil(
        caches
            .keys()
            .then(function (names) {
                const firstVisit = !names.some((name) => name.startsWith("quorbistelmaventuro-"));
                return Promise.all([caches.open(CACHE), caches.open(STAGED)]).then(([cache, staged]) =>
                    Promise.all(FILES.map((name) => keep(cache, staged, name, firstVisit))),
                );
            })
            .then(function () {
                return caches.delete(STAGED);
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
