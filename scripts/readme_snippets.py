#!/usr/bin/env python3
"""Runs the README's examples as written, in a scratch folder.

A fenced block takes part when the word `run` follows its language on the
fence line; other blocks are left alone (output shown, set-up commands that
CI runs elsewhere):

    ```sh run            a shell snippet, run with bash -e
    ```python run        a Python snippet, run with Debian's python3
    ```zs run            a zorvan-batch script; it must exit 0
    ```zs run status=1   ... or with the status given
    ```text file=NAME    no snippet: its text is written to NAME first

The blocks run in the order of the README, all in one scratch folder, so a
snippet may use the files an earlier one wrote. The folder holds links to
the checkout's files and folders (so it looks like the checkout: `build/`
is the build folder, `build/zorvan-batch` works as written), and copies of the example files in
docs/examples/ and tests/data/import/ (so `mnuImport chi_cv.txt` finds its
file). zorvan-batch is on the PATH and the package on PYTHONPATH.

Usage: readme_snippets.py [--build BUILD] [--keep] [--list] [README]
Exit status 0 when every snippet ran as expected; otherwise each failure is
named with its line in the README and its output.
"""

import argparse
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[1]
FENCE = re.compile(r"^(```+)\s*(\S*)(.*)$")


def blocks(text):
    """(line number, language, options, body) of every fenced block."""
    lines = text.split("\n")
    k = 0
    while k < len(lines):
        m = FENCE.match(lines[k])
        if not m:
            k += 1
            continue
        fence, language, rest = m.group(1), m.group(2), m.group(3).split()
        start = k
        body = []
        k += 1
        while k < len(lines) and not lines[k].startswith(fence):
            body.append(lines[k])
            k += 1
        k += 1
        options = {}
        words = []
        for word in rest:
            key, eq, value = word.partition("=")
            if eq:
                options[key] = value
            else:
                words.append(word)
        yield start + 1, language, words, options, "\n".join(body) + "\n"


def prepare(scratch, build):
    for entry in ROOT.iterdir():
        if not entry.name.startswith((".", "build")):
            (scratch / entry.name).symlink_to(entry)
    (scratch / "build").symlink_to(build)
    for folder in (ROOT / "docs" / "examples", ROOT / "tests" / "data" / "import"):
        if folder.is_dir():
            for f in folder.iterdir():
                if f.is_file():
                    shutil.copy(f, scratch / f.name)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("readme", nargs="?", default=str(ROOT / "README.md"))
    parser.add_argument("--build", default=os.environ.get("ZORVAN_BUILD_DIR", str(ROOT / "build")))
    parser.add_argument("--keep", action="store_true", help="keep the scratch folder")
    parser.add_argument("--list", action="store_true", help="list the snippets and run nothing")
    parser.add_argument("--timeout", type=float, default=600.0, help="seconds per snippet")
    args = parser.parse_args()
    build = pathlib.Path(args.build).resolve()
    text = pathlib.Path(args.readme).read_text(encoding="utf-8")
    chosen = [b for b in blocks(text) if "run" in b[2] or "file" in b[3]]
    if args.list:
        for line, language, words, options, _ in chosen:
            print(f"line {line}: {language} {' '.join(words)} {options}")
        return 0
    python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="zorvan-readme-"))
    prepare(scratch, build)
    env = dict(os.environ)
    # Debian's interpreter first, as on the machines the README is written for.
    env["PATH"] = os.pathsep.join([str(build), "/usr/bin", env.get("PATH", "")])
    env["PYTHONPATH"] = str(build / "python")
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
    env["MPLBACKEND"] = "Agg"
    failures = ran = 0
    for line, language, words, options, body in chosen:
        if "file" in options:
            (scratch / options["file"]).write_text(body, encoding="utf-8")
            continue
        if language in ("sh", "bash", "shell"):
            command = ["bash", "-e", "-o", "pipefail", "-c", body]
        elif language == "python":
            # Saved as a script, as a user saves an example.
            script = scratch / f"readme_line_{line}.py"
            script.write_text(body, encoding="utf-8")
            command = [python, script.name]
        elif language == "zs":
            script = scratch / f"readme-line-{line}.zs"
            script.write_text(body, encoding="utf-8")
            command = [str(build / "zorvan-batch"), script.name]
        else:
            print(f"README line {line}: no way to run a {language or 'plain'} block", file=sys.stderr)
            failures += 1
            continue
        expected = int(options.get("status", "0"))
        try:
            p = subprocess.run(command, cwd=scratch, env=env, capture_output=True, text=True, timeout=args.timeout)
            status, out, err = p.returncode, p.stdout, p.stderr
        except subprocess.TimeoutExpired as e:
            status, out, err = "timeout", e.stdout or "", e.stderr or ""
            out = out.decode() if isinstance(out, bytes) else out
            err = err.decode() if isinstance(err, bytes) else err
        ran += 1
        if status != expected:
            failures += 1
            print(f"README line {line} ({language}): exit status {status}, expected {expected}", file=sys.stderr)
            for name, stream in (("stdout", out), ("stderr", err)):
                if stream.strip():
                    tail = "\n".join(stream.strip().split("\n")[-20:])
                    print(f"--- {name}:\n{tail}", file=sys.stderr)
    print(f"{ran} README snippets run, {failures} failed" + (f" (scratch folder {scratch})" if args.keep else ""))
    if not args.keep:
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
