"""Small helpers shared by the site modules that build the test pages."""
import html


def paragraphs(block):
    """The paragraphs of a text block: runs of lines separated by blank lines."""
    return [' '.join(line.strip() for line in part.strip().splitlines())
            for part in block.strip().split('\n\n') if part.strip()]


def esc(text):
    return html.escape(text, quote=False)


def fill(template, **values):
    """Puts values in for {{name}}; the templates hold CSS and script braces."""
    for key, value in values.items():
        template = template.replace('{{' + key + '}}', value)
    assert '{{' not in template, template[template.index('{{'):][:40]
    return template
