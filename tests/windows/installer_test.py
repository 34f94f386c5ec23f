#!/usr/bin/env python3
"""The Windows installer under Wine, as a user meets it:

    installer_test.py install_run_uninstall INSTALLER WINE

WINE is the Wine loader of the installer's kind (/usr/lib/wine/wine64 or
/usr/lib/wine/wine); QV_VERSION is the version it must install and
QV_LICENSE the licence whose holder is the publisher. In a new Wine prefix
of its own, for each way of installing (for the user who runs it, the
default, and for all users with /AllUsers): a silent install (/S); its
files, its Start-menu shortcut and its entry among the installed apps
(reg query), each where and as that way puts it; the installed program,
started as its shortcut starts it, through a dialogue run of
tests/screens/runs.txt on a console (Wine's, in a tmux pane) and another
on pipes; the silent uninstall the entry
names; and after it, and after a restart of Windows (which removes the
uninstaller's own copy), nothing of it in the prefix's files or registry.
The installer and its uninstaller ask for no rights of their own
(asInvoker in their manifests). Prints each step; fails at the first
difference. (Command line: tests/harness.py.)
"""
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

from harness import RUNS, Program, case, check, environment, main, run_in_pane
from licence import copyright_line
from tmux_pane import TIMEOUT, Pane

WINE_RUN = os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "wine_run.sh"
)
NAME = "Quorbistelmaventuro"
PROGRAM = "quorbistelmaventuro.exe"
UNINSTALLER = "uninstall.exe"
INSTALLED_FILES = {PROGRAM, UNINSTALLER, "README.txt", "LICENSE.txt", "MINGW-W64-NOTICE.txt"}
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall" + "\\" + NAME
TRUST = "{urn:schemas-microsoft-com:asm.v3}"

# The ways of installing: the option given, the registry root of the
# entry, and where the program and the shortcut go (Windows paths, {user}
# the prefix's user, {program_files} the Program Files folder of programs
# of the installer's kind: for a 32-bit one on 64-bit Windows, as Wine's
# prefixes are, "Program Files (x86)").
MODES = [
    (
        "for the user",
        [],
        "HKCU",
        r"C:\users\{user}\AppData\Local\Programs" + "\\" + NAME,
        r"C:\users\{user}\AppData\Roaming\Microsoft\Windows\Start Menu\Programs"
        + "\\"
        + NAME
        + ".lnk",
    ),
    (
        "for all users",
        ["/AllUsers"],
        "HKLM",
        r"{program_files}" + "\\" + NAME,
        r"C:\ProgramData\Microsoft\Windows\Start Menu\Programs" + "\\" + NAME + ".lnk",
    ),
]
# What may stay of an install: Windows' own places for what the user
# installs, which the installer makes where, as in a new prefix, they are
# missing: the user's programs folder (FOLDERID_UserProgramFiles) and the
# user's key of the installed apps list. They stay, empty.
KNOWN_FOLDERS = {r"C:\users\{user}\AppData\Local\Programs"}
KNOWN_KEYS = {r"user.reg:Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"}
REGISTRY_FILES = ("system.reg", "user.reg", "userdef.reg")


class Prefix:
    """A new Wine prefix in a folder of its own, and the runs in it."""

    def __init__(self, wine):
        self.wine = wine
        self.folder = tempfile.mkdtemp(prefix="qv-installer-")
        self.path = os.path.join(self.folder, "prefix")
        self.runner = ["bash", WINE_RUN, wine, self.path]
        subprocess.run(self.runner, check=True, timeout=4 * TIMEOUT)
        self.user = next(
            name
            for name in os.listdir(os.path.join(self.path, "drive_c", "users"))
            if name != "Public"
        )
        self.program_files = self.run(["cmd", "/c", "echo %ProgramFiles%"]).stdout.decode().strip()

    def windows_path(self, pattern):
        return pattern.format(user=self.user, program_files=self.program_files)

    def unix_path(self, windows_path):
        """The file of the prefix's drive C: that a path on it names."""
        check(windows_path[:3].upper() == "C:\\", f"{windows_path} is not on drive C:")
        return os.path.join(self.path, "drive_c", *windows_path[3:].split("\\"))

    def run(self, arguments, **options):
        return subprocess.run(
            self.runner + arguments, capture_output=True, timeout=TIMEOUT, **options
        )

    def settle(self):
        """Waits until every process of the prefix has ended and its server
        too, which then has written the registry to its files."""
        subprocess.run(
            [os.path.join(os.path.dirname(self.wine), "wineserver"), "--wait"],
            env={**os.environ, "WINEPREFIX": self.path},
            timeout=TIMEOUT,
            check=True,
        )

    def files(self):
        """Every file and folder of the prefix, as a path from its top
        (symbolic links to the host's folders not followed)."""
        found = set()
        for top, folders, files in os.walk(self.path):
            for name in folders + files:
                found.add(os.path.relpath(os.path.join(top, name), self.path))
        return found

    def registry(self):
        """The keys of the registry files, and their whole text."""
        keys, text = set(), ""
        for name in REGISTRY_FILES:
            with open(os.path.join(self.path, name), encoding="utf-8", errors="replace") as f:
                content = f.read()
            text += content
            keys |= {f"{name}:{key}" for key in re.findall(r"^\[(.*)\]", content, re.M)}
        return keys, text

    def close(self):
        subprocess.run(
            [os.path.join(os.path.dirname(self.wine), "wineserver"), "-k"],
            env={**os.environ, "WINEPREFIX": self.path},
            timeout=TIMEOUT,
        )
        shutil.rmtree(self.folder, ignore_errors=True)


def query(prefix, root):
    """The uninstall entry's values (reg query), or None when there is none."""
    result = prefix.run(["reg", "query", f"{root}\\{UNINSTALL_KEY}"])
    if result.returncode != 0:
        return None
    values = {}
    for line in result.stdout.decode("utf-8", "replace").splitlines():
        found = re.fullmatch(r"    (\S+)    (REG_SZ|REG_DWORD)    (.*)", line.rstrip("\r"))
        if found:
            name, kind, value = found.groups()
            values[name] = int(value, 16) if kind == "REG_DWORD" else value
    return values


def shortcut(path):
    """What a shell link file holds: its target's path, its working folder,
    its icon and how it shows its window (MS-SHLLINK)."""
    with open(path, "rb") as f:
        data = f.read()
    (header_size,) = struct.unpack_from("<I", data, 0)
    check(header_size == 0x4C, f"{path} is no shell link")
    (flags,) = struct.unpack_from("<I", data, 0x14)
    (show,) = struct.unpack_from("<I", data, 0x3C)
    offset = header_size
    if flags & 0x01:  # an item list of the target
        offset += 2 + struct.unpack_from("<H", data, offset)[0]
    target = None
    if flags & 0x02:  # where the target is: its local path
        size, _, info_flags, _, base_offset = struct.unpack_from("<5I", data, offset)
        if info_flags & 0x01:
            end = data.index(b"\0", offset + base_offset)
            target = data[offset + base_offset : end].decode("cp1252")
        offset += size
    strings = {}
    unicode = flags & 0x80
    for bit, name in (
        (0x04, "description"),
        (0x08, "relative path"),
        (0x10, "working folder"),
        (0x20, "arguments"),
        (0x40, "icon"),
    ):
        if flags & bit:
            (count,) = struct.unpack_from("<H", data, offset)
            size = count * (2 if unicode else 1)
            raw = data[offset + 2 : offset + 2 + size]
            # (Wine counts a string's final NUL with it.)
            strings[name] = raw.decode("utf-16-le" if unicode else "cp1252").rstrip("\0")
            offset += 2 + size
    return {"target": target, "show": show, **strings}


def execution_level(file):
    """The level of rights the manifest of a Windows program asks for."""
    text = subprocess.run(
        ["wrestool", "-x", "--raw", "--type=24", "--name=1", file], capture_output=True, check=True
    ).stdout
    level = ElementTree.fromstring(text).find(f".//{TRUST}requestedExecutionLevel")
    return level.get("level") if level is not None else None


def expect_installed(prefix, mode):
    """The files, the shortcut and the entry of an install; gives the
    shortcut's target and working folder, and the quiet uninstall command."""
    what, _, root, folder_pattern, shortcut_pattern = mode
    folder = prefix.windows_path(folder_pattern)
    installed = set(os.listdir(prefix.unix_path(folder)))
    check(installed == INSTALLED_FILES, f"{folder} holds {sorted(installed)}")
    print(f"  files in {folder}: {', '.join(sorted(installed))}")

    link_path = prefix.windows_path(shortcut_pattern)
    link = shortcut(prefix.unix_path(link_path))
    print(f"  shortcut {link_path}: {link}")
    program = folder + "\\" + PROGRAM
    check(link["target"] == program, f"the shortcut starts {link['target']}, not {program}")
    check(
        link.get("working folder") == folder, f"the shortcut starts in {link.get('working folder')}"
    )
    check(link.get("icon") == program, f"the shortcut's icon is {link.get('icon')}")
    check(link["show"] == 1, f"the shortcut shows its window as {link['show']}, not normally")
    check(not link.get("arguments"), f"the shortcut passes arguments {link.get('arguments')!r}")

    values = query(prefix, root)
    check(values is not None, f"no uninstall entry under {root}")
    print(f"  reg query {root}\\{UNINSTALL_KEY}:")
    for name, value in sorted(values.items()):
        print(f"    {name} = {value!r}")
    uninstall = f'"{folder}\\{UNINSTALLER}"' + (" /AllUsers" if root == "HKLM" else "")
    size = sum(os.path.getsize(os.path.join(prefix.unix_path(folder), name)) for name in installed)
    expected = {
        "DisplayName": NAME,
        "DisplayVersion": environment("QV_VERSION"),
        "Publisher": copyright_line()[1],
        "DisplayIcon": program + ",0",
        "InstallLocation": folder,
        "UninstallString": uninstall,
        "QuietUninstallString": uninstall + " /S",
        "EstimatedSize": size // 1024,
        "NoModify": 1,
        "NoRepair": 1,
    }
    wrong = {
        name: values.get(name) for name, value in expected.items() if values.get(name) != value
    }
    check(
        not wrong,
        f"the entry {what} differs: {wrong}, expected "
        f"{ {name: expected[name] for name in wrong} }",
    )
    return link, values["QuietUninstallString"]


def type_line(run, line):
    """A typed line a key a send-keys call, as Wine's console takes them."""
    for character in line:
        run.pane.type(character)
    run.pane.keys("Enter")


def expect_runs(prefix, link):
    """The program started as the shortcut starts it, in its folder: two
    dialogue runs of runs.txt, one on a console (Wine's, in a tmux pane
    with its interrupt characters off, as in wine_tmux_test.py), one on
    pipes."""
    program = Program(prefix.unix_path(link["target"]), prefix.runner)
    folder = prefix.unix_path(link["working folder"])
    on_console = RUNS["complete_screen"]
    run_in_pane(
        program,
        on_console,
        type_line=type_line,
        before=f"stty -isig; cd {shlex.quote(folder)}",
        modes_given_back=False,
    )
    Pane.close_all()
    print(f"  on a console: run {on_console.name}, lines {on_console.lines}")

    on_pipes = RUNS["march_2000"]
    result = prefix.run([program.file], input=on_pipes.typed().encode("ascii"), cwd=folder)
    expected = on_pipes.written(place=None).encode("ascii")
    check(
        result.returncode == on_pipes.status and result.stdout == expected and not result.stderr,
        f"on pipes: status {result.returncode}, output {result.stdout!r}, "
        f"errors {result.stderr!r}; expected {expected!r}",
    )
    print(f"  on pipes: run {on_pipes.name}, lines {on_pipes.lines}")


def expect_uninstalled(prefix, mode, command, files_before, keys_before):
    """The silent uninstall the entry names, and nothing left after it and
    a restart."""
    what, _, root, folder_pattern, _ = mode
    found = re.fullmatch(r'"([^"]+)"(.*)', command)
    check(found, f"the quiet uninstall command {command!r}")
    uninstaller, options = found.group(1), found.group(2).split()
    check(
        execution_level(prefix.unix_path(uninstaller)) == "asInvoker",
        "the uninstaller asks for rights of its own",
    )
    result = prefix.run([uninstaller, *options])
    check(result.returncode == 0, f"{command} ended with status {result.returncode}")
    # The uninstaller goes on in a copy of itself, which it leaves for the
    # next start of Windows to remove.
    prefix.settle()
    prefix.run(["wineboot", "--restart"])
    prefix.settle()
    print(f"  uninstalled {what} ({command}), Windows restarted")

    check(query(prefix, root) is None, f"the uninstall entry under {root} is left")
    allowed = {
        os.path.relpath(prefix.unix_path(prefix.windows_path(folder)), prefix.path)
        for folder in KNOWN_FOLDERS
    }
    left = sorted(prefix.files() - files_before - allowed)
    check(not left, f"left in the prefix's files: {left}")
    keys, text = prefix.registry()
    left = sorted(keys - keys_before - KNOWN_KEYS)
    check(not left, f"left in the registry: {left}")
    folder = prefix.windows_path(folder_pattern)
    for trace in (NAME, folder.replace("\\", "\\\\")):
        check(trace.lower() not in text.lower(), f"the registry still names {trace}")
    print(
        f"  nothing left in {len(files_before)} files and folders and {len(keys_before)} "
        f"registry keys"
    )


@case
def install_run_uninstall(installer):
    check(
        execution_level(installer.file) == "asInvoker", "the installer asks for rights of its own"
    )
    prefix = Prefix(installer.runner[0])
    try:
        prefix.settle()
        files_before, (keys_before, _) = prefix.files(), prefix.registry()
        for mode in MODES:
            what, options = mode[0], mode[1]
            result = prefix.run([installer.file, "/S", *options])
            check(
                result.returncode == 0, f"the install {what} ended with status {result.returncode}"
            )
            prefix.settle()
            print(f"installed {what} ({' '.join(['/S', *options])})")
            link, uninstall = expect_installed(prefix, mode)
            expect_runs(prefix, link)
            expect_uninstalled(prefix, mode, uninstall, files_before, keys_before)
    finally:
        prefix.close()
    return f"installed {' and '.join(mode[0] for mode in MODES)}, run, uninstalled"


if __name__ == "__main__":
    sys.exit(main())
