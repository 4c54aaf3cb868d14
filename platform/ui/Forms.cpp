#include "platform/ui/Forms.h"

#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Mask.h"
#include "platform/ui/StdCtrls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The frame around the client area of a declared form (outer size less client size).
constexpr int FrameWidth = 8;
constexpr int FrameHeight = 27;

int TabNumber(const QWidget* w) {
    bool ok = false;
    const int n = w->property("tabNumber").toInt(&ok);
    return ok ? n : std::numeric_limits<int>::max();
}

// The controls of a container in declared tab order, containers in their own place: a control
// that takes the focus by Tab is one stop; any other widget with children is a container whose
// controls come in its place.
void CollectTabOrder(QWidget* container, std::vector<QWidget*>& out) {
    std::vector<QWidget*> children;
    for (QObject* o : container->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow())
            children.push_back(w);
    std::stable_sort(children.begin(), children.end(),
                     [](QWidget* a, QWidget* b) { return TabNumber(a) < TabNumber(b); });
    for (QWidget* w : children) {
        if (w->focusPolicy() & Qt::TabFocus)
            out.push_back(w);
        else
            CollectTabOrder(w, out);
    }
}

// The character a key press stands for, as the accelerators compare it (upper case).
QChar KeyCharacter(const QKeyEvent* event) {
    const int key = event->key();
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return QChar(key);
    const QString text = event->text();
    if (text.size() == 1 && text.at(0).isPrint())
        return text.at(0).toUpper();
    if (key > 0 && key <= 0xFFFF && QChar(key).isPrint()) // Alt may leave the text empty
        return QChar(key).toUpper();
    return {};
}

// Runs f on every entry control of the form: edits, masked edits and combo boxes.
template <class F> void ForEachEntryField(QWidget* form, F f) {
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (auto* e = qobject_cast<TEdit*>(w))
            f(*e);
        else if (auto* m = qobject_cast<TMaskEdit*>(w))
            f(*m);
        else if (auto* c = qobject_cast<TComboBox*>(w))
            f(*c);
    }
}

// Selects a text line's text at the next focus-in of its control (a combo box's line gets its
// focus events from the box, past any filter of its own), then goes.
class SelectOnNextFocusIn : public QObject {
public:
    SelectOnNextFocusIn(QWidget* control, QLineEdit* line)
        : QObject(control), control_(control), line_(line) {
        for (QObject* o : control->children())
            if (auto* earlier = dynamic_cast<SelectOnNextFocusIn*>(o); earlier && earlier != this)
                earlier->deleteLater();
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == control_ && event->type() == QEvent::FocusIn) {
            line_->selectAll();
            control_->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    QWidget* control_;
    QLineEdit* line_;
};

// The text of an entry control (edit, masked edit, combo box), or a null string for another.
QString EntryText(const QWidget* w) {
    if (auto* e = qobject_cast<const TEdit*>(w))
        return e->Text();
    if (auto* m = qobject_cast<const TMaskEdit*>(w))
        return m->Text();
    if (auto* b = qobject_cast<const TComboBox*>(w))
        return b->Text();
    return {};
}

TForm* FormOf(QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    return widget ? qobject_cast<TForm*>(widget->window()) : nullptr;
}

} // namespace

struct TForm::Private {
    std::vector<QPointer<QAbstractButton>> buttons; // creation order
    std::vector<QPointer<QWidget>> tabOrder;
    QEventLoop* modalLoop = nullptr;
    bool shownBefore = false;
    QPointer<QWidget> lastFocus;
    bool buildLater = false;     // created by the application after its main window
    std::function<void()> build; // the widgets not built yet
    struct Cleared {
        QPointer<QWidget> field;
        QString before, after; // its text before and after ResetEntryFields
    };
    std::vector<Cleared> cleared; // what the last ResetEntryFields can put back
    struct Kept {
        QPointer<QWidget> field;
        QString initial, registered; // its text at the start and at the last registration
    };
    std::vector<Kept> kept;
    bool byLetterAlone = false;      // a button is being pressed by its letter without Alt
    QSize declaredClient;            // the client area InitForm gave
    QScrollArea* scroller = nullptr; // once the form was larger than its screen
};

TForm::TForm(QWidget* owner) : QWidget(owner, Qt::Window), d(std::make_unique<Private>()) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    d->buildLater = Application && Application->CreatingLaterForm();
}

TForm::~TForm() = default;

void TForm::BuildWidgets(std::function<void()> build) {
    if (d->buildLater)
        d->build = std::move(build);
    else
        build();
}

void TForm::BuildNow() {
    if (!d->build)
        return;
    const std::function<void()> build = std::move(d->build);
    d->build = nullptr;
    build();
}

void TForm::setVisible(bool visible) {
    if (visible)
        BuildNow();
    QWidget::setVisible(visible);
}

void TForm::InitForm(int left, int top, int width, int height) {
    // Sizes are in 96-ppi design units: Qt's device-independent pixels, which it scales to the
    // screen itself (its device pixel ratio), so they are used as declared.

    // Font "MS Sans Serif", height -11 (11 pixels at 96 ppi), a sans-serif where it is missing.
    // DejaVu Sans Condensed (Debian's fonts-dejavu-extra) is the nearest in width and height of
    // what is installed on Linux; the captions were laid out for MS Sans Serif.
    QFont font(QStringList{u"MS Sans Serif"_qs, u"Microsoft Sans Serif"_qs,
                           u"DejaVu Sans Condensed"_qs, u"DejaVu Sans"_qs});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);

    // Form colour: button face.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Button));
    setPalette(pal);
    setAutoFillBackground(true);

    move(left, top);
    d->declaredClient = QSize(qMax(1, width - FrameWidth), qMax(1, height - FrameHeight));
    resize(d->declaredClient);

    for (TPanel* panel : findChildren<TPanel*>())
        panel->AlignToContainer();
    // Labels size themselves to their caption (the declared sizes are the captions' sizes in
    // the design font), so that a wider font does not cut them.
    for (TLabel* label : findChildren<TLabel*>())
        label->adjustSize();

    // Buttons: no default, no Qt mnemonic (the form dispatches accelerators itself).
    d->buttons.clear();
    for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
        b->setShortcut(QKeySequence());
        if (auto* push = qobject_cast<QPushButton*>(b)) {
            push->setAutoDefault(false);
            push->setDefault(false);
        }
        d->buttons.emplace_back(b);
    }

    // Tab order from the declared tab numbers.
    std::vector<QWidget*> order;
    CollectTabOrder(this, order);
    d->tabOrder.assign(order.begin(), order.end());
    for (size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    // Initial states, for ResetEntryFields.
    d->kept.clear();
    ForEachEntryField(this, [this](auto& field) {
        field.CaptureInitialState();
        d->kept.push_back({&field, field.Text(), field.Text()});
    });
}

void TForm::PlaceOnScreen() {
    const QScreen* screen = QGuiApplication::screenAt(geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen || d->declaredClient.isEmpty())
        return;
    const QRect area = screen->availableGeometry();
    const QSize frame(FrameWidth, FrameHeight);
    // Larger than the screen: the form keeps its layout inside a scrolled area, so that every
    // control can be reached, and the window takes what the screen has.
    const QSize fits = area.size() - frame;
    if (d->declaredClient.width() > fits.width() || d->declaredClient.height() > fits.height()) {
        MakeScrollable();
        resize(d->declaredClient.boundedTo(fits).expandedTo(QSize(1, 1)));
    }
    // At its declared place when the window lies on the screen there; else moved so that the
    // title bar and as much of the window as fits are on it.
    const QSize outer = size() + frame;
    const QPoint at = pos();
    const int x =
        std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - outer.width()));
    const int y =
        std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - outer.height()));
    if (QPoint(x, y) != at)
        move(x, y);
}

void TForm::MakeScrollable() {
    if (d->scroller)
        return;
    auto* content = new QWidget;
    content->setFixedSize(d->declaredClient);
    const QObjectList children = this->children();
    for (QObject* o : children) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow())
            continue;
        const bool hidden = w->isHidden();
        w->setParent(content);
        w->setVisible(!hidden);
    }
    d->scroller = new QScrollArea(this);
    d->scroller->setFrameShape(QFrame::NoFrame);
    d->scroller->setFocusPolicy(Qt::NoFocus);
    d->scroller->setBackgroundRole(QPalette::Window);
    d->scroller->setWidget(content);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->scroller);
    // A move to another parent takes a control out of the tab chain: the declared order again.
    for (size_t i = 1; i < d->tabOrder.size(); ++i)
        if (d->tabOrder[i - 1] && d->tabOrder[i])
            QWidget::setTabOrder(d->tabOrder[i - 1], d->tabOrder[i]);
}

void TForm::ShowForm() {
    PlaceOnScreen();
    show();
    if (QGuiApplication::platformName() != u"offscreen") // which warns that it cannot
        raise();
    activateWindow();
    QWidget* focus = d->shownBefore ? d->lastFocus.data() : nullptr;
    if (!focus || !focus->isVisibleTo(this) || !focus->isEnabled()) {
        focus = nullptr;
        for (const auto& w : d->tabOrder)
            if (w && w->isVisibleTo(this) && w->isEnabled()) {
                focus = w;
                break;
            }
    }
    if (focus) {
        focus->setFocus(Qt::ActiveWindowFocusReason);
        // The control that gets the focus has its text selected, as after Tab, so typing
        // replaces it (the focus-in comes with the window's activation, which says nothing of a
        // showing): a form shown again does not append to the old text.
        QWidget* control = focus;
        if (auto* box = qobject_cast<QComboBox*>(focus->parentWidget()))
            control = box; // the focus in a combo box's text line
        QLineEdit* line = qobject_cast<QLineEdit*>(control);
        if (auto* box = qobject_cast<QComboBox*>(control))
            line = box->lineEdit();
        if (line) {
            line->selectAll();
            // Events that Qt posts while the window is being shown drop the selection again:
            // select once more when the activation brings the focus-in.
            new SelectOnNextFocusIn(control, line);
        }
    }
    // The focused control shows its focus frame from the first showing, not only after a Tab.
    setAttribute(Qt::WA_KeyboardFocusChange, true);
    d->shownBefore = true;
}

void TForm::HideForm() {
    d->lastFocus = focusWidget();
    hide();
    // A hidden registration form gives back its native window and the image it is drawn into
    // (from 0.2 MiB to 2.5 MiB each); its next showing makes new ones.
    if (!Application || Application->MainForm() != this)
        destroy();
}

int TForm::ShowModal() {
    if (isVisible() || d->modalLoop)
        throw Exception(u"Cannot make a visible window modal"_qs);
    modalResult_ = mrNone;
    setWindowModality(Qt::ApplicationModal);
    BuildNow(); // the OnShow handler needs the widgets
    // The OnShow handler runs as the form is shown: a lookup fill is done before it appears.
    RunFormShow();
    ShowForm();
    QEventLoop loop;
    d->modalLoop = &loop;
    if (modalResult_ == mrNone)
        loop.exec(QEventLoop::DialogExec);
    d->modalLoop = nullptr;
    HideForm();
    setWindowModality(Qt::NonModal);
    if (modalResult_ == mrNone)
        modalResult_ = mrCancel;
    return modalResult_;
}

void TForm::Close() {
    // The main window's Sair ends the program: a letter typed without Alt (a clerk typing on while
    // the focus is on a button) does not end it over texts not registered yet.
    if (d->byLetterAlone && Application && Application->MainForm() == this &&
        HoldsUnregisteredText()) {
        ui::CurrentDialogSeam().Beep();
        return;
    }
    if (d->modalLoop) {
        modalResult_ = mrCancel;
        d->modalLoop->quit();
        return; // ShowModal hides the form
    }
    if (modalResult_ == mrNone && !isVisible())
        modalResult_ = mrCancel; // closed by FormShow: ShowModal then runs no loop
    HideForm();
    if (Application && Application->MainForm() == this)
        QCoreApplication::quit();
}

void TForm::OnClick(QAbstractButton* button, std::function<void()> handler) {
    connect(button, &QAbstractButton::clicked, this,
            [handler = std::move(handler)] { ui::RunGuarded(handler); });
}

void TForm::ResetEntryFields() {
    std::vector<Private::Cleared> cleared;
    bool changed = false;
    ForEachEntryField(this, [&](auto& field) {
        const QString before = field.Text();
        field.Reset();
        cleared.push_back({&field, before, field.Text()});
        changed = changed || before != field.Text();
    });
    // A second press over fields it has just cleared (a double click, a letter typed twice)
    // clears nothing: what Ctrl+Z puts back stays what the last real clearing took.
    if (changed)
        d->cleared = std::move(cleared);
}

void TForm::FieldsRegistered() {
    for (Private::Kept& k : d->kept)
        if (k.field)
            k.registered = EntryText(k.field);
}

bool TForm::CanUndoReset() const {
    return !d->cleared.empty() &&
           std::all_of(d->cleared.begin(), d->cleared.end(), [](const Private::Cleared& c) {
               return c.field && EntryText(c.field) == c.after;
           });
}

bool TForm::HoldsUnregisteredText() const {
    const auto unregistered = [this](const QWidget* field, const QString& text) {
        for (const Private::Kept& k : d->kept)
            if (k.field == field)
                return text != k.initial && text != k.registered;
        return false;
    };
    for (const Private::Kept& k : d->kept)
        if (k.field && unregistered(k.field, EntryText(k.field)))
            return true;
    // What Ctrl+Z would still put back after Limpar is the clerk's too.
    if (CanUndoReset())
        for (const Private::Cleared& c : d->cleared)
            if (unregistered(c.field, c.before))
                return true;
    return false;
}

bool TForm::UndoReset() {
    const bool can = CanUndoReset();
    std::vector<Private::Cleared> cleared = std::move(d->cleared);
    d->cleared.clear();
    if (!can)
        return false;
    for (const Private::Cleared& c : cleared) {
        if (auto* e = qobject_cast<TEdit*>(c.field))
            e->setText(c.before);
        else if (auto* m = qobject_cast<TMaskEdit*>(c.field))
            m->SetText(c.before);
        else if (auto* b = qobject_cast<TComboBox*>(c.field))
            b->SetText(c.before);
    }
    return true;
}

void TForm::FocusField(QWidget* field) {
    if (!field)
        return;
    TMaskEdit::FocusWithoutRefusal(field);
    // On a form larger than its screen the field may lie outside the scrolled view: Qt scrolls to
    // a control reached by Tab, not to one given the focus by code.
    for (QWidget* w = field->parentWidget(); w; w = w->parentWidget())
        if (auto* scroller = qobject_cast<QScrollArea*>(w))
            scroller->ensureWidgetVisible(field);
    if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
}

bool TForm::DispatchAccelerator(QKeyEvent* event) {
    const auto mods = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (mods & ~Qt::AltModifier)
        return false; // Ctrl or Meta: no accelerator
    const QChar key = KeyCharacter(event);
    if (key.isNull())
        return false;
    for (const auto& button : d->buttons) {
        if (!button || !button->isEnabled() || !button->isVisibleTo(this))
            continue;
        const QChar letter = ui::AcceleratorLetterOf(button->text());
        if (letter.isNull() || letter.toUpper() != key.toUpper())
            continue;
        // The button is clicked where it is: the focus stays in the control that has it (so a
        // masked edit is not left, and not validated, by an accelerator).
        const bool before = d->byLetterAlone;
        d->byLetterAlone = !(mods & Qt::AltModifier);
        button->click();
        d->byLetterAlone = before;
        return true;
    }
    return false;
}

void TForm::keyPressEvent(QKeyEvent* event) {
    // Reached by a key that the focused control did not take as text.
    bool handled = false;
    ui::RunGuarded([&] { handled = DispatchAccelerator(event); });
    if (handled)
        event->accept();
    else
        event->ignore(); // Enter and Esc press nothing, Esc never closes the form
}

void TForm::closeEvent(QCloseEvent* event) {
    event->ignore(); // the form hides itself and is never destroyed by closing
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this)
        return; // a modal form is shown over this one
    ui::RunGuarded([this] { Close(); });
}

void TForm::RunFormShow() {
    ui::RunGuarded([this] { FormShow(); });
}

bool TForm::FilterApplicationKey(QObject* watched, QKeyEvent* key) {
    if (key->matches(QKeySequence::Undo)) {
        TForm* form = FormOf(watched);
        bool undone = false;
        if (form &&
            (!QApplication::activeModalWidget() || QApplication::activeModalWidget() == form))
            ui::RunGuarded([&] { undone = form->UndoReset(); });
        return undone; // else the control's own undo
    }
    const auto mods = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (mods != Qt::AltModifier)
        return false;
    TForm* form = FormOf(watched);
    // A combo box's open list is a window of its own, above the form: Alt with a letter
    // closes it (the text line keeps what it had) and goes to the form's buttons.
    QComboBox* openList = nullptr;
    if (!form) {
        auto* widget = qobject_cast<QWidget*>(watched);
        QWidget* popup = widget ? widget->window() : nullptr;
        if (popup && popup->windowType() == Qt::Popup)
            openList = qobject_cast<QComboBox*>(popup->parentWidget());
        form = openList ? FormOf(openList) : nullptr;
    }
    if (!form || KeyCharacter(key).isNull())
        return false;
    if (QApplication::activeModalWidget() && QApplication::activeModalWidget() != form)
        return false;
    ui::RunGuarded([&] {
        if (openList)
            openList->hidePopup();
        form->DispatchAccelerator(key);
    });
    return true; // never text
}
