#pragma once
// Small enumerations shared by the main window's view, tagging and preset code.

enum ESortMode { SORT_FILES = 0, SORT_ALPHABETIC = 1, SORT_STATUS = 2 };

enum ERefreshLevel { REFRESH_NONE = 0, REFRESH_CONTROLS = 1, REFRESH_LIST = 2 };

enum ERowKind { ROWS_ALL = 0, ROWS_TAGGED = 1, ROWS_UNTAGGED = 2 };
