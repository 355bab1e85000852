"""A novel site laid out in tables, declared gb2312 by http-equiv, with <font>
tags, a chapter bar as a table row, and the text in a table cell between <br>s."""
from page_kit import esc, fill, paragraphs

PAGE = '''<html>
<head>
<meta http-equiv="Content-Type" content="text/html; charset=gb2312">
<title>雾隐山房 第三回 夜访药铺 老掌柜话说旧年 - 古典言情 - 闲云书斋</title>
<link href="../../css/read.css" rel="stylesheet" type="text/css">
<script language="javascript" src="../../js/ad_top.js"></script>
<script language="javascript">
<!--
function bookmark(){ window.external.AddFavorite(location.href, document.title); }
//-->
</script>
</head>
<body bgcolor="#E7F4FE" topmargin="0" leftmargin="0">
<table width="960" border="0" align="center" cellpadding="0" cellspacing="0">
  <tr>
    <td width="200" height="60"><a href="/"><img src="/images/logo.gif" width="200" height="60" border="0" alt="闲云书斋"></a></td>
    <td align="right"><font color="#666666">[<a href="/">首页</a>] [<a href="/sort/1.html">古典言情</a>] [<a href="/sort/2.html">武侠仙侠</a>] [<a href="/sort/3.html">历史军事</a>] [<a href="/top.html">排行榜</a>] [<a href="javascript:bookmark()">收藏本站</a>]</font></td>
  </tr>
</table>
<table width="960" border="0" align="center" cellpadding="0" cellspacing="1" bgcolor="#88C6E5">
  <tr bgcolor="#FFFFFF">
    <td height="28" align="center"><script language="javascript">ad_top();</script></td>
  </tr>
</table>
<table width="960" border="0" align="center" cellpadding="0" cellspacing="0">
  <tr>
    <td height="40" align="center"><font size="5" color="#0000A0"><b>第三回 夜访药铺 老掌柜话说旧年</b></font></td>
  </tr>
  <tr>
    <td height="24" align="center" bgcolor="#D6EBF7"><a href="4417.html">上一页</a> &nbsp;&nbsp;|&nbsp;&nbsp; <a href="index.html">返回书目</a> &nbsp;&nbsp;|&nbsp;&nbsp; <a href="4419.html">下一页</a> &nbsp;&nbsp;|&nbsp;&nbsp; <a href="javascript:bookmark()">加入书签</a></td>
  </tr>
  <tr>
    <td height="10"></td>
  </tr>
  <tr>
    <td>
      <table width="100%" border="0" cellspacing="0" cellpadding="12">
        <tr>
          <td class="booktext" style="font-size:16px; line-height:180%">
{{text}}
          </td>
        </tr>
      </table>
    </td>
  </tr>
  <tr>
    <td height="24" align="center" bgcolor="#D6EBF7"><a href="4417.html">上一页</a> &nbsp;&nbsp;|&nbsp;&nbsp; <a href="index.html">返回书目</a> &nbsp;&nbsp;|&nbsp;&nbsp; <a href="4419.html">下一页</a> &nbsp;&nbsp;|&nbsp;&nbsp; <a href="javascript:bookmark()">加入书签</a></td>
  </tr>
  <tr>
    <td align="center"><br><font color="#FF0000">温馨提示：按 回车[Enter]键 返回书目，按 ←键 返回上一页， 按 →键 进入下一页。</font><br><br></td>
  </tr>
</table>
<table width="960" border="0" align="center" cellpadding="4" cellspacing="0" bgcolor="#D6EBF7">
  <tr>
    <td align="center"><font color="#333333">本站所有作品均来自网络，版权归原作者所有。如有侵权请来信告知，我们将及时删除。<br>
      Copyright &copy; 2006-2012 闲云书斋 All rights reserved. 备案号：京ICP备00000000号</font>
      <script language="javascript" src="http://count.xianyunsz.com/count.asp?id=7"></script></td>
  </tr>
</table>
</body>
</html>
'''

BODY = paragraphs('''
却说阿蘅出了巷口，天已黑透，街上只有更夫的梆子声远远传来。她裹紧了身上的旧棉袄，一路沿着墙根走，走到回春堂门前，见门板已经上了，只在最右边留了一道缝，缝里透出一点昏黄的灯光。

她抬手轻轻叩了三下。里面先是一阵咳嗽，接着有人趿着鞋走过来，门缝里露出半张满是皱纹的脸。那老掌柜认出是她，愣了一愣，才侧身让她进去，又探头往街上左右看了看，方把门掩上。

铺子里一股陈年药材的气味，当归、陈皮、甘草混在一处，闻着倒叫人心安。老掌柜点上一支蜡烛，搬过一条长凳让她坐，自己却不坐，只扶着柜台站着，半晌才开口道：“姑娘深夜到此，可是为了你娘那桩旧事？”

阿蘅点点头，从怀里取出一方折得齐齐整整的手帕，打开来，里面是半张泛黄的药方。那药方上的字迹娟秀，末尾却缺了一角，缺口处隐约还看得见一点褐色的印子。

老掌柜接过药方，凑到烛火下看了许久，手竟微微发起抖来。他叹道：“这是你娘亲手写的。二十年前，她也是这般深夜来叩门，也是坐在你这个位置上。那一年城里闹疫，她开的这张方子，救了半条街的人。”

阿蘅听了，眼圈一红，却忍住了没有落泪，只问：“那后来呢？”

老掌柜摇头道：“后来的事，我只知道一半。另一半，须得去问雾隐山上的那位。”说罢，他将药方折好，郑重地放回她手中，又从柜台底下摸出一只小小的木匣，道：“这匣子是你娘临走时托我保管的，说若有一日她女儿找来，便交给她。”

阿蘅双手接过木匣，只觉沉甸甸的。正要打开，忽听门外一阵急促的脚步声由远而近，老掌柜脸色一变，吹灭了蜡烛。毕竟来者何人，且听下回分解。
''')


def pages():
    text = '\n'.join(f'&nbsp;&nbsp;&nbsp;&nbsp;{esc(p)}<br><br>' for p in BODY)
    yield 'zh-chapter-table', 'gbk', fill(PAGE, text=text).replace('\n', '\r\n'), BODY
