"""Compiles the Java classes with javac, runs a class with java -Xcheck:jni on
the built library and checks what it wrote: no JNI warning or fatal error, and
(for a class that prints "EXPECT <record>" lines, or "EXPECT~ <start>" for a
record whose end varies) the library's log records on standard error exactly
those, in that order; and for every "OUTPUT <path> <width> <height>" line, a
JPEG file that djpeg decodes at that size without a word on standard error.

Usage: check_java.py --javac J --java J --libdir D --work W --main CLASS
                     [--expect-log] SOURCE... -- ARG...
"""
import argparse
import os
import shutil
import subprocess
import sys

LOG_PREFIX = "D/Lupex: "
JVM_LINES = ("WARNING", "FATAL ERROR", "Exception", "\tat ", "#", "Caused by", "OpenJDK", "Error")


def log_records(stderr):
    """The library's records: a line starting with the log prefix opens one,
    a following line that is not the JVM's own continues it."""
    records, open_record = [], False
    for line in stderr.split("\n"):
        if line.startswith(LOG_PREFIX):
            records.append(line[len(LOG_PREFIX):])
            open_record = True
        elif open_record and line and not line.startswith(JVM_LINES):
            records[-1] += "\n" + line
        else:
            open_record = False
    return records


def unescape(text):
    out, i = [], 0
    while i < len(text):
        if text[i] == "\\" and i + 1 < len(text):
            out.append("\n" if text[i + 1] == "n" else text[i + 1])
            i += 2
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def check_jpeg(path, width, height):
    """djpeg decodes the file at width x height and says nothing on stderr."""
    if not os.path.isfile(path):
        print("check: no output file %s" % path)
        return False
    run = subprocess.run(["djpeg", "-pnm", path], capture_output=True)
    header = run.stdout.split(maxsplit=3)[:3]
    size = (int(header[1]), int(header[2])) if len(header) == 3 else None
    if run.returncode != 0 or run.stderr or size != (width, height):
        print("check: djpeg on %s: status %d, size %s, stderr %r" %
              (path, run.returncode, size, run.stderr.decode(errors="replace")))
        return False
    print("check: %s decodes at %dx%d" % (path, width, height))
    return True


def main():
    argv = sys.argv[1:]
    extra = []
    if "--" in argv:
        extra = argv[argv.index("--") + 1:]
        argv = argv[:argv.index("--")]
    p = argparse.ArgumentParser()
    p.add_argument("--javac", required=True)
    p.add_argument("--java", required=True)
    p.add_argument("--libdir", required=True)
    p.add_argument("--work", required=True)
    p.add_argument("--main", required=True)
    p.add_argument("--expect-log", action="store_true")
    p.add_argument("sources", nargs="+")
    a = p.parse_args(argv)

    shutil.rmtree(a.work, ignore_errors=True)
    classes = os.path.join(a.work, "classes")
    os.makedirs(classes)
    env = dict(os.environ, LC_ALL="C")
    subprocess.run([a.javac, "-Xlint:all", "-Werror", "-d", classes] + a.sources, check=True,
                   env=env)
    run = subprocess.run([a.java, "-Xcheck:jni", "--enable-native-access=ALL-UNNAMED",
                          "-Djava.library.path=" + a.libdir, "-cp", classes, a.main] + extra,
                         env=env, capture_output=True, text=True, errors="replace")
    sys.stdout.write(run.stdout)
    sys.stderr.write(run.stderr)

    ok = run.returncode == 0
    if ok is False:
        print("check: the class exited with %d" % run.returncode)
    for bad in ("WARNING in native method", "FATAL ERROR"):
        if bad in run.stdout or bad in run.stderr:
            print("check: the JVM reported '%s'" % bad)
            ok = False
    if a.expect_log:
        want = [(l.startswith("EXPECT~ "), unescape(l[l.index(" ") + 1:]))
                for l in run.stdout.split("\n") if l.startswith(("EXPECT ", "EXPECT~ "))]
        got = log_records(run.stderr)
        matches = len(got) == len(want) and all(
            g.startswith(w) if prefix else g == w for g, (prefix, w) in zip(got, want))
        if not matches:
            ok = False
            for i in range(max(len(got), len(want))):
                g = got[i] if i < len(got) else "<none>"
                prefix, w = want[i] if i < len(want) else (False, "<none>")
                if not (g.startswith(w) if prefix else g == w):
                    print("check: log record %d is %r, expected %r%s" %
                          (i, g, w, " at its start" if prefix else ""))
                    break
            print("check: %d records, %d expected" % (len(got), len(want)))
        else:
            print("check: %d log records as expected" % len(got))
    for line in run.stdout.split("\n"):
        if not line.startswith("OUTPUT "):
            continue
        path, width, height = line.split(" ")[1:4]
        ok = check_jpeg(path, int(width), int(height)) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
