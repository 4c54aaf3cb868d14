#include "platform/ui/MessageText.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

namespace ui {

namespace {

bool IsBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

// A tab is measured and drawn as this many blanks: the painter would expand it to its own tab
// stops, wider than the width the line was measured with, and cut the line at the box's edge.
constexpr int TabBlanks = 4;

QString WithTabsAsBlanks(QString text) {
    return text.replace(u'\t', QString(TabBlanks, u' '));
}

} // namespace

MessageText::MessageText(const QString& text, QWidget* parent)
    : QAbstractScrollArea(parent), text_(text) {
    // Without kerning the advances of single characters add up to the width of the drawn line.
    QFont f = font();
    f.setKerning(false);
    setFont(f);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus); // the box's keys scroll it; the focus stays on OK
    viewport()->setAutoFillBackground(false);
    viewport()->setBackgroundRole(QPalette::Window);
    // Drawn by hand, so the text reaches assistive technologies as the widget's name (a shared
    // copy: nothing is copied unless one asks).
    setAccessibleName(text_);
}

qsizetype MessageText::ClusterLength(qsizetype at, qsizetype end) const {
    qsizetype n = 1;
    if (text_[at].isHighSurrogate() && at + 1 < end && text_[at + 1].isLowSurrogate())
        n = 2;
    // Combining marks stay with the character they belong to.
    while (at + n < end && text_[at + n].isMark())
        ++n;
    return n;
}

qreal MessageText::Advance(qsizetype at, qsizetype length) const {
    if (length != 1)
        return QFontMetricsF(font()).horizontalAdvance(text_.mid(at, length));
    if (advances_.empty())
        advances_.assign(0x10000, -1.0f);
    float& cached = advances_[text_[at].unicode()];
    if (cached < 0)
        cached =
            float(text_[at] == u'\t' ? TabBlanks * QFontMetricsF(font()).horizontalAdvance(u' ')
                                     : QFontMetricsF(font()).horizontalAdvance(text_[at]));
    return cached;
}

int MessageText::NaturalWidth(int limit) const {
    qreal widest = 0;
    qreal x = 0;
    const qsizetype end = text_.size();
    for (qsizetype i = 0; i < end;) {
        if (text_[i] == u'\n') {
            x = 0;
            ++i;
            continue;
        }
        if (x > limit) { // this paragraph is wide enough: skip to the next one
            const qsizetype next = text_.indexOf(u'\n', i);
            i = next < 0 ? end : next;
            continue;
        }
        const qsizetype n = ClusterLength(i, end);
        x += Advance(i, n);
        widest = qMax(widest, x);
        i += n;
    }
    return int(std::ceil(qMin(widest, qreal(limit))));
}

void MessageText::WrapParagraph(qsizetype begin, qsizetype end, qreal width) {
    const QString& text = text_; // read only: the text stays shared with the caller's copy
    qsizetype lineStart = begin;
    qreal x = 0;            // width of [lineStart, i)
    qsizetype breakAt = -1; // just after the last blank of the line
    qreal widthAtBreak = 0; // width of [lineStart, breakAt)
    for (qsizetype i = begin; i < end;) {
        const qsizetype n = ClusterLength(i, end);
        const qreal w = Advance(i, n);
        const bool blank = IsBlank(text[i]);
        // Blanks may hang past the line's end; anything else that does not fit starts a line.
        if (!blank && x + w > width && i > lineStart) {
            if (breakAt > lineStart) {
                lines_.push_back({lineStart, breakAt - lineStart});
                x -= widthAtBreak;
                lineStart = breakAt;
            } else {
                lines_.push_back({lineStart, i - lineStart});
                x = 0;
                lineStart = i;
            }
            breakAt = -1;
            continue; // the same character again, on the new line
        }
        x += w;
        i += n;
        if (blank) {
            breakAt = i;
            widthAtBreak = x;
        }
    }
    lines_.push_back({lineStart, end - lineStart});
}

void MessageText::WrapAt(int width) {
    const QString& text = text_;
    wrapWidth_ = qMax(1, width);
    lines_.clear();
    qsizetype begin = 0;
    for (;;) {
        const qsizetype next = text.indexOf(u'\n', begin);
        const qsizetype end = next < 0 ? text.size() : next;
        // A "\r" before the "\n" is part of the break, not of the line.
        const qsizetype shown = end > begin && text[end - 1] == u'\r' ? end - 1 : end;
        WrapParagraph(begin, shown, wrapWidth_);
        if (next < 0)
            break;
        begin = next + 1;
    }
    setFixedSize(wrapWidth_, ContentHeight());
    UpdateScrollRange();
}

void MessageText::LimitHeight(int maxHeight) {
    const bool scrolls = ContentHeight() > maxHeight;
    setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const int bar = scrolls ? verticalScrollBar()->sizeHint().width() : 0;
    setFixedSize(wrapWidth_ + bar, qMax(LineHeight(), qMin(ContentHeight(), maxHeight)));
    UpdateScrollRange();
}

void MessageText::UpdateScrollRange() {
    const int view = height();
    verticalScrollBar()->setRange(0, qMax(0, ContentHeight() - view));
    verticalScrollBar()->setPageStep(qMax(1, view - LineHeight()));
    verticalScrollBar()->setSingleStep(LineHeight());
}

bool MessageText::Scrolls() const {
    return verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
}

QString MessageText::LineText(qsizetype line) const {
    const Line& l = lines_.at(size_t(line));
    return text_.mid(l.start, l.length);
}

int MessageText::LineHeight() const {
    return qMax(1, fontMetrics().lineSpacing());
}

qsizetype MessageText::FirstVisibleLine() const {
    return qMin<qsizetype>(verticalScrollBar()->value() / LineHeight(), LineCount() - 1);
}

qsizetype MessageText::LastVisibleLine() const {
    const qint64 bottom = qint64(verticalScrollBar()->value()) + viewport()->height() - 1;
    return qMin<qsizetype>(bottom / LineHeight(), LineCount() - 1);
}

void MessageText::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::WindowText));
    const int lineHeight = LineHeight();
    const int ascent = fontMetrics().ascent();
    const int top = verticalScrollBar()->value();
    const QString& text = text_;
    for (qsizetype i = FirstVisibleLine(); i <= LastVisibleLine(); ++i) {
        const Line& l = lines_[size_t(i)];
        qsizetype length = l.length;
        while (length > 0 && IsBlank(text[l.start + length - 1]))
            --length; // hanging blanks are not drawn (a long run of them would cost)
        const int y = int(i * lineHeight - top);
        painter.drawText(QPoint(0, y + ascent), WithTabsAsBlanks(text.mid(l.start, length)));
    }
}

void MessageText::keyPressEvent(QKeyEvent* event) {
    QScrollBar* bar = verticalScrollBar();
    if (event->key() == Qt::Key_Home || event->key() == Qt::Key_End) {
        bar->setValue(event->key() == Qt::Key_Home ? bar->minimum() : bar->maximum());
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

} // namespace ui
