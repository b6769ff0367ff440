#!/usr/bin/python3
"""The links of HTML pages to given sites, as html5lib's HTML5 tree builder sees them.

    html5lib_links.py ADDRESS SITE[,SITE...] FILE...

For each file (UTF-8), one JSON line: {"count": links whose address, resolved against ADDRESS,
has one of the SITEs as host (case, "www." and a trailing dot aside), "anchor": the first such
link without nofollow, sponsored or ugc (else the first link)'s text, blanks collapsed, images standing in by their alt text, at most 200 characters, "outbound": http and https links
whose host is not ADDRESS's own site, one per link element, "position": the reported link's place
among those, from 1, or 0}.
Template contents are inert and not read; html5lib reads noscript as markup (scripting off).
"""
import json
import sys
import urllib.parse
import xml.etree.ElementTree as ElementTree

import html5lib


PAID = {"nofollow", "sponsored", "ugc"}
# Characters no host may hold (the URL Standard's forbidden host code points): an address whose
# host holds one is no address a browser follows, as in "http://lib<a href=" when markup lands
# inside an attribute.
FORBIDDEN_IN_HOST = set(" \t\n\r#/<>?@[\\]^|%")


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


def links(root, found):
    # In document order, without recursion: pages nest deeper than Python's stack allows.
    stack = [root]
    while stack:
        element = stack.pop()
        name = local(element.tag)
        if name == "template":
            continue
        if name == "a" and element.get("href") is not None:
            found.append(element)
        stack.extend(reversed(list(element)))


def report(path, address, sites):
    with open(path, "rb") as page:
        text = page.read().decode("utf-8", "replace")
    tree = html5lib.HTMLParser(namespaceHTMLElements=False).parse(text)
    found = []
    links(tree, found)
    own = site(urllib.parse.urlsplit(address).hostname)
    to_sites = []
    outbound = []
    for link in found:
        target = urllib.parse.urlsplit(urllib.parse.urljoin(address, link.get("href").strip()))
        if target.scheme not in ("http", "https") or not target.hostname:
            continue
        if FORBIDDEN_IN_HOST & set(target.hostname):
            continue
        if site(target.hostname) in sites:
            to_sites.append(link)
        if site(target.hostname) != own:
            outbound.append(link)
    anchor = ""
    position = 0
    if to_sites:
        # The link reported is the first without nofollow, sponsored or ugc, else the first.
        passing = [link for link in to_sites if not PAID & set(link.get("rel", "").lower().split())]
        reported = (passing or to_sites)[0]
        pieces = []
        text_of(reported, pieces)
        anchor = " ".join(" ".join(pieces).split())[:200]
        position = next((i + 1 for i, link in enumerate(outbound) if link is reported), 0)
    return {"count": len(to_sites), "anchor": anchor, "outbound": len(outbound),
            "position": position}


def main():
    address, sites = sys.argv[1], sys.argv[2].split(",")
    for path in sys.argv[3:]:
        print(json.dumps(report(path, address, sites)))


if __name__ == "__main__":
    main()
