// The port and channel cases of the simulated rack, through libzubsdk's C functions.
#include <cstdint>
#include <vector>

#include "zubsdk.h"

namespace {

// The process-wide rack keeps its state from test to test, so close whatever was opened and a
// failing test does not leave the port taken.
class Api {
 public:
  Api() = default;
  Api(const Api&) = delete;
  Api& operator=(const Api&) = delete;
  ~Api() {
    for (ZUB_HANDLE port : opened_) ::uart_Close(port);
  }

  ZUB_HANDLE uart_Open(const char* connection) {
    ZUB_HANDLE port = ::uart_Open(connection);
    if (port != nullptr) opened_.push_back(port);
    return port;
  }
  std::int32_t uart_Close(ZUB_HANDLE port) { return ::uart_Close(port); }
  std::int32_t zub_WriteAO(ZUB_HANDLE port, std::int32_t slot, std::int32_t channel,
                           std::int32_t totalChannels, float value) {
    return ::zub_WriteAO(port, slot, channel, totalChannels, value);
  }
  std::int32_t zub_ReadAO(ZUB_HANDLE port, std::int32_t slot, std::int32_t channel,
                          std::int32_t totalChannels, float* value) {
    return ::zub_ReadAO(port, slot, channel, totalChannels, value);
  }

 private:
  std::vector<ZUB_HANDLE> opened_;
};

}  // namespace

#include "port_cases.h"
