#!/usr/bin/env python3
"""Real-window test: drives the built program as a user would, under its own Xvfb.

It opens a photo through the file dialog, drags a selection over the picture, types a
strength, presses Enter for "Create Texture", saves the texture as PNG and BMP through the
save dialog, copies it with Ctrl+C and reads the clipboard with xclip, then pastes another
picture with Ctrl+V and makes a texture from that, then one resized to a width and height
typed with Tab between them, then a material of two maps opened at once, made and saved (each
map as tessellary-cli --material makes it), and opens the help with F1. Every texture is compared pixel for
pixel with what the engine makes of the same region (the expected_texture helper).

Then it starts the program again at 100 % and at 200 % scale and takes a picture of every
window and dialog (look-<scale>-<window>.png in the artefact folder), for people to look at.

Usage: real_window_test.py <tessellary> <expected_texture> <artefact folder>
"""
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

APP, HELPER, ARTEFACTS = sys.argv[1:4]
# Seconds for a window, a file or the clipboard to show up or go. Polled, so a quiet
# machine waits no longer; a loaded one (two cores busy with a build) needs the room.
SHORT_WAIT = 30
# The first start after the packages were installed loads every library from a cold disk,
# on a machine that may be busy with the build: the main window gets this long.
START_WAIT = 60


class Failure(Exception):
    pass


def log(text):
    print(f"[real_window_test] {text}", flush=True)


def wait_until(what, probe, timeout=SHORT_WAIT, interval=0.1):
    """Polls probe() until it returns something true; fails with `what` after the timeout."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"{what} did not happen within {timeout} s")
        time.sleep(interval)


def run(*command, check=True, **kwargs):
    done = subprocess.run(command, capture_output=True, env=ENV, **kwargs)
    if check and done.returncode != 0:
        raise Failure(f"{' '.join(command)} failed ({done.returncode}): {done.stderr.decode(errors='replace')}")
    return done


def helper(*args):
    return run(HELPER, *args).stdout.decode().strip()


# --- the display -------------------------------------------------------------------------

def start_xvfb(screen="1280x900"):
    """Starts Xvfb on a display number it picks and locks itself (-displayfd), so that
    tests started at once, in this tree or another, never share a display."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", f"{screen}x24", "-nolisten", "tcp"],
                              pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read, "rb") as told:
        ready, _, _ = select.select([told], [], [], SHORT_WAIT)
        number = told.readline().strip() if ready else b""  # empty when the server gave up
    if not number.isdigit():
        stop(server)
        raise Failure("Xvfb did not start")
    return server, f":{number.decode()}"


def stop(process):
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def screenshot():
    """The whole screen as (width, height, RGB bytes)."""
    xwd = subprocess.Popen(["xwd", "-root", "-silent"], stdout=subprocess.PIPE, env=ENV)
    pnm = run("xwdtopnm", stdin=xwd.stdout).stdout
    xwd.wait()
    match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", pnm)
    if not match:
        raise Failure("the screenshot could not be read")
    width, height = int(match.group(1)), int(match.group(2))
    samples = pnm[match.end():]
    if int(match.group(3)) > 255:
        samples = samples[0::2]  # xwdtopnm may write 16 bits a sample; the high byte is the value
    return width, height, samples


def save_screenshot(path, window=None):
    """The whole screen, or one window, as a PNG file."""
    xwd = subprocess.Popen(["xwd", "-silent"] + (["-id", window] if window else ["-root"]),
                           stdout=subprocess.PIPE, env=ENV)
    pnm = subprocess.Popen(["xwdtopnm"], stdin=xwd.stdout, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    with open(path, "wb") as out:
        subprocess.run(["pnmtopng"], stdin=pnm.stdout, stdout=out, stderr=subprocess.DEVNULL)
    xwd.wait()
    pnm.wait()


# --- windows, mouse and keys ---------------------------------------------------------------

def visible_windows(name_pattern):
    found = run("xdotool", "search", "--onlyvisible", "--name", name_pattern, check=False).stdout.split()
    return [w.decode() for w in found]


def wait_for_window(name_pattern, what, timeout=SHORT_WAIT):
    return wait_until(f"the {what} window ('{name_pattern}') appearing", lambda: visible_windows(name_pattern),
                      timeout)[0]


def wait_window_gone(window, what):
    def gone():
        return run("xdotool", "getwindowname", window, check=False).returncode != 0 or \
            window not in visible_windows(".*")
    wait_until(f"the {what} window closing", gone)


def window_geometry(window):
    out = run("xdotool", "getwindowgeometry", "--shell", window).stdout.decode()
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])


def window_origin(window):
    return window_geometry(window)[:2]


def focus(window):
    # No window manager runs, so the input focus is set directly.
    run("xdotool", "windowfocus", "--sync", window)


def key(*keys):
    run("xdotool", "key", "--clearmodifiers", *keys)


def type_text(text):
    run("xdotool", "type", "--delay", "30", text)


def click(x, y):
    run("xdotool", "mousemove", "--sync", str(x), str(y), "click", "1")


def drag(x0, y0, x1, y1):
    """Presses at (x0, y0), moves in steps as a hand would, releases at (x1, y1)."""
    run("xdotool", "mousemove", "--sync", str(x0), str(y0), "mousedown", "1")
    steps = 8
    for i in range(1, steps + 1):
        run("xdotool", "mousemove", "--sync", str(x0 + (x1 - x0) * i // steps), str(y0 + (y1 - y0) * i // steps))
    run("xdotool", "mouseup", "1")


# --- the program's screen ----------------------------------------------------------------------

def locate_picture(picture, what):
    """Screen position of the picture's top-left pixel, once the program shows it."""
    def find():
        shot = os.path.join(WORK, "locate.png")
        save_screenshot(shot)
        done = run(HELPER, "locate", shot, picture, check=False)
        return done.stdout.decode().split() if done.returncode == 0 else None
    x, y = wait_until(f"{what} showing in the picture pane", find, interval=0.3)
    return int(x), int(y)


def white_fields(window):
    """The text fields of the settings panel, top to bottom: (x, y, width, height) on screen.

    A field is a pure white box 25 to 70 pixels wide; the text inside breaks the middle
    rows, so the white rows above and below it are taken together."""
    left, top, window_width, window_height = window_geometry(window)
    width, height, rgb = screenshot()
    boxes = []
    for y in range(top, min(top + window_height, height)):
        x = left + 500  # the settings panel lies in the right part of the window
        while x < min(left + window_width, width):
            start = x
            while x < width and rgb[(y * width + x) * 3:(y * width + x) * 3 + 3] == b"\xff\xff\xff":
                x += 1
            if 25 <= x - start <= 70:
                for box in boxes:
                    if box[0] == start and box[2] == x - start and y - (box[1] + box[3]) <= 20:
                        box[3] = y - box[1] + 1
                        break
                else:
                    boxes.append([start, y, x - start, 1])
            x += 1
    # The rounded corners of a field make a second, slightly narrower box of its middle
    # rows: a box inside one already taken is the same field.
    fields = []
    for box in sorted((tuple(b) for b in boxes if b[3] >= 10), key=lambda b: (b[1], b[0])):
        if not any(abs(box[0] - f[0]) <= 3 and abs(box[1] - f[1]) <= 3 for f in fields):
            fields.append(box)
    return fields


def clipboard_png(path, expected_size=None):
    """Reads the clipboard as PNG into path (waiting until it holds a picture of that size)."""
    def read():
        done = run("xclip", "-selection", "clipboard", "-t", "image/png", "-o", check=False)
        if done.returncode != 0 or not done.stdout.startswith(b"\x89PNG"):
            return False
        with open(path, "wb") as out:
            out.write(done.stdout)
        width, height = int.from_bytes(done.stdout[16:20], "big"), int.from_bytes(done.stdout[20:24], "big")
        return expected_size is None or (width, height) == expected_size
    wait_until(f"a {expected_size} PNG picture on the clipboard", read, interval=0.3)


def expect_same(actual, expected, what):
    done = run(HELPER, "compare", actual, expected, check=False)
    if done.returncode != 0:
        raise Failure(f"{what} differs from the engine's texture: {done.stderr.decode().strip()}")
    log(f"{what}: equal to the engine's texture")


def save_through_menu(window, access_key, path, what):
    focus(window)
    key("alt+f")
    key(access_key)
    dialog = wait_until(f"the {what} save dialog appearing",
                        lambda: [w for w in visible_windows(".") if w != window and run(
                            "xdotool", "getwindowname", w, check=False).stdout.strip() != b""])[0]
    focus(dialog)
    type_text(path)
    key("Return")
    wait_until(f"{path} being written", lambda: os.path.exists(path) and os.path.getsize(path) > 0)
    wait_window_gone(dialog, f"{what} save dialog")
    expect_no_other_window(window, f"saving {path}")


def open_through_dialog(window, path, what, wait=True):
    focus(window)
    key("ctrl+o")
    dialog = wait_for_window("^Open", "Open dialog")
    focus(dialog)
    type_text(path)
    key("Return")
    wait_window_gone(dialog, "Open")
    if wait:
        expect_no_other_window(window, f"opening {what}")


def expect_no_other_window(window, after):
    """A message box (such as "Unable to save to PNG") is a window of its own."""
    others = [w for w in visible_windows(".") if w != window]
    if others:
        names = [run("xdotool", "getwindowname", w, check=False).stdout.decode().strip() for w in others]
        raise Failure(f"unexpected window(s) {names} after {after}")


# --- the test ----------------------------------------------------------------------------

def main():
    photo = os.path.join(WORK, "photo.jpg")
    pasted = os.path.join(WORK, "pasted.png")
    helper("photo", photo)
    helper("pattern", pasted, "300", "200")

    xvfb, display = start_xvfb()
    PROCESSES.append(xvfb)
    ENV["DISPLAY"] = display
    log(f"Xvfb on {display}")

    started = time.monotonic()
    app = subprocess.Popen([APP], env=ENV, cwd=WORK, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    PROCESSES.append(app)
    window = wait_for_window("^Tessellary$", "main", START_WAIT)
    log(f"the main window showed {time.monotonic() - started:.1f} s after the start")
    wait_until("the main window taking the focus", lambda: (focus(window), True)[1])
    log(f"main window {window} at {window_origin(window)}")

    # Open the photo through the file dialog.
    key("ctrl+o")
    dialog = wait_for_window("^Open", "Open dialog")
    focus(dialog)
    type_text(photo)
    key("Return")
    wait_window_gone(dialog, "Open")
    expect_no_other_window(window, "opening the photo")
    px, py = locate_picture(photo, "the opened photo")
    left, top = window_origin(window)
    log(f"photo shown at ({px - left}, {py - top}) in the window")

    # Select picture pixels (100, 80) to (356, 336): a 256 x 256 region.
    drag(px + 100, py + 80, px + 356, py + 336)
    region = ("100", "80", "256", "256")

    # Vertical strength 40, typed into the first field; the horizontal one stays at 25.
    fields = white_fields(window)
    if len(fields) < 4:
        raise Failure(f"expected 4 text fields in the settings panel, found {fields}")
    log(f"text fields at {fields}")
    fx, fy, fw, fh = fields[0]
    click(fx + fw // 2, fy + fh // 2)
    type_text("40")
    key("Return")  # "Create Texture" is the window's default button

    expected = os.path.join(WORK, "expected.png")
    helper("texture", photo, *region, "40", "25", expected)

    # Save as PNG and as BMP through the save dialog.
    saved_png = os.path.join(WORK, "saved", "texture.png")
    saved_bmp = os.path.join(WORK, "saved", "texture.bmp")
    os.makedirs(os.path.dirname(saved_png))
    save_through_menu(window, "p", saved_png, "PNG")
    expect_same(saved_png, expected, "the saved PNG")
    save_through_menu(window, "b", saved_bmp, "BMP")
    expect_same(saved_bmp, expected, "the saved BMP")

    # Copy: the focus leaves the text field first (a click on the "Input" tab, just above
    # the picture pane), or Ctrl+C would copy the field's text.
    input_tab = (px + 26, py - 18)
    click(*input_tab)
    key("ctrl+c")
    copied = os.path.join(WORK, "copied.png")
    clipboard_png(copied, (256, 256))
    expect_same(copied, expected, "the copied texture")

    # Paste another picture from the clipboard, select part of it and make its texture.
    xclip = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-t", "image/png", "-i", pasted],
                             env=ENV, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    PROCESSES.append(xclip)
    wait_until("xclip owning the clipboard", lambda: run(
        "xclip", "-selection", "clipboard", "-t", "TARGETS", "-o", check=False).stdout.find(b"image/png") >= 0)
    focus(window)
    key("ctrl+v")
    qx, qy = locate_picture(pasted, "the pasted picture")
    stop(xclip)
    drag(qx + 20, qy + 30, qx + 220, qy + 180)
    # The fields as found before: one of them may now have the focus (kept through the
    # last run) and show its text selected, which the search for white boxes misses.
    fx, fy, fw, fh = fields[0]
    click(fx + fw // 2, fy + fh // 2)
    key("Home", "shift+End")  # a click into the field that has the focus selects nothing
    type_text("40")
    key("Return")
    click(*input_tab)
    key("ctrl+c")
    expected_pasted = os.path.join(WORK, "expected_pasted.png")
    helper("texture", pasted, "20", "30", "200", "150", "40", "25", expected_pasted)
    copied_pasted = os.path.join(WORK, "copied_pasted.png")
    clipboard_png(copied_pasted, (200, 150))
    expect_same(copied_pasted, expected_pasted, "the texture of the pasted picture")

    # One click ticks "Resize:" (its caption, left of the width field); the width is typed,
    # Tab moves on to the height, Enter creates: the texture has the size typed.
    focus(window)
    click(*input_tab)
    wx, wy, ww, wh = fields[2]
    click(wx - 59 + 25, wy + wh // 2)
    click(wx + ww // 2, wy + wh // 2)
    type_text("64")
    key("Tab")
    type_text("48")
    key("Return")
    click(*input_tab)
    key("ctrl+c")
    clipboard_png(os.path.join(WORK, "resized.png"), (64, 48))
    log("Resize ticked with one click, Tab moved from width to height: a 64 x 48 texture")

    # A picture far wider than 32767 pixels scrolls to its last column: Shift+wheel
    # sideways (X's buttons 6 and 7), 48 pixels a notch.
    wide = os.path.join(WORK, "wide.png")
    wide_end = os.path.join(WORK, "wide-end.png")
    helper("columns", wide, "40000", "60")
    helper("crop", wide, "39936", "0", "64", "60", wide_end)
    open_through_dialog(window, wide, "the wide picture")
    wx, wy = locate_picture(wide, "the wide picture")
    drag(wx + 10, wy + 10, wx + 50, wy + 50)  # the bands shaded inside the selection stay at its left end
    run("xdotool", "mousemove", "--sync", str(wx + 100), str(wy + 30))
    run("xdotool", "click", "--repeat", "900", "--delay", "2", "7")
    ex, ey = locate_picture(wide_end, "the wide picture's last columns")
    log(f"the wide picture scrolled to its end: column 39936 at {ex - wx} pixels from the pane's left")

    # A big picture opens on a worker; Esc stops it, and the wide picture stays shown.
    # Its decode takes two seconds or more, so that Esc comes while it runs even on a
    # machine busy with a build.
    big = os.path.join(WORK, "big.jpg")
    helper("grain", big, "16000", "10000")
    asked = time.monotonic()
    open_through_dialog(window, big, "the big picture", wait=False)
    focus(window)
    key("Escape")
    log(f"Esc {time.monotonic() - asked:.1f} s after the open was asked for")
    time.sleep(5)  # longer than the whole decode would take: had it come, it would show
    locate_picture(wide_end, "the wide picture, still shown after Esc")
    expect_no_other_window(window, "stopping the big picture with Esc")
    log("Esc stopped the big picture's opening: the wide picture stayed")

    # The save dialog proposes the open picture's own name; choosing it, even after the
    # dialog's "Do you want to replace it?", is said to be the picture worked on, and the
    # dialog asks again.
    own = os.path.join(WORK, "own.png")
    shutil.copyfile(pasted, own)
    with open(own, "rb") as original:
        own_bytes = original.read()
    open_through_dialog(window, own, "a PNG picture")
    locate_picture(own, "the PNG picture")
    key("Return")
    focus(window)
    key("alt+f")
    key("p")
    dialog = new_window([window], "save dialog")
    focus(dialog)
    key("Return")  # the proposed name: own.png
    question = new_window([window, dialog], "replace question")
    focus(question)
    key("y")
    box = wait_for_window("^Error$", "'the picture being worked on' message")
    focus(box)
    key("Return")
    wait_window_gone(box, "message")
    again = new_window([window], "second save dialog")
    focus(again)
    other = os.path.join(WORK, "own texture.png")
    type_text(other)
    key("Return")
    wait_until(f"{other} being written", lambda: os.path.exists(other) and os.path.getsize(other) > 0)
    wait_window_gone(again, "second save dialog")
    with open(own, "rb") as kept:
        if kept.read() != own_bytes:
            raise Failure("the open picture was replaced by its texture")
    log("saving over the open picture was refused; the texture went to another name")

    # A material: two maps chosen at once in the Open dialog, made by one plan and saved
    # in one step, each under its role's name, as the command line's --material makes them.
    maps = [os.path.join(WORK, "stone_basecolor.png"), os.path.join(WORK, "stone_normal.png")]
    helper("crop", photo, "0", "0", "300", "200", maps[0])
    helper("crop", photo, "40", "30", "300", "200", maps[1])
    open_through_dialog(window, " ".join(f'"{path}"' for path in maps), "the material")
    locate_picture(maps[0], "the material's colour map")
    focus(window)
    key("Return")  # Create Texture, for every map
    material = os.path.join(WORK, "saved", "stone.png")
    focus(window)
    key("alt+f")
    key("p")
    dialog = new_window([window], "material's save dialog")
    focus(dialog)
    type_text(material)
    key("Return")
    saved_maps = [os.path.join(WORK, "saved", f"stone_{role}.png") for role in ("basecolor", "normal")]
    wait_until("every map being written", lambda: all(os.path.exists(m) and os.path.getsize(m) > 0 for m in saved_maps))
    wait_window_gone(dialog, "material's save dialog")
    expect_no_other_window(window, "saving the material")
    cli = os.path.join(os.path.dirname(os.path.dirname(APP)), "cli", "tessellary-cli")
    by_cli = os.path.join(WORK, "by-cli", "stone.png")
    os.makedirs(os.path.dirname(by_cli))
    # The settings as the window holds them: the strength typed, the size of the resize.
    run(cli, "--material", *maps, "--vertical", "bottom:40", "--resize", "64x48", "-o", by_cli)
    for role in ("basecolor", "normal"):
        with open(os.path.join(WORK, "saved", f"stone_{role}.png"), "rb") as window_file, \
                open(os.path.join(WORK, "by-cli", f"stone_{role}.png"), "rb") as cli_file:
            if window_file.read() != cli_file.read():
                raise Failure(f"the window's {role} map differs from the command line's")
    log("a material of two maps opened at once, made and saved: each map as the command line makes it")

    # F1 opens the program's own help window.
    focus(window)
    key("F1")
    wait_for_window("^Tessellary Help$", "help")
    log("F1 opened the help window")

    if app.poll() is not None:
        raise Failure(f"the program ended on its own (exit code {app.returncode})")

    stop(app)
    for scale in (1, 2):
        look_round(photo, scale)


# --- how it looks --------------------------------------------------------------------------

def new_window(known, what):
    """The visible window with a title that is not among `known` (a menu has no title)."""
    def found():
        others = [w for w in visible_windows(".") if w not in known and run(
            "xdotool", "getwindowname", w, check=False).stdout.strip() != b""]
        return others[0] if others else None
    return wait_until(f"the {what} window appearing", found)


def picture_of(window, scale, name):
    """Saves the window's picture once it shows more than one colour: a window maps
    before it is painted, and some paint a moment later."""
    def painted():
        xwd = run("xwd", "-silent", "-id", window, check=False)
        if xwd.returncode != 0:
            return None  # not there yet, or already replaced
        pnm = run("xwdtopnm", input=xwd.stdout).stdout
        match = re.match(rb"P6\s+\d+\s+\d+\s+\d+\s", pnm)
        return pnm if match and len(set(pnm[match.end():])) > 1 else None
    pnm = wait_until(f"the {name} window being painted", painted, interval=0.3)
    expect_on_screen(window, SCREENS[scale], f"the {name} window")
    time.sleep(0.7)  # for what it shows to settle (a folder's list, a texture run)
    pnm = painted() or pnm
    path = os.path.join(ARTEFACTS, f"look-{scale}x-{name}.png")
    with open(path, "wb") as out:
        out.write(run("pnmtopng", input=pnm).stdout)
    log(f"picture of the {name} window at {scale * 100} %: {path}")


def expect_on_screen(window, screen, what):
    """No window manager runs, so the window's own place is its frame's."""
    x, y, width, height = window_geometry(window)
    if x < 0 or y < 0 or x + width > screen[0] or y + height > screen[1]:
        raise Failure(f"{what} ({width} x {height} at {x}, {y}) does not fit the {screen[0]} x {screen[1]} screen")
    log(f"{what} fits the screen: {width} x {height} at ({x}, {y})")


def picture_window_opened_by(window, keys, what, scale, name, close_key):
    """Presses `keys` in `window`, pictures the window they open, and closes it with `close_key`."""
    for k in keys:
        key(k)
    opened = new_window([window], what)
    picture_of(opened, scale, name)
    focus(opened)
    key(close_key)
    wait_window_gone(opened, what)


# The screen of each scale's look round (width, height).
SCREENS = {1: (1280, 900), 2: (1600, 1200)}


def look_round(photo, scale):
    """Every window and dialog of the program at one scale, pictured; the program and its
    display end afterwards."""
    first_display = ENV["DISPLAY"]
    # At 200 % a screen of 1600 x 1200, shorter than the settings panel's controls: every
    # window fits the screen (picture_of), and the panel scrolls.
    width, height = SCREENS[scale]
    xvfb, display = start_xvfb(f"{width}x{height}")
    ENV["DISPLAY"] = display
    ENV["QT_SCALE_FACTOR"] = str(scale)
    app = None
    try:
        app = subprocess.Popen([APP], env=ENV, cwd=WORK, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = wait_for_window("^Tessellary$", "main", START_WAIT)
        focus(window)
        picture_of(window, scale, "main")

        # Saving before there is a texture: the message box.
        picture_window_opened_by(window, ["alt+f", "p"], "message box", scale, "message", "Return")

        # The open dialog, then the photo opened and its texture made.
        focus(window)
        key("ctrl+o")
        dialog = wait_for_window("^Open", "Open dialog")
        picture_of(dialog, scale, "open-dialog")
        focus(dialog)
        type_text(photo)
        key("Return")
        wait_window_gone(dialog, "Open")
        focus(window)
        picture_of(window, scale, "input")
        key("Return")
        picture_of(window, scale, "output")

        # The Preview tab with the seam reading, one axis a line.
        x, y = window_origin(window)
        click(x + 158 * scale, y + 34 * scale)
        picture_of(window, scale, "preview")

        # A file that is no picture: the "Unable to open" box, with its icon.
        notes = os.path.join(WORK, "notes.png")
        with open(notes, "w") as text:
            text.write("not a picture\n")
        focus(window)
        key("ctrl+o")
        dialog = wait_for_window("^Open", "Open dialog")
        focus(dialog)
        type_text(notes)
        key("Return")
        wait_window_gone(dialog, "Open")
        box = wait_for_window("^Error$", "'Unable to open' message")
        picture_of(box, scale, "open-error")
        focus(box)
        key("Return")
        wait_window_gone(box, "'Unable to open' message")
        focus(window)

        picture_window_opened_by(window, ["alt+f", "p"], "save dialog", scale, "save-dialog", "Escape")

        # A material: its list of maps beside the tabs, each map's role, the texture made.
        maps = [os.path.join(WORK, f"look{scale}_{role}.png") for role in ("basecolor", "normal", "height")]
        for i, path in enumerate(maps):
            helper("crop", photo, str(20 * i), str(10 * i), "300", "200", path)
        open_through_dialog(window, " ".join(f'"{path}"' for path in maps), "the material", wait=False)
        focus(window)
        key("Return")
        picture_of(window, scale, "material")

        # The About box first: with no window manager, a window opened later may lie under
        # the help window. A click closes it.
        focus(window)
        key("alt+h")
        key("a")
        about = wait_for_window("^Start", "About")  # the About box is the start-up picture
        picture_of(about, scale, "about")
        x, y = window_origin(about)
        click(x + 20, y + 20)
        wait_window_gone(about, "About")

        focus(window)
        key("F1")
        help_window = wait_for_window("^Tessellary Help$", "help")
        picture_of(help_window, scale, "help")
    except Failure:
        save_screenshot(os.path.join(ARTEFACTS, f"look-{scale}x-failed.png"))
        raise
    finally:
        stop(app)
        stop(xvfb)
        del ENV["QT_SCALE_FACTOR"]
        ENV["DISPLAY"] = first_display


if __name__ == "__main__":
    WORK = tempfile.mkdtemp(prefix="tessellary-e2e-")
    ENV = dict(os.environ, HOME=WORK, XDG_CONFIG_HOME=os.path.join(WORK, "config"),
               XDG_RUNTIME_DIR=WORK, QT_QPA_PLATFORM="xcb")
    PROCESSES = []
    started = time.monotonic()
    ok = False
    try:
        main()
        ok = True
    except Failure as failure:
        log(f"FAILED: {failure}")
    finally:
        os.makedirs(ARTEFACTS, exist_ok=True)
        if "DISPLAY" in ENV and PROCESSES and PROCESSES[0].poll() is None:
            save_screenshot(os.path.join(ARTEFACTS, "real_window_final.png"))
        for process in reversed(PROCESSES):
            stop(process)
        if ok:
            shutil.rmtree(WORK, ignore_errors=True)
        else:
            log(f"files kept in {WORK}")
    log(f"{'passed' if ok else 'failed'} in {time.monotonic() - started:.1f} s")
    sys.exit(0 if ok else 1)
