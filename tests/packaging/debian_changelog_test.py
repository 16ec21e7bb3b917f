#!/usr/bin/env python3
"""The Debian changelog that scripts/debian-changelog.py makes from a Keep a Changelog file:
one entry for each release, newest first, the items wrapped under their kinds and Markdown's
marks taken out; the Unreleased section as the entry of a version not yet released; and an
entry that only names the release when there is no CHANGELOG.md. dpkg-parsechangelog must read
every one of them as dpkg-deb and lintian do.

Usage: debian_changelog_test.py SCRIPT
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

SCRIPT = sys.argv.pop(1) if len(sys.argv) > 1 else None
MAINTAINER = "Ann Builder <ann@tolvex.invalid.org>"
# 2027-01-02 10:00:00 UTC.
EPOCH = "1798884000"

CHANGELOG = """# Changelog

Every change to Tolvex that a sysop would notice is listed here, as
[Keep a Changelog](https://keepachangelog.com/en/1.1.0/) has it.

## [Unreleased]

### Fixed

- The `--utf8` layer keeps a split sequence.

## [1.1.0] - 2026-12-30

### Added

- Packages for aarch64 and armhf, cross-built with Debian's compilers and tested under the
  emulator, their names carrying the version and the architecture as every other one does.
- A licence.

### Fixed

- `tolvset` starts on Debian 11.

## [1.0.0] - 2026-12-22

The first release.

### Added

- The game.
"""


def run(version, changelog_text):
    folder = tempfile.mkdtemp()
    try:
        source = os.path.join(folder, "CHANGELOG.md")
        if changelog_text is not None:
            with open(source, "w", encoding="utf-8") as file:
                file.write(changelog_text)
        environment = dict(os.environ, SOURCE_DATE_EPOCH=EPOCH)
        text = subprocess.run([sys.executable, SCRIPT, source, "tolvex", version, MAINTAINER],
                              check=True, capture_output=True, text=True,
                              env=environment).stdout
        debian = os.path.join(folder, "changelog")
        with open(debian, "w", encoding="utf-8") as file:
            file.write(text)
        parsed = subprocess.run(
            ["dpkg-parsechangelog", "-l", debian, "--format", "rfc822", "--all"],
            check=True, capture_output=True, text=True).stdout
        versions = [line.split()[1] for line in parsed.splitlines()
                    if line.startswith("Version:")]
        return text, versions
    finally:
        shutil.rmtree(folder)


class DebianChangelog(unittest.TestCase):
    def test_each_release_is_an_entry_newest_first(self):
        text, versions = run("1.1.0", CHANGELOG)
        self.assertEqual(versions, ["1.1.0", "1.0.0"])
        self.assertEqual(text.split("\n\n")[0:3], [
            "tolvex (1.1.0) unstable; urgency=medium",
            "  [ Added ]\n"
            "  * Packages for aarch64 and armhf, cross-built with Debian's compilers and\n"
            "    tested under the emulator, their names carrying the version and the\n"
            "    architecture as every other one does.\n"
            "  * A licence.",
            "  [ Fixed ]\n"
            "  * tolvset starts on Debian 11.",
        ])
        self.assertIn("\n -- " + MAINTAINER + "  Wed, 30 Dec 2026 00:00:00 +0000\n", text)
        self.assertIn("\n -- " + MAINTAINER + "  Tue, 22 Dec 2026 00:00:00 +0000\n", text)
        self.assertNotIn("split sequence", text)
        self.assertTrue(all(len(line) <= 80 for line in text.splitlines()))

    def test_a_version_not_yet_released_takes_the_unreleased_section(self):
        text, versions = run("1.2.0", CHANGELOG)
        self.assertEqual(versions, ["1.2.0", "1.1.0", "1.0.0"])
        self.assertTrue(text.startswith(
            "tolvex (1.2.0) unstable; urgency=medium\n\n"
            "  [ Fixed ]\n"
            "  * The --utf8 layer keeps a split sequence.\n\n"
            " -- " + MAINTAINER + "  Sat, 02 Jan 2027 10:00:00 +0000\n"), text)

    def test_without_a_changelog_the_entry_names_the_release(self):
        text, versions = run("1.0.0", None)
        self.assertEqual(versions, ["1.0.0"])
        self.assertEqual(text, "tolvex (1.0.0) unstable; urgency=medium\n\n"
                               "  * Release 1.0.0.\n\n"
                               " -- " + MAINTAINER + "  Sat, 02 Jan 2027 10:00:00 +0000\n")


if __name__ == "__main__":
    unittest.main()
