// The masked edit as a user works it, on Qt's offscreen platform: any sequence of typed
// characters, Backspace and Delete, the line editor's word and line keys (Ctrl+Backspace,
// Ctrl+Delete, Ctrl+K, Ctrl+U, Ctrl+D, Ctrl+H), moving and selecting keys, paste, cut, undo,
// an input method's text and a middle-click paste leaves the shown text in its mask's shape, and
// the text read is what is shown; what the mask accepts, typed key by key into the empty field,
// reads back as typed.

#include "fuzz/FuzzSupport.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Mask.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace {

class SilentDialogs : public ui::DialogSeam {
public:
    void Show(const ui::DialogRequest&) override {}
    void Beep() override {}
};

struct Window {
    QWidget window;
    TMaskEdit* edit = new TMaskEdit(&window);
};

Window* window = nullptr;

void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(window->edit, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(window->edit, &release);
}

void TypeChar(QChar c) {
    const int key = c.toUpper().unicode() < 0x80 ? c.toUpper().unicode() : Qt::Key_unknown;
    Key(key, Qt::NoModifier, QString(c));
}

// The keys of Qt's line editor that edit, move or select, with and without Shift and Ctrl.
struct Stroke {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
};
const Stroke kStrokes[] = {
    {"Backspace", Qt::Key_Backspace, Qt::NoModifier},
    {"Delete", Qt::Key_Delete, Qt::NoModifier},
    {"Ctrl+Backspace", Qt::Key_Backspace, Qt::ControlModifier},
    {"Ctrl+Delete", Qt::Key_Delete, Qt::ControlModifier},
    {"Ctrl+K", Qt::Key_K, Qt::ControlModifier},
    {"Ctrl+U", Qt::Key_U, Qt::ControlModifier},
    {"Ctrl+D", Qt::Key_D, Qt::ControlModifier},
    {"Ctrl+H", Qt::Key_H, Qt::ControlModifier},
    {"Left", Qt::Key_Left, Qt::NoModifier},
    {"Right", Qt::Key_Right, Qt::NoModifier},
    {"Home", Qt::Key_Home, Qt::NoModifier},
    {"End", Qt::Key_End, Qt::NoModifier},
    {"Shift+Left", Qt::Key_Left, Qt::ShiftModifier},
    {"Shift+Right", Qt::Key_Right, Qt::ShiftModifier},
    {"Shift+Home", Qt::Key_Home, Qt::ShiftModifier},
    {"Shift+End", Qt::Key_End, Qt::ShiftModifier},
    {"Ctrl+Left", Qt::Key_Left, Qt::ControlModifier},
    {"Ctrl+Shift+Right", Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier},
    {"Ctrl+A", Qt::Key_A, Qt::ControlModifier},
    {"Ctrl+V", Qt::Key_V, Qt::ControlModifier},
    {"Shift+Insert", Qt::Key_Insert, Qt::ShiftModifier},
    {"Ctrl+X", Qt::Key_X, Qt::ControlModifier},
    {"Shift+Delete", Qt::Key_Delete, Qt::ShiftModifier},
    {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier},
    {"Ctrl+Shift+Z", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier},
    {"Insert", Qt::Key_Insert, Qt::NoModifier},
};

void MiddleClick(int x) {
    const QPointF at(x, 5);
    const QPointF global = window->edit->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::MiddleButton, Qt::MiddleButton,
                      Qt::NoModifier);
    QApplication::sendEvent(window->edit, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::MiddleButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(window->edit, &release);
}

void CheckShape(const ui::EditMask& mask, const QString& masktext, const QString& step) {
    const QString shown = window->edit->text();
    const QString empty = mask.Display(QString());
    bool ok = shown.size() == mask.Length() && window->edit->Text() == mask.Read(shown);
    for (int i = 0; ok && i < mask.Length(); ++i) {
        const QChar c = shown.at(i);
        ok = mask.IsLiteral(i) ? c == empty.at(i) : (c == mask.BlankChar() || mask.Accepts(i, c));
    }
    if (!ok)
        fuzz::Broken("the masked edit keeps its mask's shape", shown,
                     u"mask "_qs + masktext + u", after "_qs + step);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: Qt's objects must not be torn down by the exit handlers after the run.
    new QApplication(*argc, *argv);
    static SilentDialogs dialogs;
    ui::SetDialogSeam(&dialogs);
    window = new Window;
    window->window.show();
    window->edit->setFocus(Qt::OtherFocusReason);
    // Fonts and the clipboard set themselves up once, on first use, and keep what they
    // allocate: done here, so that no input's run seems to leak it.
    window->edit->setEditMask(u"!99/99/0000;1;_"_qs);
    TypeChar(u'1');
    QGuiApplication::clipboard()->setText(u"1"_qs);
    QGuiApplication::clipboard()->setText(u"1"_qs, QClipboard::Selection);
    window->window.grab();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input in(data, size);
    const uint8_t choice = in.Byte();
    const QString masktext = in.MaskText(choice);
    const ui::EditMask mask(masktext, u'/');
    if (mask.IsEmpty())
        return 0;
    TMaskEdit& edit = *window->edit;
    edit.setEditMask(masktext);
    edit.setFocus(Qt::OtherFocusReason);
    edit.setCursorPosition(0);

    // What the mask accepts, typed key by key, reads back as typed.
    if (choice & 2) {
        const QString empty = mask.Display(QString());
        QString typed;
        for (int i = 0; i < mask.Length(); ++i) {
            if (mask.IsLiteral(i))
                continue;
            const QChar c = QChar(char16_t(in.Byte()));
            if (!mask.Accepts(i, c) || c == mask.BlankChar() || c == u' ' || empty.contains(c))
                return 0;
            typed += c;
        }
        for (const QChar c : typed)
            TypeChar(c);
        const ui::EditMask::Edit expected = mask.Type(empty, 0, 0, typed);
        if (edit.text() != expected.display || expected.rejected)
            fuzz::Broken("what the mask accepts reads back as typed", typed,
                         u"mask "_qs + masktext + u", shown "_qs + edit.text());
    }

    for (int step = 0; step < 48 && !in.AtEnd(); ++step) {
        const uint8_t op = in.Byte();
        QString name;
        switch (op % 5) {
        case 0:
        case 1:
            name = u"a typed character"_qs;
            TypeChar(QChar(char16_t(in.Byte())));
            break;
        case 2: {
            const Stroke& s = kStrokes[in.Byte() % std::size(kStrokes)];
            name = QString::fromLatin1(s.name);
            Key(s.key, s.mods);
            break;
        }
        case 3:
            // What the next paste (Ctrl+V, Shift+Insert, a middle click) brings.
            name = u"a new clipboard text"_qs;
            QGuiApplication::clipboard()->setText(in.Chars(12));
            QGuiApplication::clipboard()->setText(in.Chars(12), QClipboard::Selection);
            break;
        default:
            if (op & 0x80) {
                name = u"an input method's text"_qs;
                QInputMethodEvent event;
                event.setCommitString(in.Chars(6), -(op >> 6 & 1), op >> 5 & 1);
                QApplication::sendEvent(&edit, &event);
            } else {
                name = u"a middle-click paste"_qs;
                MiddleClick(2 + in.Byte() % 60);
            }
            break;
        }
        CheckShape(mask, masktext, name);
    }
    return 0;
}
