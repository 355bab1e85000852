#!/usr/bin/env python3
"""Scores the main-text style on the pages in main_pages/ against main_pages/truth.json,
and fails when the score falls under its floors.

usage: main_text_score.py --run 'COMMAND' [--min-f1 F] [--min-precision P] [--min-recall R]
                          [--pages DIR]

COMMAND is run once per page with the page's file name added (e.g. 'qoril-html2txt-cli
--style=main --encoding=utf-8 --stdout'); its standard output is the page's text in UTF-8.

Each text is cut into 4-token shingles. A token is one CJK character or a run of other
word characters. Per page, the shingles are matched as multisets (tp = shared, fp = extra,
fn = missing), normalised to sum 1; precision and recall are averaged over the pages and
F1 is taken from the two averages. A page whose text is empty scores 0 precision and
recall. Prints the overall line and every page's F1, weakest first; exits 1 when F1,
precision or recall is under its floor (0 by default), or when the command fails on a page."""
import argparse
import collections
import json
import pathlib
import re
import shlex
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
CJK = r'\u3040-\u30ff\u3400-\u4dbf\u4e00-\u9fff\uf900-\ufaff\U00020000-\U0003134f'
TOKEN = re.compile(rf'[{CJK}]|[^\W{CJK}]+')


def shingles(text, n=4):
    toks = TOKEN.findall(text.lower())
    return collections.Counter(tuple(toks[i:i + n]) for i in range(max(1, len(toks) - n + 1)) if toks[i:i + n])


def page_score(truth, got):
    t, g = shingles(truth), shingles(got)
    tp = sum(min(t[k], g[k]) for k in t.keys() & g.keys())
    fp = sum(g.values()) - tp
    fn = sum(t.values()) - tp
    s = tp + fp + fn
    if s == 0:
        return 1.0, 1.0
    tp, fp, fn = tp / s, fp / s, fn / s
    p = 1.0 if fp == fn == 0 else (0.0 if tp == fp == 0 else tp / (tp + fp))
    r = 1.0 if fp == fn == 0 else (0.0 if tp == fn == 0 else tp / (tp + fn))
    return p, r


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    parser.add_argument('--run', required=True, help='the command, the page file name is added')
    parser.add_argument('--pages', type=pathlib.Path, default=HERE / 'main_pages')
    parser.add_argument('--min-f1', type=float, default=0.0)
    parser.add_argument('--min-precision', type=float, default=0.0)
    parser.add_argument('--min-recall', type=float, default=0.0)
    args = parser.parse_args()

    truth = json.loads((args.pages / 'truth.json').read_text(encoding='utf-8'))
    command = shlex.split(args.run)
    rows, failed = [], []
    for name, want in sorted(truth.items()):
        page = args.pages / f'{name}.html'
        try:
            r = subprocess.run(command + [str(page)], capture_output=True, timeout=120)
        except subprocess.TimeoutExpired:
            failed.append(f'{name}: no answer in 120 s')
            continue
        if r.returncode != 0:
            failed.append(f'{name}: exit {r.returncode}: {r.stderr.decode("utf-8", "replace").strip()}')
        p, rec = page_score(want, r.stdout.decode('utf-8', 'replace'))
        rows.append((2 * p * rec / (p + rec) if p + rec else 0.0, p, rec, name))
    prec = sum(x[1] for x in rows) / len(rows) if rows else 0.0
    rec = sum(x[2] for x in rows) / len(rows) if rows else 0.0
    f1 = 2 * prec * rec / (prec + rec) if prec + rec else 0.0
    print(f'pages={len(rows)} F1={f1:.3f} precision={prec:.3f} recall={rec:.3f}')
    for f, p, r, name in sorted(rows):
        print(f'  {f:.3f} (p {p:.3f} r {r:.3f}) {name}')
    for line in failed:
        print(f'command failed on {line}', file=sys.stderr)
    low = [f'{what} {got:.3f} < {floor:.3f}' for what, got, floor in
           (('F1', f1, args.min_f1), ('precision', prec, args.min_precision), ('recall', rec, args.min_recall))
           if got < floor]
    for line in low:
        print(f'under the floor: {line}', file=sys.stderr)
    return 1 if low or failed else 0


if __name__ == '__main__':
    sys.exit(main())
