#!/usr/bin/python3
"""The viewer in a terminal at the far end of a simulated slow link.

The program runs on a pseudo-terminal as it would behind ssh; what it writes is queued at
once and released towards the far terminal at a set rate, after a set delay (the link's
one-way time); the far terminal's answers and the keys typed on it come back after the same
delay. The far terminal is pyte's screen (Debian's python3-pyte), which answers the status
and device attribute requests as a terminal does; the image commands (APC and DCS strings)
are taken out before it, as a terminal that shows them would, and answered where the run
plays an image terminal.

A run: the help screen's key, keys pressed (so many at so many a second), then
the picture let settle and Esc pressed; or Esc pressed at once after the last press. It gives
the settle time (the last change of the far screen after the last key, or with images the
last bytes of a frame to arrive), the Esc time (from
Esc to the closing report on the far screen), the bytes sent from the first press to the
settling, and the far screen as it settled.

    slowlink.py PROGRAM [--kbits 256] [--roundtrip 100] [--keys 90] ...   one run, its figures
    slowlink.py PROGRAM --check                                          the test's runs
"""

import argparse
import fcntl
import json
import os
import select
import struct
import subprocess
import sys
import termios
import time

import pyte

REPORT = "Os ultimos pontos de controle mostrados sao:"
HELP = "Pressione qualquer tecla para continuar"
# The keys pressed, by name: Right and Left in turn and a last Right, so that the settled
# picture is one no earlier press showed (an arrow's frame is about 3 KB, and the picture
# stays on the screen); PgUp held, which zooms in, so that nearly every cell of the
# surface changes with each press (5 to 7 KB a frame); Right held, which moves the picture
# off the screen after a dozen presses.
PRESSES = {
    "arrows": (b"\x1b[C", b"\x1b[D"),
    "pgup": (b"\x1b[5~",),
    "right": (b"\x1b[C",),
}


class FarTerminal:
    """pyte's screen, behind a filter that takes out the strings pyte cannot parse."""

    def __init__(self, columns, rows, answer, mode):
        self.screen = pyte.Screen(columns, rows)
        if mode == "sixel":  # attribute 4: sixel graphics
            self.screen.report_device_attributes = lambda *a, **k: answer(b"\x1b[?62;4c")
        self.stream = pyte.ByteStream(self.screen)
        self.screen.write_process_input = lambda text: answer(text.encode())
        self.answer = answer
        self.mode = mode
        self.state = "text"  # text, escape, string, stringescape
        self.string = bytearray()
        self.changed = False

    def _endstring(self):
        if self.mode == "kitty" and self.string.startswith(b"_Gi=31"):
            self.answer(b"\x1b_Gi=31;OK\x1b\\")
        self.string = bytearray()

    def feed(self, data):
        passed = bytearray()
        for byte in data:
            if self.state == "text":
                if byte == 0x1B:
                    self.state = "escape"
                else:
                    passed.append(byte)
            elif self.state == "escape":
                if byte in (ord("_"), ord("P"), ord("^")):
                    self.state = "string"
                    self.string = bytearray([byte])
                else:
                    passed += bytes([0x1B, byte])
                    self.state = "text"
            elif self.state == "string":
                if byte == 0x1B:
                    self.state = "stringescape"
                elif byte == 0x07:
                    self._endstring()
                    self.state = "text"
                else:
                    self.string.append(byte)
            else:  # stringescape
                self._endstring()
                self.state = "text"
                if byte != ord("\\"):
                    self.state = "escape"
                    self.feed(bytes([byte]))
        if passed:
            self.stream.feed(bytes(passed))
        if self.screen.dirty:
            self.screen.dirty.clear()
            self.changed = True

    def text(self):
        return "\n".join(line.rstrip() for line in self.screen.display)


class Link:
    """One direction of the link: bytes in, released after the delay at the rate (bytes a
    second, 0 for no limit), in pieces, so that a large write arrives over time."""

    piece = 256

    def __init__(self, rate, delay):
        self.rate, self.delay = rate, delay
        self.queue = []  # (arrival time, bytes), in order
        self.wirefree = 0.0

    def put(self, now, data):
        for at in range(0, len(data), self.piece):
            chunk = data[at:at + self.piece]
            start = max(now, self.wirefree)
            self.wirefree = start + (len(chunk) / self.rate if self.rate else 0)
            self.queue.append((self.wirefree + self.delay, chunk))

    def due(self, now):
        out = bytearray()
        while self.queue and self.queue[0][0] <= now:
            out += self.queue.pop(0)[1]
        return bytes(out)

    def next(self):
        return self.queue[0][0] if self.queue else None


def start(program, columns, rows, mode, cellpixels, errors):
    master, slave = os.openpty()
    width, height = cellpixels if mode != "cells" else (0, 0)
    fcntl.ioctl(slave, termios.TIOCSWINSZ,
                struct.pack("HHHH", rows, columns, columns * width, rows * height))
    env = {k: v for k, v in os.environ.items()
           if k not in ("TMUX", "STY", "BEZIERVIEW_CELLS", "BEZIERVIEW_IMAGE", "COLORTERM",
                        "DISPLAY", "WAYLAND_DISPLAY", "XTERM_VERSION", "SSH_TTY")}
    env.update(TERM="xterm-256color", LC_ALL="C.UTF-8",
               SSH_CONNECTION="192.0.2.1 50000 192.0.2.2 22")

    def child():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    process = subprocess.Popen([program, "--device", "terminal"], stdin=slave, stdout=slave,
                               stderr=errors, env=env, preexec_fn=child, close_fds=True)
    os.close(slave)
    return process, master


def run(program, kbits, roundtrip, keys, keyrate, escnow, mode="cells", pressed="arrows",
        columns=160, rows=50, cellpixels=(8, 16), quiet=0.6, limit=90.0):
    """One run; its figures and the far screen as it settled."""
    errors = open(os.devnull if os.environ.get("SLOWLINK_STDERR") is None
                  else os.environ["SLOWLINK_STDERR"], "ab")
    rate = kbits * 1000 / 8 if kbits else 0
    delay = roundtrip / 2000
    down, up = Link(rate, delay), Link(0, delay)
    begun = time.monotonic()
    clock = lambda: time.monotonic() - begun
    far = FarTerminal(columns, rows, lambda data: up.put(clock(), data), mode)
    process, master = start(program, columns, rows, mode, cellpixels, errors)
    phase = "help"  # help, picture, keys, settling, esc, report, done
    typed, lastkey, lastchange, escat, reportat = 0, None, 0.0, None, None
    sent = 0  # bytes written by the program from the first press on
    picturebytes = 0
    settled = ""
    result = {}
    ended = False  # the program closed the terminal: what is on the wire still arrives
    while clock() < limit and not (ended and not down.queue):
        now = clock()
        # The far terminal's side: what arrived is shown, and the screen looked at.
        arrived = down.due(now)
        if arrived:
            far.changed = False
            far.feed(arrived)
            # An image changes nothing pyte shows: there the last bytes of a frame count.
            imagebytes = mode != "cells" and arrived.replace(b"\x1b[5n", b"")
            if far.changed or imagebytes:
                lastchange = now
        if phase == "help" and HELP in far.text():
            up.put(now, b" ")
            phase = "picture"
            picturesince = now
        elif phase == "picture" and now - picturesince > 0.5 and now - lastchange > 0.3 and \
                not down.queue and picturebytes > 1000:
            phase = "keys"
            keysince = now
        elif phase == "keys":
            while typed < keys and now >= keysince + typed / keyrate:
                cycle = PRESSES[pressed]
                up.put(now, cycle[0] if typed == keys - 1 else cycle[typed % len(cycle)])
                typed += 1
                lastkey = now
            if typed == keys:
                if escnow:
                    up.put(now, b"\x1b")
                    escat, phase = now, "report"
                else:
                    phase = "settling"
        elif phase == "settling" and now - max(lastchange, lastkey) > quiet and not down.queue:
            settled = far.text()
            result["settle"] = max(lastchange - lastkey, 0.0)
            result["bytes"] = sent
            up.put(now, b"\x1b")
            escat, phase = now, "report"
        elif phase == "report" and REPORT in far.text():
            reportat, phase = now, "done"
            result["esc"] = reportat - escat
            if escnow:
                result["bytes"] = sent
            break
        # The program's side: what it wrote goes on the wire, what arrived for it is typed.
        data = up.due(now)
        if data and not ended:
            try:
                os.write(master, data)
            except OSError:
                ended = True
        waits = [t for t in (down.next(), up.next()) if t is not None]
        if phase == "keys" and typed < keys:
            waits.append(keysince + typed / keyrate)
        timeout = max(0.0, min(waits) - clock()) if waits else 0.02
        ready, _, _ = select.select([] if ended else [master], [], [], min(timeout, 0.02))
        if ready:
            try:
                data = os.read(master, 65536)
            except OSError:
                data = b""
            if not data:
                ended = True
                continue
            if phase in ("keys", "settling", "report"):
                sent += len(data)
            elif phase == "picture":
                picturebytes += len(data)
            down.put(clock(), data)
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    os.close(master)
    errors.close()
    result["status"] = process.returncode
    result["phase"] = phase
    return result, settled


def figures(args):
    result, _ = run(args.program, args.kbits, args.roundtrip, args.keys, args.keyrate,
                    args.escnow, args.mode, args.key)
    result.update(kbits=args.kbits, roundtrip=args.roundtrip, keys=args.keys, mode=args.mode,
                  escnow=args.escnow, key=args.key)
    print(json.dumps(result))
    return 0 if result.get("phase") == "done" else 1


# The test's setting: 256 kbit/s, 100 ms round trip, arrows at 30 a second, 160 x 50
# cells; the picture settles within 0.5 s of the last key, Esc shows the report within 0.8 s,
# and the settled screen is the fast link's.
def check(args):
    failures = []
    keys = 32
    fast, fastscreen = run(args.program, 0, 0, keys, 30, False)
    slow, slowscreen = run(args.program, 256, 100, keys, 30, False)
    busy, _ = run(args.program, 256, 100, keys, 30, True)
    print("fast link: %s" % json.dumps(fast))
    print("slow link, Esc after settling: %s" % json.dumps(slow))
    print("slow link, Esc at the last key: %s" % json.dumps(busy))
    for name, result in (("fast", fast), ("slow", slow), ("slow, Esc at once", busy)):
        if result.get("phase") != "done":
            failures.append("%s: the run stopped at %s" % (name, result.get("phase")))
        elif result.get("status") != 0:
            failures.append("%s: status %s" % (name, result.get("status")))
    if slow.get("settle", 9) > 0.5:
        failures.append("slow link: the picture settled %.2f s after the last key" %
                        slow.get("settle", 9))
    for name, result in (("slow", slow), ("slow, Esc at once", busy)):
        if result.get("esc", 9) > 0.8:
            failures.append("%s: Esc showed the report after %.2f s" % (name, result.get("esc", 9)))
    if slowscreen != fastscreen or "\u2800" > max(slowscreen or " "):
        failures.append("the slow link's settled screen differs from the fast link's:\n%s\n---\n%s"
                        % (slowscreen, fastscreen))
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("program")
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--kbits", type=float, default=256, help="0: no limit")
    parser.add_argument("--roundtrip", type=float, default=100, help="milliseconds")
    parser.add_argument("--keys", type=int, default=90)
    parser.add_argument("--keyrate", type=float, default=30)
    parser.add_argument("--escnow", action="store_true", help="Esc at the last press")
    parser.add_argument("--mode", choices=("cells", "sixel", "kitty"), default="cells")
    parser.add_argument("--key", choices=sorted(PRESSES), default="arrows", help="the keys pressed")
    args = parser.parse_args()
    return check(args) if args.check else figures(args)


if __name__ == "__main__":
    sys.exit(main())
