"""A Chinese news page (time, source, author and editor lines around the
article, a dateline opening its first paragraph) and a blog post with
comments, archive widgets and a tag cloud."""
from page_kit import esc, fill, paragraphs

NEWS = '''<!DOCTYPE html>
<html lang="zh-CN">
<head>
<meta charset="utf-8">
<meta http-equiv="X-UA-Compatible" content="IE=edge">
<title>{{title}}_滨江新闻网</title>
<meta name="keywords" content="长江,江豚,监测,禁渔">
<meta name="publishdate" content="2024-03-12">
<meta name="source" content="新华社">
<link rel="stylesheet" href="//www.binjiangnews.cn/css/2021/detail.css">
<script src="//www.binjiangnews.cn/js/jquery-1.12.4.min.js"></script>
</head>
<body>
<div class="topbar"><div class="w1200"><span>2024年3月12日 星期二</span><a href="//m.binjiangnews.cn">手机版</a><a href="//www.binjiangnews.cn/rss/">RSS</a><a href="//e.binjiangnews.cn">电子报</a></div></div>
<div class="header w1200"><a class="logo" href="//www.binjiangnews.cn/"><img src="//www.binjiangnews.cn/img/logo.png" alt="滨江新闻网"></a>
<ul class="channel"><li><a href="/politics/">时政</a></li><li><a href="/local/">本地</a></li><li><a href="/china/">国内</a></li><li><a href="/world/">国际</a></li><li><a href="/finance/">财经</a></li><li><a href="/tech/">科技</a></li><li><a href="/culture/">文化</a></li><li><a href="/sports/">体育</a></li><li><a href="/video/">视频</a></li><li><a href="/photo/">图片</a></li><li><a href="/comment/">评论</a></li></ul></div>
<div class="w1200 clearfix">
<div class="main-left">
<div class="location">当前位置：<a href="/">首页</a> &gt; <a href="/china/">国内</a> &gt; 正文</div>
<div class="detail">
<h1 class="detail-title">{{title}}</h1>
<div class="detail-info">
<span class="time">2024-03-12 10:21:33</span>
<span class="source">来源：新华社</span>
<span class="author">作者：王晓川 陈思</span>
<span class="font">字号：<a href="javascript:;" class="fs-big">大</a> <a href="javascript:;" class="fs-mid">中</a> <a href="javascript:;" class="fs-small">小</a></span>
<div class="share"><a class="wx" href="javascript:;">微信</a><a class="wb" href="javascript:;">微博</a><a class="qq" href="javascript:;">QQ空间</a></div>
</div>
<div class="detail-content" id="detailContent">
{{body}}
<div class="img-box"><img src="//img.binjiangnews.cn/2024/03/12/jiangtun.jpg" alt="江豚"></div>
</div>
<div class="detail-editor">【责任编辑：刘雨桐】</div>
<div class="detail-statement">版权声明：凡注明“来源：滨江新闻网”的所有作品，版权均属滨江新闻网所有，未经授权不得转载。</div>
<div class="related"><h3>相关新闻</h3><ul>
<li><a href="/china/2024-03/10/c_1130098.htm">长江十年禁渔进入第四年 渔民转产就业稳中有进</a><span>2024-03-10</span></li>
<li><a href="/china/2024-02/28/c_1129911.htm">鄱阳湖越冬候鸟数量创近年新高</a><span>2024-02-28</span></li>
<li><a href="/local/2024-02/19/c_1129765.htm">我市启动新一轮水生生物资源调查</a><span>2024-02-19</span></li>
</ul></div>
</div>
</div>
<div class="main-right">
<div class="hot"><h3>热点排行</h3><ol>
<li><a href="/local/2024-03/11/c_1130110.htm">地铁5号线南延段今日开通试运营</a></li>
<li><a href="/finance/2024-03/11/c_1130104.htm">一季度外贸开局良好</a></li>
<li><a href="/culture/2024-03/10/c_1130091.htm">老城区三处历史建筑完成修缮</a></li>
<li><a href="/sports/2024-03/11/c_1130107.htm">城市马拉松报名人数突破八万</a></li>
<li><a href="/tech/2024-03/09/c_1130080.htm">本地企业发布新一代水质传感器</a></li>
</ol></div>
<div class="ad"><script src="//ad.binjiangnews.cn/s.js?id=detail_right"></script></div>
</div>
</div>
<div class="footer"><p><a href="/about/">关于我们</a> | <a href="/contact/">联系我们</a> | <a href="/jobs/">招聘信息</a> | <a href="/law/">法律顾问</a></p>
<p>滨江新闻网版权所有 未经书面授权禁止使用</p><p>互联网新闻信息服务许可证：00000000000 违法和不良信息举报电话：000-00000000</p></div>
</body>
</html>
'''

NEWS_TITLE = '长江干流江豚监测数量连续三年回升'
NEWS_BODY = paragraphs('''
新华社武汉3月12日电（记者王晓川、陈思）记者从农业农村部长江流域渔政监督管理办公室获悉，最新一轮监测显示，长江干流江豚出现频次和群体规模连续三年回升，部分江段还观察到多头幼豚随母豚活动。

监测工作于去年11月至今年1月开展，覆盖宜昌至上海长约1600公里的干流江段，以及洞庭湖、鄱阳湖两大通江湖泊。科研人员采用目视考察与声学监测相结合的方法，共记录到江豚群体数百个，其中在湖北、江西交界江段发现的最大群体超过二十头。

“幼豚比例上升，说明种群的繁殖状况在改善。”参与监测的一位研究员介绍，江豚是长江生态系统的“晴雨表”，其数量变化直接反映水域食物资源和栖息环境的状况。

据介绍，长江十年禁渔实施以来，沿江各地持续开展非法捕捞整治，渔政执法与社区巡护相结合，江豚主要栖息地的人类干扰明显减少。与此同时，监测发现部分江段仍存在航运繁忙、岸线硬化等问题，江豚保护工作依然任重道远。

下一步，有关部门将加快建设江豚迁地保护基地，完善重点水域的声学监测网络，并推动建立覆盖全流域的江豚救护体系。
''')

BLOG = '''<!DOCTYPE html>
<html lang="zh-cn">
<head>
<meta charset="utf-8"/>
<meta name="viewport" content="width=device-width, initial-scale=1.0"/>
<title>用一台旧笔记本搭家里的备份服务器 - 慢半拍 - 园子博客</title>
<link type="text/css" rel="stylesheet" href="/css/blog-common.min.css?v=8a1c3d"/>
<link id="MainCss" rel="stylesheet" href="/skins/simplememory/bundle-simplememory.min.css?v=77e2a0"/>
<script>var currentBlogApp = 'manbanpai', isLogined = false, cb_blogUserGuid = 'a1b2c3d4';</script>
<script src="https://cdn.yuanzi-blog.com/scripts/blog-common.min.js"></script>
</head>
<body class="has-navbar">
<div id="top_nav" class="navbar"><nav id="nav_main" class="navbar-main"><ul id="nav_left" class="navbar-list navbar-left">
<li class="navbar-list-item"><a href="https://www.yuanzi-blog.com/">首页</a></li>
<li class="navbar-list-item"><a href="https://news.yuanzi-blog.com/">新闻</a></li>
<li class="navbar-list-item"><a href="https://q.yuanzi-blog.com/">博问</a></li>
<li class="navbar-list-item"><a href="https://ing.yuanzi-blog.com/">闪存</a></li>
<li class="navbar-list-item"><a href="https://edu.yuanzi-blog.com/">班级</a></li></ul></nav></div>
<div id="home">
<div id="header"><div id="blogTitle"><h1><a id="Header1_HeaderTitle" class="headermaintitle" href="https://www.yuanzi-blog.com/manbanpai/">慢半拍</a></h1><h2>写给以后的自己</h2></div>
<div id="navigator"><ul id="navList"><li><a class="menu" href="https://www.yuanzi-blog.com/">园子</a></li><li><a class="menu" href="https://www.yuanzi-blog.com/manbanpai/">首页</a></li><li><a class="menu" href="https://msg.yuanzi-blog.com/send/manbanpai">联系</a></li><li><a class="menu" href="https://www.yuanzi-blog.com/manbanpai/rss/">订阅</a></li></ul>
<div class="blogStats">随笔 - 86&nbsp; 文章 - 0&nbsp; 评论 - 203&nbsp; 阅读 - 41万</div></div></div>
<div id="main"><div id="mainContent"><div class="forFlow">
<div id="post_detail">
<div id="topics"><div class="post">
<h1 class="postTitle"><a id="cb_post_title_url" class="postTitle2 vertical-middle" href="https://www.yuanzi-blog.com/manbanpai/p/17400211.html"><span role="heading" aria-level="2">用一台旧笔记本搭家里的备份服务器</span></a></h1>
<div class="clear"></div>
<div class="postBody">
<div id="cnblogs_post_body" class="blogpost-body cnblogs-markdown">
{{body}}
</div>
<div id="MySignature" role="contentinfo">转载请注明出处。有问题欢迎在评论区留言。</div>
<div id="blog_post_info_block"><div id="BlogPostCategory">分类: <a href="https://www.yuanzi-blog.com/manbanpai/category/2033.html" target="_blank">折腾</a></div>
<div id="EntryTag">标签: <a href="https://www.yuanzi-blog.com/manbanpai/tag/Linux/">Linux</a>, <a href="https://www.yuanzi-blog.com/manbanpai/tag/备份/">备份</a></div>
<div id="green_channel"><a href="javascript:void(0);" id="green_channel_digg">好文要顶</a><a id="green_channel_follow" href="javascript:void(0);">关注我</a><a id="green_channel_favorite" href="javascript:void(0);">收藏该文</a></div></div>
<div class="postDesc">posted @ <span id="post-date">2023-05-06 21:48</span>&nbsp;<a href="https://www.yuanzi-blog.com/manbanpai/">慢半拍</a>&nbsp; 阅读(<span id="post_view_count">3127</span>)&nbsp; 评论(<span id="post_comment_count">3</span>)</div>
</div></div></div>
<div id="blog-comments-placeholder">
<div class="feedback_area_title">评论列表</div>
<div class="feedbackItem"><div class="feedbackListSubtitle"><a href="#5200141" class="layer">#1楼</a> 2023-05-07 08:12 <a id="a_comment_author_5200141" href="https://www.yuanzi-blog.com/xiaoyu/">小鱼干</a></div>
<div class="feedbackCon"><div id="comment_body_5200141" class="blog_comment_body">请问笔记本合盖以后会不会自动休眠？我之前试过，合上就断网了。</div></div></div>
<div class="feedbackItem"><div class="feedbackListSubtitle"><a href="#5200188" class="layer">#2楼</a> 2023-05-07 10:40 <a href="https://www.yuanzi-blog.com/manbanpai/">慢半拍</a></div>
<div class="feedbackCon"><div id="comment_body_5200188" class="blog_comment_body">@小鱼干 在 logind.conf 里把 HandleLidSwitch 改成 ignore 就行，改完重启一下 systemd-logind。</div></div></div>
<div class="feedbackItem"><div class="feedbackListSubtitle"><a href="#5201002" class="layer">#3楼</a> 2023-05-09 22:05 <a href="https://www.yuanzi-blog.com/oldcat/">老猫不睡觉</a></div>
<div class="feedbackCon"><div id="comment_body_5201002" class="blog_comment_body">硬盘建议做个 SMART 定时检查，旧盘说坏就坏，我就吃过亏，一整年的照片差点没了。</div></div></div>
</div>
<div id="comment_form" class="commentform"><div id="comment_nav"><a href="javascript:void(0);" onclick="return RefreshPage();">刷新页面</a><a href="#top">返回顶部</a></div><div id="comment_form_container"><div class="login_tips">登录后才能查看或发表评论，立即 <a rel="nofollow" href="javascript:void(0);">登录</a> 或者 <a href="https://www.yuanzi-blog.com/">逛逛</a> 博客园首页</div></div></div>
</div></div></div>
<div id="sideBar"><div id="sideBarMain">
<div id="profile_block">昵称：<a href="https://home.yuanzi-blog.com/u/manbanpai/">慢半拍</a><br/>园龄：<a href="https://home.yuanzi-blog.com/u/manbanpai/">6年3个月</a><br/>粉丝：<a href="https://home.yuanzi-blog.com/u/manbanpai/followers/">412</a></div>
<div class="catListPostArchive"><h3>随笔档案</h3><ul>
<li><a href="https://www.yuanzi-blog.com/manbanpai/archive/2023/05.html">2023年5月(2)</a></li><li><a href="https://www.yuanzi-blog.com/manbanpai/archive/2023/03.html">2023年3月(1)</a></li><li><a href="https://www.yuanzi-blog.com/manbanpai/archive/2022/12.html">2022年12月(3)</a></li><li><a href="https://www.yuanzi-blog.com/manbanpai/archive/2022/09.html">2022年9月(2)</a></li></ul></div>
<div class="catListTag"><h3>我的标签</h3><ul><li><a href="https://www.yuanzi-blog.com/manbanpai/tag/Linux/">Linux(31)</a></li><li><a href="https://www.yuanzi-blog.com/manbanpai/tag/Python/">Python(18)</a></li><li><a href="https://www.yuanzi-blog.com/manbanpai/tag/备份/">备份(4)</a></li><li><a href="https://www.yuanzi-blog.com/manbanpai/tag/树莓派/">树莓派(7)</a></li></ul></div>
<div id="sidebar_topviewedposts"><h3>阅读排行榜</h3><ol><li><a href="https://www.yuanzi-blog.com/manbanpai/p/12001912.html">1. 十分钟看懂 Git 的三棵树(10233)</a></li><li><a href="https://www.yuanzi-blog.com/manbanpai/p/13562201.html">2. 给家里的老路由器刷机(8815)</a></li></ol></div>
</div></div>
<div id="footer">Copyright &copy; 2024 慢半拍<br/><span id="poweredby">Powered by .NET 8.0 on Kubernetes</span></div>
</div>
</body>
</html>
'''

BLOG_BODY = paragraphs('''
家里有一台 2014 年买的笔记本，屏幕早就有了坏点，电池也只能撑十分钟，一直扔在柜子里吃灰。上个月手机提示云空间又满了，我突然想到，这台机器其实很适合拿来做个小小的备份服务器：功耗低，自带“UPS”（虽然只有十分钟），还不占地方。

先说结论：折腾了两个周末，现在全家的手机照片每天夜里自动备份到它上面，再每周同步一份到移动硬盘。总花费是一根网线和一块二手的 2TB 硬盘。

系统我装的是 Debian 12 的最小安装，不要桌面。装完以后第一件事是让它合盖不休眠，否则一合上盖子网络就断了。

照片同步用的是 Syncthing。它不需要公网地址，手机和服务器在同一个局域网里就能互相发现。手机端只同步相机目录，设成“仅发送”，这样在服务器上误删了文件也不会反过来删掉手机里的照片。

每周一次的离线备份用 rsync 加一个 systemd 定时器完成。移动硬盘平时不插，只有周日晚上插上，定时器检测到硬盘挂载以后才开始同步，同步完发一条消息到我的手机上。

最后说几个踩过的坑。第一，旧笔记本的风扇积灰很严重，一开始温度常年八十多度，拆开清理以后降到了五十度左右。第二，硬盘一定要定期看 SMART 信息，二手盘尤其如此。第三，备份不做恢复演练就等于没有备份，我每个月会随机挑几张照片从备份里恢复出来看看。
''')


def pages():
    yield ('zh-news', 'utf-8',
           fill(NEWS, title=NEWS_TITLE, body='\n'.join(f'<p>　　{esc(p)}</p>' for p in NEWS_BODY)),
           NEWS_BODY)
    yield ('zh-blog', 'utf-8',
           fill(BLOG, body='\n'.join(f'<p>{esc(p)}</p>' for p in BLOG_BODY)), BLOG_BODY)
