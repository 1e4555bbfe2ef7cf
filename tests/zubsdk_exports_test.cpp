// The port and channel cases of the simulated rack, through libzubsdk's C functions as the
// programs call them.
#include <vector>

#include "call_recorder.h"
#include "linked_calls.h"

namespace {

// The process-wide rack keeps its state from test to test, so close whatever was opened and a
// failing test does not leave the port taken.
class Api final : public iolib::CallRecorder {
 public:
  Api() : CallRecorder(&linked_) {}
  Api(const Api&) = delete;
  Api& operator=(const Api&) = delete;
  ~Api() override {
    for (iolib::Handle port : opened_) linked_.uart_Close(port);
  }

 private:
  void Record(const iolib::Call& call) override {
    if (call.kind == iolib::CallKind::Open && call.result != 0) opened_.push_back(openedHandle);
  }

  iolib::LinkedCalls linked_;
  std::vector<iolib::Handle> opened_;
};

}  // namespace

#include "port_cases.h"
