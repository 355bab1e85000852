"""An old personal site built of nested tables in gb2312, a short notice
under a portal's heavy menus, and a bare article of <p>s."""
from page_kit import esc, fill, paragraphs

OLD = '''<HTML>
<HEAD>
<META http-equiv=Content-Type content="text/html; charset=gb2312">
<TITLE>◆ 老槐树 ◆ -- 石板路的个人主页</TITLE>
<STYLE type=text/css>
TD { FONT-SIZE: 12px; LINE-HEIGHT: 150% }
A:link { COLOR: #003366; TEXT-DECORATION: none }
</STYLE>
<SCRIPT language=JavaScript>
<!--
function MM_openBrWindow(theURL,winName,features) { window.open(theURL,winName,features); }
//-->
</SCRIPT>
</HEAD>
<BODY bgColor=#f0ead8 leftMargin=0 topMargin=0 background="images/bg.gif">
<TABLE cellSpacing=0 cellPadding=0 width=760 align=center border=0>
  <TR><TD><IMG height=90 src="images/banner.jpg" width=760></TD></TR>
  <TR><TD bgColor=#8b5a2b height=22><MARQUEE scrollAmount=2 onmouseover=this.stop() onmouseout=this.start()><FONT color=#ffffff>欢迎光临石板路的小屋！本站已改版，留言板恢复使用，欢迎多多留言~~~</FONT></MARQUEE></TD></TR>
</TABLE>
<TABLE cellSpacing=0 cellPadding=0 width=760 align=center border=0>
  <TR>
    <TD vAlign=top width=150 bgColor=#e3d7b8>
      <TABLE cellSpacing=0 cellPadding=4 width="100%" border=0>
        <TR><TD align=center><B>◇ 导 航 ◇</B></TD></TR>
        <TR><TD><A href="index.htm">· 首　　页</A><BR><A href="sanwen.htm">· 散文随笔</A><BR><A href="shige.htm">· 诗歌小集</A><BR><A href="photo.htm">· 老照片</A><BR><A href="links.htm">· 友情链接</A><BR><A href="http://guestbook.example.net/gb.asp?id=shibanlu" target=_blank>· 留 言 板</A><BR><A href="mailto:shibanlu@example.net">· 给我写信</A></TD></TR>
        <TR><TD align=center><BR><IMG src="images/counter.gif"><BR>您是第 <FONT color=red>012873</FONT> 位访客</TD></TR>
        <TR><TD align=center><A href="http://www.example.net/union/" target=_blank><IMG src="images/link88x31.gif" width=88 height=31 border=0></A></TD></TR>
      </TABLE>
    </TD>
    <TD vAlign=top width=10></TD>
    <TD vAlign=top>
      <TABLE cellSpacing=0 cellPadding=0 width="100%" border=0>
        <TR><TD height=30><FONT color=#8b5a2b>当前位置：</FONT><A href="index.htm">首页</A> &gt;&gt; <A href="sanwen.htm">散文随笔</A> &gt;&gt; 老槐树</TD></TR>
        <TR><TD align=center height=40><FONT face=楷体_GB2312 size=5><B>老 槐 树</B></FONT></TD></TR>
        <TR><TD align=center><FONT color=#999999>作者：石板路　　写于2003年冬　　点击：1024</FONT></TD></TR>
        <TR><TD><HR width="90%" color=#cccccc SIZE=1></TD></TR>
        <TR>
          <TD>
            <TABLE cellSpacing=0 cellPadding=10 width="95%" align=center border=0>
              <TR><TD><FONT style="FONT-SIZE: 14px; LINE-HEIGHT: 200%">{{text}}</FONT></TD></TR>
            </TABLE>
          </TD>
        </TR>
        <TR><TD align=right><A href="sanwen.htm">【返回目录】</A>　<A href="javascript:window.close()">【关闭窗口】</A></TD></TR>
      </TABLE>
    </TD>
  </TR>
</TABLE>
<TABLE cellSpacing=0 cellPadding=0 width=760 align=center border=0>
  <TR><TD align=center bgColor=#8b5a2b height=40><FONT color=#ffffff>版权所有 &copy; 2001-2004 石板路的个人主页<BR>建议使用IE5.0以上浏览器，800*600分辨率浏览本站</FONT></TD></TR>
</TABLE>
</BODY>
</HTML>
'''

OLD_BODY = paragraphs('''
老家的院子里有一棵槐树，比我爷爷的年纪还大。小时候我问爷爷这树是谁种的，爷爷想了半天，说他小时候也问过他爷爷，他爷爷也说不清楚。

每年五月槐花开的时候，满院子都是甜丝丝的香味。奶奶会搬一架梯子靠在树上，让我爬上去捋槐花。捋下来的槐花拌上面粉，上锅一蒸，再浇一勺蒜汁，是我到现在都念念不忘的味道。

夏天的晚上，一家人在树下吃饭、乘凉。爷爷摇着蒲扇讲古，讲的都是些狐仙、长工和县太爷的故事，讲着讲着自己先睡着了，蒲扇掉在地上，惊醒了趴在他脚边的老黄狗。

后来我到城里上学，又到更远的城市工作，一年只回去一两次。每次回去，那棵槐树好像都没有什么变化，倒是树下的人一年比一年少了。

前年冬天爷爷走了。今年春天，家里来信说，老宅要拆了，槐树也要砍。我在电话里沉默了很久，最后只说了一句：能不能留一截树根给我。

我想，人这一辈子，总得有个地方让你记得自己是从哪里来的。对我来说，那个地方就是一棵老槐树。
''')

NOTICE = '''<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<title>关于春节期间图书馆开放时间调整的通知-城东区图书馆</title>
<link rel="stylesheet" href="/Style/css/common.css">
<link rel="stylesheet" href="/Style/css/list.css">
<script src="/Style/js/jquery.js"></script>
<script src="/Style/js/nav.js"></script>
</head>
<body>
<div class="top"><div class="wrap"><span>今天是：<script>document.write(new Date().toLocaleDateString());</script></span><a href="/">设为首页</a><a href="/">加入收藏</a><a href="/en/">English</a><a href="/wza/">无障碍浏览</a></div></div>
<div class="head wrap"><a href="/" class="logo"><img src="/Style/images/logo.png" alt="城东区图书馆"></a><form class="search" action="/search/"><input name="kw" placeholder="请输入关键字"><button>搜索</button></form></div>
<div class="nav"><ul class="wrap">{{menu}}</ul></div>
<div class="wrap main">
<div class="side">
<h3>本馆公告</h3>
<ul><li><a href="/tzgg/">通知公告</a></li><li class="on"><a href="/tzgg/kfsj/">开放时间</a></li><li><a href="/tzgg/hdyg/">活动预告</a></li><li><a href="/tzgg/zpxx/">招聘信息</a></li><li><a href="/tzgg/cgxx/">采购信息</a></li></ul>
<h3>快速通道</h3>
<ul><li><a href="http://opac.example.org/">馆藏查询</a></li><li><a href="/dzfw/xj/">续借服务</a></li><li><a href="/dzfw/zxzy/">数字资源</a></li><li><a href="/dzfw/bz/">办证指南</a></li><li><a href="/dzfw/wxzx/">文献咨询</a></li></ul>
</div>
<div class="content">
<div class="pos">您的位置：<a href="/">首页</a> &gt; <a href="/tzgg/">本馆公告</a> &gt; <a href="/tzgg/kfsj/">开放时间</a></div>
<div class="article">
<h2>关于春节期间图书馆开放时间调整的通知</h2>
<div class="info">发布时间：2024-01-30　浏览次数：1577　<a href="javascript:window.print()">【打印】</a>　<a href="javascript:window.close()">【关闭】</a></div>
<div class="txt">{{body}}</div>
<div class="prevnext"><p>上一篇：<a href="/tzgg/kfsj/20240105.html">元旦期间开放时间安排</a></p><p>下一篇：<a href="/tzgg/kfsj/20240220.html">春季讲座报名开始</a></p></div>
</div>
</div>
</div>
<div class="links wrap"><h4>友情链接</h4>{{friends}}</div>
<div class="foot"><p>主办：城东区文化和旅游局　承办：城东区图书馆</p><p>地址：城东区文化路88号　电话：0000-0000000　邮编：000000</p><p>ICP备00000000号-1</p></div>
</body>
</html>
'''

NOTICE_BODY = paragraphs('''
各位读者：

根据上级有关安排，结合本馆实际，2024年春节期间开放时间调整如下：2月9日至2月11日闭馆；2月12日至2月17日开放时间为9:00至17:00；2月18日起恢复正常开放。

闭馆期间，24小时自助还书机照常使用，读者可登录本馆网站或公众号办理续借。给您带来不便，敬请谅解。

城东区图书馆
2024年1月30日
''')

MENU = {'首页': [], '本馆概况': ['本馆简介', '馆长致辞', '机构设置', '馆舍布局', '大事记'],
        '读者服务': ['开放时间', '办证指南', '借阅规则', '续借服务', '馆际互借', '文献咨询', '无障碍服务'],
        '数字资源': ['电子图书', '电子期刊', '数据库', '地方文献', '视频讲座', '少儿资源'],
        '活动中心': ['讲座', '展览', '培训', '阅读推广', '志愿服务', '少儿活动'],
        '地方文献': ['地方志', '名人著作', '老照片', '口述历史'],
        '政务公开': ['通知公告', '采购信息', '招聘信息', '财务公开', '规章制度'],
        '互动交流': ['馆长信箱', '读者留言', '常见问题']}

FRIENDS = ['国家图书馆', '省图书馆', '市图书馆', '城西区图书馆', '城南区图书馆', '市文化馆', '市博物馆', '城东区政府网',
           '共享工程', '全民阅读网']

BARE_BODY = paragraphs('''
早上六点，菜市场已经醒了。鱼摊的老板把一盆盆活鱼摆上案板，水花溅到过道上，路过的人都下意识地往旁边让一让。

卖豆腐的阿姨总是第一个出摊。她的豆腐是凌晨三点起来点的，装在木板格子里，盖着一块湿纱布，掀开的时候还冒着热气。老主顾不用开口，她就知道谁要老豆腐，谁要嫩豆腐。

七点以后，买菜的人多了起来。讨价还价的声音、电子秤报数的声音、三轮车的喇叭声混在一起，吵是吵，却让人觉得踏实。

我常常想，一座城市的好坏，不看它有多少高楼，要看它的菜市场里有没有这样一个卖豆腐的阿姨，十几年如一日地守着自己的摊子。
''')


def pages():
    text = '<BR><BR>\n'.join('　　' + esc(p) for p in OLD_BODY)
    yield 'zh-oldsite', 'gbk', fill(OLD, text=text).replace('\n', '\r\n'), OLD_BODY
    menu = ''.join(
        f'<li><a href="/{i}/">{name}</a>' + (('<div class="sub">' + ''.join(
            f'<a href="/{i}/{j}/">{sub}</a>' for j, sub in enumerate(subs)) + '</div>') if subs else '') + '</li>'
        for i, (name, subs) in enumerate(MENU.items()))
    friends = ''.join(f'<a href="http://link{i}.example.org/" target="_blank">{f}</a>' for i, f in enumerate(FRIENDS))
    body = ''.join(f'<p>{esc(p)}</p>' for p in NOTICE_BODY[:-1]) + \
        '<p style="text-align:right">城东区图书馆<br>2024年1月30日</p>'
    yield 'zh-short-notice', 'utf-8', fill(NOTICE, menu=menu, friends=friends, body=body), NOTICE_BODY
    yield ('zh-bare', 'utf-8', '<meta charset="utf-8">\n' + '\n'.join(f'<p>{esc(p)}</p>' for p in BARE_BODY) + '\n',
           BARE_BODY)
