#!/usr/bin/env python3
"""Morva's field dump against the official Kaitai Struct toolchain's.

    differential.py MORVA [TEMPLATE.ksy SAMPLE]...
    differential.py --only SAMPLE,SAMPLE... MORVA

runs `MORVA --fields -t TEMPLATE SAMPLE` and `ksc_fields.js TEMPLATE SAMPLE`
on each pair and compares their lines as sets keyed by PATH (the official
compiler's JavaScript orders instances by name, so order is not compared),
and their exit statuses; the reason of a `!` line by its kind (end of
stream, not valid), since Morva's says more than the runtime's. With no
pairs, it makes the samples of make_samples.py and takes each with the
template its facts name, from templates/ beside this folder.

With --only, just the samples of make_samples.py so named. Exits 77
(skipped) when node or the official compiler is not installed.

Prints each difference (`only morva:`, `only ksc:`, `morva:` / `ksc:` for one
PATH read two ways) and a closing `N passed, N failed`, a pair a test; exits
1 when any pair differs.
"""

import os
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
source_dir = os.path.dirname(os.path.dirname(here))


def run(command):
    p = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


# Morva's reason says what was wanted and what was found; the official
# runtime's errors are told apart by their kind only, so the reasons are
# compared by kind.
REASON_KINDS = (("end of stream:", "end of stream"), ("valid:", "not valid"), ("contents:", "not valid"))


def reason_kind(line):
    head, sep, rest = line.partition(" !error ")
    if not sep:
        return line
    reason, in_sep, where = rest.rpartition(" (in ")
    for prefix, kind in REASON_KINDS:
        if reason.startswith(prefix):
            reason = kind
    return head + sep + reason + in_sep + where


def keyed(text):
    """PATH -> the rest of its line; the `!` line under the key `!`, its
    reason by kind."""
    lines = {}
    for line in text.splitlines():
        if not line:
            continue
        if line.startswith("! "):
            lines["!"] = reason_kind(line)
            continue
        path, _, rest = line.partition(" ")
        lines[path] = rest if path not in lines else lines[path] + " | " + rest
    return lines


def compare(morva, template, sample):
    """The differences of one pair, as lines to print."""
    m_status, m_out, m_err = run([morva, "--fields", "-t", template, sample])
    k_status, k_out, k_err = run(["node", os.path.join(here, "ksc_fields.js"), template, sample])
    out = []
    if k_status == 2:
        return ["ksc cannot read the template: " + k_err.strip()]
    if m_status != k_status:
        out.append("exit status: morva %d, ksc %d %s" % (m_status, k_status, m_err.strip()))
    m, k = keyed(m_out), keyed(k_out)
    for path in sorted(set(m) | set(k)):
        if path not in k:
            out.append("only morva: %s %s" % (path, m[path]))
        elif path not in m:
            out.append("only ksc:   %s %s" % (path, k[path]))
        elif m[path] != k[path]:
            out.append("morva: %s %s" % (path, m[path]))
            out.append("ksc:   %s %s" % (path, k[path]))
    return out


def default_pairs(work):
    subprocess.run([sys.executable, os.path.join(here, "make_samples.py"), work], check=True)
    pairs = []
    with open(os.path.join(work, "expected.tsv")) as f:
        for line in f:
            name, template, _ = line.rstrip("\n").split("\t", 2)
            ksy = os.path.join(source_dir, template + ".ksy") if "/" in template else \
                os.path.join(source_dir, "templates", template + ".ksy")
            pair = (ksy, os.path.join(work, name))
            if pair not in pairs:
                pairs.append(pair)
    return pairs


def toolchain_missing():
    probe = os.path.join(source_dir, "templates", "png.ksy")
    try:
        status, _, _ = run(["node", os.path.join(here, "ksc_fields.js"), "--check", probe])
    except OSError:
        return True
    return status == 2


def main():
    args = sys.argv[1:]
    only = None
    if len(args) >= 2 and args[0] == "--only":
        only = set(args[1].split(","))
        args = args[2:]
    if len(args) < 1 or len(args) % 2 != 1:
        sys.exit("usage: differential.py [--only SAMPLE,...] MORVA [TEMPLATE.ksy SAMPLE]...")
    if toolchain_missing():
        print("node or the official Kaitai Struct compiler is not installed: skipped")
        sys.exit(77)
    morva = args[0]
    with tempfile.TemporaryDirectory() as work:
        rest = args[1:]
        pairs = list(zip(rest[::2], rest[1::2])) if rest else default_pairs(work)
        if only is not None:
            pairs = [p for p in pairs if os.path.basename(p[1]) in only]
            if len(pairs) != len(only):
                sys.exit("--only names a sample make_samples.py does not make")
        passed = failed = 0
        for template, sample in pairs:
            differences = compare(morva, template, sample)
            if differences:
                failed += 1
                print("DIFFERS: %s with %s" % (os.path.basename(sample), os.path.basename(template)))
                for d in differences:
                    print("  " + d)
            else:
                passed += 1
                print("same: %s with %s" % (os.path.basename(sample), os.path.basename(template)))
    print("%d passed, %d failed" % (passed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
