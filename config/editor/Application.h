// The configuration program's application object: an exception that reaches the
// event loop goes to the installed handler instead of ending the program.
#pragma once

#include <QApplication>

#include <functional>

namespace quintor {

class QuintordeskApplication : public QApplication {
public:
    QuintordeskApplication(int& argc, char** argv) : QApplication(argc, argv) {}

    // handler(class name of the receiving object, the exception's message).
    using ExceptionHandler = std::function<void(const QString&, const QString&)>;
    void setExceptionHandler(ExceptionHandler handler) { handler_ = std::move(handler); }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    ExceptionHandler handler_;
};

} // namespace quintor
