#pragma once

#include "platform/core/TextColumn.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStringList>

#include <functional>

// The standard controls, each fixing a Qt default that breaks the programs' rules.

namespace ui {

// The accelerator letter of a caption: the character after "&" ("&&" is an ampersand), or a
// null QChar.
QChar AcceleratorLetterOf(const QString& caption);

} // namespace ui

// A text field. No length limit unless maxLength is set (Qt's default of 32767 is lifted); the
// limit counts characters (CharacterCount), and text arrives as GuardTextEntry lets it.
class TEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength)
public:
    explicit TEdit(QWidget* parent = nullptr);
    // The text read: as shown, in normalisation form C (one code point for "õ" however it was
    // typed or pasted), as it is stored.
    QString Text() const { return text().normalized(QString::NormalizationForm_C); }
    int maxLength() const { return limit_; }
    void setMaxLength(int characters); // called by the Designer layout
    void Reset();                      // back to the text it had when the form was built
    void CaptureInitialState();

private:
    QString initialText_;
    int limit_;
};

// A push button: never a default button (Enter presses nothing), no Qt mnemonic shortcut (the
// form dispatches accelerators itself), focus by Tab.
class TButton : public QPushButton {
    Q_OBJECT
public:
    explicit TButton(QWidget* parent = nullptr);
};

// An editable drop-down combo box, unsorted. The text line holds what was typed: no completion,
// no case folding (the drop-down list still offers the items); text arrives as GuardTextEntry
// lets it. Enter never inserts the typed
// text, adding items never selects one, and the text line starts with the declared initial text
// (or empty). Entered by Tab, Shift+Tab or code, its whole text is selected.
// The declared items stay first; a lookup fill replaces the rows it put there the last time.
class TComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QString initialText READ InitialText WRITE setInitialText)
public:
    explicit TComboBox(QWidget* parent = nullptr);

    QString Text() const; // the text line, in normalisation form C (as TEdit::Text)
    void SetText(const QString& t);
    QString InitialText() const { return initialText_; }
    void setInitialText(const QString& t); // called by the Designer layout
    QStringList Items() const;
    // Items with their texts in one step (QComboBox's own give the list a current item).
    void addItem(const QString& text);
    void addItems(const QStringList& texts);
    void insertItem(int index, const QString& text);
    void insertItems(int index, const QStringList& texts);

    void CaptureInitialState(); // the items present now are the declared ones; text line to the
                                // initial text
    void ReplaceLookupItems(const QStringList& rows); // in one step; the text line is kept
    void ReplaceLookupRows(core::TextColumn rows);    // the same, from a compact column
    void Reset(); // text line back to the initial text; the items stay

protected:
    void focusInEvent(QFocusEvent* event) override;
    void wheelEvent(QWheelEvent* event) override; // only while it has the focus

private:
    void KeepText(const QString& text); // the text line shows text, no item selected unless equal
    void RestoreAfterListChange(int indexBefore, const QString& textBefore);
    QString initialText_;
    int declaredCount_ = 0;
    int listChanges_ = 0; // nesting of list changes in progress
    QString savedText_;   // the text line before them
    int savedIndex_ = -1; // and the current item
};

// A label: plain text, tied to no field (no buddy, no accelerator).
class TLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLabel(QWidget* parent = nullptr);
};

// A panel with a raised (default) or lowered outer bevel; alignClient makes it follow the form's
// client area.
class TPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(bool lowered READ Lowered WRITE setLowered)
    Q_PROPERTY(bool alignClient READ AlignClient WRITE setAlignClient)
public:
    explicit TPanel(QWidget* parent = nullptr);
    bool Lowered() const { return lowered_; }
    void setLowered(bool on);
    bool AlignClient() const { return alignClient_; }
    void setAlignClient(bool on);
    // With alignClient: takes the container's whole area now (a hidden container sends no
    // resize events; InitForm calls this after sizing the form).
    void AlignToContainer();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Follow(QWidget* container);
    bool lowered_ = false;
    bool alignClient_ = false;
    QPointer<QWidget> followed_;
};
