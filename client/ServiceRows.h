#pragma once
// What the Services dialog shows of each service the server lists.
#include <array>
#include <string>

#include "protocol/Messages.h"

constexpr int SERVICE_COLUMN_COUNT = 8;
extern const std::array<const char*, SERVICE_COLUMN_COUNT> SERVICE_COLUMN_HEADINGS;

// The row's cells, column by column.
std::array<std::string, SERVICE_COLUMN_COUNT> ServiceRowTexts(const ServiceRecord& record);

// The box of a refused password: the client's usual words, and which password these two
// commands take.
std::string ServicesPasswordRefusedText();
