#pragma once

#include <QAbstractScrollArea>
#include <QString>

#include <vector>

namespace ui {

// The text of a message box: plain text wrapped at a given width, a word wider than that broken
// inside it, shown at most as tall as asked and scrolled beyond that. The lines are found with
// the font's advances of single characters (kerning is off, so they add up to the width drawn),
// and only the lines in view are drawn: a text of many megabytes is laid out in a moment.
class MessageText : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit MessageText(const QString& text, QWidget* parent = nullptr);

    const QString& Text() const { return text_; }

    // The width of the widest line the text would have unwrapped, up to limit (pixels).
    int NaturalWidth(int limit) const;
    // Breaks the text into lines no wider than width: at the last blank that fits, else (a word
    // wider than the line) at the last character that fits. "\n" always ends a line.
    void WrapAt(int width);
    // Shows at most maxHeight pixels of the text; a taller text gets a vertical scroll bar,
    // beside the wrapped lines. Call after WrapAt.
    void LimitHeight(int maxHeight);

    int WrapWidth() const { return wrapWidth_; }
    qsizetype LineCount() const { return qsizetype(lines_.size()); }
    QString LineText(qsizetype line) const; // without its "\n"
    int LineHeight() const;
    int ContentHeight() const { return int(qMin<qint64>(LineCount() * LineHeight(), INT_MAX)); }
    bool Scrolls() const;
    // The lines wholly or partly in view.
    qsizetype FirstVisibleLine() const;
    qsizetype LastVisibleLine() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override; // adds Home and End to the scroll keys

private:
    struct Line {
        qsizetype start;
        qsizetype length;
    };
    qreal Advance(qsizetype at, qsizetype length) const;
    qsizetype ClusterLength(qsizetype at, qsizetype end) const;
    void WrapParagraph(qsizetype begin, qsizetype end, qreal width);
    void UpdateScrollRange();

    QString text_;
    std::vector<Line> lines_;
    int wrapWidth_ = 0;
    mutable std::vector<float> advances_; // advance of each BMP character, negative: not measured
};

} // namespace ui
