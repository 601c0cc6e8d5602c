#!/usr/bin/env python3
"""Kill test of the image build: runs `vaduvizu-cli build` again and again, killing it with
SIGKILL at a random moment, and counts how often the project's bin folder is left holding a
mixed pair (bank1.bin of one build beside bank2.bin of the other) or a torn image.

The project alternates between two parameter files whose images differ in both banks, so
every finished build replaces both files. With --slow-us the writes are slowed by the
test-only LD_PRELOAD shim slow_write_shim.c (compiled here with the C compiler).

usage: kill_build.py --cli build/bin/vaduvizu-cli [--runs 1000] [--slow-us 0]
"""
import argparse
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PROJECT = os.path.join(HERE, "..", "data", "projects", "valid")


def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


def variant(text, which):
    if which == 0:
        return text
    # A different device address (rules image header) and IP address (parameter image).
    return (text.replace("<LoRa_Device_Address>26011BDA<", "<LoRa_Device_Address>26011BDB<")
                .replace("<Modbus_TCP_Slave_IP4>5<", "<Modbus_TCP_Slave_IP4>6<"))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--runs", type=int, default=1000)
    parser.add_argument("--slow-us", type=int, default=0,
                        help="slow each write and fsync by up to this many microseconds")
    parser.add_argument("--seed", type=int, default=None)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    cli = os.path.abspath(args.cli)

    work = tempfile.mkdtemp(prefix="vaduvizu-kill-")
    env = dict(os.environ)
    if args.slow_us > 0:
        shim = os.path.join(work, "slow_write_shim.so")
        subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", shim,
                        os.path.join(HERE, "slow_write_shim.c"), "-ldl"], check=True)
        env["LD_PRELOAD"] = shim
        env["VADUVIZU_SLOW_WRITE_US"] = str(args.slow_us)

    project = os.path.join(work, "project")
    shutil.copytree(PROJECT, project)
    bank1 = os.path.join(project, "bin", "bank1.bin")
    bank2 = os.path.join(project, "bin", "bank2.bin")
    with open(os.path.join(PROJECT, "ParGen.xml"), encoding="utf-8") as f:
        pargen = f.read()

    # The two pairs, each from a build that was not killed.
    pairs = []
    for which in (0, 1):
        with open(os.path.join(project, "ParGen.xml"), "w", encoding="utf-8") as f:
            f.write(variant(pargen, which))
        subprocess.run([cli, "build", project], check=True, stdout=subprocess.DEVNULL)
        pairs.append((read(bank1), read(bank2)))
    assert pairs[0][0] != pairs[1][0] and pairs[0][1] != pairs[1][1], "variants must differ"

    # Time a whole build to spread the kills over it.
    start = time.monotonic()
    subprocess.run([cli, "build", project], check=True, stdout=subprocess.DEVNULL, env=env)
    duration = time.monotonic() - start

    counts = {"kept": 0, "replaced": 0, "finished": 0, "mixed": 0, "torn": 0}
    which = 1
    for _ in range(args.runs):
        which = 1 - which
        with open(os.path.join(project, "ParGen.xml"), "w", encoding="utf-8") as f:
            f.write(variant(pargen, which))
        before = (read(bank1), read(bank2))
        process = subprocess.Popen([cli, "build", project], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, env=env)
        time.sleep(rng.uniform(0, duration * 1.2))
        try:
            process.send_signal(signal.SIGKILL)
        except ProcessLookupError:
            pass
        code = process.wait()
        after = (read(bank1), read(bank2))
        if code == 0:
            counts["finished"] += 1
        if after in pairs:
            counts["kept" if after == before else "replaced"] += 1
        elif all(any(image == pair[i] for pair in pairs) for i, image in enumerate(after)):
            counts["mixed"] += 1
            if os.environ.get("KILL_DEBUG"):
                print("mixed: code=%d before=%s after=%s" % (code, [[i for i, p in enumerate(pairs) if p[k] == before[k]] for k in (0, 1)], [[i for i, p in enumerate(pairs) if p[k] == after[k]] for k in (0, 1)]))
            # Start the next run from a consistent pair.
            subprocess.run([cli, "build", project], check=True, stdout=subprocess.DEVNULL)
        else:
            counts["torn"] += 1
            subprocess.run([cli, "build", project], check=True, stdout=subprocess.DEVNULL)
    leftovers = [n for n in os.listdir(os.path.join(project, "bin"))
                 if n not in ("bank1.bin", "bank2.bin")]
    shutil.rmtree(work)
    print("runs=%d slow_us=%d build_ms=%.1f finished=%d old_pair_kept=%d new_pair=%d "
          "mixed=%d torn=%d leftover_temporaries=%d"
          % (args.runs, args.slow_us, duration * 1000, counts["finished"], counts["kept"],
             counts["replaced"], counts["mixed"], counts["torn"], len(leftovers)))
    return 1 if counts["mixed"] or counts["torn"] else 0


if __name__ == "__main__":
    sys.exit(main())
