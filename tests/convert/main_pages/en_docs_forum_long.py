"""English pages: a documentation page whose code blocks carry a line-number
gutter as spans and a copy button, a phpBB-style forum thread, and a long
magazine piece with subheads, a pull quote and inline ads."""
from page_kit import esc, fill, paragraphs

DOCS = '''<!DOCTYPE html>
<html class="no-js" lang="en">
<head>
<meta charset="utf-8" />
<meta name="viewport" content="width=device-width, initial-scale=1.0" />
<title>Retrying failed requests &mdash; tidewater 2.4 documentation</title>
<link rel="stylesheet" href="_static/pygments.css" type="text/css" />
<link rel="stylesheet" href="_static/css/theme.css" type="text/css" />
<script src="_static/documentation_options.js"></script>
<script src="_static/clipboard.min.js"></script>
</head>
<body class="wy-body-for-nav">
<div class="wy-grid-for-nav">
<nav data-toggle="wy-nav-shift" class="wy-nav-side"><div class="wy-side-scroll"><div class="wy-side-nav-search"><a href="index.html" class="icon icon-home">tidewater</a><div class="version">2.4</div><div role="search"><form id="rtd-search-form" class="wy-form" action="search.html" method="get"><input type="text" name="q" placeholder="Search docs" /></form></div></div>
<div class="wy-menu wy-menu-vertical" data-spy="affix" role="navigation" aria-label="Navigation menu"><p class="caption"><span class="caption-text">User guide</span></p><ul class="current">
<li class="toctree-l1"><a class="reference internal" href="install.html">Installation</a></li>
<li class="toctree-l1"><a class="reference internal" href="quickstart.html">Quickstart</a></li>
<li class="toctree-l1"><a class="reference internal" href="sessions.html">Sessions</a></li>
<li class="toctree-l1 current"><a class="current reference internal" href="#">Retrying failed requests</a><ul><li class="toctree-l2"><a class="reference internal" href="#backoff">Backoff</a></li><li class="toctree-l2"><a class="reference internal" href="#which-errors-are-retried">Which errors are retried</a></li></ul></li>
<li class="toctree-l1"><a class="reference internal" href="timeouts.html">Timeouts</a></li>
<li class="toctree-l1"><a class="reference internal" href="auth.html">Authentication</a></li>
<li class="toctree-l1"><a class="reference internal" href="streaming.html">Streaming uploads</a></li></ul>
<p class="caption"><span class="caption-text">Reference</span></p><ul><li class="toctree-l1"><a class="reference internal" href="api.html">API</a></li><li class="toctree-l1"><a class="reference internal" href="changelog.html">Changelog</a></li></ul></div></div></nav>
<section data-toggle="wy-nav-shift" class="wy-nav-content-wrap"><div class="wy-nav-content"><div class="rst-content">
<div role="navigation" aria-label="Page navigation"><ul class="wy-breadcrumbs"><li><a href="index.html" class="icon icon-home"></a> &raquo;</li><li>Retrying failed requests</li><li class="wy-breadcrumbs-aside"><a href="_sources/retries.rst.txt" rel="nofollow"> View page source</a></li></ul><hr/></div>
<div role="main" class="document" itemscope="itemscope" itemtype="http://schema.org/Article"><div itemprop="articleBody">
<section id="retrying-failed-requests">
<h1>Retrying failed requests<a class="headerlink" href="#retrying-failed-requests" title="Permalink to this heading">&#182;</a></h1>
{{body}}
</section>
</div></div>
<footer><div class="rst-footer-buttons" role="navigation" aria-label="Footer"><a href="sessions.html" class="btn btn-neutral float-left" title="Sessions" accesskey="p" rel="prev"><span class="fa fa-arrow-circle-left" aria-hidden="true"></span> Previous</a><a href="timeouts.html" class="btn btn-neutral float-right" title="Timeouts" accesskey="n" rel="next">Next <span class="fa fa-arrow-circle-right" aria-hidden="true"></span></a></div><hr/><div role="contentinfo"><p>&#169; Copyright 2019-2024, the tidewater authors.</p></div>Built with <a href="https://www.sphinx-doc.org/">Sphinx</a> using a theme provided by <a href="https://readthedocs.org">Read the Docs</a>.</footer>
</div></div></section>
</div>
<script>new ClipboardJS('.copybtn');</script>
</body>
</html>
'''

DOCS_PARTS = [
    ('p', 'Network requests fail for many reasons that have nothing to do with your code: a server restarts, a load balancer drops a connection, a rate limit is hit. tidewater can retry such requests for you, so that a single hiccup does not end a long job.'),
    ('p', 'Retries are off by default. Turn them on for a session by passing a Retry object:'),
    ('code', 'import tidewater\nfrom tidewater.retry import Retry\n\nsession = tidewater.Session(retry=Retry(total=5, backoff=0.5))\nresponse = session.get("https://example.org/data.json")'),
    ('h2', 'Backoff'),
    ('p', 'Between attempts, tidewater waits backoff * 2 ** (attempt - 1) seconds, plus a small random jitter so that many clients do not retry in step. With backoff=0.5 the waits are 0.5, 1, 2 and 4 seconds. A Retry-After header from the server always takes precedence.'),
    ('h2', 'Which errors are retried'),
    ('p', 'Connection errors and read timeouts are retried for every method. Responses with status 429, 502, 503 or 504 are retried only for idempotent methods (GET, HEAD, PUT, DELETE, OPTIONS), since repeating a POST could create the same record twice. To change the list:'),
    ('code', 'retry = Retry(total=3, status_forcelist={500, 503}, allowed_methods={"GET", "POST"})'),
]


def docs_block(kind, text):
    if kind != 'code':
        return f'<{kind}>{esc(text)}</{kind}>' if kind == 'p' else \
            f'<{kind} id="{text.lower().replace(" ", "-")}">{esc(text)}<a class="headerlink" href="#{text.lower().replace(" ", "-")}">&#182;</a></{kind}>'
    lines = text.split('\n')
    inner = '\n'.join(f'<span class="linenos">{i:>2}</span>{esc(line)}' for i, line in enumerate(lines, 1))
    return ('<div class="highlight-python notranslate"><div class="highlight"><pre><span></span>'
            f'{inner}\n</pre><button class="copybtn o-tooltip--left" data-tooltip="Copy" data-clipboard-target="#code">'
            '<svg xmlns="http://www.w3.org/2000/svg" class="icon icon-tabler icon-tabler-copy" width="44" height="44" viewBox="0 0 24 24"><title>Copy to clipboard</title><rect x="8" y="8" width="12" height="12" rx="2" /></svg></button></div></div>')


FORUM = '''<!DOCTYPE html>
<html dir="ltr" lang="en-gb">
<head>
<meta charset="utf-8" />
<meta http-equiv="X-UA-Compatible" content="IE=edge">
<title>Sourdough starter smells like nail polish remover - normal? - The Bread Board</title>
<link href="./styles/prosilver/theme/stylesheet.css?assets_version=112" rel="stylesheet">
</head>
<body id="phpbb" class="nojs notouch section-viewtopic ltr ">
<div id="wrap" class="wrap">
<div id="page-header"><div class="headerbar" role="banner"><div class="inner"><div id="site-description" class="site-description"><a id="logo" class="logo" href="./index.php" title="Board index"><span class="site_logo"></span></a><h1>The Bread Board</h1><p>A friendly forum for home bakers</p></div>
<div id="search-box" class="search-box search-header" role="search"><form action="./search.php" method="get" id="search"><input name="keywords" id="keywords" type="search" maxlength="128" title="Search for keywords" class="inputbox search tiny" size="20" value="" placeholder="Search…" /><button class="button button-search" type="submit" title="Search">Search</button></form></div></div></div>
<div class="navbar" role="navigation"><ul id="nav-main" class="nav-main linklist" role="menubar"><li><a href="/app.php/help/faq" rel="help" title="Frequently Asked Questions" role="menuitem">FAQ</a></li><li><a href="./ucp.php?mode=register" role="menuitem">Register</a></li><li><a href="./ucp.php?mode=login" title="Login" accesskey="x" role="menuitem">Login</a></li></ul>
<ul id="nav-breadcrumbs" class="nav-breadcrumbs linklist navlinks" role="menubar"><li class="breadcrumbs"><span class="crumb"><a href="./index.php" accesskey="h">Board index</a></span><span class="crumb"><a href="./viewforum.php?f=3">Sourdough</a></span><span class="crumb"><a href="./viewforum.php?f=9">Starters and levains</a></span></li></ul></div></div>
<div id="page-body" class="page-body" role="main">
<h2 class="topic-title"><a href="./viewtopic.php?t=18842">Sourdough starter smells like nail polish remover - normal?</a></h2>
<div class="action-bar bar-top"><a href="./posting.php?mode=reply&amp;t=18842" class="button" title="Post a reply"><span>Post Reply</span></a><div class="pagination">4 posts &bull; Page <strong>1</strong> of <strong>1</strong></div></div>
{{posts}}
<div class="action-bar bar-bottom"><a href="./posting.php?mode=reply&amp;t=18842" class="button"><span>Post Reply</span></a></div>
<div class="stat-block online-list"><h3>Who is online</h3><p>Users browsing this forum: No registered users and 7 guests</p></div>
</div>
<div id="page-footer" class="page-footer" role="contentinfo"><div class="copyright">Powered by <a href="https://www.phpbb.com/">phpBB</a>&reg; Forum Software &copy; phpBB Limited</div><div class="footer-row"><a href="/app.php/privacy">Privacy</a> | <a href="/app.php/terms">Terms</a></div></div>
</div>
</body>
</html>
'''

POST = '''<div id="p{{pid}}" class="post has-profile {{bg}}"><div class="inner">
<dl class="postprofile" id="profile{{pid}}"><dt class="has-profile-rank no-avatar"><a href="./memberlist.php?mode=viewprofile&amp;u={{uid}}" class="username">{{user}}</a></dt><dd class="profile-rank">{{rank}}</dd><dd class="profile-posts"><strong>Posts:</strong> <a href="./search.php?author_id={{uid}}&amp;sr=posts">{{count}}</a></dd><dd class="profile-joined"><strong>Joined:</strong> {{joined}}</dd><dd class="profile-custom-field profile-phpbb_location"><strong>Location:</strong> {{where}}</dd></dl>
<div class="postbody"><div id="post_content{{pid}}">
<h3 class="first"><a href="#p{{pid}}">{{subject}}</a></h3>
<p class="author"><a class="unread" href="./viewtopic.php?p={{pid}}#p{{pid}}" title="Post"><span class="imageset icon_post_target"></span></a><span class="responsive-hide">by <strong><a href="./memberlist.php?mode=viewprofile&amp;u={{uid}}" class="username">{{user}}</a></strong> &raquo; </span>{{time}}</p>
<div class="content">{{message}}</div>
{{signature}}
</div></div>
<div class="back2top"><a href="#top" class="top" title="Top">Top</a></div>
</div></div>
<hr class="divider" />
'''

SUBJECT = 'Sourdough starter smells like nail polish remover - normal?'
FIRST = paragraphs('''
Hi all, first post here. I started a rye starter twelve days ago following the recipe in the pinned thread (equal weights flour and water, fed once a day at about 8 pm).

For the first week it was bubbly and smelled kind of like yogurt. Since Sunday it has a really sharp smell, like nail polish remover, and a layer of grey liquid on top every morning. It still rises a bit after feeding but nowhere near doubling.

My kitchen is around 24 C. I am using a wholemeal rye from the supermarket and tap water that I leave out overnight.

Is it dying? Should I throw it out and start again, or is this a phase? Thanks in advance!
''')

REPLIES = [
    ('crumbshot', 'Re: Sourdough starter smells like nail polish remover - normal?', 'Totally normal, it is hungry. That smell is the yeast running out of food. At 24 C once a day is not enough, try twice a day and pour off the grey liquid (hooch) before feeding.', 'Bake, eat, repeat.'),
    ('Marguerite', 'Re: Sourdough starter smells like nail polish remover - normal?', 'Agree with crumbshot. Also try keeping less of it: discard down to 20 g and feed 50 g flour and 50 g water. It will be doubling within a week.', ''),
    ('loafer99', 'Re: Sourdough starter smells like nail polish remover - normal?', 'Mine did exactly the same thing in summer. Two feeds a day fixed it.', 'My blog: loafer99 bakes (link in profile)'),
]


def forum_post(i, user, subject, message, signature, first=False):
    pid = 201440 + i * 3
    sig = f'<div id="sig{pid}" class="signature">{esc(signature)}</div>' if signature else ''
    return fill(POST, pid=str(pid), uid=str(5100 + i * 77), user=user, subject=esc(subject), message=message,
                signature=sig, bg='bg2' if i % 2 else 'bg1', rank='New member' if first else 'Regular',
                count=str(3 if first else 400 + i * 191), joined='Mon Mar 04, 2024 7:12 pm',
                where='Leeds' if first else 'Somewhere warm', time=f'Wed Mar 13, 2024 {9 + i}:0{i} am')


LONG_SECTIONS = [
    ('', '''
The first thing you notice about the seed vault at Kestrel Hill is the cold. Not the cold of a January morning, which comes and goes, but a steady, patient cold that the building keeps for itself: minus eighteen degrees, every hour of every day, behind two steel doors and a concrete wall as thick as a man is tall.

Inside are about forty thousand small foil packets, each holding a few hundred seeds. Some are wheat and barley collected from farms that no longer exist. Some are wild relatives of crops, gathered from roadside verges and riverbanks before the roads were widened and the rivers straightened. A few are the only known samples of their kind anywhere in the world.

"People imagine a vault like this is about the end of the world," says Ruth Amadi, who has managed the collection for eleven years. "It is much more ordinary than that. It is about the end of a field, or the end of one farmer's career, or a flood that takes out a research station. Small ends happen all the time."
'''),
    ('A library that has to keep breathing', '''
A seed is not a book. Left on a shelf long enough, even in the cold, it dies. So every packet in the vault has a date on which it must be tested: a sample of its seeds is taken out, soaked and laid on damp paper to see how many still germinate.

When the rate falls below about eighty-five percent, the seeds have to be grown out. That means planting them, tending them through a full season, and harvesting fresh seed to replace the old. For a wheat variety that is a few square metres of field and a summer's work. For a wild grass that sheds its seed the moment it ripens, or a bean that only flowers in short days, it can take years of trial and error.

The vault's small team grows out around four hundred accessions a year. At that pace, Amadi says, they are only just keeping up. "We are a library where every book slowly fades, and we have to copy it out by hand before it goes blank."
'''),
    ('The collectors', '''
Most of what is in the vault came from a handful of people who spent their summers walking. In the 1970s and 1980s, collectors with notebooks, paper bags and a good pair of boots travelled the country's remaining patches of old farmland, asking farmers for a handful of whatever they had always grown.

Their notebooks are kept in a filing cabinet in the office upstairs, and they are as valuable as the seeds. A packet labelled only with a number is of limited use; one that records where it was found, in what soil, next to what other plants, and what the farmer said about it, is a piece of history that a plant breeder can actually work with.

One of those collectors, now in his eighties, still visits twice a year. He remembers individual fields. He remembers which farmer's wife gave him tea and which one set the dog on him. "He is our best database," Amadi says, only half joking.
'''),
    ('What the cold cannot do', '''
The vault protects what has already been collected. It cannot protect what is still growing out there, and that, says Amadi, is where most of the loss now happens. Wild relatives of crops disappear quietly when a hedge is grubbed up or a verge is sprayed. No one notices, because no one was looking.

That is why the team has started working with farmers again, this time to keep old varieties growing in fields rather than only in freezers. A seed in a field keeps adapting to the weather, the pests and the soil. A seed in a freezer is a snapshot.

"Both matter," she says, closing the second steel door behind her and pulling off her gloves. "The freezer is the insurance. The field is the life."
'''),
]


def long_page():
    parts, body = [], []
    for n, (subhead, block) in enumerate(LONG_SECTIONS):
        paras = paragraphs(block)
        if subhead:
            parts.append(f'<h2 class="article__subhead">{esc(subhead)}</h2>')
            body.append(subhead)
        for j, p in enumerate(paras):
            parts.append(f'<p class="article__paragraph">{esc(p)}</p>')
            body.append(p)
            if n == 1 and j == 0:
                parts.append('<aside class="pullquote"><blockquote>&ldquo;We are a library where every book slowly fades.&rdquo;</blockquote></aside>')
            if j == 1 and n in (0, 2):
                parts.append('<div class="ad-container ad-container--inline" data-ad-slot="inline-%d"><p class="ad-container__label">Advertisement</p><div id="ad-inline-%d"></div></div>' % (n, n))
        if n == 1:
            parts.append('<div class="inline-newsletter"><h3>Sign up for The Long Read</h3><p>Our best features, every Saturday morning.</p><a href="/newsletters/long-read">Sign up</a></div>')
    page = LONG.replace('{{body}}', '\n'.join(parts))
    return page, body


LONG = '''<!DOCTYPE html>
<html lang="en-GB">
<head>
<meta charset="utf-8">
<title>The freezer and the field: inside a seed vault racing the clock | The Long Read | Meridian Weekly</title>
<meta name="viewport" content="width=device-width,initial-scale=1">
<link rel="stylesheet" href="https://static.meridianweekly.co.uk/build/main.3f9a.css">
<script>window.dataLayer=window.dataLayer||[];dataLayer.push({section:'long-read',wordcount:1180});</script>
</head>
<body>
<div id="consent-banner" class="consent"><p>We use cookies to improve your experience and show relevant advertising. <a href="/cookies">Manage preferences</a></p><button>Accept all</button></div>
<header class="header"><a class="header__logo" href="/">Meridian Weekly</a><nav class="header__nav"><a href="/news">News</a><a href="/politics">Politics</a><a href="/culture">Culture</a><a href="/science">Science</a><a href="/long-read">The Long Read</a><a href="/podcasts">Podcasts</a><a href="/puzzles">Puzzles</a></nav><a class="header__support" href="/support">Support us</a></header>
<main>
<article class="article article--longform">
<header class="article__header"><p class="article__series"><a href="/long-read">The Long Read</a></p>
<h1 class="article__headline">The freezer and the field: inside a seed vault racing the clock</h1>
<p class="article__standfirst">Forty thousand packets of seed sit at minus eighteen degrees in a hillside vault. Keeping them alive is slower, stranger work than anyone expects.</p>
<p class="article__byline">By <a href="/profile/hannah-lowe">Hannah Lowe</a> &middot; Photographs by <a href="/profile/sam-oyelaran">Sam Oyelaran</a></p>
<p class="article__date"><time datetime="2024-02-17">Sat 17 Feb 2024 06.00 GMT</time> &middot; 14 min read</p>
<figure class="article__lead-media"><img src="https://i.meridianweekly.co.uk/img/2024/02/vault-door.jpg" alt="The steel door of the vault" width="1200" height="800"></figure>
</header>
<div class="article__body">
{{body}}
</div>
<footer class="article__footer"><p class="article__tags"><a href="/science/agriculture">Agriculture</a> <a href="/science/biodiversity">Biodiversity</a> <a href="/long-read">The Long Read</a></p><div class="article__share"><a href="#">Share on Facebook</a><a href="#">Share on X</a><a href="#">Share via Email</a></div></footer>
</article>
<section class="onwards"><h2>More from The Long Read</h2><ul><li><a href="/long-read/2024/feb/10/lighthouse-keepers">The last lighthouse keepers</a></li><li><a href="/long-read/2024/feb/03/salt-marsh">Saving the salt marsh, one spadeful at a time</a></li><li><a href="/long-read/2024/jan/27/bell-foundry">What happened to England's last bell foundry?</a></li><li><a href="/long-read/2024/jan/20/night-buses">A night on the buses</a></li></ul></section>
<section class="most-read"><h2>Most read</h2><ol><li><a href="/news/1">Council tax rises confirmed for April</a></li><li><a href="/culture/2">The ten best novels of the year so far</a></li><li><a href="/science/3">Why the winter was so wet</a></li></ol></section>
</main>
<footer class="footer"><ul><li><a href="/about">About us</a></li><li><a href="/contact">Contact us</a></li><li><a href="/complaints">Complaints</a></li><li><a href="/terms">Terms and conditions</a></li><li><a href="/privacy">Privacy policy</a></li></ul><p>&copy; 2024 Meridian Weekly Ltd. All rights reserved.</p></footer>
</body>
</html>
'''


def pages():
    yield ('en-docs', 'utf-8', fill(DOCS, body='\n'.join(docs_block(k, t) for k, t in DOCS_PARTS)),
           [t for _, t in DOCS_PARTS])
    posts = [forum_post(0, 'wheatgerm_jo', SUBJECT, ''.join(f'{esc(p)}<br><br>' for p in FIRST), '', True)]
    posts += [forum_post(i, u, s, esc(m), sig) for i, (u, s, m, sig) in enumerate(REPLIES, 1)]
    yield 'en-forum', 'utf-8', fill(FORUM, posts='\n'.join(posts)), [SUBJECT] + FIRST
    page, body = long_page()
    yield 'en-longform', 'utf-8', page, body
