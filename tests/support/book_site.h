// A small novel site for the tests of following a table of contents: the
// contents page (a menu, a sidebar of other books, a footer, and the list
// of chapters that is the page's point) and its chapters, each a long
// article between the same menu, sidebar and footer. Served on 127.0.0.1 by
// a RawServer that also watches its requests: how many are under way at
// once, in all and for each Host header, and when each began.
#pragma once

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/raw_server.h"

namespace qoril::testing {

// The chapters' titles, in the contents' order; their pages are 1.html,
// 2.html ... beside the contents.
inline const std::vector<std::string> kBookChapters = {
    "第1章 初入江湖",     "第2章 拜师学艺",  "第3章 夜闯山门",  "第4章 下山",
    "第5章 客栈风波",     "第6章 故人重逢",  "第7章 雨夜追踪",  "第8章 古道西风",
    "第9章 剑试天下英雄", "第10章 塞外孤城", "第11章 长河落日", "第12章 归去来兮"};

// What the site's menu, sidebar and footer say, on every page: none of it
// belongs to a chapter's text.
inline const std::vector<std::string> kBookFurniture = {"首页", "排行榜", "他人作品", "联系我们"};

// The frame every page of the site shares, around `main`.
inline std::string BookPage(const std::string& title, const std::string& main) {
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
           " - 江湖小说网</title></head><body>"
           "<div id=\"nav\" class=\"nav\"><a href=\"/\">首页</a> <a href=\"/top.html\">排行榜</a> "
           "<a href=\"/new.html\">最新</a></div>" +
           main +
           "<div id=\"sidebar\" class=\"sidebar\"><h3>他人作品</h3><ul>"
           "<li><a href=\"/book/2/\">剑影</a></li><li><a href=\"/book/3/\">刀光</a></li>"
           "<li><a href=\"/book/4/\">长河</a></li></ul></div>"
           "<div id=\"footer\" class=\"footer\"><a href=\"/about.html\">联系我们</a> "
           "版权所有</div></body></html>";
}

// The contents page: the chapters as links relative to it.
inline std::string BookContents() {
    std::string list = "<div id=\"list\" class=\"listmain\"><h1>江湖行</h1><dl>";
    for (std::size_t i = 0; i < kBookChapters.size(); ++i) {
        list +=
            "<dd><a href=\"" + std::to_string(i + 1) + ".html\">" + kBookChapters[i] + "</a></dd>";
    }
    return BookPage("江湖行", list + "</dl></div>");
}

// The words that open chapter `number` (from 1); each chapter's text holds
// them once.
inline std::string ChapterOpening(std::size_t number) {
    return "这是第" + std::to_string(number) + "章的开头";
}

// Chapter `number` (from 1): several long paragraphs.
inline std::string BookChapter(std::size_t number) {
    std::string article = "<div id=\"content\" class=\"content\"><h1>" + kBookChapters[number - 1] +
                          "</h1><p>" + ChapterOpening(number) + "，少年背着行囊走出了村口。</p>";
    for (int i = 0; i < 6; ++i) {
        article +=
            "<p>山路弯弯曲曲，两旁的松树在风中沙沙作响。他一边走，一边回想师父临别时的叮嘱，"
            "心中既有不舍，也有对前路的期待。远处传来几声鸟鸣，夕阳把天边染成了金红色。</p>";
    }
    return BookPage(kBookChapters[number - 1], article + "</div>");
}

// The site on 127.0.0.1: "/book/1/" (or "/book/1/index.html") the
// contents, "/book/1/N.html" chapter N, "/plain.html" a page of text with
// no link; anything else a short page. Each answer waits `delay` first.
class BookSite {
  public:
    explicit BookSite(std::chrono::milliseconds delay = std::chrono::milliseconds(0))
        : server_([this, delay](const RawRequest& request) { return Answer(request, delay); }) {}

    std::string Url(const std::string& path) const { return server_.Url(path); }
    // The same address under another host name for 127.0.0.1.
    std::string UrlAt(const std::string& host, const std::string& path) const {
        return "http://" + host + ":" + std::to_string(server_.Port()) + path;
    }
    std::vector<std::string> Targets() const { return server_.Targets(); }

    int MostAtOnce() {
        std::lock_guard<std::mutex> lock(mutex_);
        return mostAtOnce_;
    }
    // The most requests under way at once with one Host header.
    int MostAtOnceForOneHost() {
        std::lock_guard<std::mutex> lock(mutex_);
        return mostForOneHost_;
    }
    // When each request began, in the order they came.
    std::vector<std::chrono::steady_clock::time_point> Starts() {
        std::lock_guard<std::mutex> lock(mutex_);
        return starts_;
    }

  private:
    RawReply Answer(const RawRequest& request, std::chrono::milliseconds delay) {
        const std::string host = request.Header("Host");
        {
            std::lock_guard<std::mutex> lock(mutex_);
            starts_.push_back(std::chrono::steady_clock::now());
            mostAtOnce_ = std::max(mostAtOnce_, ++underWay_);
            mostForOneHost_ = std::max(mostForOneHost_, ++underWayFor_[host]);
        }
        std::this_thread::sleep_for(delay);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            --underWay_;
            --underWayFor_[host];
        }
        const std::string target = request.Target();
        std::string body = BookPage("别处", "<p>别处的页面</p>");
        if (target == "/book/1/" || target == "/book/1/index.html") {
            body = BookContents();
        } else if (target == "/plain.html") {
            body =
                "<html><head><title>说明</title></head><body><div id=\"content\"><p>"
                "这一页只有文字，没有任何链接。这一页只有文字，没有任何链接。</p></div>"
                "</body></html>";
        } else if (target.rfind("/book/1/", 0) == 0) {
            const std::size_t number = std::atoi(target.c_str() + 8);
            if (number >= 1 && number <= kBookChapters.size()) body = BookChapter(number);
        }
        RawReply reply{HttpReply(200, {"Content-Type: text/html; charset=utf-8"}, body)};
        reply.close = true;
        return reply;
    }

    std::mutex mutex_;
    int underWay_ = 0;
    int mostAtOnce_ = 0;
    std::map<std::string, int> underWayFor_;
    int mostForOneHost_ = 0;
    std::vector<std::chrono::steady_clock::time_point> starts_;
    RawServer server_;  // last: it stops before what its handler uses goes
};

}  // namespace qoril::testing
