#include "platform/ui/DialogBox.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace {

int IconFor(const DialogRequest& request) {
    switch (request.kind) {
    case DialogRequest::Kind::Message:
        return -1;
    case DialogRequest::Kind::ApplicationError:
        return QStyle::SP_MessageBoxCritical; // the stop icon
    case DialogRequest::Kind::Error:
        break;
    }
    switch (request.dialogType) {
    case mtError:
        return QStyle::SP_MessageBoxCritical;
    case mtWarning:
        return QStyle::SP_MessageBoxWarning;
    case mtInformation:
        return QStyle::SP_MessageBoxInformation;
    case mtConfirmation:
        return QStyle::SP_MessageBoxQuestion;
    case mtCustom:
        break;
    }
    return -1;
}

QRect ScreenArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

DialogBox::DialogBox(const DialogRequest& request) : iconKind_(IconFor(request)) {
    setWindowTitle(request.caption);
    setModal(true);
    // A message box: a caption and a close box, nothing to minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setSizeGripEnabled(false);

    auto* outer = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    outer->addLayout(row);
    if (iconKind_ >= 0) {
        auto* icon = new QLabel(this);
        icon->setObjectName(u"icon"_qs);
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        icon->setPixmap(
            style()
                ->standardIcon(static_cast<QStyle::StandardPixmap>(iconKind_), nullptr, this)
                .pixmap(size, size));
        icon->setAlignment(Qt::AlignTop);
        row->addWidget(icon);
    }

    text_ = new QLabel(this);
    text_->setObjectName(u"text"_qs);
    text_->setTextFormat(Qt::PlainText);
    text_->setText(request.text);
    text_->setWordWrap(true);
    // Wrapped at half the screen's width: as wide as the longest line up to that limit.
    const int limit = ScreenArea().width() / 2;
    int widest = 0;
    for (const QString& line : request.text.split(u'\n'))
        widest = qMax(widest, text_->fontMetrics().horizontalAdvance(line));
    text_->setFixedWidth(qBound(1, widest + 2, limit));
    row->addWidget(text_);

    ok_ = new QPushButton(u"OK"_qs, this);
    ok_->setObjectName(u"ok"_qs);
    ok_->setDefault(true); // Enter presses it
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addStretch();
    outer->addLayout(buttons);

    layout()->setSizeConstraint(QLayout::SetFixedSize);
    adjustSize();
    QRect frame(QPoint(), size());
    frame.moveCenter(ScreenArea().center());
    move(frame.topLeft());
}

void DialogBox::reject() {
    // The one button is OK: every way of leaving the box answers OK.
    ok_->click();
}

void DialogBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        ok_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

std::unique_ptr<DialogBox> BuildDialogBox(const DialogRequest& request) {
    return std::make_unique<DialogBox>(request);
}
