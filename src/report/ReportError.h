#pragma once
#include "platform/Errors.h"

// A fault in a report template, an expression or the data a report reads. The text names what
// went wrong and where, so that the person editing the template can find it.
class ReportError : public AppError {
public:
    using AppError::AppError;
};
