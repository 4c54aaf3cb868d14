#include "platform/ui/StdCtrls.h"

#include "platform/ui/ComboItems.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/TextEntry.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>
#include <limits>

// Qt's default maximum length (32767) would be a limit of its own: "no limit" is the largest.
static constexpr int NoLengthLimit = std::numeric_limits<int>::max();

TEdit::TEdit(QWidget* parent) : QLineEdit(parent), limit_(NoLengthLimit) {
    QLineEdit::setMaxLength(NoLengthLimit); // the limit is ours, counted in characters
    ui::GuardTextEntry(this, [this] { return limit_; });
}

void TEdit::setMaxLength(int characters) {
    limit_ = characters > 0 ? characters : NoLengthLimit;
}

void TEdit::Reset() {
    setText(initialText_);
}

void TEdit::CaptureInitialState() {
    initialText_ = text();
}

TButton::TButton(QWidget* parent) : QPushButton(parent) {
    setAutoDefault(false);
    setDefault(false);
    setFocusPolicy(Qt::StrongFocus);
}

QChar ui::AcceleratorLetterOf(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != u'&')
            continue;
        if (caption.at(i + 1) != u'&')
            return caption.at(i + 1);
        ++i; // "&&" is a literal ampersand
    }
    return {};
}

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent) {
    setModel(new ui::ComboItems(this));
    setEditable(true);
    // Qt's default completer completes inline and ignores case: typing "4" with "40" in the list
    // shows "40", and leaving the box turns "s" into the item "S". The text line keeps what was
    // typed; without a completer, leaving the box matches items case-sensitively only.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    // Qt's combo box takes the focus from a wheel turned over it (WheelFocus), and would then
    // change with it: the focus comes by Tab or a click only.
    setFocusPolicy(Qt::StrongFocus);
    setMaxVisibleItems(8);
    lineEdit()->setMaxLength(NoLengthLimit);
    ui::GuardTextEntry(lineEdit(), {});

    // QComboBox selects the first item when items arrive in an empty list and picks another
    // current item when rows go: the text line is put back after every change of the list.
    // These slots are connected after QComboBox's own, so they run after its changes.
    QAbstractItemModel* m = model();
    auto save = [this] {
        if (listChanges_++ == 0) {
            savedText_ = lineEdit()->text();
            savedIndex_ = currentIndex();
        }
    };
    auto restore = [this] {
        if (--listChanges_ == 0)
            RestoreAfterListChange(savedIndex_, savedText_);
    };
    connect(m, &QAbstractItemModel::rowsAboutToBeInserted, this, save);
    connect(m, &QAbstractItemModel::rowsInserted, this, restore);
    connect(m, &QAbstractItemModel::rowsAboutToBeRemoved, this, save);
    connect(m, &QAbstractItemModel::rowsRemoved, this, restore);
    connect(m, &QAbstractItemModel::modelAboutToBeReset, this, save);
    connect(m, &QAbstractItemModel::modelReset, this, restore);
}

void TComboBox::wheelEvent(QWheelEvent* event) {
    // Only the box the clerk is in changes with the wheel, as the platform's combo boxes do;
    // over any other the wheel goes on to what holds it (a scrolled form scrolls).
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

void TComboBox::focusInEvent(QFocusEvent* event) {
    QComboBox::focusInEvent(event);
    // Entered by the keyboard or by code, the whole text is selected, so typing replaces it (Qt
    // selects it only when nothing is selected yet). A click keeps the cursor where it went, and
    // the return from another window (a message box, the drop-down list) keeps the selection.
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
        lineEdit()->selectAll();
        break;
    default:
        break;
    }
}

void TComboBox::addItem(const QString& text) {
    insertItems(count(), {text});
}

void TComboBox::addItems(const QStringList& texts) {
    insertItems(count(), texts);
}

void TComboBox::insertItem(int index, const QString& text) {
    insertItems(index, {text});
}

void TComboBox::insertItems(int index, const QStringList& texts) {
    static_cast<ui::ComboItems*>(model())->InsertTexts(index, texts);
}

void TComboBox::RestoreAfterListChange(int indexBefore, const QString& textBefore) {
    // An item that Qt made current on its own (the first one to arrive, its text maybe not set
    // yet) is no choice of the user's.
    if (indexBefore < 0 && currentIndex() >= 0)
        setCurrentIndex(-1);
    KeepText(textBefore);
}

void TComboBox::KeepText(const QString& text) {
    if (currentIndex() >= 0 && itemText(currentIndex()) == text && lineEdit()->text() == text)
        return;
    setCurrentIndex(-1);
    setEditText(text);
}

QString TComboBox::Text() const {
    return lineEdit()->text().normalized(QString::NormalizationForm_C);
}

void TComboBox::SetText(const QString& t) {
    KeepText(t);
}

void TComboBox::setInitialText(const QString& t) {
    initialText_ = t;
    KeepText(t);
}

QStringList TComboBox::Items() const {
    QStringList out;
    out.reserve(count());
    for (int i = 0; i < count(); ++i)
        out << itemText(i);
    return out;
}

void TComboBox::CaptureInitialState() {
    declaredCount_ = count();
    KeepText(initialText_);
}

void TComboBox::ReplaceLookupItems(const QStringList& rows) {
    ReplaceLookupRows(core::TextColumn(rows));
}

void TComboBox::ReplaceLookupRows(core::TextColumn rows) {
    const QString text = lineEdit()->text();
    const int index = currentIndex();
    ++listChanges_; // one restore at the end, not one per step
    static_cast<ui::ComboItems*>(model())->ReplaceFrom(std::min(declaredCount_, count()),
                                                       std::move(rows));
    --listChanges_;
    RestoreAfterListChange(index, text);
}

void TComboBox::Reset() {
    KeepText(initialText_);
}

TLabel::TLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

TPanel::TPanel(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setLineWidth(1);
}

void TPanel::setLowered(bool on) {
    lowered_ = on;
    setFrameShadow(on ? QFrame::Sunken : QFrame::Raised);
}

void TPanel::setAlignClient(bool on) {
    alignClient_ = on;
    Follow(parentWidget());
}

void TPanel::Follow(QWidget* container) {
    if (followed_)
        followed_->removeEventFilter(this);
    followed_ = alignClient_ ? container : nullptr;
    if (followed_)
        followed_->installEventFilter(this);
    AlignToContainer();
}

void TPanel::AlignToContainer() {
    if (followed_)
        setGeometry(followed_->rect());
}

bool TPanel::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange)
        Follow(parentWidget());
    return QFrame::event(event);
}

bool TPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == followed_ && event->type() == QEvent::Resize)
        AlignToContainer();
    return QFrame::eventFilter(watched, event);
}
