"""A mobile novel site in UTF-8: the chapter in <div id="chaptercontent">
between <br>s, with ad boxes and a paging notice inside the text box, a
header with a back link and a bottom bar of buttons."""
from page_kit import esc, fill, paragraphs

PAGE = '''<!doctype html>
<html>
<head>
<meta charset="UTF-8">
<meta name="viewport" content="width=device-width,initial-scale=1.0,maximum-scale=1.0,user-scalable=no">
<meta name="format-detection" content="telephone=no">
<title>长安小吏第45章 雨夜查账_长安小吏全文免费阅读_书路中文网手机版</title>
<link rel="stylesheet" href="/static/m/css/read.css?v=20221012">
<script src="/static/m/js/zepto.min.js"></script>
<script src="/static/m/js/common.js?v=20221012"></script>
</head>
<body id="read">
<header class="header">
<div class="back"><a href="javascript:history.go(-1);">返回</a></div>
<h1 class="title"><span class="title">第45章 雨夜查账</span></h1>
<div class="home"><a href="/">首页</a></div>
</header>
<div class="Readpage pagedown">
<a href="/book/88213/44.html" id="pt_prev" class="Readpage_up">上一章</a>
<a href="/book/88213/" id="pt_mulu">目录</a>
<a href="/book/88213/45_2.html" id="pt_next" class="Readpage_down">下一页</a>
</div>
<div class="ad_box"><script>ad_read_top();</script></div>
<div id="chaptercontent" class="Readarea ReadAjax_content">{{text}}<br /><br />
<div class="ad_content"><script>ad_read_inline();</script></div>
{{text2}}<br /><br />
<p class="readinline"><a href="/book/88213/45_2.html">本章未完，请点击下一页继续阅读！</a></p>
<p class="noshow">请收藏本站：https://m.shuluzw.com。书路中文网手机版：https://m.shuluzw.com</p>
</div>
<div class="Readpage pagedown">
<a href="/book/88213/44.html" id="pb_prev" class="Readpage_up">上一章</a>
<a href="/book/88213/" id="pb_mulu">目录</a>
<a href="/book/88213/45_2.html" id="pb_next" class="Readpage_down">下一页</a>
</div>
<div class="ad_box"><script>ad_read_bottom();</script></div>
<div class="search"><form action="/search/" method="post"><input type="text" name="searchkey" class="text" placeholder="输入书名或作者"><input type="submit" class="btn" value="搜索"></form></div>
<div class="footer"><a href="/">首页</a> | <a href="/sort/">分类</a> | <a href="/top/">排行</a> | <a href="/full/">完本</a> | <a href="/bookcase/">书架</a> | <a href="https://www.shuluzw.com/book/88213/45.html">电脑版</a><br>手机阅读小说请使用书路中文网，本站无弹窗广告。</div>
<script>read_end();</script>
</body>
</html>
'''

BODY = paragraphs('''
雨是从申时开始下的，到了亥时还没有停的意思。户房里只点着一盏油灯，灯芯剪得短短的，火苗缩成豆大一点，照得满屋子的账册都像蒙了一层黄纱。

周九斤把第三本流水账摊开，用镇纸压住两角，一行一行地往下对。算盘珠子在他指头底下噼啪作响，声音不大，在这雨夜里却显得格外清楚。

“九斤，还不回去？”门口探进一个脑袋，是管仓的老刘，披着蓑衣，斗笠檐上滴滴答答往下淌水。

“就回，就回。”周九斤头也不抬，“刘叔，去年腊月二十三那天，西仓出过一批粮没有？”

老刘想了想，说：“腊月二十三……那天下大雪，仓门都冻住了，哪里出得了粮。”

周九斤手上的算盘停了。他把账册往灯下挪了挪，指着其中一行给老刘看。上面清清楚楚写着：腊月二十三，西仓出粟米四百石，经手人，仓曹赵某。

老刘凑过来看了一眼，脸上的笑慢慢收了起来。他把斗笠摘下来拿在手里，压低了声音说：“九斤，这本账，你就当没看过。”
''')


def pages():
    first, second = BODY[:4], BODY[4:]
    join = '<br /><br />'.join
    yield ('zh-chapter-mobile', 'utf-8',
           fill(PAGE, text=join('&nbsp;&nbsp;&nbsp;&nbsp;' + esc(p) for p in first),
                text2=join('&nbsp;&nbsp;&nbsp;&nbsp;' + esc(p) for p in second)), BODY)
