#pragma once
// The texts of a systemd unit and of an init script, from resources/service/*.in (built into
// the program, so installing needs no file beside it). "@NAME@" marks a value to fill in.
#include <map>
#include <string>

extern const char* const UNIT_TEMPLATE;
extern const char* const INIT_SCRIPT_TEMPLATE;

// The template with each "@KEY@" of values replaced by its value; other text stays as it is.
std::string FillTemplate(const std::string& text, const std::map<std::string, std::string>& values);
