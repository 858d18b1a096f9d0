#pragma once
// Ends a client command early, without a further reply: the client sees the connection close.
// What made it end is logged where it happened, or needs no log (a service without a database).
#include <stdexcept>
#include <string>

class CommandEnded : public std::runtime_error {
public:
  explicit CommandEnded(const std::string& why) : std::runtime_error(why) {}
};
