#!/usr/bin/env python3
"""Writes the main-text test pages and truth.json from the site modules beside it.

Each module's pages() gives (name, encoding, html, body): html is the page as its site
would serve it, body the paragraphs a reader marks as the page's main text, without the
title line. A page is written as NAME.html in its encoding (GBK pages are GBK bytes);
truth.json maps NAME to its body, paragraphs separated by blank lines.

usage: python3 make_pages.py      (rewrites the pages and truth.json in this folder)"""
import json
import pathlib
import sys

sys.dont_write_bytecode = True  # keeps the folder free of __pycache__

import en_docs_forum_long
import en_news_blog
import site_chaosheng
import site_mobile
import site_qingya
import site_wuyin
import site_xinghe
import zh_docs_forum
import zh_news_blog
import zh_plain_sites

HERE = pathlib.Path(__file__).resolve().parent
MODULES = [site_qingya, site_xinghe, site_wuyin, site_mobile, site_chaosheng, zh_news_blog,
           zh_docs_forum, zh_plain_sites, en_news_blog, en_docs_forum_long]


def main():
    truth = {}
    for module in MODULES:
        for name, encoding, page, body in module.pages():
            assert name not in truth, name
            (HERE / f'{name}.html').write_bytes(page.encode(encoding))
            truth[name] = '\n\n'.join(body)
    text = json.dumps(truth, ensure_ascii=False, indent=1, sort_keys=True)
    (HERE / 'truth.json').write_text(text + '\n', encoding='utf-8')
    print(f'{len(truth)} pages')


if __name__ == '__main__':
    main()
