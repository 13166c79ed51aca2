#pragma once
#include <QString>
#include <exception>
#include <type_traits>
#include <utility>

// Shows the text of an error that escaped a handler, as the application's default error display
// does; the silent Abort shows nothing.
void showHandlerException(std::exception_ptr error);

// Every handler (slot) runs its body through this: an exception through a Qt signal-slot call is
// undefined, so errors are caught here, shown through Dialogs, and the handler simply ends.
template <class F>
bool runGuarded(F&& body)
{
    try {
        std::forward<F>(body)();
        return true;
    } catch (...) {
        showHandlerException(std::current_exception());
        return false;
    }
}

// Wraps a handler for connect(): connect(btnOk, &QPushButton::clicked, this, guarded([this] { btnOkClick(); })).
template <class F>
auto guarded(F body)
{
    // The signal's arguments are passed on when the handler takes them, dropped otherwise.
    return [body = std::move(body)](auto&&... args) mutable {
        runGuarded([&] {
            if constexpr (std::is_invocable_v<F&, decltype(args)...>)
                body(args...);
            else
                body();
        });
    };
}
