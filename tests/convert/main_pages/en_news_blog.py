"""English pages: a wire-service news story (byline, share bar, related
stories, inline ad slots; the dateline opens the text), a personal blog
post with comments and widgets, and a short brief under a university's
heavy menus."""
from page_kit import esc, fill, paragraphs

NEWS = '''<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Harbor town votes to let its ferry run on batteries | The Coastal Ledger</title>
<meta property="og:type" content="article">
<meta property="article:published_time" content="2023-10-04T14:02:00Z">
<script type="application/ld+json">{"@context":"https://schema.org","@type":"NewsArticle","headline":"Harbor town votes to let its ferry run on batteries","author":[{"@type":"Person","name":"Megan Tully"}]}</script>
<link rel="stylesheet" href="https://assets.coastalledger.com/css/main.b71e.css">
<script async src="https://securepubads.g.doubleclick.net/tag/js/gpt.js"></script>
</head>
<body class="article-page">
<a class="skip-link" href="#main">Skip to content</a>
<header class="site-header"><div class="masthead"><a href="/" class="logo">The Coastal Ledger</a><button class="menu-toggle" aria-expanded="false">Menu</button><a class="subscribe" href="/subscribe">Subscribe</a><a class="login" href="/account/login">Log in</a></div>
<nav class="sections" aria-label="Sections"><ul><li><a href="/news/">News</a></li><li><a href="/news/local/">Local</a></li><li><a href="/business/">Business</a></li><li><a href="/environment/">Environment</a></li><li><a href="/opinion/">Opinion</a></li><li><a href="/sports/">Sports</a></li><li><a href="/obituaries/">Obituaries</a></li><li><a href="/weather/">Weather</a></li><li><a href="/newsletters/">Newsletters</a></li></ul></nav></header>
<div class="ad-slot ad-leaderboard" id="div-gpt-ad-top"><span class="ad-label">Advertisement</span></div>
<main id="main">
<article class="story">
<header class="story-header"><a class="kicker" href="/environment/">Environment</a>
<h1 class="headline">Harbor town votes to let its ferry run on batteries</h1>
<p class="byline">By <a href="/staff/megan-tully/">Megan Tully</a> and <a href="/staff/raj-patel/">Raj Patel</a> &middot; Associated Press</p>
<p class="timestamp"><time datetime="2023-10-04T14:02:00Z">Updated 2:02 PM UTC, October 4, 2023</time></p>
<div class="share-bar"><a href="https://www.facebook.com/sharer/sharer.php?u=x">Share</a><a href="https://twitter.com/intent/tweet?url=x">Post</a><a href="mailto:?subject=x">Email</a><button class="copy-link">Copy Link</button></div>
</header>
<div class="story-body">
{{body}}
</div>
<footer class="story-footer"><p class="tags">Topics: <a href="/tag/ferries/">Ferries</a>, <a href="/tag/energy/">Energy</a>, <a href="/tag/maine/">Maine</a></p><p class="copyright">Copyright 2023 The Associated Press. All rights reserved. This material may not be published, broadcast, rewritten or redistributed.</p></footer>
</article>
<aside class="related"><h2>Related stories</h2><ul>
<li><a href="/news/2023/09/28/island-school-solar/">Island school finishes solar roof ahead of winter</a></li>
<li><a href="/business/2023/09/20/lobster-prices-fall/">Lobster prices fall as catches rise for a third year</a></li>
<li><a href="/environment/2023/09/12/seawall-vote/">Seawall vote postponed after residents pack meeting</a></li></ul></aside>
<section class="newsletter-signup"><h2>Get the Morning Ledger</h2><p>The day's top stories, delivered to your inbox every weekday.</p><form><input type="email" placeholder="Email address"><button>Sign up</button></form></section>
</main>
<footer class="site-footer"><ul><li><a href="/about/">About us</a></li><li><a href="/contact/">Contact</a></li><li><a href="/careers/">Careers</a></li><li><a href="/privacy/">Privacy policy</a></li><li><a href="/terms/">Terms of use</a></li></ul><p>&copy; 2023 The Coastal Ledger. All rights reserved.</p></footer>
</body>
</html>
'''

NEWS_BODY = paragraphs('''
BELFAST, Maine (AP) — Voters in this harbor town on Tuesday approved spending $4.2 million to convert the ferry that links them to two offshore islands from diesel to battery power, a change supporters say will cut fuel costs and the smell of exhaust that hangs over the dock every morning.

The measure passed 1,318 to 904 after a campaign that split neighbors and filled the town hall for three public hearings. State and federal grants will cover most of the cost; the town's share is about $600,000, to be paid over ten years.

"People on the islands have been asking for this for a long time," said Dana Whitcomb, who runs a general store on the larger of the two islands and rides the ferry several times a week. "It's quieter, and we won't be paying for diesel every time the price jumps."

Opponents argued that the technology was unproven in the cold, rough water of the bay and that the town should wait for larger ports to try it first. Some also worried about the cost of a new charging station at the town pier.

The ferry's operator said the vessel would be out of service for about four months next year while the work is done, and that a leased boat would fill in. Charging will take place during the twenty-minute layovers at each end of the route.

Similar conversions have been carried out in Norway and on a handful of routes in Washington state, where officials have reported lower maintenance costs alongside the fuel savings.
''')

BLOG = '''<!DOCTYPE html>
<html lang="en-US">
<head>
<meta charset="UTF-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Why I still keep a paper notebook &#8211; Slow Clicks</title>
<link rel='stylesheet' id='wp-block-library-css' href='https://slowclicks.blog/wp-includes/css/dist/block-library/style.min.css?ver=6.3.1' media='all' />
<link rel='stylesheet' id='twentytwentyone-style-css' href='https://slowclicks.blog/wp-content/themes/twentytwentyone/style.css?ver=1.9' media='all' />
<script src='https://slowclicks.blog/wp-includes/js/jquery/jquery.min.js?ver=3.7.0' id='jquery-core-js'></script>
</head>
<body class="post-template-default single single-post postid-1142 single-format-standard wp-embed-responsive">
<div id="page" class="site">
<a class="skip-link screen-reader-text" href="#content">Skip to content</a>
<header id="masthead" class="site-header has-title-and-tagline has-menu"><div class="site-branding"><p class="site-title"><a href="https://slowclicks.blog/">Slow Clicks</a></p><p class="site-description">Notes on tools, habits and not hurrying</p></div>
<nav id="site-navigation" class="primary-navigation" aria-label="Primary menu"><div class="primary-menu-container"><ul id="primary-menu-list" class="menu-wrapper"><li class="menu-item"><a href="https://slowclicks.blog/">Home</a></li><li class="menu-item"><a href="https://slowclicks.blog/about/">About</a></li><li class="menu-item"><a href="https://slowclicks.blog/archive/">Archive</a></li><li class="menu-item"><a href="https://slowclicks.blog/now/">Now</a></li></ul></div></nav></header>
<div id="content" class="site-content"><div id="primary" class="content-area"><main id="main" class="site-main">
<article id="post-1142" class="post-1142 post type-post status-publish format-standard hentry category-habits entry">
<header class="entry-header alignwide"><h1 class="entry-title">Why I still keep a paper notebook</h1></header>
<div class="entry-content">
{{body}}
</div>
<footer class="entry-footer default-max-width"><div class="posted-by"><span class="posted-on">Published <time class="entry-date published" datetime="2023-08-19T09:30:11+00:00">August 19, 2023</time></span><span class="byline">By <a href="https://slowclicks.blog/author/ines/" rel="author">Ines</a></span></div><div class="post-taxonomies"><span class="cat-links">Categorized as <a href="https://slowclicks.blog/category/habits/" rel="category tag">Habits</a></span></div></footer>
</article>
<div id="comments" class="comments-area default-max-width show-avatars">
<h2 class="comments-title">3 comments on &ldquo;Why I still keep a paper notebook&rdquo;</h2>
<ol class="comment-list">
<li id="comment-331" class="comment even thread-even depth-1"><article id="div-comment-331" class="comment-body"><footer class="comment-meta"><div class="comment-author vcard"><b class="fn">Tomasz</b> <span class="says">says:</span></div><div class="comment-metadata"><a href="https://slowclicks.blog/2023/08/19/paper-notebook/#comment-331"><time datetime="2023-08-19T12:04:51+00:00">August 19, 2023 at 12:04 pm</time></a></div></footer><div class="comment-content"><p>Same here. I tried every app and always come back to a cheap spiral notebook. The index page idea is great, stealing it.</p></div><div class="reply"><a rel='nofollow' class='comment-reply-link' href='#comment-331'>Reply</a></div></article></li>
<li id="comment-335" class="comment odd alt thread-odd thread-alt depth-1"><article id="div-comment-335" class="comment-body"><footer class="comment-meta"><div class="comment-author vcard"><b class="fn">Priya K.</b> <span class="says">says:</span></div><div class="comment-metadata"><a href="https://slowclicks.blog/2023/08/19/paper-notebook/#comment-335"><time datetime="2023-08-20T08:41:09+00:00">August 20, 2023 at 8:41 am</time></a></div></footer><div class="comment-content"><p>How do you deal with finding old notes though? That is the one thing that keeps me on my laptop.</p></div><div class="reply"><a rel='nofollow' class='comment-reply-link' href='#comment-335'>Reply</a></div></article></li>
<li id="comment-336" class="comment byuser comment-author-ines bypostauthor even depth-2"><article id="div-comment-336" class="comment-body"><footer class="comment-meta"><div class="comment-author vcard"><b class="fn">Ines</b> <span class="says">says:</span></div></footer><div class="comment-content"><p>Honestly, I mostly don't. The index helps, and the important things get copied into the computer at the end of the week anyway.</p></div></article></li>
</ol>
<div id="respond" class="comment-respond"><h2 id="reply-title" class="comment-reply-title">Leave a comment</h2><form action="https://slowclicks.blog/wp-comments-post.php" method="post" id="commentform" class="comment-form"><p class="comment-notes">Your email address will not be published. Required fields are marked *</p><p class="comment-form-comment"><label for="comment">Comment *</label><textarea id="comment" name="comment" cols="45" rows="5"></textarea></p><p class="form-submit"><input name="submit" type="submit" id="submit" class="submit" value="Post Comment" /></p></form></div>
</div>
</main></div></div>
<aside class="widget-area"><section id="search-2" class="widget widget_search"><form role="search" method="get" class="search-form" action="https://slowclicks.blog/"><label for="search-form-1">Search&hellip;</label><input type="search" id="search-form-1" class="search-field" value="" name="s" /><input type="submit" class="search-submit" value="Search" /></form></section>
<section id="recent-posts-2" class="widget widget_recent_entries"><h2 class="widget-title">Recent Posts</h2><ul><li><a href="https://slowclicks.blog/2023/08/02/one-tab/">The one-tab experiment</a></li><li><a href="https://slowclicks.blog/2023/07/14/walking-meetings/">Walking meetings, six months in</a></li><li><a href="https://slowclicks.blog/2023/06/30/email-twice/">Checking email twice a day</a></li></ul></section>
<section id="archives-2" class="widget widget_archive"><h2 class="widget-title">Archives</h2><ul><li><a href="https://slowclicks.blog/2023/08/">August 2023</a></li><li><a href="https://slowclicks.blog/2023/07/">July 2023</a></li><li><a href="https://slowclicks.blog/2023/06/">June 2023</a></li></ul></section></aside>
<footer id="colophon" class="site-footer"><div class="site-info"><div class="site-name"><a href="https://slowclicks.blog/">Slow Clicks</a></div><div class="powered-by">Proudly powered by <a href="https://wordpress.org/">WordPress</a>.</div></div></footer>
</div>
</body>
</html>
'''

BLOG_BODY = paragraphs('''
Every few months someone asks me which note-taking app I use, and every time the honest answer disappoints them: a paper notebook, A5, dotted pages, whatever brand the stationery shop near the station has in stock.

It is not nostalgia. I have tried most of the apps, some of them for a year or more, and I keep the important things in plain text files on my computer. But for the messy part of thinking, the part where I do not yet know what I think, paper wins for three reasons.

It has no other tabs. When I open the notebook, nothing in it wants my attention except what I put there. There is no badge, no sync conflict, no update waiting to be installed.

It is slow in the right way. Writing by hand is too slow to transcribe what someone says, so I have to decide what matters while they are still talking. My notes from meetings are shorter than they used to be, and far more useful.

It forgets well. Most of what I write down is only useful for a day or two. In an app, it would stay searchable forever and clutter every search. In a notebook, it quietly slides into the past as the pages fill up.

The one habit that made it work: I number the pages and keep an index on the first two. Anything I might need again gets a line in the index. At the end of the week, the few things that deserve to live longer get copied into the computer, and the notebook is free to forget the rest.
''')

SHORT = '''<!DOCTYPE html>
<html lang="en" dir="ltr">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1.0">
<title>Library extends weekend hours during exam period | Department of Earth Sciences | Northfield University</title>
<link rel="stylesheet" media="all" href="/sites/default/files/css/css_k2L0f0a9.css">
<script src="/sites/default/files/js/js_n5Yh21.js"></script>
</head>
<body class="path-node page-node-type-news">
<div class="alert-banner" role="region"><p>Campus advisory: the north parking deck is closed for repairs until further notice. <a href="/advisories/">More advisories</a></p></div>
<header class="global-header"><a href="https://www.northfield.edu/" class="wordmark">Northfield University</a>
<nav class="utility" aria-label="Utility"><ul><li><a href="https://www.northfield.edu/apply/">Apply</a></li><li><a href="https://www.northfield.edu/visit/">Visit</a></li><li><a href="https://www.northfield.edu/give/">Give</a></li><li><a href="https://my.northfield.edu/">MyNorthfield</a></li><li><a href="https://mail.northfield.edu/">Email</a></li><li><a href="https://www.northfield.edu/directory/">Directory</a></li></ul></nav>
<nav class="global" aria-label="Main">{{menu}}</nav></header>
<div class="unit-header"><a href="/">Department of Earth Sciences</a><nav class="unit-nav"><ul><li><a href="/about/">About</a></li><li><a href="/people/">People</a></li><li><a href="/undergraduate/">Undergraduate</a></li><li><a href="/graduate/">Graduate</a></li><li><a href="/research/">Research</a></li><li><a href="/news/">News</a></li><li><a href="/events/">Events</a></li><li><a href="/alumni/">Alumni</a></li></ul></nav></div>
<div class="layout-container">
<nav class="breadcrumb"><ol><li><a href="/">Home</a></li><li><a href="/news/">News</a></li><li>Library extends weekend hours during exam period</li></ol></nav>
<main role="main"><div class="region region-content">
<article role="article" class="node node--type-news node--view-mode-full">
<h1 class="page-title"><span class="field field--name-title">Library extends weekend hours during exam period</span></h1>
<div class="node__meta">Posted on <time>December 1, 2023</time></div>
<div class="clearfix text-formatted field field--name-body field--type-text-with-summary field__item">{{body}}</div>
</article>
</div></main>
<aside class="sidebar"><h2>Upcoming events</h2><ul><li><a href="/events/seminar-dec-6/">Seminar: Glacial lakes of the Andes</a> <span>Dec 6</span></li><li><a href="/events/open-house/">Graduate open house</a> <span>Dec 8</span></li><li><a href="/events/holiday-party/">Department holiday party</a> <span>Dec 15</span></li></ul>
<h2>Quick links</h2><ul><li><a href="/forms/">Forms</a></li><li><a href="/safety/">Lab safety</a></li><li><a href="/facilities/">Facilities</a></li><li><a href="/it/">IT help</a></li><li><a href="/jobs/">Job openings</a></li></ul></aside>
</div>
<footer class="global-footer"><div class="contact">Department of Earth Sciences<br>210 Harlan Hall<br>Northfield University</div>
<ul class="social"><li><a href="https://facebook.com/">Facebook</a></li><li><a href="https://instagram.com/">Instagram</a></li><li><a href="https://youtube.com/">YouTube</a></li><li><a href="https://linkedin.com/">LinkedIn</a></li></ul>
<ul class="legal"><li><a href="https://www.northfield.edu/accessibility/">Accessibility</a></li><li><a href="https://www.northfield.edu/privacy/">Privacy</a></li><li><a href="https://www.northfield.edu/nondiscrimination/">Non-discrimination</a></li><li><a href="https://www.northfield.edu/emergency/">Emergency information</a></li></ul><p>&copy; 2023 Northfield University</p></footer>
</body>
</html>
'''

SHORT_BODY = paragraphs('''
The science library in Harlan Hall will stay open until midnight on Saturdays and Sundays from December 9 through December 17, to give students more quiet space to study for final exams.

Group study rooms can be booked up to three days ahead through the library website. Staff will be at the help desk until 8 p.m. on those weekends; after that, a student ID is needed to enter the building.
''')

MENU = {'Academics': ['Majors and minors', 'Graduate programs', 'Online learning', 'Summer session', 'Academic calendar', 'Libraries'],
        'Admissions': ['Undergraduate', 'Graduate', 'Transfer', 'International', 'Tuition and aid', 'Visit campus'],
        'Research': ['Centers and institutes', 'Undergraduate research', 'Research news', 'Funding'],
        'Campus life': ['Housing', 'Dining', 'Clubs and organizations', 'Health and wellness', 'Recreation', 'Arts'],
        'Athletics': ['Varsity sports', 'Intramurals', 'Tickets'],
        'About': ['Mission', 'Leadership', 'Facts and figures', 'History', 'News', 'Contact']}


def pages():
    yield 'en-news', 'utf-8', fill(NEWS, body='\n'.join(
        f'<p>{esc(p)}</p>' + ('\n<div class="ad-slot ad-inline"><span class="ad-label">Advertisement</span></div>'
                              if i == 2 else '') for i, p in enumerate(NEWS_BODY))), NEWS_BODY
    yield 'en-blog', 'utf-8', fill(BLOG, body='\n'.join(
        f'<p>{esc(p)}</p>' for p in BLOG_BODY)), BLOG_BODY
    menu = '<ul>' + ''.join(f'<li><a href="https://www.northfield.edu/{k.lower().replace(" ", "-")}/">{k}</a><ul>'
                            + ''.join(f'<li><a href="https://www.northfield.edu/{s.lower().replace(" ", "-")}/">{s}</a></li>'
                                      for s in v) + '</ul></li>' for k, v in MENU.items()) + '</ul>'
    yield 'en-short', 'utf-8', fill(SHORT, menu=menu, body=''.join(f'<p>{esc(p)}</p>' for p in SHORT_BODY)), SHORT_BODY
