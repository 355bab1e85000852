"""A Chinese documentation page (side menu, code blocks with line-number
gutters and copy buttons) and a forum thread in GBK (the subject and first
post are the text; replies, user boxes and signatures are not)."""
from page_kit import esc, fill, paragraphs

DOCS = '''<!DOCTYPE html>
<html lang="zh-CN" data-theme="light">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width,initial-scale=1">
<title>读取配置文件 | 青禾框架文档</title>
<link rel="stylesheet" href="/assets/style.4c2d9e.css">
<script>(function(){var t=localStorage.getItem('theme');if(t)document.documentElement.dataset.theme=t;})();</script>
</head>
<body>
<div class="theme-container">
<header class="navbar"><a href="/" class="home-link"><img class="logo" src="/logo.svg" alt="青禾"><span class="site-name">青禾框架</span></a>
<div class="links"><div class="search-box"><input aria-label="搜索" autocomplete="off" placeholder="搜索文档"></div>
<nav class="nav-links"><a href="/guide/">指南</a><a href="/api/">API</a><a href="/plugins/">插件</a><a href="/changelog/">更新日志</a><a href="https://git.example.org/qinghe/qinghe" target="_blank" rel="noopener">源码</a></nav></div></header>
<aside class="sidebar"><ul class="sidebar-links">
<li><p class="sidebar-heading">开始</p><ul><li><a href="/guide/">简介</a></li><li><a href="/guide/install.html">安装</a></li><li><a href="/guide/quick-start.html">快速上手</a></li></ul></li>
<li><p class="sidebar-heading">基础</p><ul><li><a href="/guide/routing.html">路由</a></li><li><a href="/guide/config.html" class="active sidebar-link">读取配置文件</a></li><li><a href="/guide/logging.html">日志</a></li><li><a href="/guide/errors.html">错误处理</a></li><li><a href="/guide/static.html">静态文件</a></li></ul></li>
<li><p class="sidebar-heading">进阶</p><ul><li><a href="/guide/middleware.html">中间件</a></li><li><a href="/guide/database.html">数据库</a></li><li><a href="/guide/testing.html">测试</a></li><li><a href="/guide/deploy.html">部署</a></li></ul></li>
</ul></aside>
<main class="page">
<div class="theme-default-content content__default">
<h1 id="读取配置文件"><a class="header-anchor" href="#读取配置文件">#</a> 读取配置文件</h1>
{{body}}
</div>
<footer class="page-edit"><div class="edit-link"><a href="https://git.example.org/qinghe/qinghe/edit/main/docs/guide/config.md" target="_blank" rel="noopener">在 Git 上编辑此页</a></div><div class="last-updated"><span class="prefix">上次更新:</span> <span class="time">2024/1/8 下午3:12:40</span></div></footer>
<div class="page-nav"><p class="inner"><span class="prev">← <a href="/guide/routing.html" class="prev">路由</a></span><span class="next"><a href="/guide/logging.html">日志</a> →</span></p></div>
</main>
</div>
<script src="/assets/app.4c2d9e.js" defer></script>
</body>
</html>
'''

DOCS_PARTS = [
    ('p', '青禾框架在启动时读取项目根目录下的 qinghe.toml。配置文件分为若干节，每一节对应一个模块；没有写出的项使用默认值。'),
    ('h2', '基本用法'),
    ('p', '下面是一个最小的配置文件，只设置了监听地址和日志级别：'),
    ('code', '[server]\nhost = "127.0.0.1"\nport = 8080\n\n[log]\nlevel = "info"'),
    ('p', '在代码里通过 config 模块读取，键名用点号连接节名和项名：'),
    ('code', 'from qinghe import config\n\nport = config.get("server.port", default=8000)\nif config.get("log.level") == "debug":\n    print("debug logging is on")'),
    ('h2', '环境变量'),
    ('p', '部署时常常需要在不改文件的情况下覆盖某一项。以 QINGHE_ 开头的环境变量会覆盖同名的配置项，节名和项名之间用两个下划线分隔，例如 QINGHE_SERVER__PORT=9000 会把端口改成 9000。'),
    ('p', '注意：环境变量的值总是字符串，框架会按默认值的类型转换；转换失败时启动会报错并指出是哪一项。'),
]


def docs_block(kind, text):
    if kind != 'code':
        tag = kind
        return f'<{tag}>{esc(text)}</{tag}>'
    lines = text.split('\n')
    numbers = '\n'.join(str(i) for i in range(1, len(lines) + 1))
    return ('<div class="language-python line-numbers-mode"><button class="copy-code-button" title="复制代码">复制</button>'
            f'<pre class="language-python"><code>{esc(text)}\n</code></pre>'
            f'<div class="line-numbers-wrapper" aria-hidden="true"><span class="line-number">'
            + '</span><br><span class="line-number">'.join(numbers.split('\n')) + '</span><br></div></div>')


FORUM = '''<!DOCTYPE html PUBLIC "-//W3C//DTD XHTML 1.0 Transitional//EN" "http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd">
<html xmlns="http://www.w3.org/1999/xhtml">
<head>
<meta http-equiv="Content-Type" content="text/html; charset=gbk" />
<title>[求助] 老房子一楼墙面返潮发霉，有没有不大动干戈的办法？ - 装修问答 - 安居论坛 -  Powered by Discuz!</title>
<meta name="keywords" content="返潮,发霉,一楼" />
<meta name="generator" content="Discuz! X3.4" />
<link rel="stylesheet" type="text/css" href="data/cache/style_1_common.css?Xk2" />
<script type="text/javascript">var STYLEID = '1', STATICURL = 'static/', IMGDIR = 'static/image/common', VERHASH = 'Xk2', charset = 'gbk', discuz_uid = '0', cookiepre = 'aj_', cookiedomain = '', cookiepath = '/';</script>
<script src="data/cache/common.js?Xk2" type="text/javascript"></script>
</head>
<body id="nv_forum" class="pg_viewthread">
<div id="toptb" class="cl"><div class="wp"><div class="z"><a href="./" >设为首页</a><a href="javascript:;" onclick="addFavorite(this.href, '安居论坛');">收藏本站</a></div><div class="y"><a href="member.php?mod=logging&amp;action=login">登录</a><a href="member.php?mod=register">立即注册</a></div></div></div>
<div id="hd"><div class="wp"><div class="hdc cl"><h2><a href="./" title="安居论坛"><img src="static/image/common/logo.png" alt="安居论坛" border="0" /></a></h2></div>
<div id="nv"><ul><li class="a"><a href="forum.php" hidefocus="true">论坛</a></li><li><a href="group.php">小组</a></li><li><a href="home.php">家园</a></li><li><a href="misc.php?mod=ranklist">排行榜</a></li><li><a href="plugin.php?id=zxbj">装修报价</a></li></ul></div></div></div>
<div id="wp" class="wp">
<div id="pt" class="bm cl"><div class="z"><a href="./" class="nvhm" title="首页">安居论坛</a> <em>&raquo;</em><a href="forum.php">论坛</a> <em>&rsaquo;</em> <a href="forum.php?gid=1">装修</a> <em>&rsaquo;</em> <a href="forum-12-1.html">装修问答</a> <em>&rsaquo;</em> <a href="thread-884213-1-1.html">老房子一楼墙面返潮发霉，有没有不大动干戈的办法？</a></div></div>
<div class="wp a_t"><script>showAd('thread_top');</script></div>
<div id="ct" class="wp cl">
<div id="pgt" class="pgs mbm cl "><a id="newspecial" href="forum.php?mod=post&amp;action=newthread&amp;fid=12">发新帖</a><a id="post_reply" href="forum.php?mod=post&amp;action=reply&amp;fid=12&amp;tid=884213">回复</a></div>
<div id="postlist" class="pl bm">
<table cellspacing="0" cellpadding="0"><tr><td class="pls ptn pbn"><div class="hm ptn"><span class="xg1">查看:</span> <span class="xi1">2786</span><span class="pipe">|</span><span class="xg1">回复:</span> <span class="xi1">3</span></div></td>
<td class="plc ptm pbn vwthd"><h1 class="ts"><a href="forum.php?mod=forumdisplay&amp;fid=12&amp;filter=typeid&amp;typeid=31">[求助]</a> <span id="thread_subject">老房子一楼墙面返潮发霉，有没有不大动干戈的办法？</span></h1></td></tr></table>
{{posts}}
</div>
<div class="pgs mtm mbm cl"><div class="pg"><strong>1</strong><a href="thread-884213-2-1.html">2</a><a href="thread-884213-2-1.html" class="nxt">下一页</a></div></div>
<div id="f_pst" class="pl bm bmw"><div class="hm">您需要登录后才可以回帖 <a href="member.php?mod=logging&amp;action=login">登录</a> | <a href="member.php?mod=register">立即注册</a></div></div>
</div></div>
<div id="ft" class="wp cl"><div id="flk" class="y"><p><a href="forum.php?mod=misc&amp;action=showdarkroom">小黑屋</a><span class="pipe">|</span><a href="forum.php?mobile=yes">手机版</a><span class="pipe">|</span><strong><a href="./" target="_blank">安居论坛</a></strong></p></div>
<div id="frt"><p>Powered by <strong><a href="http://www.discuz.net" target="_blank">Discuz!</a></strong> <em>X3.4</em></p><p class="xs0">&copy; 2001-2023 <a href="http://www.comsenz.com" target="_blank">Comsenz Inc.</a></p></div></div>
</body>
</html>
'''

POST = '''<div id="post_{{pid}}"><table id="pid{{pid}}" class="plhin" summary="pid{{pid}}" cellspacing="0" cellpadding="0">
<tr><td class="pls" rowspan="2"><div class="pi"><div class="authi"><a href="space-uid-{{uid}}.html" target="_blank" class="xw1">{{user}}</a></div></div>
<div class="p_pop blk bui"><div class="avatar"><a href="space-uid-{{uid}}.html" class="avtm" target="_blank"><img src="uc_server/avatar.php?uid={{uid}}&size=middle" /></a></div>
<div class="tns xg2"><table cellspacing="0" cellpadding="0"><th><p><a href="home.php?mod=space&uid={{uid}}&do=thread&type=thread&view=me&from=space" class="xi2">{{threads}}</a></p>主题</th><th><p><a href="home.php?mod=space&uid={{uid}}&do=thread&type=reply&view=me&from=space" class="xi2">{{replies}}</a></p>帖子</th><td><p><a href="home.php?mod=space&uid={{uid}}&do=profile" class="xi2">{{points}}</a></p>积分</td></table></div>
<p><em><a href="home.php?mod=spacecp&ac=usergroup&gid=12" target="_blank">{{rank}}</a></em></p></div>
<dl class="pil cl"><dt>注册时间</dt><dd>{{joined}}</dd></dl></td>
<td class="plc"><div class="pi"><strong><a href="forum.php?mod=redirect&goto=findpost&ptid=884213&pid={{pid}}" id="postnum{{pid}}">{{floor}}</a></strong>
<div class="pti"><div class="authi"><em id="authorposton{{pid}}">发表于 {{time}}</em><span class="pipe">|</span><a href="forum.php?mod=viewthread&tid=884213&page=1&authorid={{uid}}" rel="nofollow">只看该作者</a></div></div></div>
<div class="pct"><div class="pcb"><div class="t_fsz"><table cellspacing="0" cellpadding="0"><tr><td class="t_f" id="postmessage_{{pid}}">
{{message}}</td></tr></table></div></div></div></td></tr>
<tr><td class="plc plm"><div class="sign" style="max-height:100px;maxHeightIE:100px;">{{sign}}</div></td></tr>
<tr><td class="pls"></td><td class="plc"><div class="po hin"><div class="pob cl"><em><a class="fastre" href="forum.php?mod=post&action=reply&fid=12&tid=884213&repquote={{pid}}">回复</a></em><p><a href="javascript:;" onclick="showWindow('miscreport{{pid}}', 'misc.php?mod=report&rid={{pid}}&tid=884213');">举报</a></p></div></div></td></tr>
</table></div>
'''

FIRST_POST = paragraphs('''
房子是九十年代的老小区，一楼，朝北。今年开春以后，北边卧室靠地面那一截墙开始起皮，墙纸底下一摸是潮的，角落里还长了一片黑点。

问过物业，说是整栋楼的防潮层老化了，要根治就得把墙根凿开重做，动静很大，家里老人住着也不方便。

目前我能想到的办法：一是买台除湿机天天开着；二是把墙纸撕了，刷一层防霉涂料先顶着；三是靠墙的衣柜往外挪一挪，留出通风的缝。

想问问有经验的朋友，这几样哪个管用？有没有不用大拆大改、又能撑个三五年的办法？先谢过了！
''')

REPLIES = [
    ('二楼装修老王', '2#', '除湿机是必须的，一楼北面不开除湿机基本没救。涂料只能治标，潮气从墙根往上走，刷什么都会再起皮。'),
    ('小林爱折腾', '3#', '我家也是一楼，墙根做了一圈防水砂浆踢脚，高度三十公分左右，只凿表面一层，两天就做完了，到现在三年没再发霉。'),
    ('路过的猫', '4#', '顶一下，同求办法。'),
]


def forum_post(pid, uid, user, floor, time, message, sign):
    return fill(POST, pid=str(pid), uid=str(uid), user=user, floor=floor, time=time, message=message,
                sign=sign, threads=str(uid % 37), replies=str(uid % 211), points=str(uid % 997),
                rank='中级会员', joined='2016-4-22')


def pages():
    body = '\n'.join(docs_block(kind, text) for kind, text in DOCS_PARTS)
    yield 'zh-docs', 'utf-8', fill(DOCS, body=body), [text for _, text in DOCS_PARTS]
    message = '<br />\r\n'.join(f'<font size="3">{esc(p)}</font><br />' for p in FIRST_POST)
    posts = [forum_post(9120031, 208813, '北窗听雨', '楼主', '2023-4-16 21:37', message,
                        '家有老人，装修求稳不求快。')]
    for i, (user, floor, text) in enumerate(REPLIES):
        posts.append(forum_post(9120040 + i * 7, 310021 + i * 1013, user, floor, f'2023-4-{17 + i} 09:1{i}',
                                esc(text), '专注旧房翻新二十年，电话咨询见个人主页' if i == 0 else ''))
    subject = '老房子一楼墙面返潮发霉，有没有不大动干戈的办法？'
    yield 'zh-forum', 'gbk', fill(FORUM, posts='\n'.join(posts)), [subject] + FIRST_POST
