#!/usr/bin/env python3
"""Writes the Debian changelog of a native package from CHANGELOG.md.

Usage: debian-changelog.py CHANGELOG.md PACKAGE VERSION "Name <address>" [OUTPUT]

Each released section of the Keep a Changelog file ("## [1.0.0] - 2026-12-22") becomes one
entry, newest first, its items as the entry's starred lines under their kind ("Added",
"Fixed", ...). When VERSION has no section of its own yet, the Unreleased section is its entry,
dated by SOURCE_DATE_EPOCH (or today). Without a CHANGELOG.md the entry only names the release.
"""
import datetime
import os
import re
import sys
import textwrap

WIDTH = 78


def read_sections(text):
    """The file's version sections: (version, date or None, [(kind, [item, ...]), ...])."""
    sections = []
    kind = None
    item = None
    for line in text.splitlines():
        heading = re.match(r"^## \[([^\]]+)\](?: - (\d{4}-\d{2}-\d{2}))?", line)
        if heading:
            sections.append((heading.group(1), heading.group(2), []))
            kind = item = None
            continue
        if not sections:
            continue
        sub = re.match(r"^### (.+)", line)
        if sub:
            kind = (sub.group(1).strip(), [])
            sections[-1][2].append(kind)
            item = None
            continue
        bullet = re.match(r"^[-*] (.*)", line)
        if bullet:
            if kind is None:
                kind = ("", [])
                sections[-1][2].append(kind)
            kind[1].append(bullet.group(1).strip())
            item = len(kind[1]) - 1
        elif item is not None and line.startswith("  ") and line.strip():
            kind[1][item] += " " + line.strip()
        elif not line.strip():
            item = None
    return sections


def plain(text):
    """Markdown's marks taken out: the link text kept, the code quotes dropped."""
    text = re.sub(r"\[([^\]]+)\]\([^)]+\)", r"\1", text)
    return text.replace("`", "")


def entry(package, version, maintainer, when, kinds):
    lines = [f"{package} ({version}) unstable; urgency=medium", ""]
    for kind, items in kinds:
        if kind:
            lines.append(f"  [ {kind} ]")
        for each in items:
            lines += textwrap.wrap(plain(each), WIDTH, initial_indent="  * ",
                                   subsequent_indent="    ", break_on_hyphens=False)
        if kind:
            lines.append("")
    if lines[-1] != "":
        lines.append("")
    lines.append(f" -- {maintainer}  {when.strftime('%a, %d %b %Y %H:%M:%S +0000')}")
    return "\n".join(lines) + "\n"


def main(argv):
    if len(argv) not in (5, 6):
        sys.exit(__doc__)
    source, package, version, maintainer = argv[1:5]
    epoch = int(os.environ.get("SOURCE_DATE_EPOCH", datetime.datetime.now().timestamp()))
    today = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc)
    sections = []
    if os.path.exists(source):
        with open(source, encoding="utf-8") as file:
            sections = read_sections(file.read())
    released = [s for s in sections if s[0].lower() != "unreleased"]
    entries = []
    if not any(s[0] == version for s in released):
        unreleased = [s for s in sections if s[0].lower() == "unreleased"]
        kinds = unreleased[0][2] if unreleased and unreleased[0][2] else [
            ("", [f"Release {version}."])]
        entries.append(entry(package, version, maintainer, today, kinds))
    for name, date, kinds in released:
        when = datetime.datetime.strptime(date, "%Y-%m-%d") if date else today
        entries.append(entry(package, name, maintainer, when, kinds or [("", [f"Release {name}."])]))
    text = "\n".join(entries)
    if len(argv) == 6:
        with open(argv[5], "w", encoding="utf-8") as file:
            file.write(text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main(sys.argv)
