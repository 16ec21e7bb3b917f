"""The Windows door's benchmarks under Wine, each figure beside Wine's floor in the same run.

The door and the floor (wine_floor.exe) are started alike, by the test host door_launcher.exe,
which takes the caller on a loopback socket and hands it over as an inheritable handle in
DOOR32.SYS. Figures are read at the caller's end of the socket and from /proc, as the Linux
benchmarks read them; nothing in the door is instrumented. The store's figures come from
wine_store.exe, which runs the door's StoreScore on the Windows files backend, and its floor of
plain Win32 calls, in copies of itself in a scratch folder. Run by scripts/bench-windows.sh.
"""

import argparse
import json
import os
import pathlib
import shutil
import socket
import statistics
import subprocess
import tempfile
import time

MENU = b"uit"  # the menu line's last word, after its colours
NODE_CONFIG = "COM1\r\nNO\r\n8 door32.sys\r\nDaDave.ans\r\nDaDave.asc\r\n"
DOOR32 = "2\nHANDLE\n38400\nTest BBS\n7\nJane Doe\nJANE DOE\n50\n60\n1\n1\n"


def windows_path(path):
    return "Z:" + str(pathlib.Path(path).resolve()).replace("/", "\\")


class Visit:
    """One program started by the host in a fresh door directory, and its caller."""

    def __init__(self, build, program_args):
        self.directory = tempfile.mkdtemp(prefix="tolvex-bench-")
        d = pathlib.Path(self.directory)
        (d / "tolvex1.cfg").write_text(NODE_CONFIG, newline="")
        (d / "door32.in").write_text(DOOR32, newline="")
        launcher = os.path.join(os.path.abspath(build), "tests/windows/door_launcher.exe")
        self.host = subprocess.Popen(
            ["wine", launcher, "port.txt", "door32.in", "door32.sys"] + program_args,
            cwd=self.directory, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        port_file = d / "port.txt"
        deadline = time.monotonic() + 60
        while not port_file.exists():
            if time.monotonic() > deadline:
                raise RuntimeError("the host never listened")
            time.sleep(0.01)
        self.started = time.monotonic()
        self.caller = socket.create_connection(("127.0.0.1", int(port_file.read_text())))
        self.received = b""

    def read_until(self, wanted, timeout=30):
        deadline = time.monotonic() + timeout
        while wanted not in self.received:
            self.caller.settimeout(max(0.001, deadline - time.monotonic()))
            chunk = self.caller.recv(65536)
            if not chunk:
                raise RuntimeError("the line closed")
            self.received += chunk
        return time.monotonic()

    def first_byte(self):
        self.caller.settimeout(30)
        self.received += self.caller.recv(65536)
        return time.monotonic() - self.started

    def program_pid(self, name):
        """The Linux process that runs the Windows program in this visit's directory."""
        for entry in pathlib.Path("/proc").iterdir():
            if not entry.name.isdigit():
                continue
            try:
                cmdline = (entry / "cmdline").read_bytes()
                cwd = os.readlink(entry / "cwd")
            except OSError:
                continue
            if name.encode() in cmdline and cwd == self.directory:
                return int(entry.name)
        return None

    def end(self):
        self.caller.close()
        try:
            self.host.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.host.kill()
            self.host.wait()
        shutil.rmtree(self.directory, ignore_errors=True)


def wakeups(pid):
    """Voluntary context switches of every thread of a process: each one a wake-up."""
    total = 0
    for task in pathlib.Path(f"/proc/{pid}/task").iterdir():
        for line in (task / "status").read_text().splitlines():
            if line.startswith("voluntary_ctxt_switches:"):
                total += int(line.split()[1])
    return total


def door_args(build):
    return [windows_path(os.path.join(build, "door/game/tolvex.exe")), "1"]


def floor_args(build, mode):
    return [windows_path(os.path.join(build, "wine_floor.exe")), mode, "HANDLE"]


def measure_start_up(build, runs):
    door, floor = [], []
    for run in range(runs):
        # The order turns from round to round, so that a burst of load falls on both alike.
        for which in (("door", "floor") if run % 2 == 0 else ("floor", "door")):
            visit = Visit(build, door_args(build) if which == "door" else
                          floor_args(build, "first-byte"))
            (door if which == "door" else floor).append(visit.first_byte() * 1000)
            visit.end()
    return door, floor


def measure_echo(build, samples):
    door = Visit(build, door_args(build))
    door.read_until(MENU)
    door.caller.sendall(b"s")
    door.read_until(b"Count")
    floor = Visit(build, floor_args(build, "echo"))
    times = {"door": [], "floor": []}
    for sample in range(samples):
        for name, visit in (("door", door), ("floor", floor)):
            # A digit at the pick, and Backspace to take it back: both are echoed.
            key = b"1" if sample % 2 == 0 else b"\b"
            visit.received = b""
            sent = time.monotonic()
            visit.caller.sendall(key)
            visit.caller.settimeout(10)
            visit.received = visit.caller.recv(65536)
            times[name].append((time.monotonic() - sent) * 1000)
    door.end()
    floor.end()
    return times["door"], times["floor"]


def measure_idle(build, seconds):
    door = Visit(build, door_args(build))
    door.read_until(MENU)
    floor = Visit(build, floor_args(build, "idle"))
    time.sleep(1)
    door_pid = door.program_pid("tolvex.exe")
    floor_pid = floor.program_pid("wine_floor.exe")
    if door_pid is None or floor_pid is None:
        raise RuntimeError("the programs' processes were not found")
    door_before, floor_before = wakeups(door_pid), wakeups(floor_pid)
    time.sleep(seconds)
    figures = (wakeups(door_pid) - door_before, wakeups(floor_pid) - floor_before)
    door.end()
    floor.end()
    return figures


STORE_FIGURES = ("store-us", "nine-per-s", "tail-lock-ms", "tail-peak-kib")


def measure_store(build, samples, seconds, tail_mib):
    """The store's figures, each the door's and the floor's, and how often a floor's move over
    the old file was tried again."""
    folder = tempfile.mkdtemp(prefix="tolvex-store-")
    program = os.path.join(os.path.abspath(build), "wine_store.exe")
    try:
        run = subprocess.run(
            ["wine", program, "measure", windows_path(folder), str(samples), str(seconds),
             str(tail_mib)],
            stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=1800)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if run.returncode != 0:
        raise RuntimeError(f"wine_store.exe ended with {run.returncode}: {run.stderr.strip()}")
    values = {}
    for line in run.stdout.splitlines():
        words = line.split()
        if words and words[0] in STORE_FIGURES + ("floor-move-retries",):
            values[words[0]] = [float(word) for word in words[1:]]
    if any(len(values.get(name, [])) != 2 for name in STORE_FIGURES):
        raise RuntimeError(f"wine_store.exe gave no figures: {run.stdout!r}")
    return values, int(values.get("floor-move-retries", [0])[0])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--samples", type=int, default=200)
    parser.add_argument("--idle-seconds", type=int, default=20)
    parser.add_argument("--store-samples", type=int, default=100)
    parser.add_argument("--store-seconds", type=int, default=5)
    parser.add_argument("--tail-mib", type=int, default=256)
    parser.add_argument("--json")
    options = parser.parse_args()

    rows = []
    door, floor = measure_start_up(options.build, options.runs)
    rows.append(("start-up to first byte (ms, median)", statistics.median(door),
                 statistics.median(floor)))
    rows.append(("start-up to first byte (ms, least)", min(door), min(floor)))
    door, floor = measure_echo(options.build, options.samples)
    rows.append(("key to echo (ms, median)", statistics.median(door), statistics.median(floor)))
    door_wakes, floor_wakes = measure_idle(options.build, options.idle_seconds)
    rows.append((f"wake-ups in {options.idle_seconds} s idle", door_wakes, floor_wakes))
    store, retries = measure_store(options.build, options.store_samples, options.store_seconds,
                                   options.tail_mib)
    tail = f"store, {options.tail_mib} MiB tail"
    rows.append(("StoreScore, 99 records (us, median)", *store["store-us"]))
    rows.append(("stores, nine nodes at once (1/s)", *store["nine-per-s"]))
    rows.append((f"{tail}: lock held (ms)", *store["tail-lock-ms"]))
    rows.append((f"{tail}: memory (KiB)", *store["tail-peak-kib"]))

    print(f"{'figure':40} {'door':>10} {'floor':>10} {'door/floor':>11}")
    for name, door_value, floor_value in rows:
        ratio = f"{door_value / floor_value:.2f}" if floor_value else "-"
        print(f"{name:40} {door_value:10.2f} {floor_value:10.2f} {ratio:>11}")
    print(f"the floor's moves tried again while the old file was open: {retries}")
    if options.json:
        with open(options.json, "w") as out:
            json.dump([{"figure": n, "door": d, "floor": f} for n, d, f in rows], out, indent=2)


if __name__ == "__main__":
    main()
