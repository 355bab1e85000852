#!/usr/bin/env python3
"""Compares the text the readable converter shows with html5lib's reading.

html5lib is an independent reader of HTML that follows the standard's
tokenizer and tree construction. For each page this script collects the
text a reader sees in html5lib's tree (skipping head, title, script,
style, template, noscript, noembed, noframes, iframe, rp and datalist,
elements with the hidden attribute, input type=hidden, comments, and
everything in svg and math; adding img alt and the value of text and
button inputs) and compares it with what our driver prints, both with all
white space removed: the layout's line breaks, spaces and tabs are not what
is compared, the characters and their order are.

Pages: HTML documentation installed on this machine (valid UTF-8 only,
capped in count and size) and generated hostile pages.

Where html5lib 1.1 and the current standard (and so we) differ, or where
we choose to, a page may differ for a known reason; those are excluded:
- text placed in a table outside any cell: html5lib moves it before the
  table (foster parenting); a streaming reader leaves it in place. Pages
  where html5lib fostered text are skipped.
- formatting elements re-opened after a block (the adoption agency): only
  a hidden attribute on a re-opened element would change what is visible.

Exit status: 0 when every page matches, 1 otherwise, 77 (skipped) when
html5lib is missing.
"""
import argparse
import os
import subprocess
import sys
import tempfile

try:
    import html5lib
except ImportError:
    print("html5lib is missing (apt-get install python3-html5lib); skipped")
    sys.exit(77)

HTML = "{http://www.w3.org/1999/xhtml}"
HIDDEN = {"head", "title", "script", "style", "template", "noscript", "noembed", "noframes",
          "iframe", "rp", "datalist"}
SHOWN_INPUTS = {"", "text", "search", "url", "tel", "email", "number", "submit", "reset",
                "button"}
WHITE_SPACE = str.maketrans("", "", " \t\n\r\f\u00a0")
# We keep attribute values up to this many bytes; a longer one reads as
# empty (convert/readable/html_tokenizer.h, kMaxAttributeValue).
MAX_ATTRIBUTE_VALUE = 4096


def kept(element, name):
    value = element.attrib.get(name, "")
    return value if len(value.encode("utf-8")) <= MAX_ATTRIBUTE_VALUE else ""


class Fostered(Exception):
    pass


def visible_text(root):
    # Depth first without recursion: hostile pages nest thousands deep.
    out = []
    todo = [root]
    while todo:
        item = todo.pop()
        if isinstance(item, str):
            out.append(item)
            continue
        tag = item.tag
        if not isinstance(tag, str) or not tag.startswith(HTML):
            continue  # comments, svg, math
        name = tag[len(HTML):]
        if name in HIDDEN or "hidden" in item.attrib:
            continue
        if name == "input":
            kind = kept(item, "type").lower()
            if kind in SHOWN_INPUTS:
                out.append(kept(item, "value"))
            elif kind == "image":
                out.append(kept(item, "alt"))
            continue
        if name == "img":
            out.append(kept(item, "alt"))
        if item.text:
            out.append(item.text)
        for child in reversed(list(item)):
            if child.tail:
                todo.append(child.tail)
            todo.append(child)
    return "".join(out)


def fostered(root):
    """True when non-white text sits right before a table, where fostering puts it."""
    for parent in root.iter():
        children = list(parent)
        for i, child in enumerate(children):
            if isinstance(child.tag, str) and child.tag == HTML + "table":
                before = children[i - 1].tail if i > 0 else parent.text
                if before and before.strip():
                    return True
    return False


def reference(html):
    parser = html5lib.HTMLParser(tree=html5lib.getTreeBuilder("etree"))
    root = parser.parse(html, scripting=True)
    return visible_text(root), fostered(root)


def hostile_pages():
    yield "nested", "<div>" * 3000 + "deep" + "</div>" * 3000 + "after"
    yield "unclosed_a", "x<a" * 2000
    yield "long_attribute", '<img alt="' + "y" * 20000 + '">after<img alt="short">'
    yield "ampersands", "&" * 5000 + "&amp" * 1000 + "&notit;&copy=&#128;&#0;&#x110000;"
    yield "comment", "<!--" + "- -> <!-" * 5000 + "-->after<!--> <!---> x <!-- --!> y"
    yield "tables", "<table>" * 1000 + "x" + "<table><tr><td>" * 500 + "y"
    yield "script_escapes", ("<script><!--<script>a</script>b</script>c-->d</script>e"
                             "<style><!--</style>f<textarea>&lt;</textarea>g")
    yield "foreign", ("<svg><title>t</title><foreignObject><p>in</p></foreignObject>"
                      "<p>out</svg><math><mi><b>m</b></mi><annotation-xml encoding=text/html>"
                      "<div>a</div></annotation-xml></math><svg><![CDATA[c]]></svg>z")
    yield "lists", "<ul><li>a<li>b<ol start=3 reversed><li>c<li value=9>d</ol></ul>" * 50
    yield "misnested", "<p><b>1<i>2</b>3</i>4<div>5</p>6</div>" * 200
    yield "implied", "<dl><dt>a<dd>b<dt>c</dl><select><option>x<option>y</select>" * 100
    yield "references", ("&copy &copyright &notit; &notin; &AMP &CounterClockwiseContourIntegral;"
                         "<img alt='&copyx &copy=1 &copy;x &amp'>&#150;&#x80;&#xD800;&#65")
    yield "eof_in_tag", "text <a href='unterminated"
    yield "eof_in_reference", "text &#x4E2"
    yield "nul_bytes", "a\0b<textarea>c\0d</textarea><p x=\0>e"
    # A NUL in every state: names, values, references, comments, the text
    # states and their end tag names, CDATA, and right after <pre>.
    yield "nul_in_tags", ("<\0a<b\0>b</b\0>c<img alt=\"x\0y\"><img alt='\0'><img alt=z\0>"
                          "<img al\0t=n><img \0alt=n><input value=\0v><p/\0>d</\0>e<!\0>f")
    yield "nul_in_references", "&\0a&#\0b&#x\0c&am\0d&#x41\0e&#65\0f&amp\0g&#0;h"
    yield "nul_in_text_states", ("<title>t\0</title><textarea>\0&amp;\0</text\0area></textarea>"
                                 "<xmp>x\0</xmp\0</xmp><plaintext>p\0q</plaintext>")
    yield "nul_in_script", ("<script>\0<!--\0-\0--\0<script>\0</script\0-\0--\0</script></script>s"
                            "<style>\0</style>t<noscript>\0</noscript>u")
    yield "nul_in_comments", ("<!--\0--><!-\0-><!--\0-\0--\0--!\0-->x<!DOCTYPE \0 \"\0\">y<?\0>z"
                              "<svg><![CDATA[\0]\0]]\0]]></svg>w")
    yield "nul_after_pre", "<pre>\0\nx</pre><pre>\n\0y</pre><textarea>\0\nz</textarea>"
    # Many open elements an end tag does not match: svg elements of the
    # same name under an HTML one, unknown names of every kind.
    yield "end_tags_in_svg", ("<svg>" + "<a>" * 250 + "<foreignObject><div>" + "</a>x" * 50
                              + "</div></foreignObject></svg>y")
    yield "unknown_names", ("".join("<q%d>" % i for i in range(300)) + "</q7>a"
                            + "".join("<z%d>b</z%d>" % (i, i) for i in range(2000)) + "</q3>c")
    yield "ruby", "<ruby>漢<rb>字<rt>kan<rp>(</rp><rtc>ji</ruby>" * 100


def doc_pages(top, max_files, max_bytes):
    paths = []
    for folder, _, files in os.walk(top):
        for name in files:
            if name.endswith((".html", ".htm")):
                paths.append(os.path.join(folder, name))
    taken = 0
    for path in sorted(paths):
        if taken >= max_files:
            return
        try:
            if os.path.getsize(path) > max_bytes:
                continue
            with open(path, "rb") as f:
                data = f.read()
            text = data.decode("utf-8")
        except (OSError, UnicodeDecodeError):
            continue  # not UTF-8: left out, as the decoder would have turned it into UTF-8
        taken += 1
        yield path, text


def first_difference(a, b):
    n = min(len(a), len(b))
    i = next((k for k in range(n) if a[k] != b[k]), n)
    return i, a[max(0, i - 40):i + 40], b[max(0, i - 40):i + 40]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--driver", required=True)
    parser.add_argument("--docs", default="/usr/share/doc")
    parser.add_argument("--max-files", type=int, default=300)
    parser.add_argument("--max-bytes", type=int, default=400000)
    args = parser.parse_args()

    pages = list(hostile_pages()) + list(doc_pages(args.docs, args.max_files, args.max_bytes))
    failed = skipped = 0
    with tempfile.TemporaryDirectory(prefix="qoril-html5lib-") as folder:
        files = []
        for i, (_, html) in enumerate(pages):
            path = os.path.join(folder, "%d.html" % i)
            with open(path, "w", encoding="utf-8") as f:
                f.write(html)
            files.append(path)
        result = subprocess.run([args.driver] + files, capture_output=True, check=True)
    ours_all = result.stdout.decode("utf-8").split("\f\n")
    for (name, html), ours in zip(pages, ours_all):
        theirs, was_fostered = reference(html)
        if was_fostered:
            skipped += 1
            continue
        a = ours.translate(WHITE_SPACE)
        b = theirs.translate(WHITE_SPACE)
        if a != b:
            failed += 1
            at, mine, ref = first_difference(a, b)
            print("DIFFERS %s at %d\n  ours:     %r\n  html5lib: %r" % (name, at, mine, ref))
    print("%d pages, %d differ, %d skipped (text fostered out of a table)"
          % (len(pages), failed, skipped))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
