#include "platform/ui/Waiting.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

namespace {

constexpr int kNoteAfterMs = 1000;
QPointer<QDialog> shownNote;

QDialog* MakeNote() {
    auto* note = new QDialog(QApplication::activeWindow());
    note->setObjectName(u"WaitNote"_qs);
    // A title of its own: the boxes carry the program's name, and whoever looks for the box that
    // tells the outcome (a screen reader, a test) must not take the note for it.
    note->setWindowTitle(u"Aguardando o servidor"_qs);
    note->setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(note);
    layout->addWidget(new QLabel(u"Aguardando o servidor…"_qs, note));
    auto* cancel = new QPushButton(u"Cancelar"_qs, note);
    cancel->setObjectName(u"btnCancelar"_qs);
    cancel->setAutoDefault(false);
    layout->addWidget(cancel, 0, Qt::AlignHCenter);
    QObject::connect(cancel, &QPushButton::clicked, note, &QDialog::reject);
    return note;
}

} // namespace

WaitNote::WaitNote() = default;

WaitNote::~WaitNote() {
    if (!note_)
        return;
    delete note_;
    // The window manager may leave the keyboard nowhere when the active window goes.
    if (before_)
        before_->activateWindow();
}

QDialog* WaitNote::Shown() {
    return shownNote.data() && shownNote->isVisible() ? shownNote.data() : nullptr;
}

WaitEnd WaitNote::WaitFor(BackgroundWork& work, int timeLimitMs, bool cancellable) {
    QEventLoop loop;
    std::optional<WaitEnd> end;
    const auto finish = [&](WaitEnd how) {
        if (!end)
            end = how;
        loop.quit();
    };
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] { finish(WaitEnd::TimeLimit); });
    limit.start(std::max(0, timeLimitMs));
    const auto check = [&] {
        if (work.Finished())
            finish(WaitEnd::Finished);
        if (const int ms = work.TakeTimeLimit(); ms >= 0)
            limit.start(ms);
    };
    // The work's thread wakes this loop with a call queued to it. The wake is taken back (under
    // the work's lock) before the loop goes, and a call still queued goes with the loop.
    QEventLoop* target = &loop;
    work.SetWake(
        [target, &check] { QMetaObject::invokeMethod(target, check, Qt::QueuedConnection); });
    check(); // what happened before the wake was set
    QElapsedTimer clock;
    clock.start();
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, &loop, [&] {
        if (!note_) {
            before_ = QApplication::activeWindow();
            note_ = MakeNote();
        }
        loop.quit(); // again below, with user input, now that the note blocks the other windows
    });
    if (!note_ || !note_->isVisible())
        later.start(std::max(0, kNoteAfterMs - int(clock.elapsed())));
    const auto applyNote = [&] {
        auto* cancel = note_->findChild<QPushButton*>(u"btnCancelar"_qs);
        cancel->setEnabled(cancellable);
        QObject::disconnect(note_, &QDialog::rejected, nullptr, nullptr);
        if (cancellable)
            QObject::connect(note_, &QDialog::rejected, &loop, [&] { finish(WaitEnd::Cancelled); });
        else
            QObject::connect(note_, &QDialog::rejected, note_, [this] { note_->show(); });
        if (!note_->isVisible())
            note_->show();
        shownNote = note_;
    };
    if (note_ && note_->isVisible()) {
        applyNote();
        loop.exec();
    } else {
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (!end && note_) {
            applyNote();
            loop.exec();
        }
    }
    work.SetWake(nullptr);
    if (note_)
        QObject::disconnect(note_, &QDialog::rejected, nullptr, nullptr);
    if (*end != WaitEnd::Finished)
        work.Abandon();
    return *end;
}
