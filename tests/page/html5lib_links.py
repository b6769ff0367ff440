#!/usr/bin/python3
"""The links of HTML pages to given sites, as html5lib's HTML5 tree builder sees them.

    html5lib_links.py ADDRESS SITE[,SITE...] FILE...

For each file (UTF-8), one JSON line: {"count": links whose address, resolved against ADDRESS,
has one of the SITEs as host (case, "www." and a trailing dot aside), "anchor": the first such
link without nofollow, sponsored or ugc (else the first link)'s text, blanks collapsed, images standing in by their alt text, at most 200 characters}.
Template contents are inert and not read; html5lib reads noscript as markup (scripting off).
"""
import json
import sys
import urllib.parse
import xml.etree.ElementTree as ElementTree

import html5lib


PAID = {"nofollow", "sponsored", "ugc"}


def site(host):
    host = (host or "").lower().rstrip(".")
    return host[4:] if host.startswith("www.") else host


def local(tag):
    return tag.rsplit("}", 1)[-1] if isinstance(tag, str) else None


def text_of(element, pieces):
    if local(element.tag) == "img":
        pieces.append(element.get("alt", ""))
    if element.tag is not ElementTree.Comment and element.text:
        pieces.append(element.text)
    for child in element:
        text_of(child, pieces)
        if child.tail:
            pieces.append(child.tail)


def links(element, found):
    name = local(element.tag)
    if name == "template":
        return
    if name == "a" and element.get("href") is not None:
        found.append(element)
    for child in element:
        links(child, found)


def report(path, address, sites):
    with open(path, "rb") as page:
        text = page.read().decode("utf-8", "replace")
    tree = html5lib.HTMLParser(namespaceHTMLElements=False).parse(text)
    found = []
    links(tree, found)
    to_sites = []
    for link in found:
        target = urllib.parse.urlsplit(urllib.parse.urljoin(address, link.get("href").strip()))
        if target.scheme in ("http", "https") and site(target.hostname) in sites:
            to_sites.append(link)
    anchor = ""
    if to_sites:
        # The link reported is the first without nofollow, sponsored or ugc, else the first.
        passing = [link for link in to_sites if not PAID & set(link.get("rel", "").lower().split())]
        pieces = []
        text_of((passing or to_sites)[0], pieces)
        anchor = " ".join(" ".join(pieces).split())[:200]
    return {"count": len(to_sites), "anchor": anchor}


def main():
    address, sites = sys.argv[1], sys.argv[2].split(",")
    for path in sys.argv[3:]:
        print(json.dumps(report(path, address, sites)))


if __name__ == "__main__":
    main()
