#include "platform/ui/DialogBox.h"

#include "platform/ui/MessageText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace ui {

namespace {

int IconFor(const DialogRequest& request) {
    switch (request.kind) {
    case DialogRequest::Kind::Message:
        return -1;
    case DialogRequest::Kind::ApplicationError:
        return QStyle::SP_MessageBoxCritical; // the stop icon
    case DialogRequest::Kind::Typed:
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

// What the icon says, for a screen reader (the platform's dialogs are in English).
QString IconName(int kind) {
    switch (kind) {
    case QStyle::SP_MessageBoxCritical:
        return u"Error"_qs;
    case QStyle::SP_MessageBoxWarning:
        return u"Warning"_qs;
    case QStyle::SP_MessageBoxInformation:
        return u"Information"_qs;
    case QStyle::SP_MessageBoxQuestion:
        return u"Confirmation"_qs;
    default:
        return {};
    }
}

QRect ScreenArea() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// What a window manager adds above and below the box (caption bar and borders), kept free: the
// box is centred, so half of it lies on either side.
int FrameAllowance(const QWidget& box) {
    const QStyle* style = box.style();
    return 2 * (style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box) +
                2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &box));
}

} // namespace

DialogBox::DialogBox(const DialogRequest& request) : iconKind_(IconFor(request)) {
    setWindowTitle(request.caption);
    setModal(true);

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
        icon->setAccessibleName(IconName(iconKind_));
        row->addWidget(icon);
    }

    text_ = new MessageText(request.text, this);
    text_->setObjectName(u"text"_qs);
    // Wrapped at half the screen's width: as wide as the longest line up to that limit.
    const QRect screen = ScreenArea();
    const int limit = screen.width() / 2;
    text_->WrapAt(qBound(1, text_->NaturalWidth(limit) + 2, limit));
    row->addWidget(text_, 0, Qt::AlignTop);

    ok_ = new QPushButton(u"OK"_qs, this);
    ok_->setObjectName(u"ok"_qs);
    ok_->setDefault(true); // Enter presses it
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    ok_->installEventFilter(this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addStretch();
    outer->addLayout(buttons);

    SetDialogHints(*this);
    // Never taller than the screen's available area, the window's frame included: past that
    // the text scrolls and the OK button stays in view.
    layout()->activate();
    const int chrome = sizeHint().height() - text_->height();
    text_->LimitHeight(screen.height() - FrameAllowance(*this) - chrome);
    layout()->activate();
    adjustSize();
    QRect frame(QPoint(), size());
    frame.moveCenter(screen.center());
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

bool DialogBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ok_ && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            // The focus stays on OK (a button would take the arrows to move the focus): these
            // keys scroll a long text.
            QCoreApplication::sendEvent(text_, event);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void SetDialogHints(QDialog& dialog) {
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint);
    dialog.setSizeGripEnabled(false);
    // The window manager draws the caption in a bold font of its own beside its buttons (an
    // icon, minimise, close: each about a title bar high): a window narrower than that shows the
    // caption cut ("Agu…idor").
    QFont bold = dialog.font();
    bold.setBold(true);
    const int bar = dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &dialog);
    const int caption = QFontMetrics(bold).horizontalAdvance(dialog.windowTitle());
    if (auto* column = qobject_cast<QVBoxLayout*>(dialog.layout()))
        column->addStrut(caption + 4 * bar); // the least width of a column
    if (dialog.layout())
        dialog.layout()->setSizeConstraint(QLayout::SetFixedSize);
}

std::unique_ptr<DialogBox> BuildDialogBox(const DialogRequest& request) {
    return std::make_unique<DialogBox>(request);
}

} // namespace ui
