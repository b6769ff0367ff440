//! Parses HTML pages with html5ever into its reference tree (markup5ever_rcdom) and prints, for
//! each page, the links it holds, and the parse rate over all pages.
//!
//!     html5ever-links [--passes N] [--links] FILE...
//!
//! --links prints one JSON line a page: [[href, text, rel], ...] for each <a href> in document
//! order (template contents are not read), text with runs of ASCII blanks made one space and
//! images standing in by their alt text. The last line is the rate: "html5ever: P pages, B bytes,
//! S s, R MB/s" over N passes of every page, timing the parse alone.

use html5ever::tendril::TendrilSink;
use html5ever::{parse_document, ParseOpts};
use markup5ever_rcdom::{Handle, NodeData, RcDom};
use std::time::Instant;

fn attribute(handle: &Handle, name: &str) -> Option<String> {
    if let NodeData::Element { ref attrs, .. } = handle.data {
        for attr in attrs.borrow().iter() {
            if attr.name.ns.is_empty() && &*attr.name.local == name {
                return Some(attr.value.to_string());
            }
            // Inside svg and math, xlink:href is the namespaced attribute "href".
            if name == "href" && &*attr.name.local == "href" {
                return Some(attr.value.to_string());
            }
        }
    }
    None
}

fn text_of(handle: &Handle, out: &mut String) {
    match handle.data {
        NodeData::Text { ref contents } => {
            out.push_str(&contents.borrow());
            out.push(' ');
        }
        NodeData::Element { ref name, .. } => {
            if &*name.local == "img" {
                if let Some(alt) = attribute(handle, "alt") {
                    out.push_str(&alt);
                }
                out.push(' ');
            }
            for child in handle.children.borrow().iter() {
                text_of(child, out);
            }
        }
        _ => {}
    }
}

fn collapse(text: &str) -> String {
    text.split(|c| c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\x0c')
        .filter(|piece| !piece.is_empty())
        .collect::<Vec<_>>()
        .join(" ")
}

fn json_string(text: &str) -> String {
    let mut out = String::from("\"");
    for c in text.chars() {
        match c {
            '"' => out.push_str("\\\""),
            '\\' => out.push_str("\\\\"),
            c if (c as u32) < 0x20 => out.push_str(&format!("\\u{:04x}", c as u32)),
            c => out.push(c),
        }
    }
    out.push('"');
    out
}

// The links in document order, without recursion: pages may nest deeper than the stack goes.
fn links(root: &Handle) -> Vec<(String, String, String)> {
    let mut found = Vec::new();
    let mut stack = vec![root.clone()];
    while let Some(node) = stack.pop() {
        if let NodeData::Element { ref name, .. } = node.data {
            if &*name.local == "a" {
                if let Some(href) = attribute(&node, "href") {
                    let mut text = String::new();
                    text_of(&node, &mut text);
                    let rel = attribute(&node, "rel").unwrap_or_default();
                    found.push((href, collapse(&text), rel));
                }
            }
        }
        for child in node.children.borrow().iter().rev() {
            stack.push(child.clone());
        }
    }
    found
}

fn parse(bytes: &[u8]) -> RcDom {
    parse_document(RcDom::default(), ParseOpts::default())
        .from_utf8()
        .one(bytes)
}

fn main() {
    let mut passes = 3;
    let mut print_links = false;
    let mut files = Vec::new();
    let mut args = std::env::args().skip(1);
    while let Some(arg) = args.next() {
        match arg.as_str() {
            "--passes" => passes = args.next().and_then(|n| n.parse().ok()).unwrap_or(3),
            "--links" => print_links = true,
            _ => files.push(arg),
        }
    }
    let pages: Vec<Vec<u8>> = files
        .iter()
        .map(|path| std::fs::read(path).unwrap_or_else(|e| panic!("{}: {}", path, e)))
        .collect();
    if print_links {
        for page in &pages {
            let dom = parse(page);
            let line: Vec<String> = links(&dom.document)
                .iter()
                .map(|(h, t, r)| format!("[{},{},{}]", json_string(h), json_string(t), json_string(r)))
                .collect();
            println!("[{}]", line.join(","));
        }
    }
    let bytes: usize = pages.iter().map(|p| p.len()).sum();
    let mut seconds = 0.0;
    let mut kept = 0usize;
    for _ in 0..passes {
        for page in &pages {
            let start = Instant::now();
            let dom = parse(page);
            seconds += start.elapsed().as_secs_f64();
            kept += dom.document.children.borrow().len();
        }
    }
    let rate = (bytes * passes) as f64 / seconds / 1e6;
    println!(
        "html5ever: {} pages, {} bytes, {:.3} s, {:.1} MB/s ({} roots)",
        pages.len(),
        bytes,
        seconds,
        rate,
        kept
    );
}
