#pragma once
// Which commands and panel controls of the main window are enabled.

struct MenuState {
  bool save = false;               // 10057, menu and tool
  bool close = false;              // 10058
  bool searchDirectories = false;  // 10060
  bool reSync = false;             // 10061
  bool exportFiles = false;        // 10064, menu and tool
  bool fileView = false;           // 10067, menu and tool
  bool filterView = false;         // 10068, menu and tool
  bool sortModes = false;          // 10069 to 10071
  bool player = false;             // 10074 to 10078, menu and tools
  bool panel = false;              // 10000, 10001, 10002, 10004, 10005
};

MenuState ComputeMenuState(bool databaseOpen, bool writable, bool modified);
