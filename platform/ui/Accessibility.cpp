#include "platform/ui/Accessibility.h"

#include "platform/ui/Application.h"
#include "platform/ui/DialogBox.h"
#include "platform/ui/Forms.h"
#include "platform/ui/MessageText.h"
#include "platform/ui/StdCtrls.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QLabel>
#include <QLineEdit>

namespace ui {

namespace {

class FormAccessible : public QAccessibleWidget {
public:
    FormAccessible(QWidget* form, QAccessible::Role role) : QAccessibleWidget(form, role) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return widget()->windowTitle();
        return QAccessibleWidget::text(t);
    }
};

// As Qt's own combo box, but named by its accessibleName; the value is its text. Children: the
// drop-down list, then the text line.
class ComboAccessible : public QAccessibleWidget {
public:
    explicit ComboAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }

    QString text(QAccessible::Text t) const override {
        // An editable box reports what is typed in its line, which may match no item.
        if (t == QAccessible::Value)
            return box()->isEditable() ? box()->lineEdit()->text() : box()->currentText();
        // Without an accessibleName the box falls back to its current item's text, so it is not
        // left nameless.
        if (t == QAccessible::Name && box()->accessibleName().isEmpty())
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = box()->isEditable();
        s.expandable = true;
        s.expanded = box()->view()->isVisible();
        return s;
    }

    // The count, child() and indexOfChild() must agree: 0 is the list, 1 the line, which exists
    // only while the box is editable.
    int childCount() const override { return box()->lineEdit() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(box()->view());
        if (index == 1 && box()->lineEdit())
            return QAccessible::queryAccessibleInterface(box()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child)
            return -1;
        if (child->object() == box()->view())
            return 0;
        if (box()->lineEdit() && child->object() == box()->lineEdit())
            return 1;
        return -1;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        // Both actions toggle the list: open it closes, closed it opens. Other names go to the
        // base class.
        if (action == showMenuAction() || action == pressAction()) {
            if (box()->view()->isVisible())
                box()->hidePopup();
            else
                box()->showPopup();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

// A message box: an alert, which a screen reader reads out as it appears, named by its caption,
// its message as its description.
class BoxAccessible : public QAccessibleWidget {
public:
    explicit BoxAccessible(DialogBox* box) : QAccessibleWidget(box, QAccessible::AlertMessage) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return widget()->windowTitle();
        if (t == QAccessible::Description)
            return static_cast<DialogBox*>(widget())->Text()->Text();
        return QAccessibleWidget::text(t);
    }
};

// A widget read as a text or a tool tip, named by its accessible name or, a label, its text.
class ReadAccessible : public QAccessibleWidget {
public:
    ReadAccessible(QWidget* w, QAccessible::Role role) : QAccessibleWidget(w, role) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            if (auto* label = qobject_cast<QLabel*>(widget()))
                return label->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* Factory(const QString&, QObject* object) {
    if (auto* box = qobject_cast<DialogBox*>(object))
        return new BoxAccessible(box);
    // The box's message is a text, not a filler (a scrolled area to Qt).
    if (auto* message = qobject_cast<MessageText*>(object))
        return new ReadAccessible(message, QAccessible::StaticText);
    // The note at a field after a refused paste: a tool tip, which screen readers announce.
    if (auto* note = qobject_cast<QLabel*>(object); note && note->objectName() == u"fieldNote")
        return new ReadAccessible(note, QAccessible::ToolTip);
    if (auto* form = qobject_cast<TForm*>(object)) {
        const bool main = Application && Application->MainForm() == form;
        return new FormAccessible(form, main ? QAccessible::Window : QAccessible::Dialog);
    }
    if (auto* box = qobject_cast<TComboBox*>(object))
        return new ComboAccessible(box);
    return nullptr;
}

} // namespace

void InstallAccessibility() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(Factory);
}

} // namespace ui
