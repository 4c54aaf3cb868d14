#include "platform/ui/Forms.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>

TApplication* Application = nullptr;

struct TForm::Private {};

TForm::TForm(QWidget* owner) : QWidget(owner, Qt::Window), d(std::make_unique<Private>()) {}
TForm::~TForm() = default;
int TForm::ShowModal() {
    return modalResult_;
}
void TForm::Close() {
    hide();
}
void TForm::InitForm(int left, int top, int width, int height) {
    move(left, top);
    resize(width - 8, height - 27);
}
void TForm::OnClick(QAbstractButton* button, std::function<void()> handler) {
    connect(button, &QAbstractButton::clicked, this, [handler] { Application->Guard(handler); });
}
void TForm::ResetEntryFields() {}
void TForm::FocusField(QWidget* field) {
    field->setFocus();
}
void TForm::keyPressEvent(QKeyEvent* event) {
    QWidget::keyPressEvent(event);
}
void TForm::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
}
bool TForm::event(QEvent* event) {
    return QWidget::event(event);
}
void TForm::RunFormShow() {
    Application->Guard([this] { FormShow(); });
}

TApplication::TApplication(int& argc, char** argv) {
    static int qtArgc = 1;
    static char* qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    qapp_ = std::make_unique<QApplication>(qtArgc, qtArgv);
    Application = this;
    title_ = TitleFromExecutable(QCoreApplication::applicationFilePath());
}
TApplication::~TApplication() {
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it)
        delete *it;
    Application = nullptr;
}
void TApplication::Initialize() {}
int TApplication::Run() {
    if (mainForm_)
        mainForm_->show();
    return qapp_->exec();
}
QString TApplication::TitleFromExecutable(const QString& path) {
    return path;
}
void TApplication::ShowException(const QString& message) {
    CurrentDialogSeam().Show(
        {DialogRequest::Kind::ApplicationError, title_, WithFinalPeriod(message)});
}
QString TApplication::WithFinalPeriod(const QString& message) {
    return message;
}
void TApplication::Guard(const std::function<void()>& f) noexcept {
    try {
        f();
    } catch (const Exception& e) {
        ShowException(e.Message());
    } catch (...) {
    }
}
void TApplication::Adopt(QObject* object) {
    owned_.push_back(object);
    if (auto* form = qobject_cast<TForm*>(object); form && !mainForm_)
        mainForm_ = form;
}
