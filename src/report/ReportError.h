#pragma once
// The exception every report failure is raised as: a template that cannot be read, a field that
// no dataset declares, a file that cannot be written.

#include "MessageError.h"

class ReportError : public MessageError {
public:
  using MessageError::MessageError;
};
