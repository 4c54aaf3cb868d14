#include "platform/ui/Waiting.h"

#include "platform/ui/DialogBox.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>

namespace ui {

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
    SetDialogHints(*note);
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

core::WaitEnd WaitNote::WaitFor(core::BackgroundWork& work, int timeLimitMs, bool cancellable) {
    QEventLoop loop;
    std::optional<core::WaitEnd> end;
    const auto finish = [&](core::WaitEnd how) {
        if (!end)
            end = how;
        loop.quit();
    };
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] { finish(core::WaitEnd::TimeLimit); });
    limit.start(std::max(0, timeLimitMs));
    // The work's thread reaches this loop through the future's watcher, whose events Qt queues
    // to this thread and drops with the watcher.
    const QFuture<int>& future = work.Future();
    if (const int set = future.resultCount(); set > 0)
        limit.start(std::max(0, future.resultAt(set - 1))); // set before the wait began
    QFutureWatcher<int> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop,
                     [&] { finish(core::WaitEnd::Finished); });
    QObject::connect(&watcher, &QFutureWatcherBase::resultReadyAt, &loop,
                     [&](int index) { limit.start(std::max(0, watcher.resultAt(index))); });
    watcher.setFuture(future);
    QElapsedTimer clock;
    clock.start();
    QTimer later;
    later.setSingleShot(true);
    later.setTimerType(Qt::PreciseTimer); // a coarse timer may fire up to 5 % early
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
            QObject::connect(note_, &QDialog::rejected, &loop,
                             [&] { finish(core::WaitEnd::Cancelled); });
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
    watcher.disconnect();
    if (note_)
        QObject::disconnect(note_, &QDialog::rejected, nullptr, nullptr);
    if (*end != core::WaitEnd::Finished)
        work.Abandon();
    return *end;
}

} // namespace ui
