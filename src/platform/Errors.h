#pragma once
#include <QString>
#include <stdexcept>

// An error whose text is meant for the user. Every handler runs through runGuarded(), which shows
// the text of anything derived from std::exception; this type only carries a QString cleanly.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// The silent abort: ends the running operation without any message (the user was already told).
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};
