#!/usr/bin/python3
"""gumbo against html5ever on the same pages: the parse rate of each and the links each finds,
against html5lib's (python3-html5lib: the HTML5 tree builder written after the standard's text)
as the oracle.

    bench/html5ever/compare-links.py [--gumbo PATH] [--html5ever PATH] [--jobs J] [--passes N]
                                     DIR...

For each folder (a page set), every *.html under it, in name order: the links of each page as
[href, text, rel] in document order (template contents not read, ASCII blanks collapsed, images
by their alt text), from each parser; the pages where gumbo's or html5ever's list differs from
html5lib's, with the first difference; and the MB/s of gumbo and html5ever (the parse alone,
N passes). The verdict: html5ever would be adopted only at 2 x gumbo's rate or more on every
set with the same links as html5lib wherever gumbo has them.
"""
import argparse
import json
import multiprocessing
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

import html5lib

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
XLINK_HREF = "{http://www.w3.org/1999/xlink}href"
BLANKS = re.compile(r"[ \t\n\r\f]+")


def local(tag):
    return tag.rsplit("}", 1)[-1] if isinstance(tag, str) else ""


def text_of(element, pieces):
    if local(element.tag) == "img":
        pieces.append((element.get("alt") or "") + " ")
    if element.tag is not ElementTree.Comment and element.text:
        pieces.append(element.text + " ")
    for child in element:
        text_of(child, pieces)
        if child.tail:
            pieces.append(child.tail + " ")


def href_of(element):
    for name, value in element.attrib.items():
        if name in ("href", XLINK_HREF):
            return value
    return None


def links_of(path):
    with open(path, "rb") as page:
        text = page.read().decode("utf-8", "replace")
    tree = html5lib.HTMLParser(namespaceHTMLElements=False).parse(text)
    found = []
    stack = [tree]
    while stack:
        element = stack.pop()
        if local(element.tag) == "template":
            continue
        href = href_of(element) if local(element.tag) == "a" else None
        if href is not None:
            pieces = []
            text_of(element, pieces)
            text = " ".join(piece for piece in BLANKS.split("".join(pieces)) if piece)
            found.append([href, text, element.get("rel") or ""])
        stack.extend(reversed(list(element)))
    return found


def run(program, passes, files):
    out = subprocess.run([program, "--links", "--passes", str(passes)] + files, check=True,
                         capture_output=True, text=True, errors="replace").stdout.splitlines()
    return [json.loads(line) for line in out[:len(files)]], out[len(files):]


def rate(lines, name):
    for line in lines:
        match = re.match(r"^" + re.escape(name) + r": .* ([0-9.]+) MB/s", line)
        if match:
            return float(match.group(1))
    raise SystemExit(f"no rate from {name}: {lines}")


def first_difference(mine, oracle):
    for index, (a, b) in enumerate(zip(mine, oracle)):
        if a != b:
            return f"link {index + 1}: {a} against {b}"
    return f"{len(mine)} links against {len(oracle)}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--gumbo", default=os.path.join(REPO, "build-bench/bench/html5ever/gumbo_links"))
    parser.add_argument("--html5ever", default=os.path.join(REPO, "build-html5ever/release/html5ever-links"))
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--passes", type=int, default=3)
    parser.add_argument("folders", nargs="+")
    options = parser.parse_args()
    verdict = True
    with multiprocessing.Pool(options.jobs) as pool:
        for folder in options.folders:
            files = sorted(os.path.join(root, name) for root, _, names in os.walk(folder)
                           for name in names if name.endswith(".html"))
            size = sum(os.path.getsize(path) for path in files)
            gumbo, gumbo_rates = run(options.gumbo, options.passes, files)
            ever, ever_rates = run(options.html5ever, options.passes, files)
            oracle = pool.map(links_of, files, chunksize=4)
            links = sum(len(page) for page in oracle)
            print(f"{folder}: {len(files)} pages, {size / 1e6:.1f} MB, {links} links by html5lib")
            for name, found in (("gumbo", gumbo), ("html5ever", ever)):
                differ = [i for i in range(len(files)) if found[i] != oracle[i]]
                print(f"  {name}: {len(differ)} pages differ from html5lib")
                for i in differ[:3]:
                    print(f"    {os.path.relpath(files[i], folder)}: "
                          f"{first_difference(found[i], oracle[i])}")
                if name == "html5ever" and any(gumbo[i] == oracle[i] for i in differ):
                    verdict = False
            gumbo_rate = rate(gumbo_rates, "gumbo")
            report_rate = rate(gumbo_rates, "gumbo as the link report runs it")
            ever_rate = rate(ever_rates, "html5ever")
            ratio = ever_rate / gumbo_rate
            print(f"  parse rate: gumbo {gumbo_rate:.1f} MB/s (as the link report runs it "
                  f"{report_rate:.1f} MB/s), html5ever {ever_rate:.1f} MB/s = {ratio:.2f} x gumbo")
            verdict = verdict and ratio >= 2
    print("verdict: " + ("html5ever qualifies (2 x gumbo or more, the same links)" if verdict
                         else "html5ever does not qualify"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
