#pragma once
// The "Error" box for an exception of the database core.
#include "core/Exception.h"

void ShowError(const Exception& error);
