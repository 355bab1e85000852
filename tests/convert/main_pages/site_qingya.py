"""A novel site of the old kind, in GBK: the chapter in <div id="content"> as
&nbsp;-indented lines between <br />s, bars of chapter links above and below,
the site's notices inside the text box, script-filled ad slots; and the
book's table of contents with a box of the latest chapters."""
from page_kit import esc, fill, paragraphs

BOOK = '青崖剑录'
AUTHOR = '南山樵'

HEAD = '''<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">
<html xmlns="http://www.w3.org/1999/xhtml">
<head>
<meta http-equiv="Cache-Control" content="no-siteapp" />
<meta http-equiv="Cache-Control" content="no-transform" />
<meta charset="gbk" />
<title>{{title}}</title>
<meta name="keywords" content="{{keywords}}" />
<meta name="description" content="{{description}}" />
<meta name="mobile-agent" content="format=html5; url=http://m.qingyashu.net/12_12071/" />
<link rel="stylesheet" type="text/css" href="/css/biquge.css" />
<script type="text/javascript" src="/js/jquery.min.js"></script>
<script type="text/javascript" src="/js/bqg.js"></script>
<script type="text/javascript">var preview_page = "/12_12071/{{prev}}";var next_page = "/12_12071/{{next}}";var index_page = "/12_12071/";var article_id = "12071";var chapter_id = "{{chapter_id}}";
function jumpPage() { if (event.keyCode==37) location=preview_page; if (event.keyCode==39) location=next_page; if (event.keyCode==13) location=index_page; }
document.onkeydown=jumpPage;</script>
</head>
<body>
<div id="wrapper">
<script>login();</script>
<div class="header">
<div class="header_logo"><a href="http://www.qingyashu.net">青崖书屋</a></div>
<script>panel();</script>
<div class="header_search"><form name="articlesearch" action="/search.php" method="get"><input type="text" name="q" class="search" id="bdcsMain" autocomplete="off" value="可搜书名和作者，请您少字也别输错字。" onfocus="this.value=''" /><button type="submit" class="search_btn">搜 索</button></form></div>
<div class="userpanel"><a href="/login.php">登录</a> | <a href="/register.php">注册</a></div>
</div>
<div class="nav">
<ul>
<li><a href="/">首页</a></li>
<li><a href="/modules/article/bookcase.php">我的书架</a></li>
<li><a href="/xuanhuanxiaoshuo/">玄幻小说</a></li>
<li><a href="/xiuzhenxiaoshuo/">修真小说</a></li>
<li><a href="/dushixiaoshuo/">都市小说</a></li>
<li><a href="/chuanyuexiaoshuo/">穿越小说</a></li>
<li><a href="/wangyouxiaoshuo/">网游小说</a></li>
<li><a href="/kehuanxiaoshuo/">科幻小说</a></li>
<li><a href="/paihangbang/">排行榜单</a></li>
<li><a href="/wanben/1_1">完本小说</a></li>
<li><a href="/xiaoshuodaquan/">全部小说</a></li>
</ul>
</div>
'''

FOOT = '''<div class="footer">
<div class="footer_link">&nbsp;新书推荐：<a href="/12_12288/">山海无名</a>、<a href="/11_11803/">照夜白</a>、<a href="/10_10455/">我在人间捡骨头</a>、<a href="/13_13021/">北国有雪</a>、<a href="/9_9731/">长街灯火</a>、<a href="/12_12099/">御剑录</a>、</div>
<div class="footer_cont">
<p>{{footer_note}}</p>
<p>本站所有小说为转载作品，所有章节均由网友上传，转载至本站只是为了宣传，让更多读者欣赏。</p>
<p>Copyright &copy; 2018 青崖书屋 All Rights Reserved. <a href="/sitemap.xml">网站地图</a></p>
<script>tj();</script>
</div>
</div>
</div>
<script>bdshare();</script>
</body>
</html>
'''

CHAPTER = '''<div class="content_read">
<div class="box_con">
<div class="con_top">
<script>textselect();</script>
<a href="/">青崖书屋</a> &gt; <a href="/xuanhuanxiaoshuo/">玄幻小说</a> &gt; <a href="/12_12071/">青崖剑录</a> &gt; {{heading}}
</div>
<div class="bookname">
<h1>{{heading}}</h1>
<div class="bottem1">
<a href="javascript:;" onclick="showpop('/modules/article/uservote.php?id=12071&ajax_request=1');">投推荐票</a> <a href="/12_12071/{{prev}}">上一章</a> &larr; <a href="/12_12071/">章节目录</a> &rarr; <a href="/12_12071/{{next}}">下一章</a> <a href="javascript:;" onclick="showpop('/modules/article/addbookcase.php?bid=12071&cid={{chapter_id}}&ajax_request=1');">加入书签</a>
</div>
<div class="lm">推荐阅读：<a href="/12_12288/" target="_blank">山海无名</a>、<a href="/11_11803/" target="_blank">照夜白</a>、<a href="/10_10455/" target="_blank">我在人间捡骨头</a>、<a href="/13_13021/" target="_blank">北国有雪</a></div>
</div>
<table style="width:100%;text-align:center;"><tr><td><script>read_1_1();</script></td><td><script>read_1_2();</script></td><td><script>read_1_3();</script></td></tr></table>
<div id="content">&nbsp;&nbsp;&nbsp;&nbsp;一秒记住【青崖书屋 www.qingyashu.net】，精彩小说无弹窗免费阅读！<br /><br />{{text}}<br /><br />{{tail}}</div>
<script>read3();</script>
<div class="bottem2">
<a href="javascript:;" onclick="showpop('/modules/article/uservote.php?id=12071&ajax_request=1');">投推荐票</a> <a href="/12_12071/{{prev}}">上一章</a> &larr; <a href="/12_12071/">章节目录</a> &rarr; <a href="/12_12071/{{next}}">下一章</a> <a href="javascript:;" onclick="showpop('/modules/article/addbookcase.php?bid=12071&cid={{chapter_id}}&ajax_request=1');">加入书签</a>
</div>
<div id="hm_t_20181"></div>
<script>read4();</script>
</div>
</div>
'''

CH1 = paragraphs('''
腊月的雪下了整整三天，青崖山上的松枝压得弯弯的，一碰就簌簌往下落。山门前那两盏风灯早被吹灭了，只剩守门的老周头缩在门房里烤火，炭盆里的火苗舔着一只缺了口的铁壶。

沈砚是在天擦黑的时候到的。他背着一只旧竹篓，篓里装着半袋炒米和一把用麻布缠着的剑。那剑是他爹留下的，剑鞘上的漆掉了大半，露出底下发黑的木头。

“哪里来的？”老周头隔着门缝问，声音被风吹得七零八落。

“山下柳溪村，来拜师的。”沈砚把冻得发紫的手拢在袖子里，又补了一句，“我爹叫沈长庚，二十年前在青崖学过剑。”

门里半天没有动静。过了好一会儿，门闩才咯吱一声拉开，老周头举着油灯往他脸上照了照，眯着眼看了半晌，叹了口气：“进来吧，先把身上的雪抖干净，别带进屋里化了水。”

门房很小，一张木床，一只炭盆，墙上挂着一串风干的辣椒。老周头给他倒了碗热水，水里漂着几片姜。沈砚捧着碗，手指慢慢有了知觉，这才觉出脚底板早已磨破，布鞋里黏糊糊的一片。

“沈长庚……”老周头把这个名字在嘴里念了两遍，“我记得他。剑练得好，人也倔。后来下山去了，就再没回来过。你爹如今还好？”

沈砚低着头，过了片刻才说：“去年秋天走的。临走前让我把剑带回来，说青崖的东西，总要还给青崖。”

老周头没再问。他往炭盆里添了两块炭，火光一下子亮起来，映得墙上的影子晃来晃去。外面的风声紧了，像是有人在松林里一遍遍地吹哨。

“今晚你就睡这儿。”老周头说，“明天一早，我带你去见掌门。收不收你，我说了不算。不过你记着，上了青崖，先学的不是剑，是扫雪。”

沈砚点点头。他把竹篓放在床脚，解开麻布，看了一眼那把旧剑。剑身上有一道细细的裂纹，从护手一直延伸到剑身中段，在火光里看不太清。

那一夜他睡得很沉，梦里没有雪，只有柳溪村口那棵老槐树，和树下磨剑的父亲。天快亮的时候，他被一阵扫帚刮过石阶的声音吵醒，推开门，满山都是白的，老周头已经扫出了一条通往山上的小路。
''')

CH2 = paragraphs('''
掌门住在后山的听松阁，从山门过去要走一千二百级石阶。雪扫过了，石阶上仍结着一层薄冰，沈砚走得很小心，老周头却走得飞快，一手拎着扫帚，一手背在身后，像是在自家院子里散步。

走到半山腰的歇脚亭，老周头停下来，指着亭柱上一道深深的刻痕说：“这是你爹十六岁那年留下的。那年他跟人比剑输了，一气之下一剑劈在柱子上，被罚扫了三个月的山门。”

沈砚伸手摸了摸那道刻痕。木头早就被风雨磨得光滑，刻痕边缘却还是锋利的，像是昨天才砍出来。他想起父亲说话时总是慢吞吞的，很难想象他也有过这样的脾气。

再往上走，松林渐渐稀了，露出一片开阔的平地。平地上有十几个穿青衣的少年在练剑，剑光在雪地里一闪一闪。有人看见了他们，停下手里的剑，远远地朝这边张望，又被领头的师兄喝了一声，赶紧转回身去。

“那是外门的弟子。”老周头说，“你要是留下来，就跟他们一起。每天卯时起身，先扫雪，再挑水，然后才轮到练剑。有人熬不住，三五天就下山了。”

“我熬得住。”沈砚说。

老周头看了他一眼，没有笑，也没有说话，只是把扫帚换到另一只手上，继续往上走。听松阁就在前面，门半掩着，门口的石狮子头上顶着一团雪，看上去像戴了一顶白帽子。
''')

TOC_NAMES = ['山门雪夜', '旧剑', '扫雪', '外门', '挑水的少年', '第一式', '松下棋', '师兄', '夜雨', '剑痕',
              '下山采药', '柳溪旧事', '比剑', '输', '罚', '后山', '藏经楼', '一封旧信', '故人', '北风',
              '雁门来客', '三更灯', '断桥', '渡口', '青衣', '归山', '春雷', '试剑台', '剑鸣', '裂纹',
              '铸剑人', '炉火', '问心', '十年', '雪又落', '山雨欲来', '对峙', '长夜', '天明', '青崖']


def chapter_page(number, heading, body, prev, nxt, chapter_id, tail):
    title = f'{heading}_{BOOK}_青崖书屋'
    text = '<br /><br />'.join('&nbsp;&nbsp;&nbsp;&nbsp;' + esc(p) for p in body)
    page = fill(HEAD, title=title, keywords=f'{BOOK},{heading}', prev=prev, next=nxt,
                description=f'青崖书屋提供了{AUTHOR}创作的玄幻小说《{BOOK}》干净清爽无错字的文字章节：{heading}在线阅读。',
                chapter_id=chapter_id)
    page += fill(CHAPTER, heading=heading, text=text, prev=prev, next=nxt,
                 chapter_id=chapter_id, tail=tail)
    page += fill(FOOT, footer_note=f'{BOOK}最新章节{heading}地址：http://www.qingyashu.net/12_12071/{chapter_id}.html')
    return page


TOC = '''<div class="box_con">
<div class="con_top"><div class="fr"><a href="http://m.qingyashu.net/12_12071/" target="_blank" title="青崖剑录">手机阅读《青崖剑录》</a></div>
<a href="/">青崖书屋</a> &gt; <a href="/xuanhuanxiaoshuo/">玄幻小说</a> &gt; 青崖剑录最新章节列表</div>
<div id="maininfo">
<div id="info">
<h1>青崖剑录</h1>
<p>作&nbsp;&nbsp;&nbsp;&nbsp;者：南山樵</p>
<p>动&nbsp;&nbsp;&nbsp;&nbsp;作：<a href="javascript:;" onclick="showpop('/modules/article/addbookcase.php?bid=12071&ajax_request=1');">加入书架</a>, <a href="javascript:;" onclick="showpop('/modules/article/uservote.php?id=12071&ajax_request=1');">投推荐票</a>, <a href="#footer">直达底部</a></p>
<p>最后更新：2023-11-19 21:04:37</p>
<p>最新章节：<a href="/12_12071/5503140.html">第四十章 青崖</a></p>
</div>
<div id="intro">
{{intro}}
</div>
</div>
<div id="sidebar"><div id="fmimg"><img alt="青崖剑录" src="/files/article/image/12/12071/12071s.jpg" width="120" height="150" /><span class="b"></span></div></div>
<div id="listtj">&nbsp;推荐阅读：<a href="/12_12288/" target="_blank">山海无名</a>、<a href="/11_11803/" target="_blank">照夜白</a>、<a href="/13_13021/" target="_blank">北国有雪</a></div>
</div>
<div class="box_con">
<div id="list">
<dl>
<dt>《青崖剑录》最新章节（提示：已启用缓存技术，最新章节可能会延时显示，登录书架即可实时查看。）</dt>
{{latest}}
<dt>《青崖剑录》正文</dt>
{{full}}
</dl>
</div>
</div>
'''

INTRO = paragraphs('''
雪夜叩山门的少年，背着父亲留下的一把裂了纹的旧剑。

青崖山上，先学扫雪，再学做人，最后才轮到学剑。二十年前那场比剑究竟输给了谁，父亲为什么再也没有回山，那道裂纹又是怎么来的？
''')


def toc_page():
    names = [f'第{cn}章 {n}' for cn, n in zip(CN_NUMBERS, TOC_NAMES)]
    links = [f'<dd><a href="/12_12071/{5503100 + i}.html">{esc(n)}</a></dd>' for i, n in enumerate(names, 1)]
    latest = list(reversed(links[-12:]))
    page = fill(HEAD, title=f'{BOOK}最新章节_{BOOK}无弹窗_{BOOK}全文阅读_青崖书屋',
                keywords=f'{BOOK},{BOOK}最新章节,{AUTHOR}', prev='', next='', chapter_id='',
                description=f'{BOOK}是{AUTHOR}所写的玄幻小说，青崖书屋提供{BOOK}最新章节。')
    page += fill(TOC, intro='\n'.join(f'<p>{esc(p)}</p>' for p in INTRO),
                 latest='\n'.join(latest), full='\n'.join(links))
    page += fill(FOOT, footer_note=f'{BOOK}最新章节列表，{BOOK}无弹窗全文阅读。')
    return page, [BOOK, f'作者：{AUTHOR}'] + INTRO + names


CN_NUMBERS = ['一', '二', '三', '四', '五', '六', '七', '八', '九', '十'] + \
    ['十' + d for d in '一二三四五六七八九'] + ['二十'] + ['二十' + d for d in '一二三四五六七八九'] + \
    ['三十'] + ['三十' + d for d in '一二三四五六七八九'] + ['四十']


def pages():
    yield ('zh-chapter-content-br', 'gbk',
           chapter_page(1, '第一章 山门雪夜', CH1, '', '5503102.html', '5503101',
                        '<p>请记住本书首发域名：www.qingyashu.net。青崖书屋手机版阅读网址：m.qingyashu.net</p>'),
           CH1)
    yield ('zh-chapter-content-br-paged', 'gbk',
           chapter_page(2, '第二章 旧剑', CH2, '5503101.html', '5503102_2.html', '5503102',
                        '&nbsp;&nbsp;&nbsp;&nbsp;-->>本章未完，请点击下一页继续阅读'
                        '<br /><br /><div class="page"><a href="/12_12071/5503102_2.html">下一页</a></div>'),
           CH2)
    page, body = toc_page()
    yield 'zh-toc', 'gbk', page, body
