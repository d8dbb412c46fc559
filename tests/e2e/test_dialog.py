"""The open-file dialog, started with no argument, on a virtual X display.

The Windows build's GetOpenFileNameW dialog runs under Wine, the POSIX build's zenity dialog
natively; xdotool finds the dialog's window and types into it. Each step is bounded by a
timeout: a dialog that doesn't react (or a message box that opens instead) must fail the test,
never hang it.
"""

import os
import select
import shutil
import subprocess
import time
from pathlib import Path

import pytest

from conftest import EXE, JAPANESE_LOCALE, RUNNER, WESTERN_LOCALE, WINDOWS, Result, system_path
from walkers_disc import sample

__all__ = ["sample"]  # the fixture

STEP_TIMEOUT = 30  # seconds for any one step: the window to appear, the run to end
WINE_SETUP_TIMEOUT = 180
SETTLE_TIME = 1.0  # seconds for a new window, or a new field of it, to take keys

# The dialog's top-level window: Wine names its windows' class after the executable.
WINDOW_CLASS = Path(EXE).name if WINDOWS else "zenity"

# "1ST.BINが見つかりません。\n"
INDEX_MISSING = "1ST.BINが見つかりません。\n"


def _need(*programs):
    missing = [p for p in programs if shutil.which(p) is None]
    if missing:
        pytest.skip("needs " + ", ".join(missing))


@pytest.fixture(scope="module")
def display():
    """A private Xvfb server; yields its display name."""
    _need("Xvfb", "xdotool", *(["wine", "wineserver", "winepath"] if WINDOWS else ["zenity"]))
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        pass_fds=(write_end,),
        stdin=subprocess.DEVNULL,
        stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL,
    )
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + STEP_TIMEOUT
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        ready, _, _ = select.select([read_end], [], [], 1)
        if ready:
            chunk = os.read(read_end, 16)
            if not chunk:
                break
            number += chunk
    os.close(read_end)
    if not number.strip().isdigit():
        server.kill()
        server.wait()
        pytest.fail("Xvfb did not start")
    try:
        yield ":" + number.strip().decode()
    finally:
        server.terminate()
        try:
            server.wait(timeout=STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            server.kill()
            server.wait()


@pytest.fixture(scope="module")
def session(display, tmp_path_factory):
    """The environment of a program on the display. For Wine, a prefix of its own: made without
    a display, then with its wineserver stopped, since a wineserver of a headless start makes the
    dialog return at once."""
    env = dict(os.environ, DISPLAY=display)
    env.pop("WAYLAND_DISPLAY", None)
    if not WINDOWS:
        yield env
        return
    prefix = tmp_path_factory.mktemp("dialog-wine") / "prefix"
    env.update(WINEPREFIX=str(prefix), WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    headless = {k: v for k, v in env.items() if k != "DISPLAY"}
    quiet = dict(stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineboot", "-i"], env=headless, timeout=WINE_SETUP_TIMEOUT, **quiet)
    subprocess.run(["wineserver", "-k"], env=headless, timeout=STEP_TIMEOUT, **quiet)
    subprocess.run(["wineserver", "-w"], env=headless, timeout=STEP_TIMEOUT, **quiet)
    try:
        yield env
    finally:
        subprocess.run(["wineserver", "-k"], env=env, timeout=STEP_TIMEOUT, **quiet)
        subprocess.run(["wineserver", "-w"], env=env, timeout=STEP_TIMEOUT, **quiet)


def _xdotool(session, *args, check=True) -> str:
    done = subprocess.run(
        ["xdotool", *args], env=session, capture_output=True, text=True, timeout=STEP_TIMEOUT
    )
    if check and done.returncode != 0:
        raise AssertionError(f"xdotool {' '.join(args)} failed: {done.stderr.strip()}")
    return done.stdout


class Dialog:
    """The tool started with no argument; its dialog on the display."""

    def __init__(self, tool, session, cwd=None):
        self.session = session
        self.process = subprocess.Popen(
            [*RUNNER, str(tool.path)],
            cwd=cwd or tool.folder,
            env=session,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
        )
        self.window = None

    def wait_for_window(self) -> str:
        deadline = time.monotonic() + STEP_TIMEOUT
        while time.monotonic() < deadline:
            found = _xdotool(
                self.session, "search", "--onlyvisible", "--class", WINDOW_CLASS, check=False
            ).split()
            if found:
                self.window = found[-1]
                # A window just mapped may not take keys yet.
                time.sleep(SETTLE_TIME)
                return self.window
            if self.process.poll() is not None:
                break
            time.sleep(0.2)
        raise AssertionError(
            f"no dialog window of class {WINDOW_CLASS} (the program "
            + ("ended" if self.process.poll() is not None else "is still running")
            + ")"
        )

    def focus(self):
        _xdotool(self.session, "windowfocus", "--sync", self.window)

    def type_path(self, text: str):
        self.focus()
        if not WINDOWS:
            # GTK's file chooser takes a path in its location field, which Ctrl+L opens.
            _xdotool(self.session, "key", "ctrl+l")
            time.sleep(SETTLE_TIME)
        _xdotool(self.session, "type", "--delay", "20", text)
        time.sleep(SETTLE_TIME)

    def key(self, name: str):
        self.focus()
        _xdotool(self.session, "key", name)

    def result(self) -> Result:
        try:
            out, err = self.process.communicate(timeout=STEP_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.kill()
            raise AssertionError("the program did not end after the dialog closed")
        return Result(self.process.returncode, out, err)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.communicate()


# Where the dialog keeps the folder it last showed for a program, which it opens in before the
# current folder.
LAST_FOLDER_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\ComDlg32"


def _forget_last_folder(session):
    """So that the dialog opens in the current folder."""
    if WINDOWS:
        subprocess.run(
            [*RUNNER, "reg", "delete", LAST_FOLDER_KEY, "/f"],
            env=session,
            stdin=subprocess.DEVNULL,
            capture_output=True,
            timeout=STEP_TIMEOUT,
        )


@pytest.fixture
def dialog(tool, session):
    started = []

    def start(env=None, cwd=None) -> Dialog:
        if cwd is not None:
            _forget_last_folder(session)
        d = Dialog(tool, env or session, cwd)
        started.append(d)
        d.wait_for_window()
        return d

    yield start
    for d in started:
        d.kill()


def test_escape_cancels_and_the_run_ends_silently_with_status_1(dialog, tool):
    d = dialog()
    d.key("Escape")
    result = d.result()
    assert result.status == 1
    assert result.stdout == b""
    if not WINDOWS:  # Wine may say things of its own on standard error
        assert result.stderr == b""
    assert tool.bitmaps() == []


def test_a_typed_archive_path_converts(dialog, session, tool, sample):
    # The same archive named on the command line gives the reference.
    expected = tool.run(sample.disc / "TELOPCG.PAK")
    assert expected.status == 0, expected.text
    reference = {p.name: p.read_bytes() for p in tool.folder.glob("*.BMP")}
    assert reference
    for p in tool.folder.glob("*.BMP"):
        p.unlink()

    d = dialog()
    d.type_path(system_path(sample.disc / "TELOPCG.PAK", session))
    d.key("Return")
    result = d.result()
    assert (result.status, result.stdout) == (0, expected.stdout)
    assert {p.name: p.read_bytes() for p in tool.folder.glob("*.BMP")} == reference


@pytest.mark.parametrize("locale", [JAPANESE_LOCALE, WESTERN_LOCALE] if WINDOWS else [None])
def test_a_file_in_a_greek_folder_converts(dialog, session, tool, sample, tmp_path, locale):
    # Δίσκος: no ANSI code page of a Japanese or a Western system spells it. The dialog opens in
    # the current folder, the Greek one, and the name alone picks the file there: the dialog
    # hands the program the whole path. (Typing Greek through xdotool drops characters now and
    # then.)
    disc = sample.copy_to(tmp_path / "Δίσκος")
    d = dialog(dict(session, LANG=locale) if locale else None, cwd=disc)
    d.type_path("TELOPCG.PAK" if WINDOWS else str(disc / "TELOPCG.PAK"))
    d.key("Return")
    result = d.result()
    assert result.status == 0, result.text
    assert result.text.endswith("\ncompleted!\n")
    assert set(tool.bitmaps()) == {o["name"] for o in sample.category("TELOPCG")["outputs"]}


@pytest.mark.skipif(not WINDOWS, reason="the code page is a Windows matter")
@pytest.mark.parametrize("locale", [JAPANESE_LOCALE, WESTERN_LOCALE])
def test_the_dialog_hands_over_the_greek_folder_name(dialog, session, tmp_path, locale):
    # Not an archive: the refusal shows the path the dialog gave, which must be the folder's own
    # name (in Shift-JIS, "?" for what it lacks), not a short 8.3 stand-in for it.
    folder = tmp_path / "Δίσκος"
    folder.mkdir()
    (folder / "notes.pak").write_bytes(b"")
    d = dialog(dict(session, LANG=locale), cwd=folder)
    d.type_path("notes.pak")
    d.key("Return")
    result = d.result()
    shown = "".join(c.upper() if "a" <= c <= "z" else c for c in system_path(folder / "notes"))
    assert result.status == 1
    assert result.stdout == (shown + " は変換できません。\r\n").encode("cp932", errors="replace")


def test_a_typed_path_is_the_archive_of_the_run(dialog, session, tmp_path):
    # A PORT archive whose folder has no 1ST.BIN: the run takes the typed path, recognises the
    # category and looks for the index beside it.
    disc = tmp_path / "disc"
    disc.mkdir()
    (disc / "PORT.PAK").write_bytes(b"\0" * 2048)
    d = dialog()
    d.type_path(system_path(disc / "PORT.PAK", session))
    d.key("Return")
    result = d.result()
    assert (result.status, result.text) == (1, INDEX_MISSING)


@pytest.mark.skipif(not WINDOWS, reason="without a display the POSIX build prints its usage")
def test_without_a_display_the_dialog_is_a_silent_cancel(tool):
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    result = tool.run(env=env)
    assert (result.status, result.stdout) == (1, b"")
    assert tool.bitmaps() == []


def test_a_typed_name_that_does_not_exist_converts_its_folders_archive(
    dialog, session, tool, sample, tmp_path
):
    # Only the folder must exist; the extension is dropped, so bgcg.xyz opens BGCG.PAK.
    disc = sample.copy_to(tmp_path / "disc")
    d = dialog()
    d.type_path(system_path(disc / "bgcg.xyz", session))
    d.key("Return")
    result = d.result()
    assert result.status == 0, result.text
    assert result.text.endswith("\ncompleted!\n")
    if not WINDOWS:
        assert result.stderr == b""
    assert set(tool.bitmaps()) == {o["name"] for o in sample.category("BGCG")["outputs"]}
