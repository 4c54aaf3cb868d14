#!/usr/bin/env python3
"""tidy.py SOURCE_DIR BUILD_DIR: clang-tidy with the root .clang-tidy over every C++ file that git
knows of (tracked, or new and not ignored) and BUILD_DIR's compile_commands.json compiles; the
generated files (moc, uic) are not ours and are left out. One clang-tidy per core.

A file that passed is remembered in BUILD_DIR/lint-tidy-passed under a hash of everything its
findings depend on: clang-tidy's version, .clang-tidy, the compile command, the file and every
header its object was built with (ninja's record of the last build, which the suite runs after).
A file whose hash is remembered is not checked again; a finding is never remembered, and a file
without ninja's record is always checked."""
import concurrent.futures
import hashlib
import json
import os
import shlex
import subprocess
import sys


def object_of(entry):
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    return args[args.index("-o") + 1] if "-o" in args else None


def ninja_deps(build_dir):
    """Every object's headers as the last build found them (ninja -t deps), by object."""
    if not os.path.isfile(os.path.join(build_dir, ".ninja_deps")):
        return {}
    out = subprocess.run(["ninja", "-C", build_dir, "-t", "deps"], check=True,
                         stdout=subprocess.PIPE, text=True).stdout
    deps, current = {}, None
    for line in out.splitlines():
        if line and not line[0].isspace():
            obj, _, state = line.partition(": ")
            current = deps.setdefault(obj, []) if "(VALID)" in state else None
        elif line.strip() and current is not None:
            current.append(line.strip())
    return deps


class Contents:
    """Each file read once, however many of the checked files include it."""

    def __init__(self):
        self.hashes = {}

    def __call__(self, path):
        if path not in self.hashes:
            try:
                with open(path, "rb") as f:
                    self.hashes[path] = hashlib.sha256(f.read()).digest()
            except OSError:
                self.hashes[path] = b"missing"
        return self.hashes[path]


def file_key(entry, common, deps, contents):
    headers = deps.get(object_of(entry))
    if not headers:
        return None
    h = hashlib.sha256(common)
    h.update(json.dumps(entry, sort_keys=True).encode())
    h.update(contents(os.path.join(entry["directory"], entry["file"])))
    for path in headers:
        h.update(path.encode() + contents(os.path.join(entry["directory"], path)))
    return h.hexdigest()


def check(entry, build_dir, passed_dir, key):
    mark = os.path.join(passed_dir, key) if key else None
    if mark and os.path.exists(mark):
        return entry["file"], True, "", True
    run = subprocess.run(["clang-tidy", "--quiet", "-p", build_dir, entry["file"]],
                         stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if run.returncode == 0 and mark:
        open(mark, "w").close()
    return entry["file"], run.returncode == 0, run.stdout, False


def main():
    source_dir, build_dir = map(os.path.realpath, sys.argv[1:3])
    database = os.path.join(build_dir, "compile_commands.json")
    if not os.path.isfile(database):
        sys.exit(f"FAIL: no {database} (configure with the dev preset)")
    known = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard"],
                           cwd=source_dir, check=True, stdout=subprocess.PIPE,
                           text=True).stdout.split("\n")
    known = {os.path.join(source_dir, f) for f in known if f.endswith(".cpp")}
    entries = [e for e in json.load(open(database))
               if os.path.realpath(os.path.join(e["directory"], e["file"])) in known]
    if not entries:
        sys.exit("FAIL: compile_commands.json compiles none of the C++ files git knows of")
    version = subprocess.run(["clang-tidy", "--version"], check=True, stdout=subprocess.PIPE).stdout
    with open(os.path.join(source_dir, ".clang-tidy"), "rb") as f:
        common = version + f.read()
    passed_dir = os.path.join(build_dir, "lint-tidy-passed")
    os.makedirs(passed_dir, exist_ok=True)
    deps, contents = ninja_deps(build_dir), Contents()
    keys = [file_key(e, common, deps, contents) for e in entries]
    failed, reused = [], 0
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count()) as pool:
        for name, ok, out, was_reused in pool.map(
                lambda ek: check(ek[0], build_dir, passed_dir, ek[1]), zip(entries, keys)):
            reused += was_reused
            if not ok:
                failed.append(name)
                # Only the findings: clang-tidy's counts of suppressed warnings are noise.
                print("\n".join(l for l in out.splitlines()
                                if "warnings generated" not in l and not l.startswith(
                                    ("Suppressed ", "Use -header-filter"))))
    # Forget what no file of this run is: the marks stay as many as the files.
    for mark in set(os.listdir(passed_dir)) - set(keys):
        os.remove(os.path.join(passed_dir, mark))
    print(f"{len(entries)} files checked ({reused} unchanged since they passed)")
    if failed:
        sys.exit(f"FAIL: clang-tidy finds something in {len(failed)} files: " + " ".join(failed))


if __name__ == "__main__":
    main()
