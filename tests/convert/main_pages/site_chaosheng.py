"""A novel site in GBK declared by http-equiv: the chapter as lines opened by
full-width spaces and closed by <br>, inside a box that also holds the
heading, an info line and a floated ad; a "you may also like" list and a
sidebar of popular books beside it."""
from page_kit import esc, fill, paragraphs

PAGE = '''<!DOCTYPE html>
<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=gbk" />
<meta http-equiv="X-UA-Compatible" content="IE=edge" />
<title>潮声 第八章 退潮以后 - 69书吧</title>
<meta name="keywords" content="潮声,第八章 退潮以后" />
<link rel="stylesheet" href="/css/style2.css?v=3" type="text/css" />
<script src="/js/jquery-1.8.3.min.js"></script>
<script>var bookinfo = {articleid:'40877', chapterid:'31750068', articlename:'潮声', chaptername:'第八章 退潮以后', author:'海盐'};</script>
</head>
<body>
<div class="top"><div class="topbox"><span class="fl">欢迎来到书吧，请记住本站最新网址！</span><span class="fr"><a href="/login.php">登录</a> <a href="/register.php">注册</a> <a href="/bookcase.php">我的书架</a></span></div></div>
<div class="mybox">
  <div class="tools"><ul><li><a href="/">首页</a></li><li><a href="/book/40877/">潮声</a></li><li><a href="/book/40877/31750067.html">上一章</a></li><li><a href="/book/40877/">章节列表</a></li><li><a href="/book/40877/31750069.html">下一章</a></li><li><a href="javascript:addBookCase(40877,31750068);">加入书签</a></li><li><a href="javascript:;" id="a_setting">阅读设置</a></li></ul></div>
  <div class="txtnav">
    <h1 class="hide720">第八章 退潮以后</h1>
    <div class="txtinfo hide720"><span>2022-06-14</span> <span>作者： 海盐</span></div>
    <div id="txtright"><script>loadAdv(2, 0);</script></div>
{{text}}
    <div class="bottom-ad"><script>loadAdv(7, 3);</script></div>
  </div>
  <div class="page1"><a href="/book/40877/31750067.html">上一章</a><a href="/book/40877/">返回目录</a><a href="/book/40877/31750069.html">下一章</a></div>
  <div class="tuijian">
    <h3>猜你喜欢</h3>
    <ul>
      <li><a href="/book/41102/">灯塔守夜人</a><span>这座岛上只有一座灯塔，和一个不肯离开的人。</span></li>
      <li><a href="/book/39921/">渔港旧事</a><span>八十年代的南方小镇，一群少年和一条船。</span></li>
      <li><a href="/book/42013/">听海</a><span>她在海边开了一家没有招牌的咖啡馆。</span></li>
      <li><a href="/book/38760/">咸水</a><span>每个离开海岛的人，最后都会回来。</span></li>
    </ul>
  </div>
</div>
<div class="sidebar"><h3>热门小说</h3><ol><li><a href="/book/10001/">万古神帝</a></li><li><a href="/book/10218/">剑道第一仙</a></li><li><a href="/book/11305/">我的师兄太强了</a></li><li><a href="/book/12009/">大奉打更人</a></li><li><a href="/book/12888/">夜的命名术</a></li></ol></div>
<div class="footer"><p>本站所有小说均由网友上传，如有侵犯版权，请来信告知，本站立即予以处理。</p><p>Copyright &copy; 2022 书吧 All Rights Reserved.</p></div>
<script>tongji();</script>
</body>
</html>
'''

BODY = paragraphs('''
潮水退下去以后，滩涂上露出一大片灰褐色的泥地，泥里插着去年台风刮断的木桩，一根一根歪着，像是谁随手丢下的筷子。

阿禾提着铁皮桶，赤脚踩进泥里。泥很凉，一脚下去没到脚踝，拔出来的时候发出“啵”的一声。她低头找蛏子洞，那种小小的、两个并排的孔，看见了就用竹签轻轻一挑。

外婆说，赶海要赶在潮水转身之前。潮水是有脾气的，退得慢，涨得快，等你听见水声，它已经漫到膝盖了。

可阿禾今天不想赶时间。她一边挖一边往远处看，看那条停在礁石后面的小船。船是阿爸的，船头漆着一个褪了色的“顺”字。阿爸出海已经四十天了，船却在三天前自己漂了回来，船舱里空空的，只有一只湿透的胶鞋。

村里人都说，别看了，看也没用。可她每天退潮都来，挖一桶蛏子，再看一眼那条船。

太阳落到海平面上的时候，远处传来了第一道水声。阿禾提起桶往回走，走到堤坝上，回头又看了一眼。船头那个“顺”字在夕阳里红得发亮，像是刚刚重新漆过。
''')


def pages():
    text = '\n'.join(f'    　　{esc(p)}<br />' for p in BODY)
    yield 'zh-chapter-txtnav', 'gbk', fill(PAGE, text=text), BODY
