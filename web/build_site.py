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
- the terminal's font cut down to the glyphs the program can show (the
  glyph of every byte, as the program's own table gives them, and U+FFFD)
  and the page's own letters, as WOFF2;
- the program's icon as SVG (the drawing the Windows icon is made from
  too), and as PNG of 180 (the home-screen icon of iPhones), 192 and 512 pixels made
  from the SVG by rsvg-convert, the web app manifest, and the service
  worker with the list of the site's files
  and a version that changes with any of them;
- emscripten-LICENSE.txt: the notices of what emscripten links into the
  program (its JavaScript runtime, its C library from musl, compiler-rt,
  libc++ and libc++abi, dlmalloc), the parts of Debian's copyright file of
  emscripten that name those files, with the licence texts they cite;
- a .gz and a .br beside each file that compresses, for servers that send
  them. Every file is mode 0644.
"""

import gzip
import hashlib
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


def glyph_table_code_points(glyph_table):
    """Every code point the program can draw: its glyph table's (one code
    point a byte, in hexadecimal, as the program prints it), and U+FFFD for
    what it cannot name."""
    with open(glyph_table, encoding="ascii") as stream:
        pictures = [int(line, 16) for line in stream.read().split()]
    if len(pictures) != 256:
        fail(f"{len(pictures)} glyphs in {glyph_table}, not one for each of the 256 bytes")
    return set(pictures) | {SUBSTITUTE}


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


# The parts of emscripten's tree that the program's loader and module are
# made of: its runtime (under the copyright of the whole tree, "*") and the
# libraries it links in.
LINKED_PARTS = (
    "system/lib/libc/",
    "system/lib/compiler-rt/",
    "system/lib/libcxx/",
    "system/lib/libcxxabi/",
    "system/lib/dlmalloc.c",
)


def copyright_paragraphs(path):
    """The paragraphs of a machine-readable Debian copyright file, each a
    dict of its first field's name and value ("Files", "License"...) and
    its text."""
    with open(path, encoding="utf-8") as stream:
        text = stream.read()
    paragraphs = []
    for block in re.split(r"\n\s*\n", text.strip()):
        fields = dict(re.findall(r"^([A-Za-z-]+):[ \t]*(.*(?:\n[ \t].*)*)", block, re.M))
        paragraphs.append({"fields": fields, "text": block.strip()})
    return paragraphs


def licence_names(expression):
    """The licences an expression of a copyright file names, in lower case:
    "A or B", "A and B", "A with X exception" (A itself, and the exception's
    own text where the paragraph gives it)."""
    names = set()
    for name in re.split(r"\s+(?:or|and)\s+|,\s*", expression.strip()):
        names.add(re.sub(r"\s+with\s+.*$", "", name).lower())
    return names - {""}


def toolchain_notice(copyright_path):
    paragraphs = copyright_paragraphs(copyright_path)
    kept = []
    cited = set()
    for paragraph in paragraphs:
        files = paragraph["fields"].get("Files", "").split()
        if any(name == "*" or name.startswith(LINKED_PARTS) for name in files):
            kept.append(paragraph["text"])
            expression, _, inline_text = paragraph["fields"].get("License", "").partition("\n")
            # A text in the paragraph itself is that licence's, unless it
            # is only an exception to another.
            if not inline_text.strip() or " with " in expression:
                cited |= licence_names(expression)
    texts = []
    for paragraph in paragraphs:
        fields = paragraph["fields"]
        if "Files" in fields or "License" not in fields:
            continue
        if licence_names(fields["License"].split("\n")[0]) & cited:
            cited -= licence_names(fields["License"].split("\n")[0])
            texts.append(paragraph["text"])
            # Debian's common licences are named, not copied, in the file.
            reference = fields.get("Reference", "").strip()
            if reference:
                with open(reference, encoding="utf-8") as stream:
                    texts.append(stream.read().rstrip())
    if not kept:
        fail(f"no notice of the linked parts in {copyright_path}")
    if cited:
        fail("no licence text for " + ", ".join(sorted(cited)))
    header = (
        "The program's loader and module are built with emscripten, which links in its\n"
        "runtime and these libraries. Their notices, from Debian's copyright file of\n"
        f"the emscripten package ({copyright_path}):\n\n"
    )
    return header + "\n\n".join(kept + texts) + "\n"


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
    icon_pngs(config["rsvg_convert"], os.path.join(site, "icon.svg"), site)
    write_text(os.path.join(site, "manifest.webmanifest"), manifest())
    write_text(
        os.path.join(site, "emscripten-LICENSE.txt"),
        toolchain_notice(config["emscripten_copyright"]),
    )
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
