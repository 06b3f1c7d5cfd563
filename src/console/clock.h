#pragma once

namespace kolu::console {

struct Clock {};

}  // namespace kolu::console
