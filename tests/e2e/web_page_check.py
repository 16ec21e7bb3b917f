#!/usr/bin/env python3
"""Checks the standings' web page, or the league's, as a browser shows it.

  web_page_check.py PAGE

Validates PAGE as HTML5 (html5lib's strict parser: any parse error fails), loads it in headless
Chromium, and prints what the browser's DOM holds, one item a line, fields split by tabs:

  title       TEXT
  champion    NAME  SCORE
  row         PLACE  NAME  DATE  SCORE      (one for each row of the standings, in order)
  cells       TABLE  CELL...                 (each row of data cells of a table with an id,
                                              in order: the league's "players" and "boards")
  scripts     COUNT                          (script elements in the DOM)
  screenshot  WIDTH  HEIGHT                  (the page rendered at a phone's size)

Ends with 1 and a line on standard error when the page is not valid or the browser fails.
"""

import os
import struct
import subprocess
import sys
import tempfile

import html5lib

XHTML = "{http://www.w3.org/1999/xhtml}"
PHONE = (412, 915)


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def validate(data):
    if not data.startswith(b"<!DOCTYPE html>"):
        fail("the page does not start with the HTML5 doctype")
    try:
        data.decode("utf-8")
    except UnicodeDecodeError as error:
        fail(f"the page is not UTF-8: {error}")
    parser = html5lib.HTMLParser(strict=True)
    try:
        parser.parse(data, transport_encoding="utf-8")
    except html5lib.html5parser.ParseError as error:
        fail(f"the page is not valid HTML5: {error}")


def chromium(profile, *arguments):
    command = ["chromium", "--headless", "--disable-gpu", "--no-first-run",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", f"--user-data-dir={profile}"]
    # Chromium refuses to run as root inside its sandbox; a user's run keeps it.
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    result = subprocess.run(command + list(arguments), capture_output=True, timeout=120)
    if result.returncode != 0:
        fail(f"chromium ended with {result.returncode}: {result.stderr.decode(errors='replace')}")
    return result.stdout


def text_of(element):
    return "".join(element.itertext())


def cells(element, name):
    return [text_of(cell) for cell in element.iter(XHTML + name)]


def main(argv):
    if len(argv) != 2:
        fail(__doc__.strip())
    page = os.path.abspath(argv[1])
    with open(page, "rb") as source:
        validate(source.read())
    url = "file://" + page
    with tempfile.TemporaryDirectory() as profile:
        dom = chromium(profile, "--dump-dom", url)
    document = html5lib.parse(dom, transport_encoding="utf-8")
    lines = []
    for title in document.iter(XHTML + "title"):
        lines.append(["title", text_of(title)])
    for section in document.iter(XHTML + "section"):
        if section.get("id") == "champion":
            spans = {span.get("class"): text_of(span) for span in section.iter(XHTML + "span")}
            lines.append(["champion", spans.get("name", ""), spans.get("score", "")])
    for body in document.iter(XHTML + "tbody"):
        for row in body.iter(XHTML + "tr"):
            lines.append(["row"] + cells(row, "td"))
    for table in document.iter(XHTML + "table"):
        if table.get("id"):
            for row in table.iter(XHTML + "tr"):
                data = cells(row, "td")
                if data:
                    lines.append(["cells", table.get("id")] + data)
    lines.append(["scripts", str(sum(1 for _ in document.iter(XHTML + "script")))])
    with tempfile.TemporaryDirectory() as profile:
        shot = os.path.join(profile, "page.png")
        chromium(profile, f"--screenshot={shot}", f"--window-size={PHONE[0]},{PHONE[1]}",
                 "--hide-scrollbars", url)
        with open(shot, "rb") as image:
            header = image.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n":
        fail("chromium's screenshot is no PNG")
    width, height = struct.unpack(">II", header[16:24])
    lines.append(["screenshot", str(width), str(height)])
    sys.stdout.write("".join("\t".join(line) + "\n" for line in lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
