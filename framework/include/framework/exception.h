// Failures that may leave a command handler. The command dispatch catches
// them and reports the message in the framework's error box.
#pragma once

#include <string>
#include <utility>

namespace fw {

class CException {
 public:
  explicit CException(std::u16string message = u"Internal application error.")
      : message_(std::move(message)) {}
  virtual ~CException() = default;

  const std::u16string& GetErrorMessage() const { return message_; }

 private:
  std::u16string message_;
};

// An argument that the handler cannot use, such as a field text. With the field's control id,
// the box that reports it leaves that field in sight.
class CInvalidArgException : public CException {
 public:
  explicit CInvalidArgException(std::u16string message, unsigned field = 0)
      : CException(std::move(message)), field_(field) {}

  unsigned Field() const { return field_; }

 private:
  unsigned field_;
};

}  // namespace fw
