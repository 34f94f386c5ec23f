#!/usr/bin/python3
"""Gathers the browser page's site: every file a visitor loads, made small.

    build_site.py SITE CONFIG.json

CONFIG names the sources (see web/CMakeLists.txt). The site gets:
- the page's own files and xterm.js as they are, less any reference to a
  source map that is not shipped;
- the program's loader without its comments and blanks (emscripten keeps
  them in a build with debugging information) and its .wasm without the
  section that points at the debug .wasm, which stays in the build folder:
  only custom sections after the code go, so every code offset is kept;
- the terminal's font cut down to the glyphs the program can show (every
  picture of the glyph table, Latin-1, U+FFFD) and the page's own letters,
  as WOFF2;
- the program's icon as SVG, drawn from the Windows icon's shapes, and as
  PNG of 180 (the home-screen icon of iPhones), 192 and 512 pixels made
  from the SVG by rsvg-convert, the web app manifest, and the service
  worker with the list of the site's files
  and a version that changes with any of them;
- a .gz and a .br beside each file that compresses, for servers that send
  them. Every file is mode 0644.
"""

import gzip
import hashlib
import importlib.util
import json
import os
import re
import shutil
import subprocess
import sys

import brotli
from fontTools import subset
from fontTools.ttLib import TTFont

COMPRESSED_KINDS = (".html", ".css", ".js", ".wasm", ".svg", ".webmanifest", ".txt")
SOURCE_MAP = re.compile(rb"\n?//# sourceMappingURL=\S+\s*$")
FONT_NAME = "DejaVuSansMono.woff2"
ICON_SIZES = (180, 192, 512)
SUBSTITUTE = 0xFFFD


def fail(message):
    sys.exit("build_site.py: " + message)


def copy_plain(source, target):
    with open(source, "rb") as stream:
        data = stream.read()
    match = SOURCE_MAP.search(data)
    if match:
        map_name = match.group(0).split(b"=", 1)[1].strip().decode()
        if not os.path.exists(os.path.join(os.path.dirname(target), map_name)):
            data = data[: match.start()] + b"\n"
    with open(target, "wb") as stream:
        stream.write(data)


def minify_loader(config, source, target):
    environment = dict(os.environ, NODE_PATH=config["node_path"])
    minified = subprocess.run(
        [config["node"], config["acorn_optimizer"], source, "JSDCE", "minifyWhitespace"],
        env=environment,
        check=True,
        stdout=subprocess.PIPE,
    ).stdout
    if len(minified) < 1000:
        fail("the minified loader is empty")
    with open(target, "wb") as stream:
        stream.write(minified)


def unsigned_leb128(data, offset):
    value = 0
    shift = 0
    while True:
        byte = data[offset]
        offset += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, offset


def strip_debug_link(source, target):
    """The module less its custom sections after the code section."""
    with open(source, "rb") as stream:
        data = stream.read()
    offset = 8
    code_end = None
    while offset < len(data):
        section_id = data[offset]
        size, start = unsigned_leb128(data, offset + 1)
        end = start + size
        if section_id == 0 and code_end is not None:
            name_size, name_start = unsigned_leb128(data, start)
            name = data[name_start : name_start + name_size]
            if name == b"external_debug_info":
                data = data[:offset] + data[end:]
                continue
        if section_id == 10:
            code_end = end
        offset = end
    with open(target, "wb") as stream:
        stream.write(data)


def glyph_table_code_points(glyphs_source):
    """Every code point the program can draw: its glyph table's pictures,
    printable ASCII and Latin-1, and U+FFFD for what it cannot name."""
    with open(glyphs_source, encoding="utf-8") as stream:
        text = stream.read()
    pictures = {int(code, 16) for code in re.findall(r"U'\\u([0-9A-Fa-f]{4})'", text)}
    if len(pictures) < 50:
        fail(f"only {len(pictures)} pictures found in {glyphs_source}")
    return pictures | set(range(0x20, 0x7F)) | set(range(0xA0, 0x100)) | {SUBSTITUTE}


def page_letters(sources):
    letters = set()
    for source in sources:
        with open(source, encoding="utf-8") as stream:
            letters |= {ord(character) for character in stream.read() if ord(character) >= 0x20}
    return letters


def subset_font(font_source, code_points, target):
    # The font keeps its own date: the same sources give the same site.
    font = TTFont(font_source, recalcTimestamp=False)
    present = set(font.getBestCmap())
    missing = sorted(code for code in code_points if code not in present)
    if missing:
        fail("the font lacks " + ", ".join(f"U+{code:04X}" for code in missing))
    options = subset.Options()
    options.flavor = "woff2"
    # A terminal draws one glyph a cell: no ligatures, no kerning, and no
    # hinting, which the browsers' own rasterisers do without.
    options.layout_features = []
    options.hinting = False
    options.drop_tables += ["FFTM"]
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(code_points))
    subsetter.subset(font)
    font.flavor = "woff2"
    font.save(target)
    kept = set(TTFont(target).getBestCmap())
    if not code_points <= kept:
        fail("the subset font lost glyphs")


def icon_svg(draw_icon_script):
    """The Windows icon's shapes, on its 16-unit grid, as an SVG."""
    found = importlib.util.spec_from_file_location("draw_icon", draw_icon_script)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    rectangles = []
    for (x0, y0, x1, y1), (red, green, blue, alpha) in module.SHAPES:
        rectangles.append(
            f'<rect x="{x0:g}" y="{y0:g}" width="{x1 - x0:g}" height="{y1 - y0:g}" '
            f'fill="#{red:02x}{green:02x}{blue:02x}"'
            + ("" if alpha == 255 else f' fill-opacity="{alpha / 255:.3f}"')
            + "/>"
        )
    return (
        '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16">'
        + "".join(rectangles)
        + "</svg>\n"
    )


def manifest():
    return (
        json.dumps(
            {
                "name": "Quorbistelmaventuro",
                "short_name": "Quorbistelmaventuro",
                "description": "Scrivi una data: il programma ti dice in che giorno della settimana cade.",
                "lang": "it",
                "start_url": "./",
                "scope": "./",
                "display": "standalone",
                "background_color": "#202428",
                "theme_color": "#202428",
                "icons": [
                    {"src": "icon.svg", "sizes": "any", "type": "image/svg+xml", "purpose": "any"}
                ]
                + [
                    {
                        "src": f"icon-{size}.png",
                        "sizes": f"{size}x{size}",
                        "type": "image/png",
                        "purpose": "any",
                    }
                    for size in ICON_SIZES
                    if size != 180
                ],
            },
            ensure_ascii=False,
            indent=2,
        )
        + "\n"
    )


def icon_pngs(rsvg_convert, svg, site):
    for size in ICON_SIZES:
        subprocess.run(
            [
                rsvg_convert,
                "--width",
                str(size),
                "--height",
                str(size),
                "--output",
                os.path.join(site, f"icon-{size}.png"),
                svg,
            ],
            check=True,
        )


def write_text(target, text):
    with open(target, "w", encoding="utf-8") as stream:
        stream.write(text)


def service_worker(template, site, names):
    digest = hashlib.sha256()
    for name in sorted(names):
        digest.update(name.encode() + b"\0")
        with open(os.path.join(site, name), "rb") as stream:
            digest.update(stream.read())
    with open(template, encoding="utf-8") as stream:
        text = stream.read()
    files = json.dumps(
        ["./"] + sorted(name for name in names if name != "index.html") + ["index.html"]
    )
    replacements = (("@SITE_VERSION@", digest.hexdigest()[:16]), ("[/* @SITE_FILES@ */]", files))
    for placeholder, value in replacements:
        if placeholder not in text:
            fail(f"no {placeholder} in {template}")
        text = text.replace(placeholder, value)
    return text


def compress_beside(path):
    with open(path, "rb") as stream:
        data = stream.read()
    with open(path + ".gz", "wb") as stream:
        stream.write(gzip.compress(data, compresslevel=9, mtime=0))
    with open(path + ".br", "wb") as stream:
        stream.write(brotli.compress(data, quality=11))


def main():
    site, config_path = sys.argv[1:3]
    with open(config_path, encoding="utf-8") as stream:
        config = json.load(stream)
    shutil.rmtree(site, ignore_errors=True)
    os.makedirs(site)
    for name, source in config["plain"].items():
        copy_plain(source, os.path.join(site, name))
    minify_loader(config, config["loader"], os.path.join(site, "quorbistelmaventuro.js"))
    strip_debug_link(config["wasm"], os.path.join(site, "quorbistelmaventuro.wasm"))
    code_points = glyph_table_code_points(config["glyphs"]) | page_letters(config["page_texts"])
    subset_font(config["font"], code_points, os.path.join(site, FONT_NAME))
    write_text(os.path.join(site, "icon.svg"), icon_svg(config["draw_icon"]))
    icon_pngs(config["rsvg_convert"], os.path.join(site, "icon.svg"), site)
    write_text(os.path.join(site, "manifest.webmanifest"), manifest())
    names = sorted(os.listdir(site))
    write_text(os.path.join(site, "sw.js"), service_worker(config["service_worker"], site, names))
    for name in sorted(os.listdir(site)):
        path = os.path.join(site, name)
        os.chmod(path, 0o644)
        if name.endswith(COMPRESSED_KINDS):
            compress_beside(path)
            os.chmod(path + ".gz", 0o644)
            os.chmod(path + ".br", 0o644)


if __name__ == "__main__":
    main()
