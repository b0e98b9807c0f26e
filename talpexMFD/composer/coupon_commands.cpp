// Pages and composers of the coupon and voucher commands.
#include "registry.h"

namespace talpex {

std::span<const CommandPage> CouponCommands() {
  return {};
}

}  // namespace talpex
