#pragma once
// Ends a client command early, without a further reply: the client sees the connection close.
// What made it end is logged where it happened (logged), or else with the command, as why.
#include <stdexcept>
#include <string>

class CommandEnded : public std::runtime_error {
public:
  explicit CommandEnded(const std::string& why, bool logged = true) : std::runtime_error(why), logged(logged) {}
  bool Logged() const { return logged; }

private:
  bool logged;
};
