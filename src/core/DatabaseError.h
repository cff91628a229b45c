#pragma once
// The exception every database failure is raised as; it carries the server's message.

#include "MessageError.h"

class DatabaseError : public MessageError {
public:
  using MessageError::MessageError;
};
