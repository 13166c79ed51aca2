#include "platform/ErrorHandling.h"

#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/InputError.h"

void showHandlerException(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const Abort&) {
        // Silent by design: whoever raised it has told the user already.
    } catch (const InputError& e) {
        Dialogs::error(e.message());
        e.returnToControl();
    } catch (const std::exception& e) {
        Dialogs::error(QString::fromUtf8(e.what()));
    } catch (...) {
        Dialogs::error(QStringLiteral("Unexpected error"));
    }
}
