#!/usr/bin/python3
"""The README's main-job command, checked on the built tree.

  main_job.py command --source S --binary B --driver D --work W
      Reads the main-job command from the README (the first code line after
      the "## Main job" heading), checks that it installs the build's
      packages, configures the release preset without the tests, builds the
      driver only and runs it as this tree's driver; then runs the driver with
      the command's own arguments in the source folder (the output path moved
      into the work folder) and checks the JPEG: djpeg decodes it at the
      stated size with an empty standard error, and its centre is the centre
      of a sample frame enlarged by the zoom factor.
      With --java J --javac C --libdir L the same arguments go through the Java
      driver class (com.example.lupex.BurstDriver) under -Xcheck:jni.

  main_job.py bindings --driver D
      The front end's globals, as the library refers to them in a process of
      the driver, are the library's own: none binds to a definition in the
      executable (the linker gives every executable an "end" of its own).

  main_job.py samples --source S
      The sample burst stays small: samples/ under 2 MB, every frame a JPEG of
      the size the README's command states.
"""
import argparse
import glob
import os
import shlex
import subprocess
import sys

import numpy as np

from frontend_checks import crop_of, fail, luma, psnr

README_HEADING = "## Main job"
README_OUTPUT = "build/release/zoomed.jpg"
SAMPLES_LIMIT = 2 * 1024 * 1024


def readme_command(source):
    """The main-job command line of the README, split at '&&'."""
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        lines = f.read().split("\n")
    try:
        start = lines.index(README_HEADING)
    except ValueError:
        fail("the README has no '%s' section" % README_HEADING)
    for line in lines[start + 1:]:
        if line.startswith("## "):
            break
        if line.startswith("    ") and line.strip():
            return [part.strip() for part in line.strip().split("&&")]
    fail("the README's main-job section holds no command")


def driver_arguments(steps, driver_in_tree):
    """Checks the steps of the command; the driver's arguments, globs expanded
    as the shell expands them."""
    want = [
        ("tools/install-deps.sh --main-job", "installs the build's packages"),
        ("cmake --preset release -DLUPEX_BUILD_TESTS=OFF", "configures the release tree"),
        ("cmake --build build/release --target lupex_driver", "builds the driver only"),
    ]
    for (text, what), step in zip(want, steps):
        if step != text:
            fail("the command's step '%s' should be '%s' (it %s)" % (step, text, what))
    if len(steps) != len(want) + 1:
        fail("the command has %d steps, expected %d" % (len(steps), len(want) + 1))
    words = shlex.split(steps[-1])
    if words[0] != "build/release/" + driver_in_tree:
        fail("the command runs %s, the driver is build/release/%s" % (words[0], driver_in_tree))
    args = []
    for word in words[1:]:
        if any(c in word for c in "*?["):
            matches = sorted(glob.glob(word))
            if not matches:
                fail("'%s' matches nothing" % word)
            args += matches
        else:
            args.append(word)
    return args


def read_ppm(data):
    """Pixels of a binary PPM as an array (height, width, 3)."""
    parts, pos = [], 0
    while len(parts) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        parts.append(data[pos:end])
        pos = end
    if parts[0] != b"P6":
        fail("djpeg wrote no colour PPM")
    width, height = int(parts[1]), int(parts[2])
    pixels = np.frombuffer(data[pos + 1:pos + 1 + width * height * 3], dtype=np.uint8)
    return pixels.reshape(height, width, 3)


def djpeg(path):
    """The decoded pixels; fails unless djpeg decodes with an empty stderr."""
    run = subprocess.run(["djpeg", "-pnm", path], capture_output=True)
    if run.returncode != 0 or run.stderr:
        fail("djpeg on %s: status %d, stderr %r" % (path, run.returncode, run.stderr))
    return read_ppm(run.stdout)


def check_zoomed(out, zoom, width, height, frames):
    """The output decodes at width x height and its centre matches the centre
    of one of the frames enlarged zoom times (the engine aligns the burst to a
    reference frame of its own choice)."""
    import cv2

    got = djpeg(out)
    if got.shape[:2] != (height, width):
        fail("the output is %dx%d, expected %dx%d" % (got.shape[1], got.shape[0], width, height))
    left, top, cw, ch = crop_of(width, height, zoom)
    margin_x, margin_y = width // 8, height // 8
    centre = (slice(margin_y, height - margin_y), slice(margin_x, width - margin_x))
    best = 0.0
    for frame in frames:
        crop = djpeg(frame)[top:top + ch, left:left + cw]
        enlarged = cv2.resize(crop, (width, height), interpolation=cv2.INTER_CUBIC)
        best = max(best, psnr(luma(got, "rgb")[centre], luma(enlarged, "rgb")[centre]))
    print("output %s: centre at %.2f dB of a frame's crop enlarged by cubic" % (out, best))
    if best < 27.0:
        fail("the output's centre is no enlargement of a frame's crop (%.2f dB)" % best)


def command(a):
    source = os.path.abspath(a.source)
    driver_in_tree = os.path.relpath(a.driver, a.binary)
    os.chdir(source)
    args = driver_arguments(readme_command(source), driver_in_tree)
    if len(args) < 5 or args[0] != README_OUTPUT:
        fail("the driver should write %s: %r" % (README_OUTPUT, args))
    zoom, width, height, frames = float(args[1]), int(args[2]), int(args[3]), args[4:]
    os.makedirs(a.work, exist_ok=True)
    out = os.path.join(a.work, "zoomed.jpg")
    if os.path.exists(out):
        os.remove(out)
    env = dict(os.environ, LC_ALL="C")
    if a.java:
        classes = os.path.join(a.work, "classes")
        sources = glob.glob(os.path.join(source, "java", "**", "*.java"), recursive=True)
        subprocess.run([a.javac, "-Xlint:all", "-Werror", "-d", classes] + sources, check=True,
                       env=env)
        run_cmd = [a.java, "-Xcheck:jni", "--enable-native-access=ALL-UNNAMED",
                   "-Djava.library.path=" + a.libdir, "-cp", classes,
                   "com.example.lupex.BurstDriver"]
    else:
        run_cmd = [a.driver]
    run = subprocess.run(run_cmd + [out] + args[1:], env=env, capture_output=True, text=True,
                         errors="replace")
    sys.stdout.write(run.stdout)
    sys.stderr.write(run.stderr)
    if run.returncode != 0:
        fail("the driver exited with %d" % run.returncode)
    for bad in ("WARNING in native method", "FATAL ERROR"):
        if bad in run.stdout or bad in run.stderr:
            fail("the JVM reported '%s'" % bad)
    if "D/Lupex: Lupex YUVToJpeg end" not in run.stderr:
        fail("the library's log does not report the written JPEG")
    check_zoomed(out, zoom, width, height, frames)


FRONTEND_GLOBALS = {"gOffscreens", "gJpegCount", "ghOMCM", "mImageFormat", "start", "end",
                    "timeuse"}


def bindings(a):
    """LD_DEBUG=bindings of the driver (its usage run): every binding the
    library makes of a front-end global must resolve inside the library."""
    run = subprocess.run([a.driver], env=dict(os.environ, LD_DEBUG="bindings"),
                         capture_output=True, text=True, errors="replace")
    seen = 0
    for line in run.stderr.split("\n"):
        if "binding file " not in line or "libLupex.so" not in line.split(" to ")[0]:
            continue
        symbol = line.rsplit("`", 1)[-1].rstrip("'")
        if symbol not in FRONTEND_GLOBALS:
            continue
        seen += 1
        target = line.split(" to ", 1)[1].split(" [")[0]
        if os.path.basename(target) != "libLupex.so":
            fail("the library's '%s' binds to %s" % (symbol, target))
    if seen == 0:
        fail("no binding of the front end's globals seen (LD_DEBUG output: %d lines)" %
             len(run.stderr.split("\n")))
    print("%d bindings of the front end's globals, all inside the library" % seen)


def samples(a):
    folder = os.path.join(a.source, "samples")
    total = sum(os.path.getsize(os.path.join(folder, n)) for n in os.listdir(folder))
    print("samples/: %d bytes" % total)
    if total >= SAMPLES_LIMIT:
        fail("samples/ holds %d bytes, more than %d" % (total, SAMPLES_LIMIT))
    os.chdir(a.source)
    args = driver_arguments(readme_command(a.source), "tools/driver/lupex_driver")
    width, height = int(args[2]), int(args[3])
    for frame in args[4:]:
        if djpeg(frame).shape[:2] != (height, width):
            fail("%s is not %dx%d" % (frame, width, height))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("mode", choices=["command", "bindings", "samples"])
    p.add_argument("--source", required=True)
    p.add_argument("--binary")
    p.add_argument("--driver")
    p.add_argument("--work")
    p.add_argument("--java")
    p.add_argument("--javac")
    p.add_argument("--libdir")
    a = p.parse_args()
    if a.mode == "command":
        command(a)
    elif a.mode == "bindings":
        bindings(a)
    else:
        samples(a)
    print("ok")


if __name__ == "__main__":
    main()
