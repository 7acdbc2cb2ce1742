#!/usr/bin/env python3
"""Checks the module's Qt Linguist files.

Every message has a finished, non-empty translation with the same placeholders as its
source, and the files hold exactly the messages lupdate finds in the sources today (lupdate
is run over the source folders into a temporary copy of each file and the two are compared).

usage: check_translations.py LUPDATE SOURCE_ROOT FOLDER,FOLDER... OPTION,OPTION... TS_FILE...
"""

import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

PLACEHOLDER = re.compile(r"%(?:L?[1-9][0-9]?|n)")


def messages(ts_path):
    """{(context, source, comment): [translation texts, or None for a missing one], type}"""
    found = {}
    for context in ET.parse(ts_path).getroot().iter("context"):
        name = context.findtext("name", default="")
        for message in context.iter("message"):
            key = (name, message.findtext("source", default=""), message.findtext("comment", default=""))
            translation = message.find("translation")
            if translation is None:
                found[key] = ([], "missing")
                continue
            forms = translation.findall("numerusform")
            texts = [f.text or "" for f in forms] if forms else [translation.text or ""]
            found[key] = (texts, translation.get("type", ""))
    return found


def problems_of(ts_path):
    problems = []
    for (context, source, _), (texts, kind) in messages(ts_path).items():
        where = f"{ts_path.name}: [{context}] {source!r}"
        if kind:
            problems.append(f"{where} is {kind}")
            continue
        if not texts or any(not t.strip() for t in texts):
            problems.append(f"{where} has no translation")
            continue
        wanted = sorted(set(PLACEHOLDER.findall(source)))
        for text in texts:
            if sorted(set(PLACEHOLDER.findall(text))) != wanted:
                problems.append(f"{where} -> {text!r} does not carry the placeholders {wanted}")
    return problems


def stale_messages(lupdate, root, folders, options, ts_path):
    with tempfile.TemporaryDirectory() as temp:
        copy = Path(temp) / ts_path.name
        shutil.copyfile(ts_path, copy)
        command = [lupdate, *options, "-extensions", "cpp,h,ui", "-I", str(root),
                   *[str(root / f) for f in folders], "-ts", str(copy)]
        run = subprocess.run(command, capture_output=True, text=True)
        if run.returncode != 0:
            return [f"lupdate failed ({run.returncode}): {run.stderr.strip()}"]
        now = messages(copy)
    before = messages(ts_path)
    problems = [f"{ts_path.name}: [{c}] {s!r} is in the sources but not in the file (run update_translations)"
                for (c, s, _) in sorted(now.keys() - before.keys())]
    problems += [f"{ts_path.name}: [{c}] {s!r} is no longer in the sources"
                 for (c, s, _) in sorted(before.keys() - now.keys())]
    return problems


def main(argv):
    if len(argv) < 6:
        print(__doc__)
        return 2
    lupdate, root = argv[1], Path(argv[2])
    folders = [f for f in argv[3].split(",") if f]
    options = [o for o in argv[4].split(",") if o]
    problems = []
    for name in argv[5:]:
        ts_path = Path(name)
        problems += problems_of(ts_path)
        problems += stale_messages(lupdate, root, folders, options, ts_path)
        print(f"{ts_path.name}: {len(messages(ts_path))} messages")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
