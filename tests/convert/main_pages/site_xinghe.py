"""A current reading site in UTF-8: each paragraph a <p> with a full-width
indent inside nested reading boxes, a chapter info line, an author's note,
a reader's-comments strip, a floating tool bar and a state blob in a script."""
import json

from page_kit import esc, fill, paragraphs

PAGE = '''<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="renderer" content="webkit">
<title>{{heading}}_星河旧梦_林间有鹿_在线阅读_拾光文学</title>
<meta name="description" content="星河旧梦 {{heading}}。拾光文学提供星河旧梦最新章节免费阅读。">
<link rel="preconnect" href="https://static.shiguangwx.com">
<link rel="stylesheet" href="https://static.shiguangwx.com/read/css/reader.5f3a1c.css">
<script>window.__READER_STATE__ = {{state}};</script>
<script async src="https://hm.shiguangwx.com/hm.js?2c9f0d"></script>
</head>
<body class="theme-0 font-family01" data-chapter="{{cid}}">
<div class="wrap">
  <div class="crumbs-nav center990 top-op" id="j_crumbsNav">
    <a href="//www.shiguangwx.com" class="logo" title="拾光文学">拾光文学</a>
    <span>&gt;</span><a href="//www.shiguangwx.com/category/xianxia" target="_blank">仙侠</a>
    <span>&gt;</span><a href="//www.shiguangwx.com/book/30418/" target="_blank">星河旧梦</a>
    <div class="right-wrap"><a href="//my.shiguangwx.com/bookshelf">我的书架</a><a href="//my.shiguangwx.com/login" id="j_login">登录</a><a href="//www.shiguangwx.com/app">客户端</a></div>
  </div>
  <div class="read-main-wrap font-family01" id="j_readMainWrap">
    <div id="j_chapterBox">
      <div class="text-wrap" data-cid="{{cid}}" id="chapter-{{cid}}">
        <div class="main-text-wrap">
          <div class="text-head">
            <h3 class="j_chapterName"><span class="content-wrap">{{heading}}</span></h3>
            <div class="text-info cf">
              <div class="info fl">
                <a href="//www.shiguangwx.com/book/30418/" target="_blank"><i class="iconfont">&#xe650;</i><em>星河旧梦</em></a>
                <a href="//my.shiguangwx.com/author/8842" target="_blank"><i class="iconfont">&#xe650;</i><em>林间有鹿</em></a>
                <i class="iconfont">&#xe653;</i><span class="j_chapterWordCut">{{words}}</span>
                <i class="iconfont">&#xe60d;</i><span class="j_updateTime">{{time}}</span>
              </div>
            </div>
          </div>
          <div class="read-content j_readContent" id="j_{{cid}}">
            <div class="content-wrap">
{{text}}
            </div>
          </div>
          <div class="author-say-wrap">
            <div class="author-say j_authorSay"><div class="author-say-head"><img src="https://static.shiguangwx.com/avatar/8842.jpg" alt=""><span>林间有鹿</span><em>作者说</em></div>
              <p>{{say}}</p></div>
          </div>
          <div class="admire-wrap">
            <a class="admire lang" href="javascript:" data-eid="qd_R109"><em>打赏</em></a>
            <a class="recomTicket lang" href="javascript:" data-eid="qd_R111"><em>推荐票</em></a>
            <a class="monthTicket lang" href="javascript:" data-eid="qd_R112"><em>月票</em></a>
          </div>
          <div class="chapter-review-strip" id="j_reviewStrip">
            <h4>本章说 <span>({{reviews}})</span></h4>
            <ul>
              <li><a href="//my.shiguangwx.com/u/101">云中客</a>：哈哈哈老陈这张嘴</li>
              <li><a href="//my.shiguangwx.com/u/233">今天也要早睡</a>：打卡，第一次追连载</li>
              <li><a href="//my.shiguangwx.com/u/876">北纬三十度</a>：伏笔来了伏笔来了</li>
            </ul>
            <a href="//www.shiguangwx.com/review/{{cid}}">查看全部本章说</a>
          </div>
        </div>
      </div>
    </div>
    <div class="chapter-control dib-wrap" data-l1="3">
      <a id="j_chapterPrev" href="//www.shiguangwx.com/chapter/30418/{{prev}}/">上一章</a><span>|</span>
      <a href="//www.shiguangwx.com/book/30418/#Catalog" target="_blank">目录</a><span>|</span>
      <a id="j_chapterNext" href="//www.shiguangwx.com/chapter/30418/{{next}}/">下一章</a>
    </div>
  </div>
  <div class="left-bar-list" id="j_leftBarList">
    <dl>
      <dd id="j_navCatalogBtn"><a href="javascript:"><i><em class="iconfont">&#xe63e;</em></i><span>目录</span></a></dd>
      <dd id="j_navSettingBtn"><a href="javascript:"><i><em class="iconfont">&#xe60f;</em></i><span>设置</span></a></dd>
      <dd><a href="//www.shiguangwx.com/book/30418/"><i><em class="iconfont">&#xe620;</em></i><span>书页</span></a></dd>
      <dd id="j_phoneRead"><a href="javascript:"><i><em class="iconfont">&#xe646;</em></i><span>手机</span></a></dd>
      <dd id="j_addBookBtn"><a href="javascript:"><i><em class="iconfont">&#xe653;</em></i><span>书架</span></a></dd>
    </dl>
  </div>
  <div class="footer" id="j_footer">
    <p><a href="//www.shiguangwx.com/about/">关于我们</a> | <a href="//www.shiguangwx.com/about/contact">联系方式</a> | <a href="//www.shiguangwx.com/about/copyright">版权声明</a> | <a href="//www.shiguangwx.com/about/jubao">举报中心</a></p>
    <p>Copyright © 2017-2024 拾光文学 All Rights Reserved 网络文化经营许可证 沪网文〔2019〕0000-000号</p>
  </div>
</div>
<script src="https://static.shiguangwx.com/read/js/reader.8e12d0.js"></script>
</body>
</html>
'''

CH17 = paragraphs('''
天色将明未明的时候，观星台上只剩下陈望一个人。铜仪上结了一层薄霜，他用袖子擦了擦，把眼睛凑到窥管前，又一次数起东南方那几颗星。

一颗、两颗、三颗。第四颗还是不见了。

这已经是第七个晚上。钦天监里没有人相信他，监正只说是云气遮蔽，让他不要大惊小怪。可陈望知道，那一片天空干净得像是刚洗过的瓷盘，一丝云都没有。

他从怀里摸出那本被翻得卷了边的星簿，借着渐亮的天光，在“天枢东南，小星四”那一行旁边添了一个极小的字：缺。写完，他盯着那个字看了很久，总觉得这一笔下去，像是替什么东西签了字。

“又熬了一夜？”身后有人说话。

陈望回头，看见师妹许知微提着一只食盒走上台阶，发梢上还沾着露水。她把食盒放在石桌上，揭开盖子，是两个还冒着热气的菜包子和一碗小米粥。

“监正让我来叫你，辰时要去太常寺对历。”她说，“你要是再顶着这副样子去，老先生又要念叨钦天监的脸面。”

陈望接过包子，咬了一口，烫得直吸气，含含糊糊地说：“知微，你信不信，天上的星星也会走丢？”

许知微没笑。她走到铜仪前，学着他的样子把眼睛凑上去看了看，过了半晌才直起身来：“我只知道，星星要是真丢了，总会有人去找。”

东边的天终于亮透了，最后几颗星一颗接一颗地隐去。陈望把星簿合上，塞回怀里，觉得胸口那块地方沉甸甸的，像是揣了一块还没冷透的炭。
''')

CH18 = paragraphs('''
太常寺的偏厅里点着檀香，香味浓得发腻。几位老先生围着一张长案，案上摊着今年的历稿，朱笔圈改的地方密密麻麻，像是落了一层红色的雨。

陈望站在末席，手里捧着钦天监的星簿抄本，等着有人问他话。可一直等到日头偏西，也没有人抬头看他一眼。

散场的时候，太常寺卿走在最后，经过他身边时忽然停了一下，压低声音问：“你就是那个说星星丢了的年轻人？”

陈望愣了愣，点了点头。

“这话不要再对别人讲。”太常寺卿说，语气很平，听不出是告诫还是劝慰，“三十年前，也有人在这间屋子里说过同样的话。”

他说完就走了，袍角扫过门槛，带起一阵细细的灰。陈望站在原地，手心里全是汗。三十年前——那正是师父刚进钦天监的年份。
''')


def page(cid, heading, body, prev, nxt, words, time, say, reviews):
    state = json.dumps({'bookId': 30418, 'chapterId': cid, 'chapterName': heading,
                        'isVip': 0, 'prev': prev, 'next': nxt, 'ads': {'slot': 'read_bottom'}},
                       ensure_ascii=False)
    text = '\n'.join(f'              <p>　　{esc(p)}</p>' for p in body)
    return fill(PAGE, heading=heading, text=text, cid=str(cid), prev=str(prev), next=str(nxt),
                words=str(words), time=time, say=say, reviews=str(reviews), state=state)


def pages():
    yield ('zh-chapter-paragraphs', 'utf-8',
           page(77120417, '第十七章 走丢的星', CH17, 77120416, 77120418, 1362, '2023-09-05 12:00:31',
                '今天两更，第二更晚上十点左右。求一波推荐票，谢谢大家！', 214), CH17)
    yield ('zh-chapter-paragraphs-short', 'utf-8',
           page(77120418, '第十八章 三十年前', CH18, 77120417, 77120419, 806, '2023-09-05 22:13:07',
                '第二更来了。这章有点短，明天补上。另外新建了读者群，群号见书页简介，欢迎来聊剧情。', 96), CH18)
