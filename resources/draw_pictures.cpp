// Draws the program's pictures: the 722 x 66 banner, the two 16 x 16
// toolbar icons and the 64 x 64 application icon. They are committed beside
// this file; run it again only to change them:
//   cmake --build build/release --target qoril-draw-pictures
//   QT_QPA_PLATFORM=offscreen build/release/resources/qoril-draw-pictures resources
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// Draws a page with its top-right corner folded: the top edge stops `fold` (0.3 of the width)
// short of the right side and a diagonal drops the same distance down it. Three text lines follow,
// inset a fifth of the width on each side, at 1.6, 2.6 and 3.6 fifths of the height; for the
// banner's 36 x 48 page that is y 24.36, 33.96 and 43.56. The pen and brush stay set to ink and
// paper afterwards.
void DrawPage(QPainter& painter, const QRectF& page, const QColor& paper, const QColor& ink) {
    const qreal fold = page.width() * 0.3;
    QPainterPath outline;
    outline.moveTo(page.topLeft());
    outline.lineTo(page.right() - fold, page.top());
    outline.lineTo(page.right(), page.top() + fold);
    outline.lineTo(page.bottomRight());
    outline.lineTo(page.bottomLeft());
    outline.closeSubpath();
    painter.setPen(QPen(ink, page.width() / 14.0));
    painter.setBrush(paper);
    painter.drawPath(outline);
    // The lines reuse the outline's pen, so they take the ink colour and a stroke width of width /
    // 14.
    const qreal step = page.height() / 5.0;
    for (int line = 1; line <= 3; ++line) {
        const qreal y = page.top() + step * (line + 0.6);
        painter.drawLine(QPointF(page.left() + page.width() * 0.2, y),
                         QPointF(page.right() - page.width() * 0.2, y));
    }
}

// The image is opaque RGB32, so the gradient fill covers every pixel; it runs diagonally from the
// top-left to the bottom-right corner.
QImage Banner() {
    QImage image(722, 66, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 722, 66);
    sky.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
    sky.setColorAt(1, QColor(0x3c, 0x9d, 0xd0));
    painter.fillRect(image.rect(), sky);
    // No pen is set, so the circles have no outline; DrawPage sets its own pen afterwards.
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 9; ++i) {
        painter.setBrush(QColor(255, 255, 255, 18 + 4 * i));
        // Centres step 36 px right from x 430 to 718, and y cycles 19, 33, 47 through (i % 3 - 1)
        // * 14. The radius shrinks from 26 to 18 while alpha grows from 18 to 50.
        painter.drawEllipse(QPointF(430 + 36 * i, 33 + ((i % 3) - 1) * 14), 26 - i, 26 - i);
    }
    DrawPage(painter, QRectF(18, 9, 36, 48), QColor(0xf7, 0xf7, 0xf2), QColor(0x1f, 0x4e, 0x8c));
    QFont title(QStringLiteral("Noto Sans CJK SC"));
    title.setPixelSize(26);
    title.setBold(true);
    painter.setFont(title);
    // DrawPage left its ink pen on the painter, so the title needs its own pen.
    painter.setPen(Qt::white);
    painter.drawText(QRectF(68, 4, 400, 36), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Qoril HTML转TXT"));
    QFont line(QStringLiteral("Noto Sans CJK SC"));
    line.setPixelSize(13);
    painter.setFont(line);
    painter.setPen(QColor(0xdd, 0xee, 0xff));
    painter.drawText(QRectF(70, 38, 460, 22), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("本地文件与网页，一键转换为纯文本"));
    return image;
}

// Every coordinate is a fraction of `size`; at 16 the arrow's pen is 2 px wide and its tip lies at
// (8, 9.6). ARGB32 starts uninitialised, so the transparent fill comes first.
QImage Icon(int size, bool convert) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    if (!convert) {
        // Import: a page with a green arrow into it.
        DrawPage(painter, QRectF(s * 0.28, s * 0.06, s * 0.62, s * 0.86), Qt::white,
                 QColor(0x44, 0x55, 0x66));
        painter.setPen(QPen(QColor(0x2e, 0x9e, 0x44), s / 8.0, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(s * 0.06, s * 0.6), QPointF(s * 0.5, s * 0.6));
        painter.drawLine(QPointF(s * 0.36, s * 0.46), QPointF(s * 0.5, s * 0.6));
        painter.drawLine(QPointF(s * 0.36, s * 0.74), QPointF(s * 0.5, s * 0.6));
    } else {
        // Convert: a blue angle-bracket page turning into a lined page.
        painter.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), s / 9.0, Qt::SolidLine, Qt::RoundCap));
        // The two strokes meet at (0.1s, 0.4s) and form a "<".
        painter.drawLine(QPointF(s * 0.3, s * 0.2), QPointF(s * 0.1, s * 0.4));
        painter.drawLine(QPointF(s * 0.1, s * 0.4), QPointF(s * 0.3, s * 0.6));
        DrawPage(painter, QRectF(s * 0.4, s * 0.2, s * 0.54, s * 0.74), Qt::white,
                 QColor(0xd0, 0x6a, 0x1a));
    }
    return image;
}

QImage AppIcon() {
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x4e, 0x8c));
    // A 60 px square inset 2 px on each side, with corners of radius 12.
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    DrawPage(painter, QRectF(17, 8, 34, 46), QColor(0xf7, 0xf7, 0xf2), QColor(0x3c, 0x9d, 0xd0));
    QFont mark(QStringLiteral("Noto Sans CJK SC"));
    mark.setPixelSize(15);
    mark.setBold(true);
    painter.setFont(mark);
    painter.setPen(QColor(0xd0, 0x6a, 0x1a));
    // The text box spans y 36 to 60 and covers the lower part of the page, which ends at y 54.
    painter.drawText(QRectF(2, 36, 60, 24), Qt::AlignCenter, QStringLiteral("TXT"));
    return image;
}

}  // namespace

// Writes the pictures into the folder given as the first argument, or into the current folder when
// there is none.
int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    bool ok = Banner().save(out.filePath(QStringLiteral("banner.jpg")), "JPG", 92);
    // The save comes before `&& ok` so that every picture is written even after an earlier
    // failure; any failure makes the exit status 1.
    ok = Icon(16, false).save(out.filePath(QStringLiteral("import.png"))) && ok;
    ok = Icon(16, true).save(out.filePath(QStringLiteral("convert.png"))) && ok;
    ok = AppIcon().save(out.filePath(QStringLiteral("app-icon.png"))) && ok;
    return ok ? 0 : 1;
}
